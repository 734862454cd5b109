/*
 * Runs decode_escapes, which rewrites a line in place and returns the decoded length, against a
 * table of lines and their expected bytes, then checks the digit lookups. The table and most
 * decoder tests go through the decode helper, which builds a fresh buffer per call and checks
 * length and terminator on the way. The null and empty-line test calls decode_escapes directly,
 * because it needs control of the raw bytes. No state is shared between tests.
 */
#include "escapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reference.h"

namespace {

struct DecodeCase {
  const char* name;
  std::string line;
  // A std::string, since decoded bytes may include NUL; expectations with one are built with an
  // explicit length.
  std::string decoded;
};

// Decodes `line` in a buffer filled with a marker byte behind the line, so that writes past
// the decoded string's NUL show up.
std::string decode(const std::string& line, std::string* buffer_after = nullptr) {
  std::string buffer = line;
  // The decoder gets no length, so this NUL marks where the line ends. Pushing it explicitly keeps
  // it inside the string's contents, ahead of the markers.
  buffer.push_back('\0');
  buffer.append(8, '#');
  auto* bytes = reinterpret_cast<uint8_t*>(&buffer[0]);
  const int32_t length = decode_escapes(bytes);
  // Decoding may shorten a line but not lengthen it, which is what makes working in place
  // possible.
  EXPECT_LE(static_cast<size_t>(length), line.size());
  EXPECT_EQ(buffer[length], '\0') << "decoded string is not NUL-terminated";
  // Copies the whole buffer, markers included; a caller has to compare them itself.
  if (buffer_after != nullptr) *buffer_after = buffer;
  return buffer.substr(0, length);
}

// Decimal values keep only their low eight bits: 300 - 256 = 44 (0x2C), and 999 - 3 * 256 = 231
// (0xE7). Expected strings such as "\0" "0" are split so that C++ doesn't read the following digit
// as part of its own escape.
const DecodeCase kDecodeCases[] = {
    {"plain text", "abc", "abc"},
    {"newline escape", "a\\nb", "a\nb"},
    {"escaped backslash before n", "\\\\n", "\\n"},
    {"two escaped backslashes", "a\\\\\\\\", "a\\\\"},
    {"control escapes", "\\a\\b\\f\\n\\r\\t", "\x07\x08\x0C\x0A\x0D\x09"},
    {"quotes", "\\\"\\'", "\"'"},
    {"escapes without meaning keep the byte", "\\v\\e\\?\\N\\X41", "ve?NX41"},
    {"upper-case letters are not escapes", "\\A\\B\\F\\R\\T", "ABFRT"},
    {"hex, two digits", "\\x41", "A"},
    {"hex takes at most two digits", "\\x41BC", "ABC"},
    {"hex digits in either case", "\\xfF", "\xFF"},
    {"hex upper case", "\\xE9", "\xE9"},
    {"hex lower case", "\\xe9", "\xE9"},
    {"hex, one digit at the end", "\\x4", "\x04"},
    {"hex, one digit then a non-digit", "\\x4g", "\x04g"},
    {"hex without a digit is the letter x", "\\xg", "xg"},
    {"hex without a digit at the end", "\\x", "x"},
    {"hex without a digit before an escape", "\\x\\x41", "xA"},
    {"decimal, one digit", "\\0", std::string(1, '\0')},
    {"decimal takes at most three digits", "\\0000",
     std::string("\0"
                 "0",
                 2)},
    {"decimal escapes in a row", "\\65\\66", "AB"},
    {"leading zero is still decimal", "\\010", "\x0A"},
    {"eight is a decimal digit", "\\08", "\x08"},
    {"decimal stops at a non-digit", "\\12x", "\x0Cx"},
    {"fourth digit is plain text", "\\1234",
     "\x7B"
     "4"},
    {"decimal 255", "\\255", "\xFF"},
    {"decimal wraps at 256", "\\256", std::string(1, '\0')},
    {"decimal 300 wraps", "\\300", "\x2C"},
    {"decimal 999 wraps", "\\999", "\xE7"},
    {"NUL inside a string is kept", "ab\\0cd", std::string("ab\0cd", 5)},
    {"hex NUL", "\\x00z", std::string("\0z", 2)},
    {"high bytes pass through", "\xE9\\\xE9", "\xE9\xE9"},
    {"high byte after x is no hex digit", "\\x\xE9", "x\xE9"},
    {"trailing backslash stands for itself", "abc\\", "abc\\"},
    {"trailing backslash after an escaped one", "a\\\\\\", "a\\\\"},
    {"lone backslash", "\\", "\\"},
    {"backslash before high byte", "\\\xFF", "\xFF"},
};

TEST(DecodeEscapes, DecodesEachEscape) {
  for (const DecodeCase& c : kDecodeCases) {
    EXPECT_EQ(decode(c.line), c.decoded) << c.name;
  }
}

TEST(DecodeEscapes, LeavesBytesBehindTheDecodedStringAlone) {
  std::string buffer;
  // The line has 6 bytes, so the buffer holds 6 + 1 + 8 = 15. The result's NUL lands at index 5,
  // and index 6 still holds the line's original NUL.
  decode("ab\\0cd", &buffer);
  // Six bytes are rewritten (the string and its NUL); the old tail of the line remains.
  EXPECT_EQ(buffer, std::string("ab\0cd\0\0########", 15));
}

TEST(DecodeEscapes, LineWithoutBackslashIsUnchanged) {
  std::string line(8191, 'z');
  // Cycles through 1 to 255, leaving out 0 because it would end the line early.
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>(1 + i % 255);
  for (char& c : line) {
    if (c == '\\') c = '/';
  }
  EXPECT_EQ(decode(line), line);
}

TEST(DecodeEscapes, NullAndEmptyLineGiveZeroAndWriteNothing) {
  EXPECT_EQ(decode_escapes(nullptr), 0);
  uint8_t empty[4] = {0, 'x', 'y', 'z'};
  EXPECT_EQ(decode_escapes(empty), 0);
  // memcmp rather than a string comparison, which would stop at the leading NUL and miss changes
  // to x, y and z.
  EXPECT_EQ(std::memcmp(empty, "\0xyz", 4), 0);
}

TEST(IndexOfChar, FindsPositionsAndRejectsNul) {
  struct Case {
    const char* alphabet;
    uint8_t byte;
    int32_t index;
  };
  // Byte 0 must give -1 even though a NUL terminates the alphabet. 0xC1 is 'A' with the high bit
  // set, and "abca" shows that the first match wins.
  const Case cases[] = {
      {kHexDigits, '0', 0},      {kHexDigits, '9', 9},    {kHexDigits, 'A', 10},
      {kHexDigits, 'F', 15},     {kHexDigits, 'a', -1},   {kHexDigits, 'G', -1},
      {kHexDigits, 0, -1},       {kHexDigits, 0xC1, -1},  {kDecimalDigits, '7', 7},
      {kDecimalDigits, 'A', -1}, {kDecimalDigits, 0, -1}, {"abca", 'a', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index_of_char(c.alphabet, c.byte), c.index)
        << c.alphabet << " byte " << static_cast<int>(c.byte);
  }
}

// The lookup tables of the digits give what a search of the digit alphabets gives.
TEST(EscapeDigits, AgreeWithTheirAlphabets) {
  // The counter is wider than a byte, since a uint8_t would wrap from 255 to 0 and never end the
  // loop.
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<uint8_t>(byte);
    // kHexDigits holds only upper-case letters, while hex_digit_value takes both cases: 'f' folds
    // to 'F', index 15.
    const uint8_t upper = value >= 'a' && value <= 'z' ? value - 'a' + 'A' : value;
    EXPECT_EQ(hex_digit_value(value), index_of_char(kHexDigits, upper)) << byte;
    EXPECT_EQ(decimal_digit_value(value), index_of_char(kDecimalDigits, value)) << byte;
  }
}

}  // namespace
