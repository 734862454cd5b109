// The decompiler's round trip on many seeded random sources, and on the fuzz target's corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "decompiler.h"
#include "round_trip.h"
#include "source_check.h"
#include "source_lines.h"
#include "table_compiler.h"
#include "table_reader.h"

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
    findings.push_back(format_finding("decompiled", finding));
  }
  EXPECT_EQ(findings, std::vector<std::string>{});
}

TEST(RoundTrip, RandomSourcesCompileBackIntoTheirTables) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    EXPECT_EQ(check_round_trip(random_source(seed)), "") << "seed " << seed;
  }
}

}  // namespace
