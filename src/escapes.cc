#include "escapes.h"

#include <array>
#include <cstring>

const char kHexDigits[] = "0123456789ABCDEF";
const char kDecimalDigits[] = "0123456789";

namespace {

// Upper-cases a to z only; every other byte, 0x80 to 0xFF included, stays as it is, so the
// result never depends on a locale.
constexpr uint8_t to_upper_ascii(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// The byte of an escape letter or sign with a fixed meaning, or -1 for any other byte.
constexpr int32_t named_value(uint8_t selector) {
  switch (selector) {
    case '\\':
    case '"':
    case '\'':
      return selector;
    case 'a':
      return 0x07;
    case 'b':
      return 0x08;
    case 'f':
      return 0x0C;
    case 'n':
      return 0x0A;
    case 'r':
      return 0x0D;
    case 't':
      return 0x09;
    default:
      return -1;
  }
}

// `\x` and up to two hex digits at `backslash`. Without a digit the escape is the letter x
// and decoding resumes right behind it.
Escape read_hex_escape(const uint8_t* backslash) {
  const int32_t high = hex_digit_value(backslash[2]);
  if (high < 0) return Escape{EscapeKind::kHexWithoutDigit, 'x', 2, 0};
  const int32_t low = hex_digit_value(backslash[3]);
  if (low < 0) return Escape{EscapeKind::kHex, static_cast<uint8_t>(high), 3, 1};
  return Escape{EscapeKind::kHex, static_cast<uint8_t>(high * 16 + low), 4, 2};
}

// A backslash and one to three decimal (not octal) digits; the value wraps modulo 256.
Escape read_decimal_escape(const uint8_t* backslash) {
  uint8_t accumulator = 0;
  uint8_t taken = 0;
  for (; taken < 3; ++taken) {
    const int32_t digit = decimal_digit_value(backslash[1 + taken]);
    if (digit < 0) break;
    accumulator = static_cast<uint8_t>(accumulator * 10 + digit);
  }
  return Escape{EscapeKind::kDecimal, accumulator, static_cast<uint8_t>(1 + taken), taken};
}

// What the byte behind a backslash starts, by that byte: the whole escape where the byte alone
// decides it, and for `x` and the decimal digits only the kind, whose digits are read on. One
// lookup instead of a chain of tests, since the compile loop reads every escape of a source.
constexpr std::array<Escape, 256> make_escape_starts() {
  std::array<Escape, 256> starts{};
  for (uint32_t selector = 0; selector < 256; ++selector) {
    const auto byte = static_cast<uint8_t>(selector);
    const int32_t named = named_value(byte);
    if (byte == '\0') {
      starts[selector] = Escape{EscapeKind::kTrailingBackslash, '\\', 1, 0};
    } else if (byte == 'x') {
      starts[selector] = Escape{EscapeKind::kHex, 0, 0, 0};
    } else if (named >= 0) {
      starts[selector] = Escape{EscapeKind::kNamed, static_cast<uint8_t>(named), 2, 0};
    } else if (byte >= '0' && byte <= '9') {
      starts[selector] = Escape{EscapeKind::kDecimal, 0, 0, 0};
    } else {
      starts[selector] = Escape{EscapeKind::kMeaningless, byte, 2, 0};
    }
  }
  return starts;
}

constexpr std::array<Escape, 256> kEscapeStarts = make_escape_starts();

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

// The digits' positions in kHexDigits and kDecimalDigits, worked out rather than searched for,
// since the compile loop asks for them at every escape.
int32_t hex_digit_value(uint8_t byte) {
  const uint8_t upper = to_upper_ascii(byte);
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

int32_t decimal_digit_value(uint8_t byte) {
  return byte >= '0' && byte <= '9' ? byte - '0' : -1;
}

Escape read_escape(const uint8_t* backslash) {
  const Escape& start = kEscapeStarts[backslash[1]];
  if (start.kind == EscapeKind::kHex) return read_hex_escape(backslash);
  if (start.kind == EscapeKind::kDecimal) return read_decimal_escape(backslash);
  return start;
}

int32_t decode_escapes(uint8_t* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  // Decoded bytes never outrun the bytes read, so the line is rewritten from left to right in
  // place: `out` never passes `in`. Runs without a backslash are moved as a whole. Each escape
  // is read whole before its byte is written, since that byte may land on its backslash.
  uint8_t* out = line;
  const uint8_t* in = line;
  for (;;) {
    const uint8_t* stop = find_backslash_or_end(in);
    const auto run = static_cast<size_t>(stop - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in += run;
    if (*stop == '\0') break;
    const Escape escape = read_escape(in);
    *out++ = escape.value;
    in += escape.length;
  }
  *out = '\0';
  return static_cast<int32_t>(out - line);
}
