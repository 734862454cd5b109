// Conversions between named encodings and UTF-8: exact both ways, and every failure at the
// offset of the character it concerns.
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

std::string text_of(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

ConversionResult to_utf8(const std::string& encoding, const std::string& text) {
  return convert_to_utf8(encoding, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

ConversionResult from_utf8(const std::string& encoding, const std::string& text) {
  return convert_from_utf8(encoding, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(TextEncoding, ConvertsBothWays) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* encoding;
    std::string bytes;
    std::string utf8;
  } kCases[] = {
      {"ISO-8859-1", "Small icons (16 \xD7 16)", "Small icons (16 \xC3\x97 16)"},
      {"CP1252", "\x84Ja\x93 \x85 \x80", "\xE2\x80\x9EJa\xE2\x80\x9C \xE2\x80\xA6 \xE2\x82\xAC"},
      {"CP850", "L\x94schen", "L\xC3\xB6schen"},
      {"UTF-8", "L\xC3\xB6schen \xF0\x9F\x98\x80", "L\xC3\xB6schen \xF0\x9F\x98\x80"},
      {"utf8", "plain", "plain"},
      {"ISO-8859-1", "", ""},
  };
  for (const auto& c : kCases) {
    const ConversionResult there = to_utf8(c.encoding, c.bytes);
    EXPECT_EQ(there.error, ConversionError::kNone) << c.encoding << " " << c.bytes;
    EXPECT_EQ(text_of(there.output), c.utf8) << c.encoding;
    const ConversionResult back = from_utf8(c.encoding, c.utf8);
    EXPECT_EQ(back.error, ConversionError::kNone) << c.encoding << " " << c.utf8;
    EXPECT_EQ(text_of(back.output), c.bytes) << c.encoding;
  }
}

// Each failure gives its kind and the offset of the first byte of the character concerned, and
// no output at all: never a '?' in place of the character.
TEST(TextEncoding, ReportsTheFirstBadCharacterAtItsOffset) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* comment;
    bool to_utf8;
    const char* encoding;
    std::string input;
    ConversionError error;
    size_t offset;
  } kCases[] = {
      {"a Latin-1 byte read as UTF-8", true, "UTF-8",
       "ab\xD7"
       "cd",
       ConversionError::kInvalidInput, 2},
      {"a sequence cut short at the end", true, "UTF-8", "ab\xC3", ConversionError::kInvalidInput,
       2},
      {"an overlong form", true, "UTF-8", "a\xC0\xAF", ConversionError::kInvalidInput, 1},
      {"a surrogate", true, "UTF-8", "a\xED\xA0\x80", ConversionError::kInvalidInput, 1},
      {"beyond U+10FFFF", true, "UTF-8", "\xF4\x90\x80\x80", ConversionError::kInvalidInput, 0},
      {"a byte CP1252 leaves undefined", true, "CP1252", "ab\x81", ConversionError::kInvalidInput,
       2},
      {"invalid UTF-8 on the way out too, also to UTF-8", false, "UTF-8", "ok\xFF",
       ConversionError::kInvalidInput, 2},
      {"an ellipsis in CP850", false, "CP850", "Weiter\xE2\x80\xA6",
       ConversionError::kUnrepresentable, 6},
      {"the euro sign in Latin-1", false, "ISO-8859-1", "\xC3\xA4 \xE2\x82\xAC",
       ConversionError::kUnrepresentable, 3},
      {"an emoji in CP1252", false, "CP1252", "x\xF0\x9F\x98\x80",
       ConversionError::kUnrepresentable, 1},
      {"an unknown encoding", true, "NO-SUCH-CHARSET", "x", ConversionError::kUnknownEncoding, 0},
  };
  for (const auto& c : kCases) {
    const ConversionResult result =
        c.to_utf8 ? to_utf8(c.encoding, c.input) : from_utf8(c.encoding, c.input);
    EXPECT_EQ(result.error, c.error) << c.comment;
    EXPECT_EQ(result.offset, c.offset) << c.comment;
    EXPECT_TRUE(result.output.empty()) << c.comment;
  }
}

// What a failure's offset holds: the byte that is not valid, or the character with no form.
TEST(TextEncoding, TellsTheByteOrCharacterOfAFailure) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const std::string latin = "ab\xD7";
  const ConversionFault invalid = conversion_fault(
      to_utf8("UTF-8", latin), reinterpret_cast<const uint8_t*>(latin.data()), latin.size());
  EXPECT_EQ(invalid.error, ConversionError::kInvalidInput);
  EXPECT_FALSE(invalid.at_end);
  EXPECT_EQ(invalid.byte, 0xD7);
  const std::string ellipsis = "Weiter\xE2\x80\xA6";
  const ConversionFault unrepresentable =
      conversion_fault(from_utf8("CP850", ellipsis),
                       reinterpret_cast<const uint8_t*>(ellipsis.data()), ellipsis.size());
  EXPECT_EQ(unrepresentable.error, ConversionError::kUnrepresentable);
  EXPECT_EQ(unrepresentable.character, "\xE2\x80\xA6");
  EXPECT_EQ(unrepresentable.code_point, 0x2026u);
  const ConversionResult ended{{}, ConversionError::kInvalidInput, 2};
  EXPECT_TRUE(conversion_fault(ended, reinterpret_cast<const uint8_t*>("ab"), 2).at_end);
  const ConversionResult unknown{{}, ConversionError::kUnrepresentable, 2};
  EXPECT_EQ(conversion_fault(unknown, reinterpret_cast<const uint8_t*>("ab"), 2).character, "");
}

TEST(TextEncoding, KnowsEncodingsByTheirNames) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "ISO-8859-1", "latin1", "CP1252", "CP850"}) {
    EXPECT_TRUE(encoding_is_known(name)) << name;
  }
  for (const char* name : {"NO-SUCH-CHARSET", "UTF-8//TRANSLIT//IGNORE-NOT"}) {
    EXPECT_FALSE(encoding_is_known(name)) << name;
  }
  EXPECT_FALSE(encoding_is_known("")) << "the locale's charset is never taken";
  EXPECT_TRUE(is_utf8_name("utf_8"));
  EXPECT_FALSE(is_utf8_name("UTF-16"));
}

// UTF-8 by any spelling: any case, with '-' and '_' anywhere; nothing more or less.
TEST(TextEncoding, TellsUtf8ByItsNames) {
  for (const char* name : {"UTF-8", "utf8", "Utf_8", "-UTF--8_", "U-T-F-8"}) {
    EXPECT_TRUE(is_utf8_name(name)) << name;
  }
  for (const char* name : {"", "UTF", "UTF-", "UTF-16", "UTF-88", "XUTF-8", "UTF-8 ", "UTF8X"}) {
    EXPECT_FALSE(is_utf8_name(name)) << name;
  }
}

// The strings are read as bytes by the compiler, the product's printf and the checks: an
// encoding must keep each ASCII character as its own byte and never shift.
TEST(TextEncoding, TakesOnlyEncodingsWhoseAsciiBytesAreAscii) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* name;
    EncodingCheck check;
  } kCases[] = {
      {"UTF-8", EncodingCheck::kUsable},
      {"ISO-8859-1", EncodingCheck::kUsable},
      {"CP1252", EncodingCheck::kUsable},
      {"KOI8-R", EncodingCheck::kUsable},
      {"EUC-JP", EncodingCheck::kUsable},
      {"ISO-2022-JP", EncodingCheck::kStateful},  // ESC $ B shifts to two bytes of 0x21..0x7E
      {"ISO-2022-KR", EncodingCheck::kStateful},  // SO and SI
      {"UTF-7", EncodingCheck::kStateful},        // '+' opens base64
      {"UTF-16", EncodingCheck::kNotAsciiCompatible},
      {"UTF-32LE", EncodingCheck::kNotAsciiCompatible},
      {"EBCDIC-US", EncodingCheck::kNotAsciiCompatible},
      {"NO-SUCH-CHARSET", EncodingCheck::kUnknown},
      {"", EncodingCheck::kUnknown},
  };
  std::string lacking;
  for (const auto& c : kCases) {
    // Not every C library has every encoding (musl has no UTF-7, ISO-2022-KR or EBCDIC).
    if (c.check != EncodingCheck::kUnknown && !encoding_is_known(c.name)) {
      lacking += std::string(" ") + c.name;
      continue;
    }
    EXPECT_EQ(static_cast<int>(check_encoding(c.name)), static_cast<int>(c.check)) << c.name;
  }
  if (!lacking.empty()) GTEST_SKIP() << "the C library's iconv lacks" << lacking;
}

}  // namespace

// What the checks learn of an encoding: whether each character is one byte, and which bytes are
// text; a multi-byte encoding is judged by iconv on the whole string.
TEST(TextEncoding, TellsTheBytesThatAreText) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* encoding;
    bool single_byte;
    std::string text;
    size_t first_bad;
  } kCases[] = {
      {"ISO-8859-1", true,
       "Gr\xF6\xDF"
       "e \x93",
       6},                                     // 0x93 is a C1 control there
      {"CP1252", true, "\x84Ja\x93 \x80", 6},  // its quotes and euro sign: all text
      {"CP1252", true, "ab\x81", 2},           // a byte CP1252 leaves undefined
      {"KOI8-R", true, "\xF0\xD2\xC9", 3},
      {"CP932", false, "\x95\x5C\x82\xA0", 4},
      {"CP932", false, "ab\x82", 2},  // a character cut at the end
      {"UTF-8", false, "L\xC3\xB6schen \xC3", 9},
  };
  std::string lacking;
  for (const auto& c : kCases) {
    if (!encoding_is_known(c.encoding)) {
      if (lacking.find(c.encoding) == std::string::npos) lacking += std::string(" ") + c.encoding;
      continue;
    }
    const TextEncoding encoding = describe_text_encoding(c.encoding);
    EXPECT_EQ(encoding.single_byte, c.single_byte) << c.encoding;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
    EXPECT_EQ(first_non_text_byte(encoding, bytes, c.text.size()), c.first_bad)
        << c.encoding << " " << c.text;
  }
  if (!lacking.empty()) GTEST_SKIP() << "the C library's iconv lacks" << lacking;
}
