// The escape grammar as the decoders read it: the tables derived from it and the reading of one
// escape without a branch on the text, inline for the decoders that read every escape of a
// source, here and in the processor paths. escapes.h is the grammar's interface.
#ifndef VLDSTRC_ESCAPE_CORE_H_
#define VLDSTRC_ESCAPE_CORE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "escapes.h"

namespace escape_core {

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

inline constexpr std::array<Escape, 256> kEscapeStarts = make_escape_starts();

// Marks a byte that is no digit in the tables below.
inline constexpr uint8_t kNoDigit = 0xFF;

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

inline constexpr std::array<uint8_t, 256> kHexValues = make_digit_values(false);
inline constexpr std::array<uint8_t, 256> kDecimalValues = make_digit_values(true);

// All ones when `condition` holds, else zero: for choosing without a branch.
inline uint32_t mask_if(bool condition) { return 0u - static_cast<uint32_t>(condition); }

// An escape as one word, and back, so that one is chosen from several by masks.
inline uint32_t pack_escape(EscapeKind kind, uint32_t value, uint32_t length, uint32_t digits) {
  return static_cast<uint32_t>(kind) | (value & 0xFF) << 8 | length << 16 | digits << 24;
}

inline uint32_t pack_escape(const Escape& escape) {
  return pack_escape(escape.kind, escape.value, escape.length, escape.digits);
}

inline Escape unpack_escape(uint32_t packed) {
  return Escape{static_cast<EscapeKind>(packed & 0xFF), static_cast<uint8_t>(packed >> 8),
                static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

// Reads the escape at `backslash` in a text that ends at `end`, as read_escape_within does.
inline Escape read_escape_core(const uint8_t* backslash, const uint8_t* end) {
  // The three bytes are read whatever they hold; those at or behind the end count as a NUL.
  // Every candidate is worked out and one chosen by masks, without a branch that depends on
  // the text: escapes of every kind follow each other at random in a source.
  const auto room = static_cast<size_t>(end - backslash - 1);
  const auto selector = static_cast<uint8_t>(backslash[1] & mask_if(room > 0));
  const auto second = static_cast<uint8_t>(backslash[2] & mask_if(room > 1));
  const auto third = static_cast<uint8_t>(backslash[3] & mask_if(room > 2));
  const uint32_t high = kHexValues[second];
  const uint32_t low = kHexValues[third];
  const uint32_t tens = kDecimalValues[second];
  const uint32_t ones = kDecimalValues[third];
  // A second digit counts only behind a first one, so a byte behind a NUL never counts.
  const uint32_t has_high = high != kNoDigit ? 1u : 0u;
  const uint32_t hex_digits = has_high + (has_high & (low != kNoDigit ? 1u : 0u));
  const uint32_t has_tens = tens != kNoDigit ? 1u : 0u;
  const uint32_t more_decimals = has_tens + (has_tens & (ones != kNoDigit ? 1u : 0u));

  const uint32_t hex_value = ('x' & mask_if(hex_digits == 0)) | (high & mask_if(hex_digits == 1)) |
                             ((high * 16 + low) & mask_if(hex_digits == 2));
  const EscapeKind hex_kind = hex_digits == 0 ? EscapeKind::kHexWithoutDigit : EscapeKind::kHex;
  const uint32_t hex = pack_escape(hex_kind, hex_value, 2 + hex_digits, hex_digits);

  // The value wraps modulo 256.
  const uint32_t lead = static_cast<uint8_t>(selector - '0');
  const uint32_t two_digits = lead * 10 + (tens & 0x0F);
  const uint32_t decimal_value = (lead & mask_if(more_decimals == 0)) |
                                 (two_digits & mask_if(more_decimals == 1)) |
                                 ((two_digits * 10 + (ones & 0x0F)) & mask_if(more_decimals == 2));
  const uint32_t decimal =
      pack_escape(EscapeKind::kDecimal, decimal_value, 2 + more_decimals, 1 + more_decimals);

  const Escape& start = kEscapeStarts[selector];
  const uint32_t is_hex = mask_if(start.kind == EscapeKind::kHex);
  const uint32_t is_decimal = mask_if(start.kind == EscapeKind::kDecimal);
  return unpack_escape((pack_escape(start) & ~(is_hex | is_decimal)) | (hex & is_hex) |
                       (decimal & is_decimal));
}

}  // namespace escape_core

#endif  // VLDSTRC_ESCAPE_CORE_H_
