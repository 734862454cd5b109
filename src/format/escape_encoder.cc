#include "escape_encoder.h"

#include "escapes.h"
#include "utf8.h"

namespace {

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
