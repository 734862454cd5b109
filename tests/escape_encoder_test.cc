// The encoder must be the exact inverse of decode_escapes, and its canonical spelling must not
// hold constructs that check warns about.
#include "escape_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escapes.h"

namespace {

std::string decode(const std::string& line) {
  std::vector<uint8_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  const int32_t length = decode_escapes(buffer.data());
  return std::string(buffer.begin(), buffer.begin() + length);
}

std::string canonical(const std::string& bytes) {
  return encode_escapes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string compact(const std::string& bytes) {
  return encode_escapes_compact(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(EncodeEscapes, SpellsEachByteOneWay) {
  const struct {
    std::string bytes;
    std::string spelling;
  } kCases[] = {
      {"Delete %s?", "Delete %s?"},
      {"\\", "\\\\"},
      {"\"'?", "\\\"'?"},
      {"\t\n\r", "\\t\\n\\r"},
      {std::string("\0", 1), "\\x00"},
      {"\x07\x08\x0C\x1A\x7F", "\\x07\\x08\\x0C\\x1A\\x7F"},
      // A hex digit behind \xHH is escaped too, all the way along the run of them.
      {"\x01"
       "Ab9g",
       "\\x01\\x41\\x62\\x39g"},
      {"\x01 A", "\\x01 A"},
      // Digits behind other escapes are safe: only \x escapes are written.
      {"\n12", "\\n12"},
      // Well-formed UTF-8 stands as it is; anything else of 0x80 and above is escaped.
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xE9t\xE9", "\\xE9t\\xE9"},
      {"\xE9"
       "e",
       "\\xE9\\x65"},
      {"\xC0\x80", "\\xC0\\x80"},                    // overlong NUL
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                    // cut short
      {"\xC3\xA9\xA9", "\xC3\xA9\\xA9"},             // a stray continuation byte
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(canonical(c.bytes), c.spelling);
    EXPECT_EQ(decode(c.spelling), c.bytes) << c.spelling;
  }
}

TEST(EncodeEscapesCompact, EscapesOnlyWhatALineCannotHold) {
  const struct {
    std::string bytes;
    std::string spelling;
  } kCases[] = {
      {"a\x01\r\x1A\xE9\t", "a\x01\r\x1A\xE9\t"},
      {"\n", "\\n"},
      {"a\\b", "a\\\\b"},
      {"a\\", "a\\"},      // a lone backslash ends the line
      {"\\\\", "\\\\\\"},  // a pair, then the lone one
      {std::string("a\0b", 3), "a\\0b"},
      {std::string("\0"
                   "7",
                   2),
       "\\0007"},  // \07 would be one escape
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(compact(c.bytes), c.spelling);
    EXPECT_EQ(decode(c.spelling), c.bytes) << c.spelling;
  }
}

// Every string of up to two bytes, and every three-byte string of the bytes where the two
// languages meet (escape letters, digits, backslash, line bytes, UTF-8 leads), decodes back.
TEST(EncodeEscapes, DecodesBackForEveryShortString) {
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes.push_back(static_cast<char>(second));
      ASSERT_EQ(decode(canonical(bytes)), bytes) << canonical(bytes);
      ASSERT_EQ(decode(compact(bytes)), bytes) << compact(bytes);
    }
  }
  static const char kAlphabet[] = "\\x0189aAfFgnN\r\n\t\x1A\"\xC3\xA9\xE2\x82\xAC\xFF";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        const std::string bytes{a, b, c};
        ASSERT_EQ(decode(canonical(bytes)), bytes) << canonical(bytes);
        ASSERT_EQ(decode(compact(bytes)), bytes) << compact(bytes);
      }
    }
  }
}

// Runs of bytes that stand as they are go eight at a time: each byte value at each offset of
// such a run, from its first word to its tail, is spelled as it is spelled alone.
TEST(EncodeEscapes, SpellsEveryByteInARunAsAlone) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone = canonical(std::string(1, static_cast<char>(byte)));
    for (size_t before = 0; before <= 40; ++before) {
      const std::string text = std::string(before, 'z') + static_cast<char>(byte) + "zzzzzzzzzz";
      ASSERT_EQ(canonical(text), std::string(before, 'z') + alone + "zzzzzzzzzz")
          << "byte " << byte << " behind " << before;
    }
  }
}

// Spelt in parts, as list, verify and decompile spell strings longer than a block, a string
// gets the spelling it gets whole, wherever the parts meet: inside a UTF-8 sequence, behind a
// \xHH that a hex digit follows, between a backslash or 0x00 and what decides its spelling.
TEST(EncodeEscapesPart, SpellsAStringInPartsAsItSpellsItWhole) {
  const std::string kStrings[] = {
      "Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80!",
      "\x01"
      "Ab9g\xE9"
      "e\xC3",
      "\xE2\x82\x41\xF0\x9F\x98",
      std::string("a\\\\\0"
                  "7\0x\\",
                  9),
      "\n\r\t\"\\\x7F\x1A",
  };
  for (const std::string& text : kStrings) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      for (size_t second_cut = cut; second_cut <= text.size(); ++second_cut) {
        // Three parts; what a part leaves unspelled goes in front of the next one.
        std::string canonical_parts;
        std::string compact_parts;
        EscapeEncoder encoder;
        size_t canonical_done = 0;
        size_t compact_done = 0;
        for (const size_t end : {cut, second_cut, text.size()}) {
          const bool is_end = end == text.size();
          canonical_done += encode_escapes_part(&encoder, bytes + canonical_done,
                                                end - canonical_done, is_end, &canonical_parts);
          compact_done += encode_escapes_compact_part(bytes + compact_done, end - compact_done,
                                                      is_end, &compact_parts);
        }
        EXPECT_EQ(canonical_done, text.size());
        EXPECT_EQ(canonical_parts, canonical(text)) << "cut at " << cut << " and " << second_cut;
        EXPECT_EQ(compact_done, text.size());
        EXPECT_EQ(compact_parts, compact(text)) << "cut at " << cut << " and " << second_cut;
      }
    }
  }
}

}  // namespace
