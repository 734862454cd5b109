#include "round_trip.h"

#include <random>

#include "decompiler.h"
#include "in_memory.h"
#include "memory_device.h"
#include "table_compiler.h"
#include "table_reader.h"

namespace {

// Pieces a random line is built from; none of them gives a 0x00 byte.
const char* const kPieces[] = {
    "Delete %s?",
    " ",
    "\\\\",
    "\\\"",
    "\\'",
    "\\a",
    "\\b",
    "\\f",
    "\\n",
    "\\r",
    "\\t",
    "\\x41",
    "\\xfF",
    "\\x4",
    "\\x4g",
    "\\xg",
    "\\x",
    "\\x414",
    "\\65",
    "\\010",
    "\\08",
    "\\255",
    "\\300",
    "\\999",
    "\\1234",
    "\\v",
    "\\N",
    "\\X41",
    "\\?",
    "\r",
    "\x1A",
    "\x01",
    "\x7F",
    "\xC3\xA9",
    "\xE9",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\xFF",
    "0123456789abcdef",
    "\\\r",
    "\\\x1A",
};

std::vector<uint8_t> random_line(std::mt19937& random) {
  std::vector<uint8_t> line;
  const uint32_t kind = random() % 20;
  if (kind == 0) return line;
  if (kind <= 2) {
    // Around the length limit, so that the compiler splits the line or just does not.
    const size_t length = 8189 + random() % 4 + (kind == 2 ? random() % 9000 : 0);
    const char fill = "a\\\x01\r"[random() % 4];
    line.assign(length, static_cast<uint8_t>(fill == '\\' ? 'b' : fill));
    if (fill == '\\') line.back() = '\\';
    if (random() % 2 == 0) line[random() % length] = '\\';
    return line;
  }
  const uint32_t pieces = random() % 12;
  for (uint32_t i = 0; i < pieces; ++i) {
    const std::string piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    line.insert(line.end(), piece.begin(), piece.end());
  }
  if (random() % 30 == 0) line.insert(line.begin() + random() % (line.size() + 1), 0);
  if (random() % 15 == 0) line.push_back('\\');
  return line;
}

}  // namespace

std::vector<uint8_t> random_source(uint32_t seed) {
  std::mt19937 random(seed);
  const uint32_t count = 992 + random() % 20;
  std::vector<uint8_t> source;
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> line = random_line(random);
    source.insert(source.end(), line.begin(), line.end());
    const uint32_t end = random() % 4;
    if (end == 0) source.push_back('\r');
    if (end < 3 || i + 1 < count) source.push_back('\n');
  }
  if (random() % 3 == 0) source.push_back(0x1A);
  return source;
}

std::vector<uint8_t> source_from_fuzz_input(const uint8_t* data, size_t size) {
  // An odd first byte puts the empty lines in front, so that the input's own lines end the
  // file, where a final 0x1A or a last line without LF matter.
  std::vector<uint8_t> source(data, data + size);
  const bool lines_first = size > 0 && (data[0] & 1) != 0;
  source.insert(lines_first ? source.begin() : source.end(), 992, '\n');
  return source;
}

std::vector<uint8_t> random_source_with_zeros(uint32_t seed) {
  std::mt19937 random(seed);
  static const char* const kZeros[] = {"\\0", "\\x00", "\\256", "\\0\\0", "\\0007"};
  // A letter, a digit after a \0, a backslash, a byte spelled four times as long canonically.
  static const char kFills[] = "E7\\\x01";
  const uint32_t count = 992 + random() % 8;
  std::string source;
  for (uint32_t i = 0; i < count; ++i) {
    std::string line = "s" + std::to_string(i);
    // Zeros now and then early on, and the last lines long, of up to 8,000 bytes.
    const bool late = i + 40 >= count;
    if (late && random() % 3 != 0) {
      const char fill = kFills[random() % 4];
      line.assign(random() % 4000 + (random() % 2) * 4000, fill);
    }
    const uint32_t zeros = late ? random() % 4 : (random() % 50 == 0 ? 1 : 0);
    for (uint32_t z = 0; z < zeros; ++z) {
      size_t at = line.empty() ? 0 : random() % line.size();
      while (at > 0 && line[at - 1] == '\\') --at;  // never inside an escape
      line.insert(at, kZeros[random() % (sizeof kZeros / sizeof kZeros[0])]);
    }
    source += line + (random() % 2 == 0 ? "\r\n" : "\n");
  }
  return std::vector<uint8_t>(source.begin(), source.end());
}

std::string check_round_trip(const std::vector<uint8_t>& source) {
  std::vector<uint8_t> table;
  if (compile_in_memory(source, &table).status != CompileStatus::kOk) return "";
  Table parsed;
  if (read_table(table, &parsed) != TableDamage::kNone) return "the compiled table is damaged";
  // Every table the compiler wrote has an exact source, the one it came from, however its
  // strings' 0x00 bytes split them into pieces.
  const DecompileResult first = decompile_table(table, parsed);
  if (first.extra_nuls != parsed.pieces.size() - parsed.header.string_count) {
    return "decompiling miscounted the extra 0x00 bytes";
  }
  if (first.too_long_count != 0) {
    return "decompiling found a string too long for a line in a table the compiler wrote";
  }
  const std::vector<uint8_t> decompiled(first.source.begin(), first.source.end());
  std::vector<uint8_t> again;
  if (compile_in_memory(decompiled, &again).status != CompileStatus::kOk) {
    return "the compiler refused the decompiled source";
  }
  if (again != table) return "the decompiled source compiles into a different table";
  if (decompile_table(again, parsed).source != first.source) {
    return "decompiling the recompiled table gives a different source";
  }
  return "";
}
