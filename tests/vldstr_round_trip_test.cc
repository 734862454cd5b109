// The decompiler's round trip on many seeded random sources, and on the fuzz target's corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "round_trip.h"

namespace {

TEST(RoundTrip, RandomSourcesCompileBackIntoTheirTables) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    EXPECT_EQ(check_round_trip(random_source(seed)), "") << "seed " << seed;
  }
}

// Replays the saved inputs of the decompile_round_trip fuzz target with any compiler.
TEST(RoundTrip, FuzzCorpusCompilesBack) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VLDSTR_CORPUS_DIR)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(check_round_trip(source_from_fuzz_input(input.data(), input.size())), "")
        << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
