// Decompiling must give a source that the compiler turns back into the identical table, for
// the strings where that is hardest: at the line length limit, ending in a backslash, made of
// the bytes the line reader treats specially.
#include "decompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(DecompileTable, FlagsAStringNoLineCanHold) {
  const DecompileResult result = decompile(make_table({"", std::string(9000, 'z')}, true));
  EXPECT_EQ(result.too_long_count, 1u);
  EXPECT_EQ(result.first_too_long, 1u);
}

}  // namespace
