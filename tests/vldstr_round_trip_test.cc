// The decompiler's round trip on many seeded random sources, and on the fuzz target's corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "decompiler.h"
#include "escape_encoder.h"
#include "in_memory.h"
#include "memory_device.h"
#include "product.h"
#include "round_trip.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "source_check.h"
#include "source_lines.h"
#include "table_compiler.h"
#include "table_reader.h"
#include "table_text.h"
#include "text_encoding.h"

namespace {

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

// The product's own source round-trips, and its decompiled form is one that check finds
// nothing in: the canonical spelling avoids every construct check warns about.
TEST(RoundTrip, ExampleSourceDecompilesToACleanSource) {
  const std::vector<uint8_t> source = read_bytes(VLDSTRC_EXAMPLE);
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(check_round_trip(source), "");
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(source, &table).status, CompileStatus::kOk);
  Table parsed;
  ASSERT_EQ(read_table(table, &parsed), TableDamage::kNone);
  const std::string decompiled = decompile_table(table, parsed).source;
  std::vector<SourceLine> lines;
  ASSERT_TRUE(
      split_source_lines(std::vector<uint8_t>(decompiled.begin(), decompiled.end()), &lines));
  std::vector<std::string> findings;
  for (const CheckFinding& finding : check_source(lines)) {
    findings.push_back(format_check_finding("decompiled", finding));
  }
  EXPECT_EQ(findings, std::vector<std::string>{});
}

TEST(RoundTrip, RandomSourcesCompileBackIntoTheirTables) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    EXPECT_EQ(check_round_trip(random_source(seed)), "") << "seed " << seed;
  }
}

// Strings that held 0x00 bytes, many of them long and near the end, where no one line takes
// every extra piece: the decompiled source compiles back into the table all the same, and
// vldstr decompile, which plans the lines reading the table backwards a block at a time, writes
// what the decompiler writes in memory.
TEST(RoundTrip, TablesWithExtraPiecesCompileBackIntoTheirTables) {
  int spread = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const std::vector<uint8_t> source = random_source_with_zeros(seed);
    EXPECT_EQ(check_round_trip(source), "") << "seed " << seed;
    std::vector<uint8_t> table;
    ASSERT_EQ(compile_in_memory(source, &table).status, CompileStatus::kOk) << "seed " << seed;
    Table parsed;
    ASSERT_EQ(read_table(table, &parsed), TableDamage::kNone) << "seed " << seed;
    const DecompileResult result = decompile_table(table, parsed);
    spread += result.tail_start + 1 < parsed.header.string_count ? 1 : 0;
    ScratchDir scratch;
    write_file(scratch.path(kTableName), std::string(table.begin(), table.end()));
    const CurrentDirectory current(scratch.dir());
    const RunResult command = run_vldstr_in_process({"decompile"});
    EXPECT_EQ(command.exit_status, result.extra_nuls > 0 ? 1 : 0) << "seed " << seed;
    EXPECT_TRUE(command.out == result.source) << "seed " << seed;
    if (result.extra_nuls > 0) {
      const uint32_t lines = parsed.header.string_count - result.tail_start;
      const std::string joins =
          lines == 1 ? "the last line joins" : "the last " + std::to_string(lines) + " lines join";
      EXPECT_NE(command.err.find("; " + joins + " the last " +
                                 std::to_string(parsed.pieces.size() - result.tail_start) +
                                 " pieces with \\x00"),
                std::string::npos)
          << "seed " << seed << ": " << command.err;
    }
  }
  EXPECT_GE(spread, 20) << "too few tables whose last line cannot take every extra piece";
}

}  // namespace

namespace {

// Characters of the double-byte code pages whose second byte is 0x5C, the backslash: the
// canonical and the shortest spelling of a string of them compile back to its bytes, and check
// finds no backslash in them that the compiler would take for an escape, nor in what decompile
// writes of the table.
TEST(RoundTrip, CharactersWhoseSecondByteIsABackslashCompileToTheirBytes) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* encoding;
    const char* text;  // UTF-8
  } kCases[] = {
      {"CP932", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\xE8\xA1\xA8\xE7\xA4\xBA\\n"},  // ソフト表示
      {"CP936", "\xE4\xB9\x97\xE4\xBF\x93 x"},                                       // 乗俓
      {"CP950", "\xE8\xA8\xB1\xE5\x8A\x9F\\"},                                       // 許功
  };
  for (const auto& c : kCases) {
    // musl's iconv has none of these code pages.
    if (!encoding_is_known(c.encoding)) continue;
    const ConversionResult encoded = convert_from_utf8(
        c.encoding, reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
    ASSERT_EQ(encoded.error, ConversionError::kNone) << c.encoding;
    const std::vector<uint8_t>& bytes = encoded.output;
    ASSERT_NE(std::find(bytes.begin(), bytes.end(), uint8_t{0x5C}), bytes.end()) << c.encoding;
    const std::string canonical = encode_escapes(bytes.data(), bytes.size());
    const std::string shortest = encode_escapes_compact(bytes.data(), bytes.size());
    // The rest of the strings the compiler asks for are empty.
    const std::string text =
        canonical + "\n" + shortest + "\n" + std::string(kExpectedStringCount - 2, '\n');
    const std::vector<uint8_t> source(text.begin(), text.end());
    std::vector<uint8_t> table;
    ASSERT_EQ(compile_in_memory(source, &table).status, CompileStatus::kOk) << c.encoding;
    Table parsed;
    ASSERT_EQ(read_table(table, &parsed), TableDamage::kNone) << c.encoding;
    ASSERT_EQ(parsed.pieces.size(), size_t{kExpectedStringCount}) << c.encoding;
    for (const TableString& piece : {parsed.pieces[0], parsed.pieces[1]}) {
      EXPECT_EQ(std::vector<uint8_t>(table.begin() + piece.offset,
                                     table.begin() + piece.offset + piece.length),
                bytes)
          << c.encoding;
    }
    const TextEncoding encoding = describe_text_encoding(c.encoding);
    SourceCheckSettings settings;
    settings.encoding = &encoding;
    const std::string decompiled = decompile_table(table, parsed).source;
    for (const std::string& spelled : {text, decompiled}) {
      std::vector<SourceLine> lines;
      ASSERT_TRUE(split_source_lines(std::vector<uint8_t>(spelled.begin(), spelled.end()), &lines));
      for (const CheckFinding& finding : check_source(lines, settings)) {
        EXPECT_NE(finding.kind, CheckKind::kBackslashTrail)
            << c.encoding << ": " << format_check_finding("source", finding);
      }
    }
  }
}

}  // namespace
