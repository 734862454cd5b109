#include "compiler.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "escapes.h"
#include "string_table.h"

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;

// Output stream buffer; strings reach the file a buffer at a time.
constexpr size_t kTableBufferSize = 64 * 1024;

// Makes at least two unread bytes available, enough to decide a CR LF pair or a final 0x1A,
// unless the file has fewer left. False when the system fails the read.
bool fill_lookahead(SourceReader& source) {
  while (source.end - source.begin < 2 && !source.file_exhausted) {
    const size_t carried = source.end - source.begin;
    std::memmove(source.block.data(), source.block.data() + source.begin, carried);
    source.begin = 0;
    // A short count from fread means the end of the file or a failure, never a pause.
    const size_t got = std::fread(source.block.data() + carried, 1, source.block_size, source.file);
    source.end = carried + got;
    if (got < source.block_size) {
      if (std::ferror(source.file)) {
        source.failed = true;
        return false;
      }
      source.file_exhausted = true;
    }
  }
  return true;
}

// Appends `count` bytes and, when `ends_line`, the LF that closes the line.
void copy_into_line(uint8_t* line, size_t* length, const uint8_t* bytes, size_t count,
                    bool ends_line) {
  std::memcpy(line + *length, bytes, count);
  *length += count;
  if (ends_line) line[(*length)++] = kLf;
}

}  // namespace

SourceReader make_source_reader(FILE* file, size_t block_size) {
  SourceReader source{};
  source.file = file;
  source.block_size = block_size;
  source.block.resize(block_size + 1);
  return source;
}

bool source_at_end(const SourceReader& source) { return source.at_end; }

bool source_failed(const SourceReader& source) { return source.failed; }

bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]) {
  size_t length = 0;
  while (length < kMaxLineLength) {
    if (!fill_lookahead(source)) return false;
    const uint8_t* data = source.block.data() + source.begin;
    const size_t available = source.end - source.begin;
    if (available == 0 || (available == 1 && source.file_exhausted && data[0] == kEndMarker)) {
      source.begin = source.end;
      source.at_end = true;
      break;
    }
    // Each unread byte adds at most one byte to the line, so the line cannot outgrow the
    // buffer within this window; a CR LF pair adds one byte for two.
    const size_t window = std::min(available, kMaxLineLength - length);
    const auto* lf = static_cast<const uint8_t*>(std::memchr(data, kLf, window));
    if (lf != nullptr) {
      const size_t before_lf = static_cast<size_t>(lf - data);
      const bool after_cr = before_lf > 0 && data[before_lf - 1] == kCr;
      copy_into_line(line, &length, data, before_lf - (after_cr ? 1 : 0), true);
      source.begin += before_lf + 1;
      break;
    }
    // No LF in the window; its last byte may still need the byte behind it.
    const uint8_t last = data[window - 1];
    size_t take = window;
    if (window < available) {
      if (last == kCr && data[window] == kLf) {
        // The pair straddles the length limit; its LF is the line's last byte.
        copy_into_line(line, &length, data, window - 1, true);
        source.begin += window + 1;
        break;
      }
    } else if (source.file_exhausted) {
      if (last == kEndMarker) {
        copy_into_line(line, &length, data, window - 1, false);
        source.begin += window;
        source.at_end = true;
        break;
      }
    } else if (last == kCr || last == kEndMarker) {
      take = window - 1;  // The next block decides what this byte is.
    }
    copy_into_line(line, &length, data, take, false);
    source.begin += take;
  }
  source.line_length = length;
  if (length == 0) return false;
  line[length] = '\0';
  return true;
}

bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length) {
  return static_cast<uint64_t>(data_bytes) + length + 1 <= UINT32_MAX;
}

CompileResult compile_table(SourceReader& source, FILE* table) {
  CompileResult result{CompileStatus::kOk, 0, 0, false};
  if (!reserve_header(table)) {
    result.status = CompileStatus::kSeekError;
    return result;
  }
  uint8_t line[kLineBufferSize];
  while (!source_at_end(source) && read_source_line(source, line)) {
    line[kLineBufferSize - 1] = '\0';
    // The string ends at the line's first NUL, where decoding stops. Its line end is an LF right
    // before that NUL, and a line holds an LF only as its last byte, so that LF is removed, and
    // an LF behind a NUL inside the line is no part of the string either way.
    const size_t length = source.line_length;
    if (length > 0 && line[length - 1] == kLf) line[length - 1] = '\0';
    const uint32_t decoded = static_cast<uint32_t>(decode_escapes(line));
    if (!fits_in_data_bytes(result.data_bytes, decoded) ||
        append_string(table, line, decoded) != static_cast<size_t>(decoded) + 1) {
      result.status = CompileStatus::kWriteError;
      return result;
    }
    result.data_bytes += decoded + 1;
    ++result.string_count;
  }
  if (source_failed(source)) {
    result.status = CompileStatus::kReadError;
    return result;
  }
  result.counted = true;
  if (result.string_count < kExpectedStringCount) {
    result.status = CompileStatus::kTooFewStrings;
  } else if (std::fflush(table) != 0) {
    // The strings still in the stream's buffer go out before the header, so that a device that
    // fills up under them reports a failed write, not a failed header.
    result.status = CompileStatus::kWriteError;
  } else if (!write_header(table, StringTableHeader{result.string_count, result.data_bytes,
                                                    kVersionMajor, kVersionMinor})) {
    result.status = CompileStatus::kHeaderError;
  }
  return result;
}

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
  // The stream would ignore the size without a buffer of the program's own.
  static char buffer[kTableBufferSize];
  std::setvbuf(table->stream, buffer, _IOFBF, sizeof buffer);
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
