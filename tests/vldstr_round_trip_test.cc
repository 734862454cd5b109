// The decompiler's round trip on many seeded random sources.
#include <gtest/gtest.h>

#include "round_trip.h"

namespace {

TEST(RoundTrip, RandomSourcesCompileBackIntoTheirTables) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    EXPECT_EQ(check_round_trip(random_source(seed)), "") << "seed " << seed;
  }
}

}  // namespace
