// The platform layer on POSIX systems (Linux with glibc or musl, the BSDs, macOS).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef VLDSTRC_HAVE_STDIO_EXT_H
#include <stdio_ext.h>
#endif

#include <cerrno>
#include <cstring>

#include "device.h"
#include "platform.h"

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
  status->identity = FileIdentity{true, static_cast<uint64_t>(from.st_dev),
                                  static_cast<uint64_t>(from.st_ino)};
  status->size = static_cast<uint64_t>(from.st_size);
  status->links = static_cast<uint64_t>(from.st_nlink);
  status->permissions = static_cast<unsigned>(from.st_mode & 07777);
}

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kInterruptSignals) sigaddset(&set, signal_number);
  return set;
}

void (*g_clean_up)() = nullptr;

int descriptor_of(void* context) { return static_cast<int>(reinterpret_cast<intptr_t>(context)); }

int write_descriptor(void* context, const uint8_t* bytes, size_t size) {
  const int fd = descriptor_of(context);
  // A write may take fewer bytes than it was given (a signal, a pipe): the rest goes on.
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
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
      return DeviceRead{count, errno};
    }
    if (got == 0) break;
    count += static_cast<size_t>(got);
  }
  return DeviceRead{count, 0};
}

int seek_descriptor(void* context, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  return ::lseek(descriptor_of(context), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

// Installed with SA_RESETHAND and SA_NODEFER: by the time it runs, the signal's action is the
// default again and the signal not blocked, so raising it ends the program as it would have.
extern "C" void on_interrupt(int signal_number) {
  const int saved_errno = errno;
  if (g_clean_up != nullptr) g_clean_up();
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

FILE* open_bytes_for_reading(const void* bytes, size_t size) {
#ifdef VLDSTRC_HAVE_FMEMOPEN
  // fmemopen wants a writable buffer even for reading, but only reads it in this mode.
  return ::fmemopen(const_cast<void*>(bytes), size, "rb");
#else
  FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  if (std::fwrite(bytes, 1, size, stream) != size || std::fseek(stream, 0, SEEK_SET) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
#endif
}

bool status_of_open_file(int fd, FileStatus* status) {
  struct stat from;
  if (::fstat(fd, &from) != 0) return false;
  fill_status(from, status);
  return true;
}

bool status_of_path(const char* path, FileStatus* status) {
  struct stat from;
  if (::lstat(path, &from) != 0) return false;
  fill_status(from, status);
  return true;
}

bool read_link(const char* path, char* target, size_t size) {
  const ssize_t length = ::readlink(path, target, size);
  if (length <= 0 || static_cast<size_t>(length) >= size) return false;
  target[length] = '\0';
  return true;
}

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

bool open_locked_directory(const char* path, Directory* directory) {
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (fd < 0) return false;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  directory->fd = fd;
  directory->open = true;
  return true;
}

void close_directory(Directory* directory) {
  if (!directory->open) return;
  ::close(directory->fd);
  directory->fd = -1;
  directory->open = false;
}

bool status_in_directory(const Directory& directory, const char* name, FileStatus* status) {
  struct stat from;
  if (::fstatat(directory.fd, name, &from, AT_SYMLINK_NOFOLLOW) != 0) return false;
  fill_status(from, status);
  return true;
}

int open_in_directory(const Directory& directory, const char* name, OpenFor how) {
  if (how == OpenFor::kNewFile) {
    return ::openat(directory.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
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
  return ::faccessat(directory.fd, name, W_OK, AT_EACCESS) == 0;
}

bool names_open_file(const Directory& directory, const char* name, int fd) {
  struct stat named;
  struct stat open_file;
  return ::fstatat(directory.fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

void ignore_size_limit_signal() { ::signal(SIGXFSZ, SIG_IGN); }

void ignore_broken_pipe_signal() { ::signal(SIGPIPE, SIG_IGN); }

void clean_up_on_interrupt(void (*clean_up)()) {
  g_clean_up = clean_up;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kInterruptSignals) {
    struct sigaction previous;
    // A signal the caller was started to ignore stays ignored, as a shell's background job
    // expects of SIGINT.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

static_assert(sizeof(sigset_t) <= 128, "InterruptsHeld keeps a sigset_t");

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interrupt_signals();
  sigprocmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(previous_));
}

InterruptsHeld::~InterruptsHeld() {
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
