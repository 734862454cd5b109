/*
 * Checks utf8_sequence_length with byte strings at the limits of each sequence length, and with
 * stray, cut-short and broken ones.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8SequenceLength, AcceptsOnlyWellFormedSequences) {
  const struct {
    std::string bytes;
    // 0 for malformed bytes: E0 9F BF would be U+07FF, which DF BF already encodes in two; ED A0
    // 80 is a surrogate, F4 90 80 80 lies above U+10FFFF.
    size_t length;
  } kCases[] = {
      {"A", 1},
      {"\xC2\x80", 2},
      {"\xDF\xBF", 2},
      {"\xC1\xBF", 0},
      {"\xE0\xA0\x80", 3},
      {"\xE0\x9F\xBF", 0},
      {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", 0},
      {"\xEF\xBF\xBF", 3},
      {"\xF0\x90\x80\x80", 4},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},
      {"\xE2\x82", 0},
      {"\xE2\x28\xA1", 0},
  };
  for (const auto& c : kCases) {
    // The size passed lets E2 82 count as cut short: E2 calls for three bytes.
    EXPECT_EQ(
        utf8_sequence_length(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        c.length)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
