#include <cerrno>
#include <cstring>
#include <string>

#include "commands.h"
#include "escape_encoder.h"
#include "escapes.h"
#include "product.h"
#include "source_lines.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"
#include "table_input.h"
#include "text_format.h"

namespace {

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
void report_header_differences(Output* output, const char* table_name,
                               const StringTableHeader& want, const StringTableHeader& have) {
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
    print_error(output,
                "%s differs in the header field %s: the table has %lu, the source gives %lu",
                table_name, field.name, field.have, field.want);
  }
}

// Says where a table ends that holds the compiled source's bytes, but not all of them; the
// compiled table would be `expected_size` bytes long.
bool report_early_end(Output* output, const char* source_name, const char* table_name,
                      TableReader* reader, uint64_t expected_size,
                      const FirstDifference& difference) {
  const uint64_t end = reader->file_size;
  const uint64_t missing = expected_size - end;
  const std::string early = missing == 1 ? "one byte" : counted(missing, "byte");
  const unsigned long long at = end;
  if (difference.offset == end) {
    print_error(output, "%s ends %s early, at offset %llu, where string %u (%s:%u) would begin",
                table_name, early.c_str(), at, difference.index, source_name, difference.line);
    return true;
  }
  const std::string want = source_text(difference);
  if (difference.offset + difference.length == end) {
    print_error(output,
                "%s ends %s early, at offset %llu: string %u (%s:%u), \"%s\", lacks its 0x00",
                table_name, early.c_str(), at, difference.index, source_name, difference.line,
                want.c_str());
    return true;
  }
  std::fprintf(output->err,
               "%s: %s ends %s early, at offset %llu, inside string %u (%s:%u): the source gives "
               "\"%s\", the table has only \"",
               kProgramName, table_name, early.c_str(), at, difference.index, source_name,
               difference.line, want.c_str());
  if (!spell_table_bytes(output, output->err, reader, difference.offset, end, true,
                         Spelling::kCanonical)) {
    return false;
  }
  std::fputs("\"\n", output->err);
  return true;
}

// Names every header field that differs, then the first string where the compiled source and
// the table differ, or how much longer or shorter the table is. False when a read failed.
bool report_difference(Output* output, const char* source_name, const char* table_name,
                       TableReader* reader, const StringTableHeader& expected,
                       const FirstDifference& difference) {
  report_header_differences(output, table_name, expected, reader->header);
  const uint64_t expected_size = kHeaderSize + static_cast<uint64_t>(expected.data_bytes);
  if (!difference.found) {
    // Every compiled byte is in the table: it is as long, or longer.
    if (reader->file_size > expected_size) {
      print_error(output, "%s differs: it holds %s behind the last string of %s", table_name,
                  counted(reader->file_size - expected_size, "byte").c_str(), source_name);
    }
    return true;
  }
  if (difference.at == reader->file_size) {
    return report_early_end(output, source_name, table_name, reader, expected_size, difference);
  }
  const std::string want = source_text(difference);
  std::fprintf(output->err,
               "%s: %s first differs in string %u (%s:%u), at offset %llu: the source gives "
               "\"%s\", the table has \"",
               kProgramName, table_name, difference.index, source_name, difference.line,
               static_cast<unsigned long long>(difference.at), want.c_str());
  if (!spell_table_bytes(output, output->err, reader, difference.offset, reader->file_size, true,
                         Spelling::kCanonical)) {
    return false;
  }
  std::fputs("\"\n", output->err);
  return true;
}

// Whether two headers hold the same fields.
bool same_header(const StringTableHeader& a, const StringTableHeader& b) {
  return a.string_count == b.string_count && a.data_bytes == b.data_bytes &&
         a.version_major == b.version_major && a.version_minor == b.version_minor;
}

}  // namespace

// verify: compiles the source line by line as the compiler does and compares each string with
// the table's bytes as it goes, reading both files once; what differs is told once the whole
// source is compiled, since the header fields come first.
int cmd_verify(const Arguments& arguments, Output* output) {
  const char* source_file = file_or(arguments, 0, kSourceName);
  const char* table_file = file_or(arguments, 1, kTableName);
  const std::string source_shown = quote_name(source_file);
  const std::string table_shown = quote_name(table_file);
  const char* source_name = source_shown.c_str();
  const char* table_name = table_shown.c_str();
  const InputFile source(open_input(output, source_file));
  if (source == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(source.get(), &lines);
  // A source that cannot be read at all (a directory) is said before anything about the table.
  bool have_line = next_source_line(&lines);
  if (source_failed(lines.reader)) {
    report_read_error(output, source_name, errno);
    return kVldstrUsage;
  }
  InputFile table;
  TableReader reader;
  const int opened = open_table(output, table_file, &table, &reader);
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
      print_error(output, "cannot compile %s in memory", source_name);
      return kVldstrUsage;
    }
    if (!difference.found) {
      const size_t matched = match_table_bytes(&reader, text, decoded + 1);
      if (reader.failed) {
        report_read_error(output, table_name, reader.error);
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
    report_read_error(output, source_name, errno);
    return kVldstrUsage;
  }
  if (string_count < kExpectedStringCount) {
    print_error(output, "%s: the compiler refuses it: %s, fewer than %u", source_name,
                counted(string_count, "string").c_str(), kExpectedStringCount);
    return kVldstrFindings;
  }
  const StringTableHeader expected{string_count, data_bytes, kVersionMajor, kVersionMinor};
  const uint64_t expected_size = kHeaderSize + static_cast<uint64_t>(data_bytes);
  if (!difference.found && reader.file_size == expected_size &&
      same_header(reader.header, expected)) {
    print_output(output, "%s matches %s (%s)\n", table_name, source_name,
                 counted(string_count, "string").c_str());
    return kVldstrOk;
  }
  TableDamage damage = TableDamage::kNone;
  uint64_t nuls = 0;
  if (!check_table_file(&reader, true, &damage, &nuls)) {
    report_read_error(output, table_name, reader.error);
    return kVldstrUsage;
  }
  if (damage != TableDamage::kNone) {
    report_damage(output, table_name, damage, reader, nuls);
  }
  if (reader.file_size < kHeaderSize) return kVldstrFindings;
  if (!report_difference(output, source_name, table_name, &reader, expected, difference)) {
    report_read_error(output, table_name, reader.error);
    return kVldstrUsage;
  }
  return kVldstrFindings;
}
