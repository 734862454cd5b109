#include "vldstrc.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "product.h"
#include "table_compiler.h"

namespace {

// Console messages. Each starts on a new line; errors and warnings are marked with " **".
// %s is a file name, %lu a string count.
constexpr char kBannerMessage[] =
    "\nVeldra resource string compiler"
    "\n Compiles VLDDLL.STR into VLDRES.STR.  For Veldra version %d.%d.\n";
constexpr char kCannotOpenMessage[] = "\n **Can't open %s!\n";
constexpr char kCannotCreateMessage[] = "\n **Can't create %s!\n";
constexpr char kSeekErrorMessage[] = "\n **Seek error on %s!\n";
constexpr char kReadErrorMessage[] = "\n **Read error on %s!\n";
constexpr char kWriteErrorMessage[] = "\n **Write error on %s!\n";
constexpr char kTooManyMessage[] =
    "\n **Warning:  There are more strings in file than there should be -- should be %lu, are "
    "%lu.\n";
constexpr char kTooFewMessage[] =
    "\n **Error -- insufficient strings in file -- should be %lu, are %lu.\n";
constexpr char kHeaderErrorMessage[] = "\n **Error -- bad seek or write to %s!\n";
constexpr char kCannotDeleteMessage[] = "\n **Can't delete %s!\n";
constexpr char kSuccessMessage[] = "\n%s successfully written from %s (%lu strings).\n";

// The program has one thread, so its file streams need not lock themselves on every call.
void use_without_locking(FILE* stream) { ::__fsetlocking(stream, FSETLOCKING_BYCALLER); }

void print_count_message(FILE* console, const char* message, uint32_t string_count) {
  std::fprintf(console, message, static_cast<unsigned long>(kExpectedStringCount),
               static_cast<unsigned long>(string_count));
}

// The table as the driver holds it: its stream, and what it takes to leave nothing behind
// after a failure.
struct TableFile {
  FILE* stream = nullptr;
  bool created = false;     // the run created the file, possibly at the end of a dangling link
  bool is_symlink = false;  // the name is a symbolic link to the file written
};

// Opens the table's name for writing without blocking, so that a FIFO without a reader is
// refused at once instead of waiting for one; creates the file when nothing is there.
int open_table_name(TableFile* table) {
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(kTableName, kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(kTableName, kFlags | O_CREAT, 0666);
    table->created = fd >= 0;
  }
  if (fd < 0) return -1;
  // Writes are to wait for a slow device as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  struct stat link_status;
  table->is_symlink = ::lstat(kTableName, &link_status) == 0 && S_ISLNK(link_status.st_mode);
  return fd;
}

// Creates or empties the table for binary writing. The file is opened before it is emptied so
// that a table name that leads to the source itself (a symbolic or hard link) is refused with
// the source untouched.
bool create_table(FILE* source, TableFile* table) {
  const int fd = open_table_name(table);
  if (fd < 0) return false;
  struct stat table_status;
  struct stat source_status;
  const bool identified =
      ::fstat(fd, &table_status) == 0 && ::fstat(::fileno(source), &source_status) == 0;
  const bool is_source = identified && table_status.st_dev == source_status.st_dev &&
                         table_status.st_ino == source_status.st_ino;
  if (!identified || is_source || (S_ISREG(table_status.st_mode) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  table->stream = ::fdopen(fd, "wb");
  if (table->stream == nullptr) {
    ::close(fd);
    return false;
  }
  // The compile loop gathers the strings into whole blocks itself, so the stream hands each on
  // as one write, at the offset the loop chose.
  std::setvbuf(table->stream, nullptr, _IONBF, 0);
  use_without_locking(table->stream);
  return true;
}

// Closes a table that failed. What is still buffered is dropped and what reached the file is
// cut away through the open descriptor, so no partial table survives at the file the name
// leads to, even when the name itself cannot be deleted. A stream without a descriptor (a
// test's in-memory device) is only closed.
void discard_table(FILE* table) {
  ::__fpurge(table);
  const int fd = ::fileno(table);
  struct stat status;
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(::ftruncate(fd, 0));
  }
  std::fclose(table);
}

// Deletes the failed table by its name; a file that the run created at the end of a symbolic
// link goes too. False when the name could not be deleted.
bool delete_table(const TableFile& table) {
  // Emptied already through its descriptor, unless closing it was what failed.
  static_cast<void>(::truncate(kTableName, 0));
  if (table.is_symlink && table.created) {
    char target[PATH_MAX];
    if (::realpath(kTableName, target) != nullptr) static_cast<void>(::unlink(target));
  }
  return ::unlink(kTableName) == 0 || errno == ENOENT;
}

void report(FILE* console, const CompileResult& result) {
  if (result.counted && result.string_count > kExpectedStringCount) {
    print_count_message(console, kTooManyMessage, result.string_count);
  }
  switch (result.status) {
    case CompileStatus::kOk:
      break;
    case CompileStatus::kSeekError:
      std::fprintf(console, kSeekErrorMessage, kTableName);
      break;
    case CompileStatus::kReadError:
      std::fprintf(console, kReadErrorMessage, kSourceName);
      break;
    case CompileStatus::kWriteError:
      std::fprintf(console, kWriteErrorMessage, kTableName);
      break;
    case CompileStatus::kTooFewStrings:
      print_count_message(console, kTooFewMessage, result.string_count);
      break;
    case CompileStatus::kHeaderError:
      std::fprintf(console, kHeaderErrorMessage, kTableName);
      break;
  }
}

}  // namespace

int compile_and_close(FILE* source, FILE* table, FILE* console) {
  SourceReader reader = make_source_reader(source);
  const CompileResult result = compile_table(reader, table);
  report(console, result);
  std::fclose(source);
  if (result.status != CompileStatus::kOk) {
    discard_table(table);
    return kExitFailure;
  }
  // The header and anything left in the buffer go out now; a failure there loses the table.
  if (std::fflush(table) != 0) {
    std::fprintf(console, kWriteErrorMessage, kTableName);
    discard_table(table);
    return kExitFailure;
  }
  if (std::fclose(table) != 0) {
    std::fprintf(console, kWriteErrorMessage, kTableName);
    return kExitFailure;
  }
  std::fprintf(console, kSuccessMessage, kTableName, kSourceName,
               static_cast<unsigned long>(result.string_count));
  return kExitSuccess;
}

int run_compiler() {
  // A file size limit is to fail the write that passes it, as a full disk does, instead of
  // ending the program before it can report and clean up.
  std::signal(SIGXFSZ, SIG_IGN);
  std::printf(kBannerMessage, kVersionMajor, kVersionMinor);
  FILE* source = std::fopen(kSourceName, "rb");
  if (source == nullptr) {
    std::printf(kCannotOpenMessage, kSourceName);
    return kExitFailure;
  }
  // Whole blocks go straight from the file into the reader's own buffer.
  std::setvbuf(source, nullptr, _IONBF, 0);
  use_without_locking(source);
  TableFile table;
  if (!create_table(source, &table)) {
    std::printf(kCannotCreateMessage, kTableName);
    std::fclose(source);
    return kExitFailure;
  }
  const int status = compile_and_close(source, table.stream, stdout);
  // A table that is not complete does not stay behind.
  if (status != kExitSuccess && !delete_table(table)) {
    std::printf(kCannotDeleteMessage, kTableName);
  }
  return status;
}
