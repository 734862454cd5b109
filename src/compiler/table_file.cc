#include "table_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "product.h"

namespace {

// As many symbolic links as the system itself follows in one name.
constexpr int kMaxLinks = 40;

// ---- What an interrupt finds ------------------------------------------------------------------

// The state of the table as the signal handler sees it. Written only with the handled signals
// blocked, so that the handler never sees a file made but not yet recorded, or renamed but
// still recorded.
enum Unfinished : int { kNothing, kTempFile, kInPlace };

volatile sig_atomic_t g_unfinished = kNothing;
volatile sig_atomic_t g_dir_fd = -1;
volatile sig_atomic_t g_table_fd = -1;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kHandledSignals) sigaddset(&set, signal_number);
  return set;
}

// Blocks the handled signals while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = handled_signals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

bool same_file(const struct stat& status, const FileIdentity& identity) {
  return identity.known && status.st_dev == identity.device && status.st_ino == identity.inode;
}

FileIdentity identity_of(const struct stat& status) {
  return FileIdentity{true, status.st_dev, status.st_ino};
}

// Whether `name` in `dir_fd` is, itself, the file open at `fd`. Only async-signal-safe calls.
bool names_open_file(int dir_fd, const char* name, int fd) {
  struct stat named;
  struct stat open_file;
  return ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// Leaves nothing unfinished: the temporary file goes, a table written in place is emptied.
// Only async-signal-safe calls, as the signal handler runs it.
void remove_unfinished() {
  const int dir_fd = g_dir_fd;
  const int fd = g_table_fd;
  if (g_unfinished == kTempFile) {
    if (names_open_file(dir_fd, kTableTempName, fd)) ::unlinkat(dir_fd, kTableTempName, 0);
  } else if (g_unfinished == kInPlace) {
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      static_cast<void>(::ftruncate(fd, 0));
    }
  }
  g_unfinished = kNothing;
}

// Installed with SA_RESETHAND and SA_NODEFER: by the time it runs, the signal's action is the
// default again and the signal not blocked, so raising it ends the program as it would have.
extern "C" void on_interrupt(int signal_number) {
  const int saved_errno = errno;
  remove_unfinished();
  ::raise(signal_number);
  errno = saved_errno;
}

// ---- Where the table's name leads ---------------------------------------------------------------

// Follows the symbolic links that kTableName leads through to the file a run writes: the
// directory it is in and its name there. The file itself need not exist.
bool resolve_table_name(char (&dir)[PATH_MAX], char (&name)[NAME_MAX + 1], FileIdentity* link) {
  char path[PATH_MAX];
  std::strcpy(path, kTableName);
  for (int links = 0;; ++links) {
    struct stat status;
    if (::lstat(path, &status) != 0) {
      if (errno != ENOENT) return false;
      break;
    }
    if (!S_ISLNK(status.st_mode)) break;
    if (links == kMaxLinks) return false;
    if (links == 0) *link = identity_of(status);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return false;
    target[length] = '\0';
    // A relative target is read from the link's own directory.
    const char* slash = std::strrchr(path, '/');
    const size_t kept = target[0] == '/' || slash == nullptr ? 0 : slash - path + 1;
    if (kept + static_cast<size_t>(length) >= sizeof path) return false;
    std::memcpy(path + kept, target, static_cast<size_t>(length) + 1);
  }
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  if (std::strlen(base) > NAME_MAX || *base == '\0' || std::strcmp(base, ".") == 0 ||
      std::strcmp(base, "..") == 0) {
    return false;
  }
  std::strcpy(name, base);
  if (slash == nullptr) {
    std::strcpy(dir, ".");
  } else if (slash == path) {
    std::strcpy(dir, "/");
  } else {
    std::memcpy(dir, path, static_cast<size_t>(slash - path));
    dir[slash - path] = '\0';
  }
  return true;
}

// Opens the directory and takes its lock, waiting for a run that holds it. A directory that
// cannot be read, or a file system without locks, is written to without one.
int open_locked_dir(const char* dir) {
  int dir_fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (dir_fd < 0 && errno == EACCES) dir_fd = ::open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (dir_fd < 0) return -1;
  while (::flock(dir_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return dir_fd;
}

// ---- Opening ------------------------------------------------------------------------------------

bool wrap_in_stream(int fd, TableFile* table) {
  table->stream = ::fdopen(fd, "wb");
  if (table->stream == nullptr) return false;
  // The compile loop gathers the strings into whole blocks itself, so the stream hands each on
  // as one write, at the offset the loop chose.
  std::setvbuf(table->stream, nullptr, _IONBF, 0);
  ::__fsetlocking(table->stream, FSETLOCKING_BYCALLER);
  return true;
}

// Makes the temporary file beside the old table, with the old table's permissions where there
// is one. Removes one that an earlier run left behind; never follows a link of that name.
int create_temp_file(const TableFile& table, const struct stat* old) {
  static_cast<void>(::unlinkat(table.dir_fd, kTableTempName, 0));
  SignalsHeld held;
  const int fd = ::openat(table.dir_fd, kTableTempName,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (old != nullptr) static_cast<void>(::fchmod(fd, old->st_mode & 07777));
  g_table_fd = fd;
  g_unfinished = kTempFile;
  return fd;
}

// Opens the table's own file, without waiting for a reader when it is a FIFO. It is emptied
// only once open and known not to be the source (empty_in_place).
int open_in_place(const TableFile& table, int source_fd) {
  const int fd = ::openat(table.dir_fd, table.name,
                          O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_CREAT, 0666);
  if (fd < 0) return -1;
  struct stat status;
  struct stat source;
  const int flags = ::fcntl(fd, F_GETFL);
  // Writes are to wait for a slow device as usual.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &status) != 0 ||
      ::fstat(source_fd, &source) != 0 ||
      (status.st_dev == source.st_dev && status.st_ino == source.st_ino)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Empties the file opened in place, once nothing can fail before the run writes it.
bool empty_in_place(int fd) {
  SignalsHeld held;
  struct stat status;
  if (::fstat(fd, &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0)) {
    return false;
  }
  g_table_fd = fd;
  g_unfinished = kInPlace;
  return true;
}

// Looks at what stands at the table's name, under the lock. False when no table may go there.
bool inspect_old_table(int source_fd, TableFile* table, struct stat* old) {
  if (::fstatat(table->dir_fd, table->name, old, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  struct stat source;
  if (::fstat(source_fd, &source) != 0 || S_ISDIR(old->st_mode) || S_ISLNK(old->st_mode) ||
      (old->st_dev == source.st_dev && old->st_ino == source.st_ino)) {
    return false;
  }
  table->old_table = identity_of(*old);
  // A table the user may not write is not replaced either.
  return !S_ISREG(old->st_mode) || ::faccessat(table->dir_fd, table->name, W_OK, AT_EACCESS) == 0;
}

}  // namespace

void remove_table_on_interrupt() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kHandledSignals) {
    struct sigaction previous;
    // A signal the caller was started to ignore stays ignored, as a shell's background job
    // expects of SIGINT.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

TableOpen open_table(int source_fd, TableFile* table) {
  char dir[PATH_MAX];
  if (!resolve_table_name(dir, table->name, &table->link)) return TableOpen::kCannotCreate;
  table->dir_fd = open_locked_dir(dir);
  if (table->dir_fd < 0) return TableOpen::kCannotCreate;
  g_dir_fd = table->dir_fd;
  struct stat old;
  if (!inspect_old_table(source_fd, table, &old)) return TableOpen::kCannotCreate;
  // A rename would part a table from its other names, and cannot put a file in a device's
  // place.
  const bool replace = !table->old_table.known || (S_ISREG(old.st_mode) && old.st_nlink == 1);
  int fd = -1;
  if (replace && std::strcmp(table->name, kTableTempName) != 0) {
    fd = create_temp_file(*table, table->old_table.known ? &old : nullptr);
  }
  table->in_place = fd < 0;
  if (table->in_place) fd = open_in_place(*table, source_fd);
  if (fd < 0) return errno == ENOMEM ? TableOpen::kOutOfMemory : TableOpen::kCannotCreate;
  struct stat status;
  if (::fstat(fd, &status) == 0) table->written = identity_of(status);
  if (!wrap_in_stream(fd, table)) {
    const int error = errno;
    remove_unfinished();
    ::close(fd);
    return error == ENOMEM ? TableOpen::kOutOfMemory : TableOpen::kCannotCreate;
  }
  if (table->in_place && !empty_in_place(fd)) {
    std::fclose(table->stream);
    table->stream = nullptr;
    return TableOpen::kCannotCreate;
  }
  return TableOpen::kOpened;
}

bool commit_table(TableFile* table) {
  const int fd = ::fileno(table->stream);
  bool committed = true;
  if (table->in_place) {
    SignalsHeld held;
    g_unfinished = kNothing;
  } else {
    // On disk before it takes the name, so that not even a power cut leaves a partial table
    // under it; the temporary file must still be this run's.
    committed = ::fdatasync(fd) == 0 && names_open_file(table->dir_fd, kTableTempName, fd);
    if (committed) {
      SignalsHeld held;
      committed = ::renameat(table->dir_fd, kTableTempName, table->dir_fd, table->name) == 0;
      if (committed) g_unfinished = kNothing;
    }
  }
  if (committed) {
    std::fclose(table->stream);
    table->stream = nullptr;
  }
  return committed;
}

bool discard_table(TableFile* table) {
  if (table->stream != nullptr) {
    // What is still buffered is dropped, and what reached the file goes with it.
    ::__fpurge(table->stream);
    remove_unfinished();
    std::fclose(table->stream);
    table->stream = nullptr;
  }
  bool deleted = true;
  // The old table, or the file the run wrote in its place; a device stays.
  const FileIdentity& at_name = table->in_place ? table->written : table->old_table;
  struct stat status;
  if (::fstatat(table->dir_fd, table->name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_file(status, at_name) && (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))) {
    deleted = ::unlinkat(table->dir_fd, table->name, 0) == 0 || errno == ENOENT;
  }
  // The link that led there, unless it was pointed elsewhere meanwhile.
  if (table->link.known && ::lstat(kTableName, &status) == 0 && same_file(status, table->link)) {
    deleted = (::unlink(kTableName) == 0 || errno == ENOENT) && deleted;
  }
  return deleted;
}

void close_table_dir(TableFile* table) {
  if (table->dir_fd < 0) return;
  g_dir_fd = -1;
  ::close(table->dir_fd);
  table->dir_fd = -1;
}
