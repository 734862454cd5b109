#include "escapes.h"

#include <cstring>

const char kHexDigits[] = "0123456789ABCDEF";
const char kDecimalDigits[] = "0123456789";

namespace {

// Upper-cases a to z only; every other byte, 0x80 to 0xFF included, stays as it is, so the
// result never depends on a locale.
uint8_t to_upper_ascii(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

int32_t hex_digit_value(uint8_t byte) { return index_of_char(kHexDigits, to_upper_ascii(byte)); }

int32_t decimal_digit_value(uint8_t byte) { return index_of_char(kDecimalDigits, byte); }

// `\x` and up to two hex digits; `digits` points behind the x. Without a digit the escape is
// the letter x and decoding resumes right behind it.
const uint8_t* decode_hex_escape(const uint8_t* digits, uint8_t* value) {
  const int32_t high = hex_digit_value(digits[0]);
  if (high < 0) {
    *value = 'x';
    return digits;
  }
  const int32_t low = hex_digit_value(digits[1]);
  if (low < 0) {
    *value = static_cast<uint8_t>(high);
    return digits + 1;
  }
  *value = static_cast<uint8_t>(high * 16 + low);
  return digits + 2;
}

// A backslash and one to three decimal (not octal) digits; the value wraps modulo 256.
const uint8_t* decode_decimal_escape(const uint8_t* digits, uint8_t* value) {
  uint8_t accumulator = 0;
  int taken = 0;
  for (; taken < 3; ++taken) {
    const int32_t digit = decimal_digit_value(digits[taken]);
    if (digit < 0) break;
    accumulator = static_cast<uint8_t>(accumulator * 10 + digit);
  }
  *value = accumulator;
  return digits + taken;
}

// Decodes the escape whose backslash is at `escape`: stores the byte it stands for in `value`
// and returns the position behind it. Every byte of the escape is read before `value` is
// written, since `value` may point at the backslash itself.
const uint8_t* decode_escape(const uint8_t* escape, uint8_t* value) {
  const uint8_t selector = escape[1];
  switch (selector) {
    case '\0':  // A backslash that ends the line stands for itself.
      *value = '\\';
      return escape + 1;
    case 'a':
      *value = 0x07;
      return escape + 2;
    case 'b':
      *value = 0x08;
      return escape + 2;
    case 'f':
      *value = 0x0C;
      return escape + 2;
    case 'n':
      *value = 0x0A;
      return escape + 2;
    case 'r':
      *value = 0x0D;
      return escape + 2;
    case 't':
      *value = 0x09;
      return escape + 2;
    case 'x':
      return decode_hex_escape(escape + 2, value);
    default:
      break;
  }
  if (decimal_digit_value(selector) >= 0) return decode_decimal_escape(escape + 1, value);
  *value = selector;  // \\ \" \' and every escape without a meaning: the byte itself.
  return escape + 2;
}

// The first backslash of `text`, or its terminating NUL when it has none: one scan for both.
const uint8_t* find_backslash_or_end(const uint8_t* text) {
  return reinterpret_cast<const uint8_t*>(::strchrnul(reinterpret_cast<const char*>(text), '\\'));
}

}  // namespace

int32_t index_of_char(const char* alphabet, uint8_t byte) {
  if (byte == 0) return -1;
  const char* found = std::strchr(alphabet, byte);
  return found == nullptr ? -1 : static_cast<int32_t>(found - alphabet);
}

int32_t decode_escapes(uint8_t* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  // Decoded bytes never outrun the bytes read, so the line is rewritten from left to right in
  // place: `out` never passes `in`. Runs without a backslash are moved as a whole.
  uint8_t* out = line;
  const uint8_t* in = line;
  for (;;) {
    const uint8_t* stop = find_backslash_or_end(in);
    const auto run = static_cast<size_t>(stop - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in += run;
    if (*stop == '\0') break;
    in = decode_escape(in, out);
    ++out;
  }
  *out = '\0';
  return static_cast<int32_t>(out - line);
}
