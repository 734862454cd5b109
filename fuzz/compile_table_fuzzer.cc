// Property: compiling any byte stream into memory either fails with too few strings, exactly
// when the source has fewer lines than the product expects, or gives a complete table: 12 +
// data_bytes long, ending with 0x00, string_count equal to the lines read, at least that many
// NUL bytes in the string area, and every string the reference decoding of its line.
//
// The first input byte chooses whether 991 empty lines come first, so that most inputs reach a
// finished table; the rest of the input is the source as it stands, its end included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler.h"
#include "fuzz_check.h"
#include "memory_stream.h"
#include "reference.h"
#include "string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes((data[0] & 1) != 0 ? kExpectedStringCount - 1 : 0, '\n');
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = reference_lines(bytes);

  MemorySource source_device{bytes};
  MemoryTable table_device;
  FILE* source_file = open_memory_source(&source_device);
  FILE* table_file = open_memory_table(&table_device);
  FUZZ_CHECK(source_file != nullptr && table_file != nullptr);
  SourceReader source = make_source_reader(source_file);
  const CompileResult result = compile_table(source, table_file);
  FUZZ_CHECK(std::fclose(table_file) == 0);
  std::fclose(source_file);

  FUZZ_CHECK(result.string_count == lines.size());
  if (lines.size() < kExpectedStringCount) {
    FUZZ_CHECK(result.status == CompileStatus::kTooFewStrings);
    return 0;
  }
  FUZZ_CHECK(result.status == CompileStatus::kOk);
  const std::vector<uint8_t>& table = table_device.bytes;
  FUZZ_CHECK(table.size() == kHeaderSize + static_cast<size_t>(result.data_bytes));
  FUZZ_CHECK(table.back() == 0x00);
  const StringTableHeader header = decode_header(table.data());
  FUZZ_CHECK(header.string_count == result.string_count);
  FUZZ_CHECK(header.data_bytes == result.data_bytes);
  FUZZ_CHECK(header.version_major == kVersionMajor && header.version_minor == kVersionMinor);
  size_t nul_count = 0;
  for (size_t i = kHeaderSize; i < table.size(); ++i) nul_count += table[i] == 0x00 ? 1 : 0;
  FUZZ_CHECK(nul_count >= header.string_count);

  std::string expected_area;
  for (const std::string& line : lines) {
    expected_area += reference_decode(reference_line_text(line));
    expected_area += '\0';
  }
  FUZZ_CHECK(std::string(table.begin() + kHeaderSize, table.end()) == expected_area);
  return 0;
}
