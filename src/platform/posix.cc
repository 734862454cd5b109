// The platform layer on POSIX systems (Linux with glibc or musl, the BSDs, macOS).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef VLDSTRC_HAVE_STDIO_EXT_H
#include <stdio_ext.h>
#endif

#include <cerrno>
#include <cstring>

#include "device.h"
#include "platform.h"

// Backs file, device, directory and interrupt operations with POSIX calls. Devices carry a bare
// descriptor in their context pointer, and their callbacks finish short reads and writes
// themselves and hand back errno values. A Directory opened under a lock supplies the descriptor
// that the name-based calls resolve against until it is closed. Interrupts meet in one signal
// list: a handler runs the registered clean-up and lets the signal end the program, while an
// InterruptsHeld object blocks the same signals for as long as it lives.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide (_FILE_OFFSET_BITS=64)");

namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  return FileKind::kOther;
}

void fill_status(const struct stat& from, FileStatus* status) {
  status->kind = kind_of(from.st_mode);
  status->identity =
      FileIdentity{true, static_cast<uint64_t>(from.st_dev), static_cast<uint64_t>(from.st_ino)};
  status->size = static_cast<uint64_t>(from.st_size);
  status->links = static_cast<uint64_t>(from.st_nlink);
  status->permissions = static_cast<unsigned>(from.st_mode & 07777);
  status->owned_by_user = from.st_uid == ::geteuid();
}

// The signals whose default action ends the program, and which the program may wait for: each
// is held off while the state of the table changes. SIGPIPE and SIGXFSZ are ignored instead.
constexpr int kInterruptSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// The signals of a fault, which end the program too: they are handled, but never held off, as
// a fault that is held off ends the program at once.
constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Calls `act` for every signal that ends the program: those above and the real-time signals.
template <typename Act>
void for_each_ending_signal(Act act) {
  for (const int signal_number : kInterruptSignals) act(signal_number, false);
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    act(signal_number, false);
  }
#endif
  for (const int signal_number : kFaultSignals) act(signal_number, true);
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&](int signal_number, bool fault) {
    if (!fault) sigaddset(&set, signal_number);
  });
  return set;
}

void (*g_clean_up)() = nullptr;

// Undoes the cast made where the devices are built: the pointer is the descriptor's number, not an
// address, so it must never be dereferenced or freed.
int descriptor_of(void* context) { return static_cast<int>(reinterpret_cast<intptr_t>(context)); }

// Returns 0 once all bytes are taken, or an errno value; after a failure, part of the bytes may
// already be written.
int write_descriptor(void* context, const uint8_t* bytes, size_t size) {
  const int fd = descriptor_of(context);
  // A write may take fewer bytes than it was given (a signal, a pipe): the rest goes on.
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that keeps taking nothing would loop forever.
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

DeviceRead read_descriptor(void* context, uint8_t* bytes, size_t size) {
  const int fd = descriptor_of(context);
  // A read may give fewer bytes than there are (a signal, a pipe): only 0 is the end.
  size_t count = 0;
  while (count < size) {
    const ssize_t got = ::read(fd, bytes + count, size - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The bytes read before the failure are still reported, beside the error.
      return DeviceRead{count, errno};
    }
    if (got == 0) break;
    count += static_cast<size_t>(got);
  }
  return DeviceRead{count, 0};
}

int seek_descriptor(void* context, uint64_t offset) {
  // off_t is signed, so a larger offset would turn negative in the cast below.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  return ::lseek(descriptor_of(context), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

// Installed with the interrupt signals held while it runs, and without SA_RESETHAND: the kernel
// resets a one-shot action as it takes the signal, before the handler's mask is in force, so a
// second signal in between (`timeout` sends its signal to the program and then to its whole
// group) would end the program before the clean-up. Here a second signal waits until the
// clean-up is done; the action is then made the default again and the signal let through, which
// ends the program as it would have been: by the one that waited, or by raising this one.
extern "C" void on_interrupt(int signal_number) {
  const int saved_errno = errno;
  if (g_clean_up != nullptr) g_clean_up();
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void use_stream_unlocked(FILE* stream) {
#ifdef VLDSTRC_HAVE_FSETLOCKING
  ::__fsetlocking(stream, FSETLOCKING_BYCALLER);
#else
  static_cast<void>(stream);
#endif
}

void set_stream_binary(FILE* stream) { static_cast<void>(stream); }

void buffer_console_by_line(FILE* stream) { std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ); }

FILE* open_file(const char* name, const char* mode) { return std::fopen(name, mode); }

bool status_of_open_file(int fd, FileStatus* status) {
  struct stat from;
  if (::fstat(fd, &from) != 0) return false;
  fill_status(from, status);
  return true;
}

bool status_of_path(const char* path, FileStatus* status) {
  struct stat from;
  // lstat describes a link itself rather than its target, so this can report kLink, which fstat on
  // an open file does not.
  if (::lstat(path, &from) != 0) return false;
  fill_status(from, status);
  return true;
}

bool read_link(const char* path, char* target, size_t size) {
  const ssize_t length = ::readlink(path, target, size);
  // readlink adds no terminator and cuts a long target silently, so a full buffer counts as too
  // long: with a size of 8, 7 bytes pass and 8 are refused.
  if (length <= 0 || static_cast<size_t>(length) >= size) return false;
  target[length] = '\0';
  return true;
}

bool current_directory(char* path, size_t size) { return ::getcwd(path, size) != nullptr; }

bool remove_path(const char* path) { return ::unlink(path) == 0; }

void close_descriptor(int fd) { ::close(fd); }

TableDevice table_device_of_descriptor(int fd) {
  TableDevice device;
  device.context = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  device.write = write_descriptor;
  device.seek = seek_descriptor;
  return device;
}

SourceDevice source_device_of_descriptor(int fd) {
  SourceDevice device;
  device.context = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  device.read = read_descriptor;
  return device;
}

bool empty_open_file(int fd) { return ::ftruncate(fd, 0) == 0; }

bool sync_file_data(int fd) {
#ifdef VLDSTRC_HAVE_FDATASYNC
  return ::fdatasync(fd) == 0;
#else
  return ::fsync(fd) == 0;
#endif
}

bool open_directory(const char* path, Directory* directory) {
  if (std::strlen(path) >= sizeof directory->path) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A directory that may be written but not read is still one to work in.
  if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (fd < 0) return false;
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  FileStatus status;
  fill_status(opened, &status);
  directory->identity = status.identity;
  std::strcpy(directory->path, path);
  directory->fd = fd;
  directory->open = true;
  return true;
}

// A POSIX record lock (fcntl) on a lock file of the program's own: it needs only the right to
// write in the directory, not to read it; it is kept across NFS where flock is not; and the
// system names the process that holds it. The file is never removed, since a run waiting on a
// file that another had just removed would hold a lock that nobody else sees. The program opens
// the file once, so that no other close of it drops the lock, as a record lock would be.
bool lock_directory(Directory* directory, const char* lock_name, LockWaitNotice notice) {
  if (!directory->open || directory->lock_fd >= 0) return directory->lock_fd >= 0;
  // Without waiting for a reader, were it a FIFO; never through a link.
  const int fd = ::openat(directory->fd, lock_name,
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return false;
  }
  struct flock whole;
  std::memset(&whole, 0, sizeof whole);
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // A lock that is free is taken at once; one that stays held for about a second is waited for
  // with word to the user first.
  constexpr int kTries = 50;
  constexpr useconds_t kPause = 20000;
  bool locked = false;
  for (int tries = 0; !locked; ++tries) {
    if (::fcntl(fd, F_SETLK, &whole) == 0) {
      locked = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EACCES && errno != EAGAIN) {
      break;
    } else if (tries < kTries) {
      ::usleep(kPause);
    } else {
      struct flock holder = whole;
      long pid = 0;
      if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0) {
        pid = static_cast<long>(holder.l_pid);
      }
      if (notice != nullptr) notice(pid);
      int result;
      while ((result = ::fcntl(fd, F_SETLKW, &whole)) != 0 && errno == EINTR) {
      }
      locked = result == 0;
      break;
    }
  }
  if (!locked) {
    ::close(fd);
    return false;
  }
  directory->lock_fd = fd;
  return true;
}

void close_directory(Directory* directory) {
  if (!directory->open) return;
  // Closing the lock file releases its lock.
  if (directory->lock_fd >= 0) ::close(directory->lock_fd);
  directory->lock_fd = -1;
  ::close(directory->fd);
  directory->fd = -1;
  directory->open = false;
}

bool directory_still_named(const Directory& directory) {
  FileStatus named;
  return status_of_path(directory.path, &named) && named.kind == FileKind::kDirectory &&
         same_file(named.identity, directory.identity);
}

bool may_change_directory(const Directory& directory) {
  return ::faccessat(directory.fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool may_replace_in_directory(const Directory& directory, const FileStatus& file) {
  struct stat status;
  if (file.owned_by_user || ::geteuid() == 0 || ::fstat(directory.fd, &status) != 0) return true;
  return (status.st_mode & S_ISVTX) == 0 || status.st_uid == ::geteuid();
}

bool status_in_directory(const Directory& directory, const char* name, FileStatus* status) {
  struct stat from;
  if (::fstatat(directory.fd, name, &from, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fill_status(from, status);
  return true;
}

int open_in_directory(const Directory& directory, const char* name, OpenFor how) {
  if (how == OpenFor::kNewFile) {
    return ::openat(directory.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  const int fd =
      ::openat(directory.fd, name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_CREAT, 0666);
  if (fd < 0) return -1;
  // Writes are to wait for a slow device as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void set_permissions(int fd, unsigned permissions) {
  // fchmod is not subject to the umask, unlike the 0666 given at creation. A failure is
  // deliberately dropped.
  static_cast<void>(::fchmod(fd, static_cast<mode_t>(permissions)));
}

bool remove_in_directory(const Directory& directory, const char* name) {
  return ::unlinkat(directory.fd, name, 0) == 0;
}

bool rename_in_directory(const Directory& directory, const char* from, const char* to) {
  return ::renameat(directory.fd, from, directory.fd, to) == 0;
}

FILE* stream_of_descriptor(int fd) { return ::fdopen(fd, "wb"); }

bool may_write_in_directory(const Directory& directory, const char* name) {
  // AT_EACCESS checks with the effective user and group, as a real open would; plain faccessat
  // uses the real ones.
  return ::faccessat(directory.fd, name, W_OK, AT_EACCESS) == 0;
}

// Inode numbers are unique only within a device, so both must match. The open descriptor keeps its
// inode from being reused, and a link to the file does not count as the file.
bool names_open_file(const Directory& directory, const char* name, int fd) {
  struct stat named;
  struct stat open_file;
  return ::fstatat(directory.fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// A write past the size limit then fails with EFBIG, which write_descriptor returns, instead of
// killing the program.
void ignore_size_limit_signal() { ::signal(SIGXFSZ, SIG_IGN); }

void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

void clean_up_on_interrupt(void (*clean_up)()) {
  g_clean_up = clean_up;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  action.sa_flags = 0;
  const sigset_t held = interrupt_signals();
  action.sa_mask = held;
  // One call for each of some sixty signals, not two: the handler goes in, and the action it
  // replaced comes back where that was no default. The signals wait meanwhile, so that none
  // meets the handler in place of the action it was to have.
  sigset_t previous_mask;
  sigprocmask(SIG_BLOCK, &held, &previous_mask);
  for_each_ending_signal([&](int signal_number, bool fault) {
    static_cast<void>(fault);
    struct sigaction previous;
    if (::sigaction(signal_number, &action, &previous) != 0) return;
    // A signal the caller was started to ignore stays ignored, as a shell's background job
    // expects of SIGINT; one with a handler already (a sanitizer's) keeps it.
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
      ::sigaction(signal_number, &previous, nullptr);
    }
  });
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

static_assert(sizeof(sigset_t) <= 128, "InterruptsHeld keeps a sigset_t");

// A signal that arrives meanwhile stays pending and is delivered when the destructor restores the
// mask.
InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interrupt_signals();
  sigprocmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(previous_));
}

InterruptsHeld::~InterruptsHeld() {
  // Restores the saved mask rather than unblocking the list, so with nested objects only the
  // outermost lets the signals through.
  sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(previous_), nullptr);
}

int read_error_cause(FILE* stream, int error) {
  static_cast<void>(stream);
  return error;
}

int write_error_cause(FILE* stream, int error) {
  static_cast<void>(stream);
  return error;
}

// SIGPIPE ends the program first, unless it was started with the signal ignored: then the
// failed write is reported as any other.
bool ends_quietly_on_broken_pipe() { return false; }

char** utf8_arguments(int argc, char** argv) {
  static_cast<void>(argc);
  return argv;
}
