#include "escape_encoder.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "escapes.h"
#include "scan_bits.h"
#include "utf8.h"

namespace {

// The high bit of each of the eight bytes of `value` that does not stand as it is in a run of
// the canonical spelling: a control byte, DEL, a high byte, a backslash or a double quote. Each
// test works on the low seven bits of every byte, where no sum carries into the next byte, and
// a high byte is marked by its own high bit.
inline uint64_t spelled_byte_marks(uint64_t value) {
  constexpr uint64_t kHigh = each_byte(0x80);
  const uint64_t low = value & ~kHigh;
  const uint64_t control = ~(low + each_byte(0x80 - 0x20)) & kHigh;
  return (value & kHigh) | control | zero_byte_marks(low ^ each_byte(0x7F)) |
         zero_byte_marks(low ^ each_byte('\\')) | zero_byte_marks(low ^ each_byte('"'));
}

// How many of the `size` bytes at `bytes` stand as they are, from the first on: printable
// ASCII but for the backslash and the double quote. Eight at a time.
size_t as_they_stand(const uint8_t* bytes, size_t size) {
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen at a time where every x86-64 processor can: the printable bytes are those above
  // 0x1F and below 0x7F as signed bytes, which leaves out every high byte.
  const __m128i above = _mm_set1_epi8(0x1F);
  const __m128i below = _mm_set1_epi8(0x7F);
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i quote = _mm_set1_epi8('"');
  // The bytes of the sixteen at `at` that do not stand as they are, one bit each.
  const auto spelled_at = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, above), _mm_cmplt_epi8(v, below));
    const __m128i spelled = _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, quote));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(spelled, printable))) &
           0xFFFFu;
  };
  if (size >= 16) return first_marked_by_sixteen(size, spelled_at);
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    const uint64_t marks = spelled_byte_marks(word);
    if (marks != 0) return i + static_cast<size_t>(__builtin_ctzll(marks)) / 8;
  }
  for (; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (byte < 0x20 || byte > 0x7E || byte == '\\' || byte == '"') return i;
  }
  return i;
}

// Bytes that stand as they are in the canonical spelling, unless they follow a \xHH.
bool is_printable_ascii(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// A byte the decoder would take as a digit of \x.
bool is_hex_digit(uint8_t byte) { return hex_digit_value(byte) >= 0; }

// The escape of a byte that has a letter of its own, or 0 when it has none.
char letter_escape(uint8_t byte) {
  switch (byte) {
    case '\\':
      return '\\';
    case '"':
      return '"';
    case 0x09:
      return 't';
    case 0x0A:
      return 'n';
    case 0x0D:
      return 'r';
    default:
      return 0;
  }
}

// Appends \xHH with two upper-case digits, so that the escape never takes a third.
void append_hex_escape(std::string* text, uint8_t byte) {
  text->append("\\x");
  text->push_back(kHexDigits[byte >> 4]);
  text->push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

// The longest UTF-8 sequence, and so the most bytes a canonical spelling looks ahead.
constexpr size_t kLongestSequence = 4;

size_t encode_escapes_part(EscapeEncoder* encoder, const uint8_t* bytes, size_t size, bool is_end,
                           std::string* text) {
  bool after_hex_escape = encoder->after_hex_escape;
  size_t i = 0;
  while (i < size) {
    const uint8_t byte = bytes[i];
    // Most of a string is a run of bytes that stand as they are, copied at once; behind a \xHH
    // a hex digit starts none.
    if (!(after_hex_escape && is_hex_digit(byte))) {
      const size_t run = as_they_stand(bytes + i, size - i);
      if (run > 0) {
        text->append(reinterpret_cast<const char*>(bytes + i), run);
        after_hex_escape = false;
        i += run;
        continue;
      }
    }
    // A high byte may begin a sequence whose end lies in the next part.
    if (byte >= 0x80 && !is_end && size - i < kLongestSequence) break;
    const char letter = letter_escape(byte);
    const size_t sequence = byte >= 0x80 ? utf8_sequence_length(bytes + i, size - i) : 0;
    if (letter != 0) {
      text->push_back('\\');
      text->push_back(letter);
      after_hex_escape = false;
      i += 1;
    } else if (is_printable_ascii(byte) && !(after_hex_escape && is_hex_digit(byte))) {
      text->push_back(static_cast<char>(byte));
      after_hex_escape = false;
      i += 1;
    } else if (sequence > 0) {
      text->append(reinterpret_cast<const char*>(bytes + i), sequence);
      after_hex_escape = false;
      i += sequence;
    } else {
      append_hex_escape(text, byte);
      after_hex_escape = true;
      i += 1;
    }
  }
  encoder->after_hex_escape = after_hex_escape;
  return i;
}

std::string encode_escapes(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(size);
  EscapeEncoder encoder;
  encode_escapes_part(&encoder, bytes, size, true, &text);
  return text;
}

size_t encode_escapes_compact_part(const uint8_t* bytes, size_t size, bool is_end,
                                   std::string* text) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    const bool is_last = i + 1 == size;
    if ((byte == '\\' || byte == 0x00) && is_last && !is_end) return i;
    if (byte == '\\') {
      text->append(is_last ? "\\" : "\\\\");
    } else if (byte == 0x0A) {
      text->append("\\n");
    } else if (byte == 0x00) {
      const bool digit_follows = !is_last && decimal_digit_value(bytes[i + 1]) >= 0;
      text->append(digit_follows ? "\\000" : "\\0");
    } else {
      text->push_back(static_cast<char>(byte));
    }
  }
  return size;
}

std::string encode_escapes_compact(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(size);
  encode_escapes_compact_part(bytes, size, true, &text);
  return text;
}
