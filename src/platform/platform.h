// What differs between the systems the programs run on, POSIX (posix.cc) and Windows
// (win32.cc), behind one set of plain functions: stdio without locks, file identity and status,
// opening, replacing and deleting files in one directory, the directory's lock, interrupts and
// the signals a program ignores, binary standard streams, and UTF-8 file names and arguments.
// File names are UTF-8 everywhere; file sizes and offsets are 64 bits wide everywhere.
#ifndef VLDSTRC_PLATFORM_H_
#define VLDSTRC_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Marks a function that formats as printf does, for the compiler to check its calls: MinGW's
// printf is its own C99 one (%zu, %llu), not the Windows runtime's, whose rules `printf` names.
#ifdef __MINGW32__
#define VLDSTRC_PRINTF_FORMAT(pattern, first) __attribute__((format(gnu_printf, pattern, first)))
#else
#define VLDSTRC_PRINTF_FORMAT(pattern, first) __attribute__((format(printf, pattern, first)))
#endif

// ---- Streams ----------------------------------------------------------------------------------

// Lets a stream that only one thread uses skip the lock on each call, where the C library has
// such a switch.
void use_stream_unlocked(FILE* stream);

// Makes `stream` pass every byte unchanged: no line ends translated, no 0x1A read as an end.
// A no-op where files have no text mode.
void set_stream_binary(FILE* stream);

// Makes each message printed to the console `stream` go out whole as it is printed (line
// buffering, where the C library has it; on Windows the interrupt handler writes out the rest).
void buffer_console_by_line(FILE* stream);

// Opens the file of the UTF-8 name `name` as fopen does.
FILE* open_file(const char* name, const char* mode);

// ---- Byte search ------------------------------------------------------------------------------

// The first `byte` of the NUL-terminated `text`, or its terminating NUL when it has none.
inline const char* find_byte_or_end(const char* text, int byte) {
#ifdef VLDSTRC_HAVE_STRCHRNUL
  return ::strchrnul(text, byte);
#else
  const char* found = std::strchr(text, byte);
  return found != nullptr ? found : text + std::strlen(text);
#endif
}

// The last `byte` of the `size` bytes at `bytes`, or nullptr when they hold none.
inline const void* find_last_byte(const void* bytes, int byte, size_t size) {
#ifdef VLDSTRC_HAVE_MEMRCHR
  return ::memrchr(bytes, byte, size);
#else
  const unsigned char* begin = static_cast<const unsigned char*>(bytes);
  for (const unsigned char* at = begin + size; at != begin;) {
    if (*--at == static_cast<unsigned char>(byte)) return at;
  }
  return nullptr;
#endif
}

// ---- Files ------------------------------------------------------------------------------------

// One file's identity, to tell whether a name still leads to the file it led to: device and
// inode, or volume serial number and file index.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t file = 0;
};

enum class FileKind { kRegular, kDirectory, kLink, kFifo, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  FileIdentity identity;
  uint64_t size = 0;
  uint64_t links = 1;         // the names the file has (hard links)
  unsigned permissions = 0;   // the permission bits, where the system has them
  bool owned_by_user = true;  // owned by the user the program runs as, where files have owners
};

// Whether the two identities are known and the same file.
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

// The status of the file open at descriptor `fd`. False with errno set on failure.
bool status_of_open_file(int fd, FileStatus* status);

// The status of the file that `path` names itself, a symbolic link not followed.
bool status_of_path(const char* path, FileStatus* status);

// The target of the symbolic link `path` into `target` of `size` bytes, NUL-terminated; false
// when it is no link or does not fit. Systems without symbolic links have none to read.
bool read_link(const char* path, char* target, size_t size);

// The working directory's absolute name in UTF-8 into `path` of `size` bytes, NUL-terminated;
// false when it cannot be told or does not fit.
bool current_directory(char* path, size_t size);

// Deletes the file `path` names. False with errno set (ENOENT when it was gone already).
bool remove_path(const char* path);

// Closes a descriptor.
void close_descriptor(int fd);

// Empties the regular file open at `fd`.
bool empty_open_file(int fd);

// Puts the data written to `fd` on disk (fdatasync, FlushFileBuffers).
bool sync_file_data(int fd);

// ---- One directory, and the files in it -------------------------------------------------------

// An open directory that names inside it are taken relative to, with the lock that keeps runs
// that write in it apart.
struct Directory {
  bool open = false;
  int fd = -1;            // POSIX: the open directory
  int lock_fd = -1;       // POSIX: the lock file, open and locked, or -1
  void* lock = nullptr;   // Windows: the named mutex that stands for the directory's lock
  FileIdentity identity;  // the directory itself, as it was opened
  char path[4096] = {};   // the directory's name; on Windows, names inside it are joined to it
};

// How open_in_directory opens a file.
enum class OpenFor {
  kNewFile,  // create it, failing when the name exists (a link of that name included)
  kInPlace,  // write it as it is, creating it when missing; a FIFO without waiting for a reader,
             // a symbolic link not followed
};

// Opens the directory `path`, without a lock. False when it cannot be opened.
bool open_directory(const char* path, Directory* directory);

// Called once by lock_directory when the lock has been held by another process for about a
// second: `holder` is that process's id, or 0 where the system cannot tell.
using LockWaitNotice = void (*)(long holder);

// Takes the lock of `directory`, waiting while another process holds it: on POSIX a lock on the
// file `lock_name` in it, made when missing and kept afterwards; on Windows a named mutex. False,
// and no lock held, where there can be none: the lock file cannot be made or opened for writing,
// is no regular file, or its file system has no locks.
bool lock_directory(Directory* directory, const char* lock_name, LockWaitNotice notice);

// Releases the lock, if held, and closes the directory.
void close_directory(Directory* directory);

// Whether `directory` is open.
inline bool directory_is_open(const Directory& directory) { return directory.open; }

// Whether the directory's name still leads to the directory that was opened.
bool directory_still_named(const Directory& directory);

// Whether the user may make and delete files in `directory`, as far as the system tells before
// any is tried.
bool may_change_directory(const Directory& directory);

// Whether the user may replace or delete the file of status `file` in `directory`, which the
// user may change: not another's file in a sticky directory (such as /tmp) of another's, unless
// the user is root. Windows has no sticky directories.
bool may_replace_in_directory(const Directory& directory, const FileStatus& file);

// The status of `name` in `directory`, a symbolic link not followed. Async-signal-safe.
bool status_in_directory(const Directory& directory, const char* name, FileStatus* status);

// Opens `name` in `directory` for writing (binary, not inherited by child processes); -1 with
// errno set on failure.
int open_in_directory(const Directory& directory, const char* name, OpenFor how);

// Gives the file open at `fd` the permission bits `permissions`, where the system has them.
void set_permissions(int fd, unsigned permissions);

// Deletes `name` in `directory`. Async-signal-safe. False with errno set.
bool remove_in_directory(const Directory& directory, const char* name);

// Renames `from` to `to` in `directory`, replacing a file of that name.
bool rename_in_directory(const Directory& directory, const char* from, const char* to);

// A stream that writes, byte for byte, to the file open at `fd` (opened by open_in_directory),
// or nullptr with errno set; fclose closes the descriptor too.
FILE* stream_of_descriptor(int fd);

// Whether the user may write the file `name` in `directory`.
bool may_write_in_directory(const Directory& directory, const char* name);

// Whether `name` in `directory` is, itself, the file open at `fd`. Async-signal-safe.
bool names_open_file(const Directory& directory, const char* name, int fd);

// ---- Signals and interrupts -------------------------------------------------------------------

// Makes a write that passes the file size limit, or to a pipe that nobody reads, fail with an
// error the program reports, instead of a signal that ends it (SIGXFSZ, SIGPIPE; Windows has
// neither).
void ignore_size_limit_signal();
void ignore_broken_pipe_signal();

// Has `clean_up` run when a signal whose default action ends the program arrives (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, a fault such as SIGSEGV,
// and the others of that kind; a console's Ctrl-C, Ctrl-Break or close on Windows), after which
// the signal ends the program as it would have. A signal the program was started to ignore stays
// ignored, and one that already has a handler (a sanitizer's) keeps it. `clean_up` may use only
// async-signal-safe calls.
void clean_up_on_interrupt(void (*clean_up)());

// Holds off the interrupt handler while it lives, so that it never sees a state half made: every
// signal that it handles but those of a fault, which cannot wait.
class InterruptsHeld {
 public:
  InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld();

 private:
  alignas(8) unsigned char previous_[128];  // the signal mask before, where the system has one
};

// The errno that stands for the failure of a read from `stream` that just set `error`: EISDIR
// for a directory on Windows too, whose C runtime calls that EINVAL.
int read_error_cause(FILE* stream, int error);

// The errno that stands for the failure of a write to `stream` that just set `error`: EPIPE
// also for a pipe whose reader has gone on Windows, whose C runtime calls that EINVAL.
int write_error_cause(FILE* stream, int error);

// Whether a program whose output pipe has lost its reader is to end without a word, as SIGPIPE
// ends it on POSIX systems; Windows has no such signal, so the program does it itself.
bool ends_quietly_on_broken_pipe();

// ---- Arguments --------------------------------------------------------------------------------

// The command line as UTF-8: `argv` itself on POSIX; on Windows the wide command line
// converted, as the C runtime's narrow argv holds only the characters of the ANSI code page.
char** utf8_arguments(int argc, char** argv);

#endif  // VLDSTRC_PLATFORM_H_
