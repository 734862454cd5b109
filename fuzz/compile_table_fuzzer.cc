// Property: compiling any byte stream into memory either fails with too few strings, exactly
// when the source has fewer lines than the product expects, or gives a complete table: 12 +
// data_bytes long, ending with 0x00, string_count equal to the lines read, at least that many
// NUL bytes in the string area, and every string the reference decoding of its line. On a
// device with less room than the table needs, the compilation never reports success.
//
// The first input byte steers: bit 0 puts 991 empty lines first, so that most inputs reach a
// finished table; bit 1 gives the device (byte >> 2) / 64 of the room the table needs. The rest
// of the input is the source as it stands, its end included. Each input is compiled with every
// scan path the processor has, at two block sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "memory_device.h"
#include "product.h"
#include "reference.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool padded = (data[0] & 1) != 0;
  const bool short_of_room = (data[0] & 2) != 0;
  std::string bytes(padded ? kExpectedStringCount - 1 : 0, '\n');
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = reference_lines(bytes);
  std::string expected_area;
  for (const std::string& line : lines) {
    expected_area += reference_decode(reference_line_text(line));
    expected_area += '\0';
  }
  const size_t table_size = kHeaderSize + expected_area.size();
  const bool enough_lines = lines.size() >= kExpectedStringCount;

  // Every scan path the processor has, with the program's block size and with blocks that
  // split lines and escapes everywhere.
  const auto check = [&](ScanPath path, size_t block_size) {
    MemoryTable table_device;
    if (short_of_room) table_device.capacity = table_size * (data[0] >> 2) / 64;
    const CompileResult result =
        compile_on_memory(bytes, &table_device, SIZE_MAX, block_size, path);

    if (short_of_room) {
      FUZZ_CHECK(result.status == CompileStatus::kWriteError ||
                 result.status == CompileStatus::kHeaderError ||
                 (result.status == CompileStatus::kTooFewStrings && !enough_lines));
      return;
    }
    FUZZ_CHECK(result.string_count == lines.size());
    if (!enough_lines) {
      FUZZ_CHECK(result.status == CompileStatus::kTooFewStrings);
      return;
    }
    FUZZ_CHECK(result.status == CompileStatus::kOk);
    const std::vector<uint8_t>& table = table_device.bytes;
    FUZZ_CHECK(table.size() == table_size);
    FUZZ_CHECK(table.size() == kHeaderSize + static_cast<size_t>(result.data_bytes));
    FUZZ_CHECK(table.back() == 0x00);
    const StringTableHeader header = decode_header(table.data());
    FUZZ_CHECK(header.string_count == result.string_count);
    FUZZ_CHECK(header.data_bytes == result.data_bytes);
    FUZZ_CHECK(header.version_major == kVersionMajor && header.version_minor == kVersionMinor);
    size_t nul_count = 0;
    for (size_t i = kHeaderSize; i < table.size(); ++i) nul_count += table[i] == 0x00 ? 1 : 0;
    FUZZ_CHECK(nul_count >= header.string_count);
    FUZZ_CHECK(std::string(table.begin() + kHeaderSize, table.end()) == expected_area);
  };
  for (const ScanPath path : kScanPaths) {
    if (!scan_path_available(path)) continue;
    check(path, kSourceBlockSize);
    check(path, 7);
  }
  return 0;
}
