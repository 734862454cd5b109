#include "escapes.h"

#include "source_scan.h"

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

// Marks a byte that is no digit in the tables below.
constexpr uint8_t kNoDigit = 0xFF;

// The value of each byte as a hex digit (`decimal` false) or a decimal one, or kNoDigit.
constexpr std::array<uint8_t, 256> make_digit_values(bool decimal) {
  std::array<uint8_t, 256> values{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const uint8_t upper = to_upper_ascii(static_cast<uint8_t>(byte));
    values[byte] = kNoDigit;
    if (upper >= '0' && upper <= '9') values[byte] = static_cast<uint8_t>(upper - '0');
    if (!decimal && upper >= 'A' && upper <= 'F') {
      values[byte] = static_cast<uint8_t>(upper - 'A' + 10);
    }
  }
  return values;
}

constexpr std::array<uint8_t, 256> kHexValues = make_digit_values(false);
constexpr std::array<uint8_t, 256> kDecimalValues = make_digit_values(true);

// The first backslash of `text`, or its terminating NUL when it has none: one scan for both.
const uint8_t* find_backslash_or_end(const uint8_t* text) {
  return reinterpret_cast<const uint8_t*>(::strchrnul(reinterpret_cast<const char*>(text), '\\'));
}

// The escape grammar itself; read_escape_within and the decoders read through it.
inline Escape read_escape_core(const uint8_t* backslash, const uint8_t* end) {
  // The three bytes are read whatever they hold; those at or behind the end count as a NUL.
  // Every candidate is worked out and one chosen, without a branch that depends on the text:
  // escapes of every kind follow each other at random in a source.
  const auto room = static_cast<size_t>(end - backslash - 1);
  const uint8_t first = backslash[1];
  const uint8_t second = backslash[2];
  const uint8_t third = backslash[3];
  const uint8_t selector = room > 0 ? first : 0;
  const uint8_t high = kHexValues[room > 1 ? second : 0];
  const uint8_t low = kHexValues[room > 2 ? third : 0];
  const uint8_t tens = kDecimalValues[room > 1 ? second : 0];
  const uint8_t ones = kDecimalValues[room > 2 ? third : 0];
  // A second digit counts only behind a first one, so a byte behind a NUL never counts.
  const uint32_t hex_digits = (high != kNoDigit ? 1u : 0u) + (high != kNoDigit && low != kNoDigit);
  const uint32_t more_decimals =
      (tens != kNoDigit ? 1u : 0u) + (tens != kNoDigit && ones != kNoDigit);
  const uint32_t lead = static_cast<uint8_t>(selector - '0');
  const uint32_t decimal_value = more_decimals == 2   ? lead * 100 + tens * 10u + ones
                                 : more_decimals == 1 ? lead * 10 + tens
                                                      : lead;
  const Escape& start = kEscapeStarts[selector];
  Escape escape = start;
  if (start.kind == EscapeKind::kHex) {
    escape = hex_digits == 0
                 ? Escape{EscapeKind::kHexWithoutDigit, 'x', 2, 0}
                 : Escape{EscapeKind::kHex,
                          static_cast<uint8_t>(hex_digits == 2 ? high * 16 + low : high),
                          static_cast<uint8_t>(2 + hex_digits), static_cast<uint8_t>(hex_digits)};
  } else if (start.kind == EscapeKind::kDecimal) {
    // The value wraps modulo 256.
    escape =
        Escape{EscapeKind::kDecimal, static_cast<uint8_t>(decimal_value),
               static_cast<uint8_t>(2 + more_decimals), static_cast<uint8_t>(1 + more_decimals)};
  }
  return escape;
}

}  // namespace

int32_t index_of_char(const char* alphabet, uint8_t byte) {
  if (byte == 0) return -1;
  const char* found = std::strchr(alphabet, byte);
  return found == nullptr ? -1 : static_cast<int32_t>(found - alphabet);
}

// The digits' positions in kHexDigits and kDecimalDigits, looked up rather than searched for.
int32_t hex_digit_value(uint8_t byte) {
  return kHexValues[byte] == kNoDigit ? -1 : kHexValues[byte];
}

int32_t decimal_digit_value(uint8_t byte) {
  return kDecimalValues[byte] == kNoDigit ? -1 : kDecimalValues[byte];
}

Escape read_escape_within(const uint8_t* backslash, const uint8_t* end) {
  return read_escape_core(backslash, end);
}

size_t decode_marked_text(const uint8_t* text, size_t length, const uint64_t* stop_bits,
                          size_t index, uint8_t* out) {
  // The stops come from the bitmap, 64 at a time, not from the end of the escape before: so
  // the escapes of a text are read side by side, not each after the one before it. A stop
  // that an escape took in (the second backslash of `\\\\`) is passed over.
  size_t decoded_to = 0;  // text[decoded_to] is the first byte not yet decoded
  uint8_t* written = out;
  for (size_t chunk = 0; chunk < length; chunk += kScanWordBytes) {
    uint64_t stops = bits_from(stop_bits, index + chunk);
    if (length - chunk < kScanWordBytes) stops &= (uint64_t{1} << (length - chunk)) - 1;
    for (; stops != 0; stops &= stops - 1) {
      const size_t stop = chunk + static_cast<size_t>(__builtin_ctzll(stops));
      if (stop < decoded_to) continue;
      copy_with_slack(written, text + decoded_to, stop - decoded_to);
      written += stop - decoded_to;
      // A NUL ends the string.
      if (text[stop] == '\0') return static_cast<size_t>(written - out);
      const Escape escape = read_escape_core(text + stop, text + length);
      *written++ = escape.value;
      decoded_to = stop + escape.length;
    }
  }
  copy_with_slack(written, text + decoded_to, length - decoded_to);
  return static_cast<size_t>(written - out) + (length - decoded_to);
}

Escape read_escape(const uint8_t* backslash) {
  // The escape and the line's NUL within it, and no byte behind that NUL.
  uint8_t escape[4] = {backslash[0], 0, 0, 0};
  for (size_t i = 1; i < 4 && (escape[i] = backslash[i]) != '\0'; ++i) {
  }
  return read_escape_within(escape, escape + 4);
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
