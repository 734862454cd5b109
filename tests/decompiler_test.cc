// Decompiling must give a source that the compiler turns back into the identical table, for
// the strings where that is hardest: at the line length limit, ending in a backslash, made of
// the bytes the line reader treats specially.
#include "decompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_memory.h"
#include "memory_device.h"
#include "product.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"
#include "table_reader.h"

namespace {

// A table of `strings` as the compiler lays it out, with empty strings before them up to 992.
std::vector<uint8_t> make_table(const std::vector<std::string>& strings, bool strings_first) {
  std::vector<std::string> all(kExpectedStringCount - strings.size());
  all.insert(strings_first ? all.begin() : all.end(), strings.begin(), strings.end());
  std::vector<uint8_t> bytes(kHeaderSize);
  for (const std::string& text : all) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  const uint32_t data_bytes = static_cast<uint32_t>(bytes.size() - kHeaderSize);
  encode_header(StringTableHeader{static_cast<uint32_t>(all.size()), data_bytes, 3, 4},
                bytes.data());
  return bytes;
}

DecompileResult decompile(const std::vector<uint8_t>& bytes) {
  Table table;
  EXPECT_EQ(read_table(bytes, &table), TableDamage::kNone);
  return decompile_table(bytes, table);
}

std::vector<uint8_t> compile(const std::string& source) {
  std::vector<uint8_t> table;
  EXPECT_EQ(compile_in_memory(std::vector<uint8_t>(source.begin(), source.end()), &table).status,
            CompileStatus::kOk);
  return table;
}

TEST(DecompileTable, WritesCanonicalLinesWithCrLf) {
  const std::vector<uint8_t> table = make_table({"Delete\t\"%s\"?", "", "Caf\xC3\xA9 \xE9"}, true);
  const DecompileResult result = decompile(table);
  const std::string head = "Delete\\t\\\"%s\\\"?\r\n\r\nCaf\xC3\xA9 \\xE9\r\n";
  EXPECT_EQ(result.source.substr(0, head.size()), head);
  EXPECT_EQ(result.extra_nuls, 0u);
  EXPECT_EQ(compile(result.source), table);
}

TEST(DecompileTable, CompilesBackAtTheEdgesOfALine) {
  const std::string full(kMaxLineLength, 'a');
  const std::vector<std::vector<std::string>> kStrings = {
      {full},                                  // as long as a line, so it has no line end
      {full, full},                            // two of them back to back
      {full, ""},                              // followed by an empty string
      {full.substr(1) + "\\"},                 // ends in the lone backslash of a full line
      {std::string(4096, '\\')},               // 4095 pairs and a lone one fill a line
      {full.substr(1) + "\r"},                 // ends in a CR, which a following LF would eat
      {full.substr(1) + "\x1A"},               // ends in 0x1A, which at the end is not read
      {"\r" + full.substr(1)},                 // begins with a CR
      {std::string(4095, '\n')},               // 4095 escapes of two bytes fill a line with LF
      {std::string(4095, '\n') + "a"},         // and one more byte makes a full line
      {std::string(4095, '\x01')},             // canonical spelling four times too long
      {std::string(8189, '\x01') + "\n"},      // compact spelling of exactly one full line
      {std::string(4000, '\x01') + "\r\n\r"},  // compact, a CR before an LF and at the end
      {"\n", "\r", "\r\n", "\x1A", "\\"},      // the line reader's own bytes, each alone
      {std::string(kMaxLineLength - 1, 'b')},  // the longest string a line with LF holds
      {std::string(2047, '\xE9') + "x"},       // \xE9 four bytes each, then no hex digit
  };
  for (const auto& strings : kStrings) {
    for (const bool strings_first : {true, false}) {
      const std::vector<uint8_t> table = make_table(strings, strings_first);
      const DecompileResult result = decompile(table);
      EXPECT_EQ(result.too_long_count, 0u);
      EXPECT_TRUE(compile(result.source) == table)
          << strings.size() << " strings, the first " << strings[0].size() << " bytes long, "
          << (strings_first ? "first" : "last");
    }
  }
}

TEST(DecompileTable, JoinsExtraPiecesIntoTheLastString) {
  // 992 strings in the header, but one of them held a 0x00: 993 pieces.
  std::vector<uint8_t> table = make_table({"x", "y"}, false);
  table.insert(table.begin() + kHeaderSize, 0);
  encode_header(StringTableHeader{kExpectedStringCount,
                                  static_cast<uint32_t>(table.size() - kHeaderSize), 3, 4},
                table.data());
  const DecompileResult result = decompile(table);
  EXPECT_EQ(result.extra_nuls, 1u);
  EXPECT_EQ(result.source.substr(result.source.size() - 8), "x\\x00y\r\n");
  EXPECT_EQ(compile(result.source), table);
}

// The table of a source whose strings held 0x00 bytes: its pieces, as `lines` of source
// compile them, with empty lines before them up to 992.
std::vector<uint8_t> table_of_lines(const std::vector<std::string>& lines) {
  std::string source(kExpectedStringCount - lines.size(), '\n');
  for (const std::string& line : lines) source += line + "\n";
  return compile(source);
}

// Where no one line can take every extra piece, the last lines share them, each as many as
// fit; where the last line can, it takes them all, as ever.
TEST(DecompileTable, SpreadsExtraPiecesOverTheLastLinesWhereOneCannotHoldThem) {
  const std::string c(4000, 'C');
  const std::string d(4000, 'D');
  const std::string e(4000, 'E');
  const std::string seven(4000, '7');
  const struct {
    const char* comment;
    std::vector<std::string> lines;  // the source's last lines
    uint32_t tail_start;
    std::string tail;  // the decompiled source from the line of tail_start on
  } kCases[] = {
      {"the last line takes all", {"a\\0b", "x", "y\\0z"}, 991, "x\\x00y\\x00z\r\n"},
      {"runs around pieces at the end, one too long for the last line",
       {"a\\0b", "s", e, c + "\\0" + d},
       990,
       "s\\0" + e + "\\0" + c + "\r\n" + d + "\r\n"},
      {"a \\0 before a digit is \\000 in the shortest spelling, and counted so",
       {"a\\0b", e, seven + "\\0" + d},
       990,
       "b\\0" + e + "\\000" + seven + "\r\n" + d + "\r\n"},
      {"a line of exactly 8191 bytes, which goes without a line end",
       {"a\\0b", std::string(4093, 'E'), std::string(4093, 'F') + "\\0" + std::string(4000, 'G')},
       990,
       "b\\0" + std::string(4093, 'E') + "\\0" + std::string(4093, 'F') + std::string(4000, 'G') +
           "\r\n"},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> table = table_of_lines(c.lines);
    const DecompileResult result = decompile(table);
    EXPECT_EQ(result.too_long_count, 0u) << c.comment;
    EXPECT_EQ(result.tail_start, c.tail_start) << c.comment;
    EXPECT_TRUE(compile(result.source) == table) << c.comment;
    std::string tail = result.source;
    for (uint32_t line = 0; line < c.tail_start; ++line) tail.erase(0, tail.find('\n') + 1);
    EXPECT_EQ(tail.size(), c.tail.size()) << c.comment;
    EXPECT_TRUE(tail == c.tail) << c.comment;
  }
}

TEST(DecompileTable, FlagsAStringNoLineCanHold) {
  const DecompileResult result = decompile(make_table({"", std::string(9000, 'z')}, true));
  EXPECT_EQ(result.too_long_count, 1u);
  EXPECT_EQ(result.first_too_long, 1u);
}

}  // namespace
