#include "vldstr.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler.h"
#include "decompiler.h"
#include "escape_encoder.h"
#include "escapes.h"
#include "memory_compile.h"
#include "source_check.h"
#include "source_lines.h"
#include "table_reader.h"
#include "vldstr_compare.h"

namespace {

constexpr char kProgramName[] = "vldstr";
constexpr char kProgramVersion[] = "1.0";

constexpr char kUsage[] =
    "Usage: vldstr COMMAND [FILE...]\n"
    "Checks a string source and inspects, decompiles and verifies a compiled string table of\n"
    "Veldra %d.%d.\n"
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
    "\n"
    "SOURCE defaults to %s, TABLE to %s. Strings are numbered from 0.\n"
    "Every command takes --help and --version.\n"
    "\n"
    "Exit status:\n"
    "  0  nothing was found: a clean source, a whole table, a table that matches\n"
    "  1  check found warnings; the table is damaged, differs from the source, or held a\n"
    "     string with a 0x00 byte (decompile); compare found errors\n"
    "  2  usage error, or a file could not be read\n";

// One command: its name, its arguments and summary for COMMAND --help, how many files it
// takes (kOwnOptions: it parses its own options and files), and the function that runs it.
struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  int max_files;
  int (*run)(const std::vector<const char*>& files);
};

// For a command that takes options of its own: its function gets every argument but --help
// and --version.
constexpr int kOwnOptions = -1;

// Writes one message to standard error, behind the program's name.
void print_error(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

void print_error(const char* pattern, ...) {
  std::fprintf(stderr, "%s: ", kProgramName);
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(stderr, pattern, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

// Writes one line of a command's output, which may hold any byte.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// Reads the whole file; on failure says why and returns false.
bool read_file(const char* name, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) {
    print_error("cannot open %s: %s", name, std::strerror(errno));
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
  if (failed) print_error("cannot read %s: %s", name, std::strerror(errno));
  return !failed;
}

// Reads and checks a table; says what is wrong and returns the exit status when it is not
// whole, kVldstrOk when it is.
int load_table(const char* name, std::vector<uint8_t>* bytes, Table* table) {
  if (!read_file(name, bytes)) return kVldstrUsage;
  const TableDamage damage = read_table(*bytes, table);
  if (damage == TableDamage::kNone) return kVldstrOk;
  print_error("%s: damaged: %s", name, describe_damage(damage, *bytes).c_str());
  return kVldstrFindings;
}

// The text of a string as list shows it: its canonical spelling.
std::string text_of(const std::vector<uint8_t>& bytes, const TableString& piece) {
  return encode_escapes(bytes.data() + piece.offset, piece.length);
}

// Says that the table holds more 0x00 bytes than strings, and what the product makes of that.
void report_extra_nuls(const char* name, const Table& table) {
  const uint32_t count = table.header.string_count;
  const uint32_t extra = static_cast<uint32_t>(table.pieces.size()) - count;
  print_error(
      "%s: %u more 0x00 bytes than the header's %u strings: a string held a 0x00 byte, "
      "so the strings behind it stand that many numbers higher than in their source, and the "
      "last %u pieces, from offset %u on, lie beyond string %u",
      name, extra, count, extra, table.pieces[count].offset, count - 1);
}

// check: prints every finding and the summary.
int run_check(const std::vector<const char*>& files) {
  const char* name = files.empty() ? kSourceName : files[0];
  std::vector<uint8_t> file;
  if (!read_file(name, &file)) return kVldstrUsage;
  std::vector<SourceLine> lines;
  if (!split_source_lines(file, &lines)) {
    print_error("cannot read %s", name);
    return kVldstrUsage;
  }
  const std::vector<CheckFinding> findings = check_source(lines);
  bool warned = false;
  for (const CheckFinding& finding : findings) {
    print_line(format_finding(name, finding));
    warned = warned || !finding.is_note;
  }
  print_line(format_check_summary(name, static_cast<uint32_t>(lines.size()), findings));
  return warned ? kVldstrFindings : kVldstrOk;
}

// list: prints every string the header counts, as the product finds it.
int run_list(const std::vector<const char*>& files) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(name, &bytes, &table);
  if (status != kVldstrOk) return status;
  for (uint32_t index = 0; index < table.header.string_count; ++index) {
    const TableString& piece = table.pieces[index];
    std::printf("%4u %7u %5u \"", index, piece.offset, piece.length);
    const std::string text = text_of(bytes, piece);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\"\n", stdout);
  }
  if (table.pieces.size() > table.header.string_count) report_extra_nuls(name, table);
  return kVldstrOk;
}

// stats: prints the header and figures about the strings.
int run_stats(const std::vector<const char*>& files) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(name, &bytes, &table);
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
  std::printf("table           %s, %zu bytes\n", name, bytes.size());
  std::printf("string_count    %u\n", header.string_count);
  std::printf("data_bytes      %u\n", header.data_bytes);
  std::printf("version         %u.%u\n", header.version_major, header.version_minor);
  std::printf("0x00 bytes      %lu%s\n", pieces,
              pieces == header.string_count ? ", one per string" : ", more than strings");
  std::printf("text bytes      %lu, without the 0x00 bytes\n", header.data_bytes - pieces);
  std::printf("longest string  %u, %u bytes, at offset %u\n", longest, table.pieces[longest].length,
              table.pieces[longest].offset);
  std::printf("empty strings   %u\n", empty);
  if (pieces > header.string_count) report_extra_nuls(name, table);
  return kVldstrOk;
}

// decompile: writes the source to standard output, then says what it could not make exact.
int run_decompile(const std::vector<const char*>& files) {
  const char* name = files.empty() ? kTableName : files[0];
  std::vector<uint8_t> bytes;
  Table table;
  const int status = load_table(name, &bytes, &table);
  if (status != kVldstrOk) return status;
  const DecompileResult result = decompile_table(bytes, table);
  std::fwrite(result.source.data(), 1, result.source.size(), stdout);
  if (std::fflush(stdout) != 0) {
    print_error("cannot write the source: %s", std::strerror(errno));
    return kVldstrUsage;
  }
  int outcome = kVldstrOk;
  if (result.extra_nuls > 0) {
    const uint32_t count = table.header.string_count;
    print_error(
        "%s: %u more 0x00 bytes than the header's %u strings: some string held a 0x00 "
        "byte and the table cannot tell which; the last line joins the last %u pieces "
        "with \\x00, which compiles to the same bytes",
        name, result.extra_nuls, count, result.extra_nuls + 1);
    outcome = kVldstrFindings;
  }
  if (result.too_long_count > 0) {
    print_error(
        "%s: %u strings, the first string %u, are too long for any source line: the "
        "compiler cannot have written them, and their lines will be split",
        name, result.too_long_count, result.first_too_long);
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

// Names the first header field in which the table differs from the compiled source.
void report_header_difference(const char* table_name, const std::vector<uint8_t>& expected,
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
    print_error("%s differs in the header field %s: the table has %lu, the source gives %lu",
                table_name, field.name, field.have, field.want);
    return;
  }
}

// Names the first string where the compiled source and the table differ.
void report_difference(const char* source_name, const char* table_name,
                       const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                       const std::vector<SourceLine>& lines) {
  size_t at = kHeaderSize;
  const size_t common = std::min(expected.size(), actual.size());
  while (at < common && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) {
    report_header_difference(table_name, expected, actual);
    return;
  }
  if (at == expected.size()) {
    print_error("%s differs: it holds %zu bytes behind the last string of %s", table_name,
                actual.size() - at, source_name);
    return;
  }
  const std::vector<SourceString> strings = place_source_strings(lines);
  size_t index = 0;
  while (index + 1 < strings.size() && strings[index + 1].offset <= at) ++index;
  const SourceString& string = strings[index];
  const std::string want = encode_escapes(expected.data() + string.offset, string.length);
  if (string.offset >= actual.size()) {
    print_error("%s ends before string %zu (%s:%u)", table_name, index, source_name, string.line);
    return;
  }
  const std::string have = table_text_at(actual, string.offset);
  print_error(
      "%s first differs in string %zu (%s:%u), at offset %zu: the source gives \"%s\", "
      "the table has \"%s\"%s",
      table_name, index, source_name, string.line, at, want.c_str(), have.c_str(),
      at >= actual.size() ? " and ends there" : "");
}

// verify: compiles the source in memory and compares it with the table byte for byte.
int run_verify(const std::vector<const char*>& files) {
  const char* source_name = files.size() > 0 ? files[0] : kSourceName;
  const char* table_name = files.size() > 1 ? files[1] : kTableName;
  std::vector<uint8_t> source;
  std::vector<uint8_t> actual;
  if (!read_file(source_name, &source) || !read_file(table_name, &actual)) return kVldstrUsage;
  std::vector<uint8_t> expected;
  const CompileResult result = compile_in_memory(source, &expected);
  if (result.status == CompileStatus::kTooFewStrings) {
    print_error("%s: the compiler refuses it: %u strings, fewer than %u", source_name,
                result.string_count, kExpectedStringCount);
    return kVldstrFindings;
  }
  std::vector<SourceLine> lines;
  if (result.status != CompileStatus::kOk || !split_source_lines(source, &lines)) {
    print_error("cannot compile %s in memory", source_name);
    return kVldstrUsage;
  }
  if (expected == actual) {
    std::printf("%s matches %s (%u strings)\n", table_name, source_name, result.string_count);
    return kVldstrOk;
  }
  Table table;
  const TableDamage damage = read_table(actual, &table);
  if (damage != TableDamage::kNone) {
    print_error("%s: damaged: %s", table_name, describe_damage(damage, actual).c_str());
  }
  if (actual.size() < kHeaderSize) return kVldstrFindings;
  report_difference(source_name, table_name, expected, actual, lines);
  return kVldstrFindings;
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
     "table; names the first string that differs.\n"
     "Exit status: 0 identical, 1 different or not compilable, 2 usage or I/O error.",
     2, run_verify},
    {"compare", kCompareArguments, kCompareSummary, kOwnOptions, run_compare_command},
};

// The program's usage text, for --help and for a missing command.
void print_usage(FILE* stream) {
  std::fprintf(stream, kUsage, kVersionMajor, kVersionMinor, kSourceName, kTableName);
}

// The version line, the same for every command.
void print_version() {
  std::printf("%s %s, for the string tables of Veldra %d.%d\n", kProgramName, kProgramVersion,
              kVersionMajor, kVersionMinor);
}

// Reports a usage error and points to --help.
int usage_error(const char* pattern, const char* detail) {
  std::fprintf(stderr, "%s: ", kProgramName);
  std::fprintf(stderr, pattern, detail);
  std::fprintf(stderr, "\nTry '%s --help'.\n", kProgramName);
  return kVldstrUsage;
}

// Parses the arguments behind the command's name and runs it.
int run_command(const Command& command, int argc, char** argv) {
  std::vector<const char*> files;
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (!options_end && std::strcmp(argument, "--help") == 0) {
      std::printf("Usage: %s %s %s\n%s\n", kProgramName, command.name, command.arguments,
                  command.summary);
      return kVldstrOk;
    }
    if (!options_end && std::strcmp(argument, "--version") == 0) {
      print_version();
      return kVldstrOk;
    }
    if (command.max_files == kOwnOptions) {
      options_end = options_end || std::strcmp(argument, "--") == 0;
      files.push_back(argument);
    } else if (!options_end && std::strcmp(argument, "--") == 0) {
      options_end = true;
    } else if (!options_end && argument[0] == '-' && argument[1] != '\0') {
      return usage_error("unknown option '%s'", argument);
    } else {
      files.push_back(argument);
    }
  }
  if (command.max_files != kOwnOptions && files.size() > static_cast<size_t>(command.max_files)) {
    return usage_error("too many files for '%s'", command.name);
  }
  return command.run(files);
}

}  // namespace

int run_vldstr(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return kVldstrUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0) {
    print_usage(stdout);
    return kVldstrOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    print_version();
    return kVldstrOk;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return run_command(command, argc - 2, argv + 2);
  }
  return usage_error(name[0] == '-' ? "unknown option '%s'" : "unknown command '%s'", name);
}
