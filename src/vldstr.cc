#include "vldstr.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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
    "  1  check found warnings; the table is damaged, differs from the source, or held a\n"
    "     string with a 0x00 byte (decompile); compare found errors; po found errors and\n"
    "     wrote nothing\n"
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

// Writes one line of the command's output, which may hold any byte.
void print_line(Streams* io, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), io->out);
  std::fputc('\n', io->out);
  note_output_error(io);
}

// Reads the whole file; on failure says why and returns false.
bool read_file(Streams* io, const char* name, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) {
    print_error(io, "cannot open %s: %s", quote_name(name).c_str(), std::strerror(errno));
    return false;
  }
  bytes->clear();
  uint8_t block[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes->insert(bytes->end(), block, block + got);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  errno = error;
  if (failed) print_error(io, "cannot read %s: %s", quote_name(name).c_str(), std::strerror(errno));
  return !failed;
}

// Reads and checks a table; says what is wrong and returns the exit status when it is not
// whole, kVldstrOk when it is.
int load_table(Streams* io, const char* name, std::vector<uint8_t>* bytes, Table* table) {
  if (!read_file(io, name, bytes)) return kVldstrUsage;
  const TableDamage damage = read_table(*bytes, table);
  if (damage == TableDamage::kNone) return kVldstrOk;
  print_error(io, "%s: damaged: %s", quote_name(name).c_str(),
              describe_damage(damage, *bytes).c_str());
  return kVldstrFindings;
}

// The text of a string as list shows it: its canonical spelling.
std::string text_of(const std::vector<uint8_t>& bytes, const TableString& piece) {
  return encode_escapes(bytes.data() + piece.offset, piece.length);
}

// Says that the table holds more 0x00 bytes than strings, and what the product makes of that.
void report_extra_nuls(Streams* io, const char* name, const Table& table) {
  const uint32_t count = table.header.string_count;
  const uint32_t extra = static_cast<uint32_t>(table.pieces.size()) - count;
  const uint32_t offset = table.pieces[count].offset;
  const std::string beyond =
      extra == 1 ? format_text("last piece, from offset %u on, lies", offset)
                 : format_text("last %u pieces, from offset %u on, lie", extra, offset);
  print_error(io,
              "%s: %s than the header's %s: a string held a 0x00 byte, so the strings behind it "
              "stand that many numbers higher than in their source, and the %s beyond string %u",
              name, counted(extra, "more 0x00 byte").c_str(), counted(count, "string").c_str(),
              beyond.c_str(), count - 1);
}

// check: prints every finding and the summary.
int run_check(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kSourceName : files[0];
  const std::string shown = quote_name(name);
  std::vector<uint8_t> file;
  if (!read_file(io, name, &file)) return kVldstrUsage;
  std::vector<SourceLine> lines;
  if (!split_source_lines(file, &lines)) {
    print_error(io, "cannot read %s", shown.c_str());
    return kVldstrUsage;
  }
  const std::vector<CheckFinding> findings = check_source(lines);
  bool warned = false;
  for (const CheckFinding& finding : findings) {
    if (output_failed(*io)) break;
    print_line(io, format_finding(shown.c_str(), finding));
    warned = warned || !finding.is_note;
  }
  print_line(io,
             format_check_summary(shown.c_str(), static_cast<uint32_t>(lines.size()), findings));
  return warned ? kVldstrFindings : kVldstrOk;
}

// list: prints every string the header counts, as the product finds it.
int run_list(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(io, name, &bytes, &table);
  if (status != kVldstrOk) return status;
  for (uint32_t index = 0; index < table.header.string_count && !output_failed(*io); ++index) {
    const TableString& piece = table.pieces[index];
    print_output(io, "%4u %7u %5u \"", index, piece.offset, piece.length);
    print_line(io, text_of(bytes, piece) + '"');
  }
  if (table.pieces.size() > table.header.string_count) {
    report_extra_nuls(io, quote_name(name).c_str(), table);
  }
  return kVldstrOk;
}

// stats: prints the header and figures about the strings.
int run_stats(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(io, name, &bytes, &table);
  if (status != kVldstrOk) return status;
  const StringTableHeader& header = table.header;
  uint32_t longest = 0;
  uint32_t empty = 0;
  for (uint32_t index = 0; index < header.string_count; ++index) {
    const uint32_t length = table.pieces[index].length;
    if (length > table.pieces[longest].length) longest = index;
    empty += length == 0 ? 1 : 0;
  }
  const unsigned long pieces = table.pieces.size();
  print_output(io, "table           %s, %s\n", quote_name(name).c_str(),
               counted(bytes.size(), "byte").c_str());
  print_output(io, "string_count    %u\n", header.string_count);
  print_output(io, "data_bytes      %u\n", header.data_bytes);
  print_output(io, "version         %u.%u\n", header.version_major, header.version_minor);
  print_output(io, "0x00 bytes      %lu%s\n", pieces,
               pieces == header.string_count ? ", one per string" : ", more than strings");
  print_output(io, "text bytes      %lu, without the 0x00 bytes\n", header.data_bytes - pieces);
  print_output(io, "longest string  %u, %s, at offset %u\n", longest,
               counted(table.pieces[longest].length, "byte").c_str(), table.pieces[longest].offset);
  print_output(io, "empty strings   %u\n", empty);
  if (pieces > header.string_count) report_extra_nuls(io, quote_name(name).c_str(), table);
  return kVldstrOk;
}

// decompile: writes the source to the output, then says what it could not make exact.
int run_decompile(const std::vector<const char*>& files, Streams* io) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(io, name, &bytes, &table);
  if (status != kVldstrOk) return status;
  const DecompileResult result = decompile_table(bytes, table);
  write_output(io, result.source.data(), result.source.size());
  int outcome = kVldstrOk;
  if (result.extra_nuls > 0) {
    const uint32_t count = table.header.string_count;
    print_error(io,
                "%s: %s than the header's %s: some string held a 0x00 byte and the table cannot "
                "tell which; the last line joins the last %u pieces with \\x00, which compiles "
                "to the same bytes",
                quote_name(name).c_str(), counted(result.extra_nuls, "more 0x00 byte").c_str(),
                counted(count, "string").c_str(), result.extra_nuls + 1);
    outcome = kVldstrFindings;
  }
  if (result.too_long_count > 0) {
    if (result.too_long_count == 1) {
      print_error(io,
                  "%s: 1 string, string %u, is too long for any source line: the compiler "
                  "cannot have written it, and its line will be split",
                  quote_name(name).c_str(), result.first_too_long);
    } else {
      print_error(io,
                  "%s: %u strings, the first string %u, are too long for any source line: the "
                  "compiler cannot have written them, and their lines will be split",
                  quote_name(name).c_str(), result.too_long_count, result.first_too_long);
    }
    outcome = kVldstrFindings;
  }
  return outcome;
}

// Where each source string lies in the table compiled from it.
struct SourceString {
  uint32_t offset;
  uint32_t length;
  uint32_t line;
};

// Decodes each line as the compiler does to find where its string lands in the table.
std::vector<SourceString> place_source_strings(const std::vector<SourceLine>& lines) {
  std::vector<SourceString> strings;
  uint32_t offset = kHeaderSize;
  uint8_t buffer[kLineBufferSize];
  for (const SourceLine& line : lines) {
    const std::vector<uint8_t> text = string_text(line);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    const uint32_t length = static_cast<uint32_t>(decode_escapes(buffer));
    strings.push_back(SourceString{offset, length, line.line_number});
    offset += length + 1;
  }
  return strings;
}

// The canonical spelling of the table's bytes from `offset` to the next 0x00 or the end of the
// file.
std::string table_text_at(const std::vector<uint8_t>& bytes, uint32_t offset) {
  size_t end = offset;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  return encode_escapes(bytes.data() + offset, end - offset);
}

// Names every header field in which the table differs from the compiled source, one line
// each, in the order of the header.
void report_header_differences(Streams* io, const char* table_name,
                               const std::vector<uint8_t>& expected,
                               const std::vector<uint8_t>& actual) {
  const StringTableHeader want = decode_header(expected.data());
  const StringTableHeader have = decode_header(actual.data());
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

// Says where a table ends that holds the compiled source's bytes, but not all of them.
void report_early_end(Streams* io, const char* source_name, const char* table_name,
                      const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                      const SourceString& string, size_t index) {
  const size_t missing = expected.size() - actual.size();
  const std::string early = missing == 1 ? "one byte" : counted(missing, "byte");
  const size_t end = actual.size();
  if (string.offset == end) {
    print_error(io, "%s ends %s early, at offset %zu, where string %zu (%s:%u) would begin",
                table_name, early.c_str(), end, index, source_name, string.line);
    return;
  }
  const std::string want = encode_escapes(expected.data() + string.offset, string.length);
  if (string.offset + string.length == end) {
    print_error(io, "%s ends %s early, at offset %zu: string %zu (%s:%u), \"%s\", lacks its 0x00",
                table_name, early.c_str(), end, index, source_name, string.line, want.c_str());
    return;
  }
  const std::string have = table_text_at(actual, string.offset);
  print_error(io,
              "%s ends %s early, at offset %zu, inside string %zu (%s:%u): the source gives "
              "\"%s\", the table has only \"%s\"",
              table_name, early.c_str(), end, index, source_name, string.line, want.c_str(),
              have.c_str());
}

// Names every header field that differs, then the first string where the compiled source and
// the table differ, or how much longer or shorter the table is.
void report_difference(Streams* io, const char* source_name, const char* table_name,
                       const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                       const std::vector<SourceLine>& lines) {
  report_header_differences(io, table_name, expected, actual);
  size_t at = kHeaderSize;
  const size_t common = std::min(expected.size(), actual.size());
  while (at < common && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) return;
  if (at == expected.size()) {
    print_error(io, "%s differs: it holds %s behind the last string of %s", table_name,
                counted(actual.size() - at, "byte").c_str(), source_name);
    return;
  }
  const std::vector<SourceString> strings = place_source_strings(lines);
  size_t index = 0;
  while (index + 1 < strings.size() && strings[index + 1].offset <= at) ++index;
  const SourceString& string = strings[index];
  if (at == actual.size()) {
    report_early_end(io, source_name, table_name, expected, actual, string, index);
    return;
  }
  const std::string want = encode_escapes(expected.data() + string.offset, string.length);
  const std::string have = table_text_at(actual, string.offset);
  print_error(io,
              "%s first differs in string %zu (%s:%u), at offset %zu: the source gives \"%s\", "
              "the table has \"%s\"",
              table_name, index, source_name, string.line, at, want.c_str(), have.c_str());
}

// verify: compiles the source in memory and compares it with the table byte for byte.
int run_verify(const std::vector<const char*>& files, Streams* io) {
  const char* source_file = files.size() > 0 ? files[0] : kSourceName;
  const char* table_file = files.size() > 1 ? files[1] : kTableName;
  const std::string source_shown = quote_name(source_file);
  const std::string table_shown = quote_name(table_file);
  const char* source_name = source_shown.c_str();
  const char* table_name = table_shown.c_str();
  std::vector<uint8_t> source;
  std::vector<uint8_t> actual;
  if (!read_file(io, source_file, &source) || !read_file(io, table_file, &actual)) {
    return kVldstrUsage;
  }
  std::vector<uint8_t> expected;
  const CompileResult result = compile_in_memory(source, &expected);
  if (result.status == CompileStatus::kTooFewStrings) {
    print_error(io, "%s: the compiler refuses it: %s, fewer than %u", source_name,
                counted(result.string_count, "string").c_str(), kExpectedStringCount);
    return kVldstrFindings;
  }
  std::vector<SourceLine> lines;
  if (result.status != CompileStatus::kOk || !split_source_lines(source, &lines)) {
    print_error(io, "cannot compile %s in memory", source_name);
    return kVldstrUsage;
  }
  if (expected == actual) {
    print_output(io, "%s matches %s (%s)\n", table_name, source_name,
                 counted(result.string_count, "string").c_str());
    return kVldstrOk;
  }
  Table table;
  const TableDamage damage = read_table(actual, &table);
  if (damage != TableDamage::kNone) {
    print_error(io, "%s: damaged: %s", table_name, describe_damage(damage, actual).c_str());
  }
  if (actual.size() < kHeaderSize) return kVldstrFindings;
  report_difference(io, source_name, table_name, expected, actual, lines);
  return kVldstrFindings;
}

// compare: checks a translation against its reference; it parses its own options.
int run_compare_on(const std::vector<const char*>& arguments, Streams* io) {
  return run_compare(arguments, io->out, io->err);
}

const Command kCommands[] = {
    {"check", "[SOURCE]",
     "Reports, one line each as SOURCE:LINE:COLUMN: warning: ..., every construct the compiler\n"
     "reads in a way a C programmer would not expect, and ends with a summary line. Bytes that\n"
     "are not UTF-8 are notes, which do not change the exit status. LINE is the line a text\n"
     "editor shows, COLUMN the byte in it, both from 1.\n"
     "Exit status: 0 no warnings, 1 warnings, 2 usage or I/O error.",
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
  const int status = run_arguments(argc, argv, &io);
  if (close_output(&io)) return status;
  print_error(&io, "cannot write the output: %s", std::strerror(io.out_error));
  return kVldstrUsage;
}

int run_vldstr(int argc, char** argv) { return run_vldstr_and_close(argc, argv, stdout, stderr); }
