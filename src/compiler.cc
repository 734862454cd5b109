#include "compiler.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  CompileResult result{CompileStatus::kOk, 0, 0};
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
  } else if (result.string_count < kExpectedStringCount) {
    result.status = CompileStatus::kTooFewStrings;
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
constexpr char kSuccessMessage[] = "\n%s successfully written from %s (%lu strings).\n";

// The program has one thread, so its file streams need not lock themselves on every call.
void use_without_locking(FILE* stream) { ::__fsetlocking(stream, FSETLOCKING_BYCALLER); }

void print_count_message(FILE* console, const char* message, uint32_t string_count) {
  std::fprintf(console, message, static_cast<unsigned long>(kExpectedStringCount),
               static_cast<unsigned long>(string_count));
}

// Creates or empties the table for binary writing. The file is opened before it is emptied so
// that a table name that leads to the source itself (a symbolic or hard link) is refused with
// the source untouched.
FILE* create_table(FILE* source) {
  const int fd = ::open(kTableName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat table_status;
  struct stat source_status;
  const bool identified =
      ::fstat(fd, &table_status) == 0 && ::fstat(::fileno(source), &source_status) == 0;
  const bool is_source = identified && table_status.st_dev == source_status.st_dev &&
                         table_status.st_ino == source_status.st_ino;
  if (!identified || is_source || (S_ISREG(table_status.st_mode) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  FILE* table = ::fdopen(fd, "wb");
  if (table == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // The stream would ignore the size without a buffer of the program's own.
  static char buffer[kTableBufferSize];
  std::setvbuf(table, buffer, _IOFBF, sizeof buffer);
  use_without_locking(table);
  return table;
}

void report(FILE* console, const CompileResult& result) {
  const bool count_checked =
      result.status == CompileStatus::kOk || result.status == CompileStatus::kHeaderError;
  if (count_checked && result.string_count > kExpectedStringCount) {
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
  if (result.status != CompileStatus::kOk) {
    std::fclose(source);
    std::fclose(table);
    return kExitFailure;
  }
  // Closing writes out the header and the last strings; a failure there loses the table.
  if (std::fclose(table) != 0) {
    std::fprintf(console, kWriteErrorMessage, kTableName);
    std::fclose(source);
    return kExitFailure;
  }
  std::fprintf(console, kSuccessMessage, kTableName, kSourceName,
               static_cast<unsigned long>(result.string_count));
  std::fclose(source);
  return kExitSuccess;
}

int run_compiler() {
  std::printf(kBannerMessage, kVersionMajor, kVersionMinor);
  FILE* source = std::fopen(kSourceName, "rb");
  if (source == nullptr) {
    std::printf(kCannotOpenMessage, kSourceName);
    return kExitFailure;
  }
  // Whole blocks go straight from the file into the reader's own buffer.
  std::setvbuf(source, nullptr, _IONBF, 0);
  use_without_locking(source);
  FILE* table = create_table(source);
  if (table == nullptr) {
    std::printf(kCannotCreateMessage, kTableName);
    std::fclose(source);
    return kExitFailure;
  }
  const int status = compile_and_close(source, table, stdout);
  // A table that is not complete does not stay behind.
  if (status != kExitSuccess) std::remove(kTableName);
  return status;
}
