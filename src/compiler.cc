#include "compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>

#include "escapes.h"
#include "string_table.h"

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;

// Output stream buffer; strings reach the file a buffer at a time, so that the system is
// called once for this many bytes.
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
    ++source.blocks_read;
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

// Copies the bytes of `data` up to its first LF within `window` bytes to `out`, and returns how
// many there are: `window` when there is no LF. Stores in `backslash` the position of the
// first backslash that it copied, or `window` when it copied none; one that follows the LF in
// the same step may be stored too. Reads nothing beyond the window. Unless `exact`, it may
// write bytes behind the LF, though none beyond the window; the line reader writes exactly the
// line, since its callers may rely on the rest of their buffer. Copying while searching passes
// over each byte once.
[[gnu::always_inline]] inline size_t copy_until_lf(const uint8_t* data, size_t window, uint8_t* out,
                                                   size_t* backslash, bool exact) {
  size_t done = 0;
  *backslash = window;
#if defined(__SSE2__)
  // 32 bytes a step: most lines end within two steps.
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i escape = _mm_set1_epi8('\\');
  for (; done + 32 <= window; done += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + done + 16));
    const uint32_t escapes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, escape))) |
                             static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, escape)))
                                 << 16;
    if (escapes != 0 && *backslash == window) {
      *backslash = done + static_cast<size_t>(__builtin_ctz(escapes));
    }
    const uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lf))) |
                           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lf))) << 16;
    if (found == 0 || !exact) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 16), high);
      if (found != 0) return done + static_cast<size_t>(__builtin_ctz(found));
      continue;
    }
    // Exactly the bytes before the LF: two 16-byte stores that may overlap cover them once the
    // line has 16 bytes.
    const size_t end = done + static_cast<size_t>(__builtin_ctz(found));
    if (end < 16) {
      std::memcpy(out, data, end);
      return end;
    }
    if (end - done > 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + end - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end - 16)));
    return end;
  }
#else
  (void)exact;
#endif
  const auto* lf_at = static_cast<const uint8_t*>(std::memchr(data + done, kLf, window - done));
  const size_t end = lf_at == nullptr ? window : static_cast<size_t>(lf_at - data);
  std::memcpy(out + done, data + done, end - done);
  if (*backslash == window) {
    const void* found = std::memchr(data + done, '\\', end - done);
    if (found != nullptr)
      *backslash = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
  }
  return end;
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
    size_t backslash = 0;
    const size_t before_lf = copy_until_lf(data, window, line + length, &backslash, true);
    if (before_lf < window) {
      const bool after_cr = before_lf > 0 && data[before_lf - 1] == kCr;
      length += before_lf - (after_cr ? 1 : 0);
      line[length++] = kLf;
      source.begin += before_lf + 1;
      break;
    }
    // No LF in the window, which is copied already; its last byte may still need the byte
    // behind it.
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

namespace {

// Table bytes are gathered in a stage and handed to the stream a whole stage at a time, which
// the stream, its buffer as large and empty, writes straight to the file.
constexpr size_t kStageSize = 64 * 1024;

struct TableStage {
  FILE* table;
  uint8_t* bytes;  // kStageSize bytes and room for one more string behind them
  size_t used;
};

// Hands the first kStageSize bytes to the stream once the stage holds that many. False when
// the stream did not take them all.
bool pass_full_stage(TableStage& stage) {
  if (stage.used < kStageSize) return true;
  if (std::fwrite(stage.bytes, 1, kStageSize, stage.table) != kStageSize) return false;
  stage.used -= kStageSize;
  std::memmove(stage.bytes, stage.bytes + kStageSize, stage.used);
  return true;
}

// Where the block's next NUL lies, searched for once for many lines rather than in every
// line; kept for the block that `blocks_read` names.
struct BlockMarks {
  uint64_t blocks_read;
  size_t nul;
};

// Position of the first `byte` of the block at or behind `from`, or the block's end.
size_t find_in_block(const SourceReader& source, size_t from, uint8_t byte) {
  const uint8_t* data = source.block.data();
  const void* found = std::memchr(data + from, byte, source.end - from);
  return found == nullptr ? source.end
                          : static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
}

void update_marks(const SourceReader& source, BlockMarks& marks) {
  if (marks.blocks_read != source.blocks_read || marks.nul < source.begin) {
    marks.blocks_read = source.blocks_read;
    marks.nul = find_in_block(source, source.begin, '\0');
  }
}

// Compiles the next line where it lies in the block, when the block holds all of it up to its
// LF: stores its string and a NUL at `out`, which has room for a line, and its decoded length
// in `decoded`. Returns false, having taken nothing, when the line reader must take the line:
// it ends beyond the block or the length limit, or the block's end is too near to decide a
// CR LF pair or a final 0x1A.
bool compile_line_in_block(SourceReader& source, BlockMarks& marks, uint8_t* out,
                           uint32_t* decoded) {
  const size_t available = source.end - source.begin;
  if (available < 2) return false;
  const uint8_t* data = source.block.data() + source.begin;
  const size_t window = std::min(available, kMaxLineLength);
  size_t backslash = 0;
  const size_t before_lf = copy_until_lf(data, window, out, &backslash, false);
  if (before_lf == window) return false;
  // The string is the line without its CR LF or LF, cut at its first NUL.
  const size_t line_end = before_lf - (before_lf > 0 && data[before_lf - 1] == kCr ? 1 : 0);
  update_marks(source, marks);
  const size_t length = std::min(line_end, marks.nul - source.begin);
  *decoded = static_cast<uint32_t>(length);
  // The copy is the string already up to its first escape, if any; the rest decodes in place.
  if (backslash < length) {
    *decoded = static_cast<uint32_t>(backslash) +
               decode_escapes_into(out + backslash, length - backslash, out + backslash);
  }
  out[*decoded] = '\0';
  source.line_length = line_end + 1;
  source.begin += before_lf + 1;
  return true;
}

// Turns the line that the reader left in `line` into its string, in place, and returns the
// string's decoded length.
uint32_t decode_line(uint8_t line[kLineBufferSize]) {
  line[kLineBufferSize - 1] = '\0';
  // The string ends at the line's first NUL; only an LF right before it is the line end.
  const auto* nul = static_cast<uint8_t*>(std::memchr(line, '\0', kLineBufferSize));
  size_t length = static_cast<size_t>(nul - line);
  if (length > 0 && line[length - 1] == kLf) line[--length] = '\0';
  return line[0] == '\0' ? 0 : static_cast<uint32_t>(decode_escapes(line));
}

}  // namespace

CompileResult compile_table(SourceReader& source, FILE* table) {
  CompileResult result{CompileStatus::kOk, 0, 0};
  if (!reserve_header(table)) {
    result.status = CompileStatus::kSeekError;
    return result;
  }
  const std::unique_ptr<uint8_t[]> stage_bytes(new uint8_t[kStageSize + kLineBufferSize]);
  TableStage stage{table, stage_bytes.get(), 0};
  BlockMarks marks{UINT64_MAX, 0};
  uint8_t line[kLineBufferSize];
  while (!source_at_end(source)) {
    // Lines that lie whole in the block go straight from it to the stage; the line reader
    // takes the rest: lines across blocks, long lines and the end of the file.
    uint8_t* out = stage.bytes + stage.used;
    uint32_t decoded = 0;
    if (!compile_line_in_block(source, marks, out, &decoded)) {
      if (!read_source_line(source, line)) break;
      decoded = decode_line(line);
      std::memcpy(out, line, static_cast<size_t>(decoded) + 1);
    }
    if (!fits_in_data_bytes(result.data_bytes, decoded)) {
      result.status = CompileStatus::kWriteError;
      return result;
    }
    stage.used += static_cast<size_t>(decoded) + 1;
    if (!pass_full_stage(stage)) {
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
  } else if (std::fwrite(stage.bytes, 1, stage.used, table) != stage.used) {
    result.status = CompileStatus::kWriteError;  // the stream's buffer takes the last strings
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

// The program has one thread, so its streams need not lock themselves on every call.
void use_without_locking(FILE* stream) {
#if defined(__GLIBC__)
  ::__fsetlocking(stream, FSETLOCKING_BYCALLER);
#else
  (void)stream;
#endif
}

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
