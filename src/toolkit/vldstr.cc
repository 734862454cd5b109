#include "vldstr.h"

#include <stdio_ext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "decompiler.h"
#include "escape_encoder.h"
#include "escapes.h"
#include "product.h"
#include "shell_quote.h"
#include "source_check.h"
#include "source_lines.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"
#include "table_reader.h"
#include "text_format.h"
#include "vldstr_compare.h"
#include "vldstr_po.h"

namespace {

constexpr char kProgramName[] = "vldstr";
constexpr char kProgramVersion[] = "1.0";

constexpr char kUsage[] =
    "Usage: vldstr COMMAND [FILE...]\n"
    "Checks a string source and inspects, decompiles and verifies a compiled string table of\n"
    "Veldra %d.%d; moves the strings to and from PO files for translators.\n"
    "\n"
    "Commands:\n"
    "  check [SOURCE]          report every construct the compiler reads in a surprising way\n"
    "  list [TABLE]            verify the table and print each string: number, offset, length,\n"
    "                          text with the escapes a source needs\n"
    "  stats [TABLE]           print the header fields and figures about the strings\n"
    "  decompile [TABLE]       write a source that vldstrc compiles into the same table\n"
    "  verify [SOURCE] [TABLE] compile the source in memory and compare it with the table\n"
    "  compare [OPTIONS] REFERENCE TRANSLATION\n"
    "                          check a translation against its reference, string by string\n"
    "  po export [--encoding NAME] [--translation TRANSLATED] [SOURCE]\n"
    "                          write a PO template, or a PO file of an existing translation\n"
    "  po import [--encoding NAME] [--use-fuzzy] REFERENCE PO\n"
    "                          write a source of REFERENCE's strings translated by the PO file\n"
    "\n"
    "SOURCE defaults to %s, TABLE to %s. Strings are numbered from 0.\n"
    "Every command takes --help and --version.\n"
    "\n"
    "Exit status:\n"
    "  0  nothing was found: a clean source, a whole table, a table that matches\n"
    "  1  check found errors or warnings; the table is damaged, differs from the source,\n"
    "     or held a string with a 0x00 byte (decompile); compare found errors; po found\n"
    "     errors and wrote nothing\n"
    "  2  usage error, a file could not be read, or the output could not be written\n";

// Where a command writes: its output, the first error that writing the output met, and its
// messages.
struct Streams {
  FILE* out;
  FILE* err;
  int out_error;  // errno of the first write to `out` that failed; 0 while none has
};

// One command: its name, its arguments and summary for COMMAND --help, how many files it
// takes (kOwnOptions: it parses its own options and files), and the function that runs it.
struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  int max_files;
  int (*run)(const std::vector<const char*>& files, Streams* io);
};

// For a command that takes options of its own: its function gets every argument but --help
// and --version.
constexpr int kOwnOptions = -1;

// Writes one message to the command's standard error, behind the program's name.
void print_error(Streams* io, const char* pattern, ...) __attribute__((format(printf, 2, 3)));

void print_error(Streams* io, const char* pattern, ...) {
  std::fprintf(io->err, "%s: ", kProgramName);
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(io->err, pattern, arguments);
  va_end(arguments);
  std::fputc('\n', io->err);
}

// Keeps `error` as the cause of the output's failure, unless an earlier cause is kept.
void keep_output_error(Streams* io, int error) {
  if (io->out_error == 0) io->out_error = error != 0 ? error : EIO;
}

// Keeps the cause of a write to the output that failed. Called right behind each write: the
// stream's error flag stays set once a write failed, but errno holds the cause only until the
// next call that sets it.
void note_output_error(Streams* io) {
  if (std::ferror(io->out) != 0) keep_output_error(io, errno);
}

// Whether a write to the output has failed: a command stops writing then, rather than
// pouring the rest into a full device or a closed pipe.
bool output_failed(const Streams& io) { return io.out_error != 0; }

// Writes `size` bytes of the command's output, which may hold any byte.
void write_output(Streams* io, const char* bytes, size_t size) {
  std::fwrite(bytes, 1, size, io->out);
  note_output_error(io);
}

// Writes to the command's output as printf does.
void print_output(Streams* io, const char* pattern, ...) __attribute__((format(printf, 2, 3)));

void print_output(Streams* io, const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(io->out, pattern, arguments);
  va_end(arguments);
  note_output_error(io);
}

// Writes `text` to `to`, which is the command's output or its standard error.
void write_to(Streams* io, FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  if (to == io->out) note_output_error(io);
}

// Output that list and decompile gather before they write it, so that millions of short lines
// do not each cost a call into the stream.
constexpr size_t kOutputBlockSize = 64 * 1024;

// Writes what `pending` holds to the output, unless it holds less than a block and `all` is
// false, and empties it.
void write_pending(Streams* io, std::string* pending, bool all) {
  if (!all && pending->size() < kOutputBlockSize) return;
  write_to(io, io->out, *pending);
  pending->clear();
}

// Writes `value` in decimal into `text`, right-aligned in `width` columns as printf's "%*llu"
// writes it; returns the position behind it. `text` has room for width + 20 characters. Two
// digits a step, since list writes three numbers for each of millions of strings.
char* put_number(char* text, uint64_t value, int width) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[20];
  char* first = digits + sizeof digits;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--first = kPairs[pair + 1];
    *--first = kPairs[pair];
  }
  if (value >= 10) {
    *--first = kPairs[value * 2 + 1];
    *--first = kPairs[value * 2];
  } else {
    *--first = static_cast<char>('0' + value);
  }
  const int length = static_cast<int>(digits + sizeof digits - first);
  for (int pad = width - length; pad > 0; --pad) *text++ = ' ';
  std::memcpy(text, first, static_cast<size_t>(length));
  return text + length;
}

// Closes an input file when the command is done with it.
struct InputCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<FILE, InputCloser>;

// Says why a read of `shown` failed: `error` is its errno, 0 when the file ended before the
// size it had when it was opened.
void report_read_error(Streams* io, const char* shown, int error) {
  print_error(io, "cannot read %s: %s", shown,
              error != 0 ? std::strerror(error) : "the file is shorter than when it was opened");
}

// Opens `name` for reading, one read() per request; on failure says why and returns nullptr.
FILE* open_input(Streams* io, const char* name) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) {
    print_error(io, "cannot open %s: %s", quote_name(name).c_str(), std::strerror(errno));
    return nullptr;
  }
  // The readers read in blocks of their own; the stream's buffer would only copy them again.
  std::setvbuf(file, nullptr, _IONBF, 0);
  ::__fsetlocking(file, FSETLOCKING_BYCALLER);
  return file;
}

// Opens the table `name` and reads its header into `reader`; says why and returns
// kVldstrUsage when it cannot. Only a regular file will do: its size is checked against the
// header before any string is read, and a device or pipe has none (/dev/zero never ends).
int open_table(Streams* io, const char* name, InputFile* file, TableReader* reader) {
  file->reset(open_input(io, name));
  if (*file == nullptr) return kVldstrUsage;
  const std::string shown = quote_name(name);
  struct stat status;
  if (::fstat(::fileno(file->get()), &status) != 0) {
    report_read_error(io, shown.c_str(), errno);
    return kVldstrUsage;
  }
  if (S_ISDIR(status.st_mode)) {
    report_read_error(io, shown.c_str(), EISDIR);
    return kVldstrUsage;
  }
  if (!S_ISREG(status.st_mode)) {
    print_error(io,
                "cannot read %s as a table: not a regular file, so its size cannot be checked "
                "against its header",
                shown.c_str());
    return kVldstrUsage;
  }
  if (!open_table_reader(file->get(), static_cast<uint64_t>(status.st_size), reader)) {
    report_read_error(io, shown.c_str(), reader->error);
    return kVldstrUsage;
  }
  return kVldstrOk;
}

// Opens and checks a table, counting its 0x00 bytes into `nul_count` when `count_nuls`; says
// what is wrong and returns the exit status when it is not whole, kVldstrOk when it is.
int load_table(Streams* io, const char* name, InputFile* file, TableReader* reader, bool count_nuls,
               uint64_t* nul_count) {
  const int opened = open_table(io, name, file, reader);
  if (opened != kVldstrOk) return opened;
  TableDamage damage = TableDamage::kNone;
  if (!check_table_file(reader, count_nuls, &damage, nul_count)) {
    report_read_error(io, quote_name(name).c_str(), reader->error);
    return kVldstrUsage;
  }
  if (damage == TableDamage::kNone) return kVldstrOk;
  print_error(io, "%s: damaged: %s", quote_name(name).c_str(),
              describe_table_damage(damage, reader->header, reader->file_size, *nul_count).c_str());
  return kVldstrFindings;
}

// How spell_table_bytes spells the bytes it reads.
enum class Spelling {
  kCanonical,  // encode_escapes
  kLongLine,   // append_long_line_part: a decompiled line too long for the compiler
};

// Writes to `to` the spelling of the table's bytes from file offset `offset` up to `end`, or
// up to the first 0x00 on the way when `to_nul`, reading a block at a time, so that a string
// of any length takes the same memory. False when a read failed.
bool spell_table_bytes(Streams* io, FILE* to, TableReader* reader, uint64_t offset, uint64_t end,
                       bool to_nul, Spelling spelling) {
  // Room for a block and the few bytes of a UTF-8 sequence that the last block left undecided.
  std::vector<uint8_t> chunk(kTableReadBlockSize + 8);
  std::string text;
  EscapeEncoder encoder;
  size_t carried = 0;
  for (;;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kTableReadBlockSize, end - offset));
    if (want > 0 && !read_table_bytes(reader, offset, chunk.data() + carried, want)) return false;
    size_t size = carried + want;
    bool is_end = offset + want == end;
    if (to_nul) {
      const void* nul = std::memchr(chunk.data() + carried, 0, want);
      if (nul != nullptr) {
        size = static_cast<size_t>(static_cast<const uint8_t*>(nul) - chunk.data());
        is_end = true;
      }
    }
    offset += want;
    text.clear();
    const size_t used = spelling == Spelling::kCanonical
                            ? encode_escapes_part(&encoder, chunk.data(), size, is_end, &text)
                            : append_long_line_part(chunk.data(), size, is_end, &text);
    write_to(io, to, text);
    if (is_end || (to == io->out && output_failed(*io))) return true;
    carried = size - used;
    std::memmove(chunk.data(), chunk.data() + used, carried);
  }
}

// Says that the table holds more 0x00 bytes than strings, and what the product makes of that;
// the first extra piece begins at `offset`.
void report_extra_nuls(Streams* io, const char* name, uint32_t count, uint64_t extra,
                       uint64_t offset) {
  const std::string beyond = extra == 1 ? format_text("last piece, from offset %llu on, lies",
                                                      static_cast<unsigned long long>(offset))
                                        : format_text("last %llu pieces, from offset %llu on, lie",
                                                      static_cast<unsigned long long>(extra),
                                                      static_cast<unsigned long long>(offset));
  print_error(io,
              "%s: %s than the header's %s: a string held a 0x00 byte, so the strings behind it "
              "stand that many numbers higher than in their source, and the %s beyond string %u",
              name, counted(extra, "more 0x00 byte").c_str(), counted(count, "string").c_str(),
              beyond.c_str(), count - 1);
}

// check: prints every finding as the line that holds it is read, and the summary.
int run_check(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kSourceName : files[0];
  const std::string shown = quote_name(name);
  const InputFile file(open_input(io, name));
  if (file == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(file.get(), &lines);
  CheckProgress progress;
  std::vector<CheckFinding> findings;
  std::string pending;
  while (!output_failed(*io) && next_source_line(&lines)) {
    findings.clear();
    check_line(line_view(lines), &progress, &findings);
    for (const CheckFinding& finding : findings) {
      append_finding(shown.c_str(), finding, &pending);
      write_pending(io, &pending, false);
      if (output_failed(*io)) break;
    }
  }
  if (source_failed(lines.reader)) {
    const int error = errno;
    write_pending(io, &pending, true);
    report_read_error(io, shown.c_str(), error);
    return kVldstrUsage;
  }
  if (output_failed(*io)) return kVldstrUsage;
  findings.clear();
  check_string_count(&progress, &findings);
  for (const CheckFinding& finding : findings) append_finding(shown.c_str(), finding, &pending);
  pending.append(format_check_summary(shown.c_str(), progress));
  pending.push_back('\n');
  write_pending(io, &pending, true);
  return progress.errors > 0 || progress.warnings > 0 ? kVldstrFindings : kVldstrOk;
}

// list: prints every string the header counts, as the product finds it.
int run_list(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  const std::string shown = quote_name(name);
  InputFile file;
  TableReader reader;
  uint64_t nuls = 0;
  const int status = load_table(io, name, &file, &reader, true, &nuls);
  if (status != kVldstrOk) return status;
  const uint32_t count = reader.header.string_count;
  std::string pending;
  for (uint32_t index = 0; index < count; ++index) {
    TablePiece piece;
    if (!next_table_piece(&reader, &piece)) {
      report_read_error(io, shown.c_str(), reader.error);
      return kVldstrUsage;
    }
    char place[80];
    char* end = put_number(place, index, 4);
    *end++ = ' ';
    end = put_number(end, piece.offset, 7);
    *end++ = ' ';
    end = put_number(end, piece.length, 5);
    *end++ = ' ';
    *end++ = '"';
    pending.append(place, end);
    if (piece.bytes != nullptr) {
      EscapeEncoder encoder;
      encode_escapes_part(&encoder, piece.bytes, piece.length, true, &pending);
    } else {
      write_pending(io, &pending, true);
      if (!spell_table_bytes(io, io->out, &reader, piece.offset, piece.offset + piece.length, false,
                             Spelling::kCanonical)) {
        report_read_error(io, shown.c_str(), reader.error);
        return kVldstrUsage;
      }
    }
    pending.append("\"\n");
    write_pending(io, &pending, false);
    if (output_failed(*io)) return kVldstrUsage;
  }
  write_pending(io, &pending, true);
  if (output_failed(*io)) return kVldstrUsage;
  if (nuls > count) {
    report_extra_nuls(io, shown.c_str(), count, nuls - count, reader.block_offset + reader.begin);
  }
  return kVldstrOk;
}

// stats: prints the header and figures about the strings, found in one pass over them.
int run_stats(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  const std::string shown = quote_name(name);
  InputFile file;
  TableReader reader;
  uint64_t nuls = 0;
  const int status = load_table(io, name, &file, &reader, false, &nuls);
  if (status != kVldstrOk) return status;
  const StringTableHeader& header = reader.header;
  TablePiece longest{kHeaderSize, 0, nullptr};
  uint32_t longest_index = 0;
  uint32_t empty = 0;
  uint64_t extra_offset = 0;  // where the first piece beyond the header's strings begins
  TablePiece piece;
  for (uint64_t index = 0; next_table_piece(&reader, &piece); ++index) {
    ++nuls;
    if (index == header.string_count) extra_offset = piece.offset;
    if (index >= header.string_count) continue;
    if (index == 0 || piece.length > longest.length) {
      longest = piece;
      longest_index = static_cast<uint32_t>(index);
    }
    empty += piece.length == 0 ? 1 : 0;
  }
  if (reader.failed) {
    report_read_error(io, shown.c_str(), reader.error);
    return kVldstrUsage;
  }
  if (nuls < header.string_count) {
    print_error(
        io, "%s: damaged: %s", shown.c_str(),
        describe_table_damage(TableDamage::kTooFewNuls, header, reader.file_size, nuls).c_str());
    return kVldstrFindings;
  }
  const unsigned long pieces = static_cast<unsigned long>(nuls);
  print_output(io, "table           %s, %s\n", shown.c_str(),
               counted(reader.file_size, "byte").c_str());
  print_output(io, "string_count    %u\n", header.string_count);
  print_output(io, "data_bytes      %u\n", header.data_bytes);
  print_output(io, "version         %u.%u\n", header.version_major, header.version_minor);
  print_output(io, "0x00 bytes      %lu%s\n", pieces,
               pieces == header.string_count ? ", one per string" : ", more than strings");
  print_output(io, "text bytes      %lu, without the 0x00 bytes\n", header.data_bytes - pieces);
  print_output(io, "longest string  %u, %s, at offset %llu\n", longest_index,
               counted(longest.length, "byte").c_str(),
               static_cast<unsigned long long>(longest.offset));
  print_output(io, "empty strings   %u\n", empty);
  if (pieces > header.string_count) {
    report_extra_nuls(io, shown.c_str(), header.string_count, pieces - header.string_count,
                      extra_offset);
  }
  return kVldstrOk;
}

// Plans where the extra pieces of a table with `nuls` 0x00 bytes go (TailPlan), reading its
// string area backwards from the end a block at a time; stops as soon as the plan is made.
// False when a read failed.
bool plan_tail(TableReader* reader, uint64_t nuls, TailPlan* plan) {
  *plan = start_tail_plan(reader->header.string_count, nuls);
  std::vector<uint8_t> block(kTableReadBlockSize);
  const uint64_t area_start = kHeaderSize;
  uint64_t end = kHeaderSize + static_cast<uint64_t>(reader->header.data_bytes) - 1;
  PieceMeasure piece{0, false, false};  // the part of the current piece read so far
  size_t piece_size = 0;
  while (end > area_start) {
    const uint64_t begin = end - std::min<uint64_t>(end - area_start, block.size());
    const size_t size = static_cast<size_t>(end - begin);
    if (!read_table_bytes(reader, begin, block.data(), size)) return false;
    size_t at = size;  // the bytes before `at` are still to be measured
    while (at > 0) {
      const void* nul = ::memrchr(block.data(), 0, at);
      const size_t from =
          nul == nullptr ? 0
                         : static_cast<size_t>(static_cast<const uint8_t*>(nul) - block.data()) + 1;
      piece = join_piece_parts(measure_piece(block.data() + from, at - from), at - from, piece,
                               piece_size);
      piece_size += at - from;
      if (nul == nullptr) break;
      if (!plan_piece_backward(plan, piece)) return true;
      piece = PieceMeasure{0, false, false};
      piece_size = 0;
      at = from - 1;
    }
    end = begin;
  }
  plan_piece_backward(plan, piece);  // the first piece of the area
  return true;
}

// Writes the lines of decompile from string `first` on, where the plan spreads the extra
// pieces over them: each line takes the next pieces joined by \x00 as long as they fit and
// leave a piece for every line behind it. Counts the lines that do not fit (none, when the
// plan is exact) as run_decompile does. False when a read failed.
bool write_tail_lines(Streams* io, TableReader* reader, uint32_t first, uint64_t pieces,
                      std::string* pending, uint32_t* too_long, uint32_t* first_too_long) {
  const uint32_t count = reader->header.string_count;
  uint32_t index = first;
  std::vector<uint8_t> text;
  JoinedLine line;
  const auto end_line = [&](bool is_last) {
    if (!append_source_line(text.data(), text.size(), is_last, pending)) {
      if (*too_long == 0) *first_too_long = index;
      ++*too_long;
    }
    write_pending(io, pending, false);
    text.clear();
    line = JoinedLine{};
    ++index;
  };
  TablePiece piece;
  for (uint64_t number = first; number < pieces; ++number) {
    if (!next_table_piece(reader, &piece)) return false;
    std::vector<uint8_t> long_piece;
    const uint8_t* bytes = piece.bytes;
    if (bytes == nullptr) {
      // Only a plan that is not exact gets here; such a piece makes a line too long anyway.
      long_piece.resize(piece.length);
      if (!read_table_bytes(reader, piece.offset, long_piece.data(), piece.length)) return false;
      bytes = long_piece.data();
    }
    const PieceMeasure measure = measure_piece(bytes, piece.length);
    const uint64_t lines_after = count - index - 1;
    const bool joins =
        !line.empty &&
        (lines_after == 0 || (fits_joined(line, measure) && pieces - number - 1 >= lines_after));
    if (!line.empty && !joins) end_line(false);
    if (!line.empty) text.push_back(0);
    text.insert(text.end(), bytes, bytes + piece.length);
    join_piece(&line, measure);
    if (output_failed(*io)) return true;
  }
  end_line(true);
  return true;
}

// decompile: writes the source to the output a line at a time, then says what it could not
// make exact.
int run_decompile(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  const std::string shown = quote_name(name);
  InputFile file;
  TableReader reader;
  uint64_t nuls = 0;
  const int status = load_table(io, name, &file, &reader, true, &nuls);
  if (status != kVldstrOk) return status;
  const uint32_t count = reader.header.string_count;
  const uint64_t area_end = kHeaderSize + static_cast<uint64_t>(reader.header.data_bytes);
  uint32_t too_long = 0;
  uint32_t first_too_long = 0;
  // The last line takes every extra piece, unless that makes it too long for a line and a
  // spread over the last lines does not.
  uint64_t tail_start = count - 1;
  if (nuls > count) {
    TailPlan plan;
    if (!plan_tail(&reader, nuls, &plan)) {
      report_read_error(io, shown.c_str(), reader.error);
      return kVldstrUsage;
    }
    if (plan.exact) tail_start = plan.tail_start;
  }
  std::string pending;
  uint8_t last_string[kMaxLineLength];
  for (uint32_t index = 0; index < count; ++index) {
    if (index == tail_start && tail_start + 1 < count) {
      if (!write_tail_lines(io, &reader, index, nuls, &pending, &too_long, &first_too_long)) {
        report_read_error(io, shown.c_str(), reader.error);
        return kVldstrUsage;
      }
      break;
    }
    const bool is_last = index + 1 == count;
    // The last string runs to the final 0x00: where a string held a 0x00 byte, the extra
    // pieces are its, joined by their 0x00 bytes.
    TablePiece piece{reader.block_offset + reader.begin, 0, nullptr};
    if (is_last) {
      piece.length = static_cast<uint32_t>(area_end - 1 - piece.offset);
      if (piece.length <= kMaxLineLength &&
          read_table_bytes(&reader, piece.offset, last_string, piece.length)) {
        piece.bytes = last_string;
      }
    } else if (!next_table_piece(&reader, &piece)) {
      report_read_error(io, shown.c_str(), reader.error);
      return kVldstrUsage;
    }
    if (reader.failed) {
      report_read_error(io, shown.c_str(), reader.error);
      return kVldstrUsage;
    }
    bool fits = true;
    if (piece.length <= kMaxLineLength && piece.bytes != nullptr) {
      fits = append_source_line(piece.bytes, piece.length, is_last, &pending);
      write_pending(io, &pending, false);
    } else {
      // No line holds a string this long: its shortest spelling, a block at a time.
      fits = false;
      write_pending(io, &pending, true);
      if (!spell_table_bytes(io, io->out, &reader, piece.offset, piece.offset + piece.length, false,
                             Spelling::kLongLine)) {
        report_read_error(io, shown.c_str(), reader.error);
        return kVldstrUsage;
      }
    }
    if (output_failed(*io)) return kVldstrUsage;
    if (!fits) {
      if (too_long == 0) first_too_long = index;
      ++too_long;
    }
  }
  write_pending(io, &pending, true);
  if (output_failed(*io)) return kVldstrUsage;
  int outcome = kVldstrOk;
  if (nuls > count) {
    const std::string lines =
        tail_start + 1 == count ? std::string("the last line joins")
                                : format_text("the last %llu lines join",
                                              static_cast<unsigned long long>(count - tail_start));
    print_error(io,
                "%s: %s than the header's %s: some string held a 0x00 byte and the table cannot "
                "tell which; %s the last %llu pieces with \\x00, which compiles to the same "
                "bytes",
                shown.c_str(), counted(nuls - count, "more 0x00 byte").c_str(),
                counted(count, "string").c_str(), lines.c_str(),
                static_cast<unsigned long long>(nuls - tail_start));
    outcome = kVldstrFindings;
  }
  if (too_long > 0) {
    if (too_long == 1) {
      print_error(io,
                  "%s: 1 string, string %u, is too long for any source line: the compiler "
                  "cannot have written it, and its line will be split",
                  shown.c_str(), first_too_long);
    } else {
      print_error(io,
                  "%s: %u strings, the first string %u, are too long for any source line: the "
                  "compiler cannot have written them, and their lines will be split",
                  shown.c_str(), too_long, first_too_long);
    }
    outcome = kVldstrFindings;
  }
  return outcome;
}

// The first place where the compiled source and the table differ, and the source's string
// that it lies in.
struct FirstDifference {
  bool found;
  uint64_t at;      // file offset of the first byte that differs, or where the table ends
  uint32_t index;   // the string that holds it
  uint32_t line;    // that string's editor line
  uint64_t offset;  // where that string begins in the compiled table
  uint32_t length;  // its decoded length, without its 0x00
  uint8_t bytes[kLineBufferSize];  // its decoded bytes
};

// The canonical spelling of the string where verify found the difference.
std::string source_text(const FirstDifference& difference) {
  return encode_escapes(difference.bytes, difference.length);
}

// Names every header field in which the table differs from the compiled source, one line
// each, in the order of the header.
void report_header_differences(Streams* io, const char* table_name, const StringTableHeader& want,
                               const StringTableHeader& have) {
  const struct {
    const char* name;
    unsigned long want;
    unsigned long have;
  } kFields[] = {
      {"string_count", want.string_count, have.string_count},
      {"data_bytes", want.data_bytes, have.data_bytes},
      {"version_major", want.version_major, have.version_major},
      {"version_minor", want.version_minor, have.version_minor},
  };
  for (const auto& field : kFields) {
    if (field.want == field.have) continue;
    print_error(io, "%s differs in the header field %s: the table has %lu, the source gives %lu",
                table_name, field.name, field.have, field.want);
  }
}

// Says where a table ends that holds the compiled source's bytes, but not all of them; the
// compiled table would be `expected_size` bytes long.
bool report_early_end(Streams* io, const char* source_name, const char* table_name,
                      TableReader* reader, uint64_t expected_size,
                      const FirstDifference& difference) {
  const uint64_t end = reader->file_size;
  const uint64_t missing = expected_size - end;
  const std::string early = missing == 1 ? "one byte" : counted(missing, "byte");
  const unsigned long long at = end;
  if (difference.offset == end) {
    print_error(io, "%s ends %s early, at offset %llu, where string %u (%s:%u) would begin",
                table_name, early.c_str(), at, difference.index, source_name, difference.line);
    return true;
  }
  const std::string want = source_text(difference);
  if (difference.offset + difference.length == end) {
    print_error(io, "%s ends %s early, at offset %llu: string %u (%s:%u), \"%s\", lacks its 0x00",
                table_name, early.c_str(), at, difference.index, source_name, difference.line,
                want.c_str());
    return true;
  }
  std::fprintf(io->err,
               "%s: %s ends %s early, at offset %llu, inside string %u (%s:%u): the source gives "
               "\"%s\", the table has only \"",
               kProgramName, table_name, early.c_str(), at, difference.index, source_name,
               difference.line, want.c_str());
  if (!spell_table_bytes(io, io->err, reader, difference.offset, end, true, Spelling::kCanonical)) {
    return false;
  }
  std::fputs("\"\n", io->err);
  return true;
}

// Names every header field that differs, then the first string where the compiled source and
// the table differ, or how much longer or shorter the table is. False when a read failed.
bool report_difference(Streams* io, const char* source_name, const char* table_name,
                       TableReader* reader, const StringTableHeader& expected,
                       const FirstDifference& difference) {
  report_header_differences(io, table_name, expected, reader->header);
  const uint64_t expected_size = kHeaderSize + static_cast<uint64_t>(expected.data_bytes);
  if (!difference.found) {
    // Every compiled byte is in the table: it is as long, or longer.
    if (reader->file_size > expected_size) {
      print_error(io, "%s differs: it holds %s behind the last string of %s", table_name,
                  counted(reader->file_size - expected_size, "byte").c_str(), source_name);
    }
    return true;
  }
  if (difference.at == reader->file_size) {
    return report_early_end(io, source_name, table_name, reader, expected_size, difference);
  }
  const std::string want = source_text(difference);
  std::fprintf(io->err,
               "%s: %s first differs in string %u (%s:%u), at offset %llu: the source gives "
               "\"%s\", the table has \"",
               kProgramName, table_name, difference.index, source_name, difference.line,
               static_cast<unsigned long long>(difference.at), want.c_str());
  if (!spell_table_bytes(io, io->err, reader, difference.offset, reader->file_size, true,
                         Spelling::kCanonical)) {
    return false;
  }
  std::fputs("\"\n", io->err);
  return true;
}

// Whether two headers hold the same fields.
bool same_header(const StringTableHeader& a, const StringTableHeader& b) {
  return a.string_count == b.string_count && a.data_bytes == b.data_bytes &&
         a.version_major == b.version_major && a.version_minor == b.version_minor;
}

// verify: compiles the source line by line as the compiler does and compares each string with
// the table's bytes as it goes, reading both files once; what differs is told once the whole
// source is compiled, since the header fields come first.
int run_verify(const std::vector<const char*>& files, Streams* io) {
  const char* source_file = files.size() > 0 ? files[0] : kSourceName;
  const char* table_file = files.size() > 1 ? files[1] : kTableName;
  const std::string source_shown = quote_name(source_file);
  const std::string table_shown = quote_name(table_file);
  const char* source_name = source_shown.c_str();
  const char* table_name = table_shown.c_str();
  const InputFile source(open_input(io, source_file));
  if (source == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(source.get(), &lines);
  // A source that cannot be read at all (a directory) is said before anything about the table.
  bool have_line = next_source_line(&lines);
  if (source_failed(lines.reader)) {
    report_read_error(io, source_name, errno);
    return kVldstrUsage;
  }
  InputFile table;
  TableReader reader;
  const int opened = open_table(io, table_file, &table, &reader);
  if (opened != kVldstrOk) return opened;

  FirstDifference difference;
  difference.found = reader.file_size < kHeaderSize;
  uint32_t string_count = 0;
  uint32_t data_bytes = 0;
  uint8_t text[kLineBufferSize];
  for (; have_line; have_line = next_source_line(&lines)) {
    // As compile_table does: decoding stops at the line's first NUL, and the string's end
    // takes the place of its LF.
    const size_t size = line_string_length(lines.bytes, lines.length);
    std::memcpy(text, lines.bytes, size);
    text[size] = 0;
    const uint32_t decoded = static_cast<uint32_t>(decode_escapes(text));
    if (!fits_in_data_bytes(data_bytes, decoded)) {
      print_error(io, "cannot compile %s in memory", source_name);
      return kVldstrUsage;
    }
    if (!difference.found) {
      const size_t matched = match_table_bytes(&reader, text, decoded + 1);
      if (reader.failed) {
        report_read_error(io, table_name, reader.error);
        return kVldstrUsage;
      }
      if (matched < decoded + 1) {
        difference.found = true;
        difference.at = kHeaderSize + static_cast<uint64_t>(data_bytes) + matched;
        difference.index = string_count;
        difference.line = lines.line_number;
        difference.offset = kHeaderSize + static_cast<uint64_t>(data_bytes);
        difference.length = decoded;
        std::memcpy(difference.bytes, text, decoded);
      }
    }
    data_bytes += decoded + 1;
    ++string_count;
  }
  if (source_failed(lines.reader)) {
    report_read_error(io, source_name, errno);
    return kVldstrUsage;
  }
  if (string_count < kExpectedStringCount) {
    print_error(io, "%s: the compiler refuses it: %s, fewer than %u", source_name,
                counted(string_count, "string").c_str(), kExpectedStringCount);
    return kVldstrFindings;
  }
  const StringTableHeader expected{string_count, data_bytes, kVersionMajor, kVersionMinor};
  const uint64_t expected_size = kHeaderSize + static_cast<uint64_t>(data_bytes);
  if (!difference.found && reader.file_size == expected_size &&
      same_header(reader.header, expected)) {
    print_output(io, "%s matches %s (%s)\n", table_name, source_name,
                 counted(string_count, "string").c_str());
    return kVldstrOk;
  }
  TableDamage damage = TableDamage::kNone;
  uint64_t nuls = 0;
  if (!check_table_file(&reader, true, &damage, &nuls)) {
    report_read_error(io, table_name, reader.error);
    return kVldstrUsage;
  }
  if (damage != TableDamage::kNone) {
    print_error(io, "%s: damaged: %s", table_name,
                describe_table_damage(damage, reader.header, reader.file_size, nuls).c_str());
  }
  if (reader.file_size < kHeaderSize) return kVldstrFindings;
  if (!report_difference(io, source_name, table_name, &reader, expected, difference)) {
    report_read_error(io, table_name, reader.error);
    return kVldstrUsage;
  }
  return kVldstrFindings;
}

// compare: checks a translation against its reference; it parses its own options.
int run_compare_on(const std::vector<const char*>& arguments, Streams* io) {
  return run_compare(arguments, io->out, io->err);
}

const Command kCommands[] = {
    {"check", "[SOURCE]",
     "Reports, one line each as SOURCE:LINE:COLUMN: warning: ..., every construct the compiler\n"
     "reads in a way a C programmer would not expect, and ends with a summary line. An escape\n"
     "that gives a 0x00 byte (\\0, \\x00, \\256) is an error: the table keeps the byte, but\n"
     "its readers end the string there and number every later string one higher. Bytes that\n"
     "are not UTF-8 are notes, which do not change the exit status. LINE is the line a text\n"
     "editor shows, COLUMN the byte in it, both from 1.\n"
     "Exit status: 0 no errors or warnings, 1 errors or warnings, 2 usage or I/O error.",
     1, run_check},
    {"list", "[TABLE]",
     "Verifies the table and prints one line per string: its number (from 0), its file offset,\n"
     "its length and its text in quotes, spelled as decompile spells it.\n"
     "Exit status: 0 a whole table, 1 a damaged one, 2 usage or I/O error.",
     1, run_list},
    {"stats", "[TABLE]",
     "Verifies the table and prints its header fields, the string and byte counts, the\n"
     "longest string and the number of empty strings.\n"
     "Exit status: 0 a whole table, 1 a damaged one, 2 usage or I/O error.",
     1, run_stats},
    {"decompile", "[TABLE]",
     "Writes to standard output a source, with CR LF line ends, that vldstrc compiles back into\n"
     "the identical table.\n"
     "Exit status: 0 an exact source; 1 a damaged table, or one where a string held a 0x00\n"
     "byte (the best source is still written); 2 usage or I/O error.",
     1, run_decompile},
    {"verify", "[SOURCE] [TABLE]",
     "Compiles the source in memory with the compiler's code and compares the result with the\n"
     "table; names each header field that differs, then the first string that differs, or\n"
     "how many bytes the table lacks or has too many.\n"
     "Exit status: 0 identical, 1 different or not compilable, 2 usage or I/O error.",
     2, run_verify},
    {"compare", kCompareArguments, kCompareSummary, kOwnOptions, run_compare_on},
};

// The program's usage text, for --help and for a missing command.
std::string usage_text() {
  return format_text(kUsage, kVersionMajor, kVersionMinor, kSourceName, kTableName);
}

// The version line, the same for every command.
void print_version(Streams* io) {
  print_output(io, "%s %s, for the string tables of Veldra %d.%d\n", kProgramName, kProgramVersion,
               kVersionMajor, kVersionMinor);
}

// Reports a usage error, `pattern` with its one %s filled by `detail`, and points to --help.
int usage_error(Streams* io, const char* pattern, const char* detail) {
  std::fprintf(io->err, "%s: ", kProgramName);
  std::fprintf(io->err, pattern, detail);
  std::fprintf(io->err, "\nTry '%s --help'.\n", kProgramName);
  return kVldstrUsage;
}

// Parses the arguments behind the command's name and runs it.
int run_command(const Command& command, int argc, char** argv, Streams* io) {
  std::vector<const char*> files;
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (!options_end && std::strcmp(argument, "--help") == 0) {
      print_output(io, "Usage: %s %s %s\n%s\n", kProgramName, command.name, command.arguments,
                   command.summary);
      return kVldstrOk;
    }
    if (!options_end && std::strcmp(argument, "--version") == 0) {
      print_version(io);
      return kVldstrOk;
    }
    if (command.max_files == kOwnOptions) {
      options_end = options_end || std::strcmp(argument, "--") == 0;
      files.push_back(argument);
    } else if (!options_end && std::strcmp(argument, "--") == 0) {
      options_end = true;
    } else if (!options_end && argument[0] == '-' && argument[1] != '\0') {
      return usage_error(io, "unknown option %s", quote_argument(argument).c_str());
    } else {
      files.push_back(argument);
    }
  }
  if (command.max_files != kOwnOptions && files.size() > static_cast<size_t>(command.max_files)) {
    return usage_error(io, "too many files for '%s'", command.name);
  }
  return command.run(files, io);
}

// Runs the command line `argv` on `io`, leaving the output open.
int run_arguments(int argc, char** argv, Streams* io) {
  if (argc < 2) {
    std::fputs(usage_text().c_str(), io->err);
    return kVldstrUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0) {
    const std::string usage = usage_text();
    write_output(io, usage.data(), usage.size());
    return kVldstrOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    print_version(io);
    return kVldstrOk;
  }
  if (std::strcmp(name, "po") == 0) {
    for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
      if (std::strcmp(argv[i], "--version") == 0) {
        print_version(io);
        return kVldstrOk;
      }
    }
    return run_po(argc - 2, argv + 2, io->out, io->err);
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return run_command(command, argc - 2, argv + 2, io);
  }
  return usage_error(io, name[0] == '-' ? "unknown option %s" : "unknown command %s",
                     quote_argument(name).c_str());
}

// Writes out what the output still holds and closes it; returns false, with the cause kept in
// `io`, unless every byte of the output was written.
bool close_output(Streams* io) {
  if (std::fflush(io->out) != 0) keep_output_error(io, errno);
  note_output_error(io);
  if (std::fclose(io->out) != 0) keep_output_error(io, errno);
  return io->out_error == 0;
}

}  // namespace

int run_vldstr_and_close(int argc, char** argv, FILE* out, FILE* err) {
  Streams io{out, err, 0};
  // Nothing else writes to the output, which is closed here: its writes need no lock.
  ::__fsetlocking(out, FSETLOCKING_BYCALLER);
  int status = kVldstrUsage;
  // Every command reads its files a block and a line at a time and should never run out of
  // memory; where it still does (an address-space limit below what the program needs to
  // start), that is said rather than thrown out of the program.
  try {
    status = run_arguments(argc, argv, &io);
  } catch (const std::bad_alloc&) {
    print_error(&io, "out of memory");
    status = kVldstrUsage;
  }
  if (close_output(&io)) return status;
  print_error(&io, "cannot write the output: %s", std::strerror(io.out_error));
  return kVldstrUsage;
}

int run_vldstr(int argc, char** argv) { return run_vldstr_and_close(argc, argv, stdout, stderr); }
