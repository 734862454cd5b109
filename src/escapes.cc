#include "escapes.h"

#include <array>
#include <cstring>

const char kHexDigits[] = "0123456789ABCDEF";
const char kDecimalDigits[] = "0123456789";

namespace {

// Upper-cases a to z only; every other byte, 0x80 to 0xFF included, stays as it is, so the
// result never depends on a locale.
uint8_t to_upper_ascii(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// Digit values by range, as index_of_char gives them for kHexDigits (after upper-casing) and
// kDecimalDigits, without a search per byte. The byte 0, which ends a line, is no digit.
int32_t hex_digit_value(uint8_t byte) {
  const uint8_t upper = to_upper_ascii(byte);
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

int32_t decimal_digit_value(uint8_t byte) { return (byte >= '0' && byte <= '9') ? byte - '0' : -1; }

// The byte at `at` of a text that ends at `end`; the end reads as the NUL that ends a line.
uint8_t byte_at(const uint8_t* at, const uint8_t* end) { return at < end ? *at : 0; }

// `\x` and up to two hex digits; `digits` points behind the x. Without a digit the escape is
// the letter x and decoding resumes right behind it. The digit count picks the result by
// selection rather than by branches, since it varies from escape to escape.
const uint8_t* decode_hex_escape(const uint8_t* digits, const uint8_t* end, uint8_t* value) {
  const int32_t high = hex_digit_value(byte_at(digits, end));
  const int32_t low = hex_digit_value(byte_at(digits + 1, end));
  const bool has_high = high >= 0;
  const bool has_low = has_high && low >= 0;
  const int32_t one_digit = has_high ? high : 'x';
  *value = static_cast<uint8_t>(has_low ? high * 16 + low : one_digit);
  return digits + has_high + has_low;
}

// A backslash and one to three decimal (not octal) digits, the first of them at `digits`; the
// value wraps modulo 256. Selection as for hex escapes.
const uint8_t* decode_decimal_escape(const uint8_t* digits, const uint8_t* end, uint8_t* value) {
  const int32_t first = decimal_digit_value(digits[0]);
  const int32_t second = decimal_digit_value(byte_at(digits + 1, end));
  const int32_t third = decimal_digit_value(byte_at(digits + 2, end));
  const bool has_second = second >= 0;
  const bool has_third = has_second && third >= 0;
  const int32_t two_digits = has_second ? first * 10 + second : first;
  *value = static_cast<uint8_t>(has_third ? two_digits * 10 + third : two_digits);
  return digits + 1 + has_second + has_third;
}

// What an escape's selector, the byte behind the backslash, stands for: a control byte of its
// own, or the selector itself (\\ \" \' and every escape without a meaning).
constexpr std::array<uint8_t, 256> make_escaped_bytes() {
  std::array<uint8_t, 256> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  bytes['a'] = 0x07;
  bytes['b'] = 0x08;
  bytes['f'] = 0x0C;
  bytes['n'] = 0x0A;
  bytes['r'] = 0x0D;
  bytes['t'] = 0x09;
  return bytes;
}
constexpr std::array<uint8_t, 256> kEscapedBytes = make_escaped_bytes();

// Decodes the escape whose backslash is at `escape`, in a text that ends at `end`: stores the
// byte it stands for in `value` and returns the position behind it. Every byte of the escape
// is read before `value` is written, since `value` may point at the backslash itself.
const uint8_t* decode_escape(const uint8_t* escape, const uint8_t* end, uint8_t* value) {
  const uint8_t selector = byte_at(escape + 1, end);
  if (selector == '\0') {  // A backslash that ends the line stands for itself.
    *value = '\\';
    return escape + 1;
  }
  if (selector == 'x') return decode_hex_escape(escape + 2, end, value);
  if (decimal_digit_value(selector) >= 0) return decode_decimal_escape(escape + 1, end, value);
  *value = kEscapedBytes[selector];
  return escape + 2;
}

// The first backslash of `text`, or its terminating NUL when it has none: one scan serves both.
const uint8_t* find_backslash_or_end(const uint8_t* text) {
  const char* start = reinterpret_cast<const char*>(text);
#if defined(__GLIBC__)
  return reinterpret_cast<const uint8_t*>(::strchrnul(start, '\\'));
#else
  const char* backslash = std::strchr(start, '\\');
  return reinterpret_cast<const uint8_t*>(backslash != nullptr ? backslash
                                                               : start + std::strlen(start));
#endif
}

size_t length_of(const uint8_t* text) { return std::strlen(reinterpret_cast<const char*>(text)); }

}  // namespace

int32_t index_of_char(const char* alphabet, uint8_t byte) {
  if (byte == 0) return -1;
  const char* found = std::strchr(alphabet, byte);
  return found == nullptr ? -1 : static_cast<int32_t>(found - alphabet);
}

int32_t decode_escapes(uint8_t* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  const uint8_t* stop = find_backslash_or_end(line);
  // Most lines hold no escape: one scan finds the end, and nothing moves.
  if (*stop == '\0') return static_cast<int32_t>(stop - line);
  const size_t length = static_cast<size_t>(stop - line) + length_of(stop);
  const uint32_t decoded = decode_escapes_into(line, length, line);
  line[decoded] = '\0';
  return static_cast<int32_t>(decoded);
}

uint32_t decode_escapes_into(const uint8_t* text, size_t length, uint8_t* out) {
  // Decoded bytes never outrun the bytes read, so `out` may be `text` itself: the text is then
  // rewritten from left to right, `out` never passing `in`. Lines are short and their escapes
  // close together, so bytes are copied one by one, which costs less than a search and a move
  // for every short run.
  const uint8_t* in = text;
  const uint8_t* const end = text + length;
  uint8_t* const start = out;
  while (in < end) {
    if (*in != '\\') {
      *out++ = *in++;
      continue;
    }
    in = decode_escape(in, end, out);
    ++out;
  }
  return static_cast<uint32_t>(out - start);
}
