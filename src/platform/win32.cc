// The platform layer on Windows, through the Win32 API and the C runtime's descriptors. Names
// are UTF-8 in the programs and UTF-16 for the system; a file's identity is its volume's serial
// number and its file index.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device.h"
#include "platform.h"

namespace {

// The errno that stands for the Win32 error `error`.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

bool fail_with_last_error() {
  errno = errno_of(GetLastError());
  return false;
}

// `utf8` as UTF-16 into `wide` of `size` characters; false when it does not fit or is not
// well-formed.
bool widen(const char* utf8, wchar_t* wide, int size) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, size);
  if (length == 0) {
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EINVAL;
    return false;
  }
  return true;
}

constexpr int kWideNameSize = 4096;

// `name` inside `directory`, as UTF-16.
bool join_wide(const Directory& directory, const char* name, wchar_t (&wide)[kWideNameSize]) {
  char joined[sizeof directory.path + 260];
  const size_t dir_length = std::strlen(directory.path);
  const size_t name_length = std::strlen(name);
  if (dir_length + 1 + name_length >= sizeof joined) {
    errno = ENAMETOOLONG;
    return false;
  }
  size_t at = 0;
  if (!(dir_length == 1 && directory.path[0] == '.')) {
    std::memcpy(joined, directory.path, dir_length);
    at = dir_length;
    if (at > 0 && joined[at - 1] != '\\' && joined[at - 1] != '/') joined[at++] = '\\';
  }
  std::memcpy(joined + at, name, name_length + 1);
  return widen(joined, wide, kWideNameSize);
}

bool status_of_handle(HANDLE handle, FileStatus* status) {
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return fail_with_last_error();
    *status = FileStatus();
    status->kind = type == FILE_TYPE_PIPE ? FileKind::kFifo : FileKind::kOther;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return fail_with_last_error();
  status->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
                                                                         : FileKind::kRegular;
  status->identity =
      FileIdentity{true, info.dwVolumeSerialNumber,
                   (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  status->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status->links = info.nNumberOfLinks;
  status->permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return true;
}

bool status_of_wide_path(const wchar_t* path, FileStatus* status) {
  // Opened for its attributes alone, shared with every other opener; a directory needs the
  // backup semantics flag to be opened at all.
  const HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  const bool known = status_of_handle(handle, status);
  CloseHandle(handle);
  return known;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Through the file's HANDLE itself, past the C runtime's descriptor: no text mode, no buffer.
int write_handle(void* context, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(context), bytes, chunk, &written, nullptr)) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? EPIPE : errno_of(error);
    }
    // A disk that takes nothing more without a failure is full, as the C runtime reads it.
    if (written == 0) return ENOSPC;
    bytes += written;
    size -= written;
  }
  return 0;
}

DeviceRead read_handle(void* context, uint8_t* bytes, size_t size) {
  size_t count = 0;
  while (count < size) {
    const size_t left = size - count;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(context), bytes + count, chunk, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has ended.
      if (error == ERROR_BROKEN_PIPE) break;
      return DeviceRead{count, error == ERROR_INVALID_FUNCTION ? EISDIR : errno_of(error)};
    }
    if (got == 0) break;
    count += got;
  }
  return DeviceRead{count, 0};
}

int seek_handle(void* context, uint64_t offset) {
  const HANDLE handle = static_cast<HANDLE>(context);
  // A pipe has no position; Windows would move one all the same.
  if (GetFileType(handle) == FILE_TYPE_PIPE) return ESPIPE;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ? 0 : errno_of(GetLastError());
}

// The interrupt handler runs on a thread of its own; this lock keeps it out while the main
// thread changes what it looks at.
SRWLOCK g_interrupt_lock = SRWLOCK_INIT;
void (*g_clean_up)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // Kept until the process ends, so that the main thread cannot go on to put the table in
  // place after it was removed.
  AcquireSRWLockExclusive(&g_interrupt_lock);
  if (g_clean_up != nullptr) g_clean_up();
  std::fflush(stdout);
  // Ended here with the status Windows's default handler gives an interrupted program, which
  // not every implementation of it gives (wine's exits with 0, which would read as success).
  if (event != CTRL_CLOSE_EVENT) ExitProcess(STATUS_CONTROL_C_EXIT);
  // Closing the console: the default handler ends the process as the close would have.
  return FALSE;
}

}  // namespace

void use_stream_unlocked(FILE* stream) { static_cast<void>(stream); }

void set_stream_binary(FILE* stream) {
  std::fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
}

// The C runtime buffers a file fully or not at all; the interrupt handler writes out what is
// buffered, and the end of the program the rest.
void buffer_console_by_line(FILE* stream) { static_cast<void>(stream); }

FILE* open_file(const char* name, const char* mode) {
  wchar_t wide_name[kWideNameSize];
  wchar_t wide_mode[16];
  if (!widen(name, wide_name, kWideNameSize) || !widen(mode, wide_mode, 16)) return nullptr;
  FILE* stream = _wfopen(wide_name, wide_mode);
  if (stream != nullptr || errno != EACCES || mode[0] != 'r') return stream;
  // The C runtime refuses to open a directory, which POSIX opens and then fails to read: the
  // same here, so that the programs tell a directory by its failed read as they do there.
  const DWORD attributes = GetFileAttributesW(wide_name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = EACCES;
    return nullptr;
  }
  const HANDLE handle =
      CreateFileW(wide_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    fail_with_last_error();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

bool status_of_open_file(int fd, FileStatus* status) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return status_of_handle(handle, status);
}

bool status_of_path(const char* path, FileStatus* status) {
  wchar_t wide[kWideNameSize];
  return widen(path, wide, kWideNameSize) && status_of_wide_path(wide, status);
}

// Windows follows its links itself, so a name never stands for a link the programs follow.
bool read_link(const char* path, char* target, size_t size) {
  static_cast<void>(path);
  static_cast<void>(target);
  static_cast<void>(size);
  errno = EINVAL;
  return false;
}

bool current_directory(char* path, size_t size) {
  wchar_t wide[kWideNameSize];
  const DWORD length = GetCurrentDirectoryW(kWideNameSize, wide);
  if (length == 0 || length >= static_cast<DWORD>(kWideNameSize)) return false;
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, static_cast<int>(size),
                                          nullptr, nullptr);
  return written > 0;
}

bool remove_path(const char* path) {
  wchar_t wide[kWideNameSize];
  return widen(path, wide, kWideNameSize) && (DeleteFileW(wide) || fail_with_last_error());
}

void close_descriptor(int fd) { _close(fd); }

TableDevice table_device_of_descriptor(int fd) {
  TableDevice device;
  device.context = handle_of(fd);
  device.write = write_handle;
  device.seek = seek_handle;
  return device;
}

SourceDevice source_device_of_descriptor(int fd) {
  SourceDevice device;
  device.context = handle_of(fd);
  device.read = read_handle;
  return device;
}

bool empty_open_file(int fd) { return _chsize_s(fd, 0) == 0; }

bool sync_file_data(int fd) { return FlushFileBuffers(handle_of(fd)) || fail_with_last_error(); }

bool open_directory(const char* path, Directory* directory) {
  if (std::strlen(path) >= sizeof directory->path) {
    errno = ENAMETOOLONG;
    return false;
  }
  FileStatus status;
  if (!status_of_path(path, &status)) return false;
  if (status.kind != FileKind::kDirectory) {
    errno = ENOTDIR;
    return false;
  }
  std::strcpy(directory->path, path);
  directory->identity = status.identity;
  directory->open = true;
  return true;
}

// Windows locks files, not directories: a mutex named after the program and the directory's
// identity stands for its lock, which no other program takes, held until it is closed or the
// process ends. Windows names no owner of a mutex. `lock_name` names the file that stands for
// the lock on POSIX; here there is none, so a directory that takes no file keeps its lock too.
bool lock_directory(Directory* directory, const char* lock_name, LockWaitNotice notice) {
  static_cast<void>(lock_name);
  if (!directory->open || directory->lock != nullptr) return directory->lock != nullptr;
  wchar_t name[64];
  _snwprintf(name, 64, L"Local\\vldstrc-%08llx-%016llx",
             static_cast<unsigned long long>(directory->identity.device),
             static_cast<unsigned long long>(directory->identity.file));
  name[63] = L'\0';
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return false;
  DWORD waited = WaitForSingleObject(mutex, 1000);
  if (waited == WAIT_TIMEOUT) {
    if (notice != nullptr) notice(0);
    waited = WaitForSingleObject(mutex, INFINITE);
  }
  // An abandoned mutex is owned all the same: the run that held it has ended.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  directory->lock = mutex;
  return true;
}

void close_directory(Directory* directory) {
  if (!directory->open) return;
  if (directory->lock != nullptr) {
    ReleaseMutex(directory->lock);
    CloseHandle(directory->lock);
    directory->lock = nullptr;
  }
  directory->open = false;
}

bool directory_still_named(const Directory& directory) {
  FileStatus named;
  return status_of_path(directory.path, &named) && named.kind == FileKind::kDirectory &&
         same_file(named.identity, directory.identity);
}

// Whether the directory's security lets the user add a file to it, as AccessCheck reads it for
// this process's token; true where that cannot be read, so that the file's creation decides.
bool may_change_directory(const Directory& directory) {
  wchar_t wide[kWideNameSize];
  if (!widen(directory.path, wide, kWideNameSize)) return true;
  const SECURITY_INFORMATION wanted =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(wide, wanted, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::string descriptor(needed, '\0');
  PSECURITY_DESCRIPTOR security = &descriptor[0];
  if (!GetFileSecurityW(wide, wanted, security, needed, &needed)) return true;
  HANDLE process_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process_token)) {
    return true;
  }
  HANDLE token = nullptr;
  const bool duplicated = DuplicateToken(process_token, SecurityImpersonation, &token) != 0;
  CloseHandle(process_token);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_FILE;
  MapGenericMask(&desired, &mapping);
  PRIVILEGE_SET privileges;
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const bool checked = AccessCheck(security, token, desired, &mapping, &privileges,
                                   &privileges_size, &granted, &allowed) != 0;
  CloseHandle(token);
  return !checked || allowed != FALSE;
}

bool may_replace_in_directory(const Directory& directory, const FileStatus& file) {
  static_cast<void>(directory);
  static_cast<void>(file);
  return true;
}

bool status_in_directory(const Directory& directory, const char* name, FileStatus* status) {
  wchar_t wide[kWideNameSize];
  return join_wide(directory, name, wide) && status_of_wide_path(wide, status);
}

int open_in_directory(const Directory& directory, const char* name, OpenFor how) {
  wchar_t wide[kWideNameSize];
  if (!join_wide(directory, name, wide)) return -1;
  // Shared for deletion, so that the file can be renamed into place, or removed by the
  // interrupt handler, while it is open; the handle is not inherited.
  const HANDLE handle = CreateFileW(
      wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      how == OpenFor::kNewFile ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    fail_with_last_error();
    return -1;
  }
  // Without _O_TEXT the descriptor is binary: the bytes reach the file as they are.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

void set_permissions(int fd, unsigned permissions) {
  static_cast<void>(fd);
  static_cast<void>(permissions);
}

// DeleteFileW only marks a file for deletion while another process holds it open with delete
// sharing: its name stays until that process closes it. The name still leads to the file when
// the program ends, so that is no deletion here (EBUSY); where the system removes the name at
// once (POSIX deletion semantics), it is.
bool remove_in_directory(const Directory& directory, const char* name) {
  wchar_t wide[kWideNameSize];
  if (!join_wide(directory, name, wide)) return false;
  if (!DeleteFileW(wide)) return fail_with_last_error();
  if (GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES) {
    errno = EBUSY;
    return false;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  errno = EBUSY;
  return false;
}

bool rename_in_directory(const Directory& directory, const char* from, const char* to) {
  wchar_t wide_from[kWideNameSize];
  wchar_t wide_to[kWideNameSize];
  return join_wide(directory, from, wide_from) && join_wide(directory, to, wide_to) &&
         (MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING) || fail_with_last_error());
}

FILE* stream_of_descriptor(int fd) { return _fdopen(fd, "wb"); }

bool may_write_in_directory(const Directory& directory, const char* name) {
  wchar_t wide[kWideNameSize];
  if (!join_wide(directory, name, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool names_open_file(const Directory& directory, const char* name, int fd) {
  FileStatus named;
  FileStatus open_file;
  return status_in_directory(directory, name, &named) && status_of_open_file(fd, &open_file) &&
         same_file(named.identity, open_file.identity);
}

void ignore_size_limit_signal() {}

void ignore_broken_pipe_signal() {}

void clean_up_on_interrupt(void (*clean_up)()) {
  g_clean_up = clean_up;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptsHeld::InterruptsHeld() : previous_() { AcquireSRWLockExclusive(&g_interrupt_lock); }

InterruptsHeld::~InterruptsHeld() { ReleaseSRWLockExclusive(&g_interrupt_lock); }

int read_error_cause(FILE* stream, int error) {
  FileStatus status;
  const bool directory = stream != nullptr && status_of_open_file(_fileno(stream), &status) &&
                         status.kind == FileKind::kDirectory;
  return directory ? EISDIR : error;
}

int write_error_cause(FILE* stream, int error) {
  const DWORD cause = GetLastError();
  if (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE) return EPIPE;
  // The C runtime leaves no other trace of it: a pipe takes every write its reader is there for.
  const bool pipe = GetFileType(handle_of(_fileno(stream))) == FILE_TYPE_PIPE;
  return pipe && (error == EINVAL || error == EPIPE) ? EPIPE : error;
}

bool ends_quietly_on_broken_pipe() { return true; }

char** utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) return argv;
  // Kept for the whole run, as argv is.
  char** converted =
      static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
  if (converted == nullptr) return argv;
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    converted[i] = size > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (converted[i] == nullptr ||
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, converted[i], size, nullptr, nullptr) == 0) {
      return argv;
    }
  }
  LocalFree(wide);
  return converted;
}
