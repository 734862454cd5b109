#include <cstring>
#include <string>

#include "commands.h"
#include "device.h"
#include "escape_encoder.h"
#include "product.h"
#include "slack_copy.h"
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
// compiled table would be `expected_size` bytes long. Returns the read that stopped short, else
// kRead.
TableRead report_early_end(Output* output, const char* source_name, const char* table_name,
                           TableReader* reader, uint64_t expected_size,
                           const FirstDifference& difference) {
  const uint64_t end = reader->file_size;
  const uint64_t missing = expected_size - end;
  const std::string early = missing == 1 ? "one byte" : counted(missing, "byte");
  const unsigned long long at = end;
  if (difference.offset == end) {
    print_error(output, "%s ends %s early, at offset %llu, where string %u (%s:%u) would begin",
                table_name, early.c_str(), at, difference.index, source_name, difference.line);
    return kTableReadOk;
  }
  const std::string want = source_text(difference);
  if (difference.offset + difference.length == end) {
    print_error(output,
                "%s ends %s early, at offset %llu: string %u (%s:%u), \"%s\", lacks its 0x00",
                table_name, early.c_str(), at, difference.index, source_name, difference.line,
                want.c_str());
    return kTableReadOk;
  }
  std::fprintf(output->err,
               "%s: %s ends %s early, at offset %llu, inside string %u (%s:%u): the source gives "
               "\"%s\", the table has only \"",
               kProgramName, table_name, early.c_str(), at, difference.index, source_name,
               difference.line, want.c_str());
  const TableRead read = spell_table_bytes(output, output->err, reader, difference.offset, end,
                                           true, Spelling::kCanonical);
  if (table_read_ok(read)) std::fputs("\"\n", output->err);
  return read;
}

// Names every header field that differs, then the first string where the compiled source and
// the table differ, or how much longer or shorter the table is. Returns the read that stopped
// short, else kRead.
TableRead report_difference(Output* output, const char* source_name, const char* table_name,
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
    return kTableReadOk;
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
  const TableRead read = spell_table_bytes(output, output->err, reader, difference.offset,
                                           reader->file_size, true, Spelling::kCanonical);
  if (table_read_ok(read)) std::fputs("\"\n", output->err);
  return read;
}

// Whether two headers hold the same fields.
bool same_header(const StringTableHeader& a, const StringTableHeader& b) {
  return a.string_count == b.string_count && a.data_bytes == b.data_bytes &&
         a.version_major == b.version_major && a.version_minor == b.version_minor;
}

// The names of verify's two files, as messages show them.
struct VerifyNames {
  std::string source;
  std::string table;
};

// What compiling the source gave: the string and byte counts of its table, and where the
// table first differs from it.
struct Compiled {
  uint32_t string_count;
  uint32_t data_bytes;
  FirstDifference difference;
};

// Keeps the string `text` of `size` bytes, NUL included, as the first difference when it is
// not the table's next bytes; `compiled` counts the strings before it. Returns the read that
// stopped short, else kRead.
TableRead match_string(TableReader* reader, const uint8_t* text, uint32_t size,
                       uint32_t line_number, Compiled* compiled) {
  FirstDifference& difference = compiled->difference;
  size_t matched = 0;
  const TableRead read = match_table_bytes(reader, text, size, &matched);
  if (!table_read_ok(read) || matched == size) return read;
  const uint64_t offset = kHeaderSize + static_cast<uint64_t>(compiled->data_bytes);
  difference.found = true;
  difference.at = offset + matched;
  difference.index = compiled->string_count;
  difference.line = line_number;
  difference.offset = offset;
  difference.length = size - 1;
  std::memcpy(difference.bytes, text, size - 1);
  return read;
}

// Compiles the rest of `lines`, whose first string `text` of `size` bytes is read, with the
// compile loop's decoding, and matches each string against the table while no difference is
// found; says why and returns kVldstrUsage when a read failed or the strings pass the 4 GiB
// of a table.
int compile_and_match(Output* output, const VerifyNames& names, SourceLines* lines, uint8_t* text,
                      size_t size, TableReader* reader, Compiled* compiled) {
  SourceRead read{SourceReadStatus::kLine, 0};
  for (; read.status == SourceReadStatus::kLine; read = next_compiled_string(lines, text, &size)) {
    const uint32_t decoded = static_cast<uint32_t>(size - 1);
    if (!fits_in_data_bytes(compiled->data_bytes, decoded)) {
      print_error(output, "cannot compile %s in memory", names.source.c_str());
      return kVldstrUsage;
    }
    if (!compiled->difference.found) {
      const TableRead matched =
          match_string(reader, text, decoded + 1, lines->line_number, compiled);
      if (!table_read_ok(matched)) {
        report_table_read(output, names.table.c_str(), matched);
        return kVldstrUsage;
      }
    }
    compiled->data_bytes += decoded + 1;
    ++compiled->string_count;
  }
  if (read.status == SourceReadStatus::kFailed) {
    report_read_error(output, names.source.c_str(), read.error);
    return kVldstrUsage;
  }
  return kVldstrOk;
}

// Tells what differs between the table and the compiled source that it does not match: its
// damage, then the differences of its header and its strings.
int report_mismatch(Output* output, const VerifyNames& names, TableReader* reader,
                    const StringTableHeader& expected, const FirstDifference& difference) {
  const char* table_name = names.table.c_str();
  TableDamage damage = TableDamage::kNone;
  uint64_t nuls = 0;
  TableRead read = check_table_file(reader, true, &damage, &nuls);
  if (!table_read_ok(read)) {
    report_table_read(output, table_name, read);
    return kVldstrUsage;
  }
  if (damage != TableDamage::kNone) report_damage(output, table_name, damage, *reader, nuls);
  if (reader->file_size < kHeaderSize) return kVldstrFindings;
  read = report_difference(output, names.source.c_str(), table_name, reader, expected, difference);
  if (!table_read_ok(read)) {
    report_table_read(output, table_name, read);
    return kVldstrUsage;
  }
  return kVldstrFindings;
}

// Says whether the compiled source matches the table, and if not, how they differ.
int report_outcome(Output* output, const VerifyNames& names, TableReader* reader,
                   const Compiled& compiled) {
  const char* source_name = names.source.c_str();
  if (compiled.string_count < kExpectedStringCount) {
    print_error(output, "%s: the compiler refuses it: %s, fewer than %u", source_name,
                counted(compiled.string_count, "string").c_str(), kExpectedStringCount);
    return kVldstrFindings;
  }
  const StringTableHeader expected{compiled.string_count, compiled.data_bytes, kVersionMajor,
                                   kVersionMinor};
  const uint64_t expected_size = kHeaderSize + static_cast<uint64_t>(compiled.data_bytes);
  if (!compiled.difference.found && reader->file_size == expected_size &&
      same_header(reader->header, expected)) {
    print_output(output, "%s matches %s (%s)\n", names.table.c_str(), source_name,
                 counted(compiled.string_count, "string").c_str());
    return kVldstrOk;
  }
  return report_mismatch(output, names, reader, expected, compiled.difference);
}

}  // namespace

// verify: compiles the source line by line as the compiler does and compares each string with
// the table's bytes as it goes, reading both files once; what differs is told once the whole
// source is compiled, since the header fields come first.
int cmd_verify(const Arguments& arguments, Output* output) {
  const char* source_file = file_or(arguments, 0, kSourceName);
  const char* table_file = file_or(arguments, 1, kTableName);
  const VerifyNames names{quote_name(source_file), quote_name(table_file)};
  const InputFile source(open_input(output, source_file));
  if (source == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(source_device_of_stream(source.get()), &lines);
  // A source that cannot be read at all (a directory) is said before anything about the table.
  uint8_t text[kLineBufferSize + kCopySlack];
  size_t size = 0;
  const SourceRead first = next_compiled_string(&lines, text, &size);
  if (first.status == SourceReadStatus::kFailed) {
    report_read_error(output, names.source.c_str(), first.error);
    return kVldstrUsage;
  }
  InputFile table;
  TableReader reader;
  const int opened = open_table(output, table_file, &table, &reader);
  if (opened != kVldstrOk) return opened;
  Compiled compiled{0, 0, {}};
  compiled.difference.found = reader.file_size < kHeaderSize;
  if (first.status == SourceReadStatus::kLine) {
    const int status = compile_and_match(output, names, &lines, text, size, &reader, &compiled);
    if (status != kVldstrOk) return status;
  }
  return report_outcome(output, names, &reader, compiled);
}
