#include "escape_encoder.h"

namespace {

// Bytes that stand as they are in the canonical spelling, unless they follow a \xHH.
bool is_printable_ascii(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// A byte the decoder would take as a digit of \x.
bool is_hex_digit(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
         (byte >= 'A' && byte <= 'F');
}

// A byte of the form 10xxxxxx, which continues a UTF-8 sequence.
bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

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
  static const char kDigits[] = "0123456789ABCDEF";
  text->append("\\x");
  text->push_back(kDigits[byte >> 4]);
  text->push_back(kDigits[byte & 0x0F]);
}

}  // namespace

size_t utf8_sequence_length(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;  // bounds of the second byte, which rule out overlong and surrogate forms
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size < length || bytes[1] < low || bytes[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!is_continuation(bytes[i])) return 0;
  }
  return length;
}

std::string encode_escapes(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(size);
  bool after_hex_escape = false;
  size_t i = 0;
  while (i < size) {
    const uint8_t byte = bytes[i];
    const char letter = letter_escape(byte);
    const size_t sequence = byte >= 0x80 ? utf8_sequence_length(bytes + i, size - i) : 0;
    if (letter != 0) {
      text.push_back('\\');
      text.push_back(letter);
      after_hex_escape = false;
      i += 1;
    } else if (is_printable_ascii(byte) && !(after_hex_escape && is_hex_digit(byte))) {
      text.push_back(static_cast<char>(byte));
      after_hex_escape = false;
      i += 1;
    } else if (sequence > 0) {
      text.append(reinterpret_cast<const char*>(bytes + i), sequence);
      after_hex_escape = false;
      i += sequence;
    } else {
      append_hex_escape(&text, byte);
      after_hex_escape = true;
      i += 1;
    }
  }
  return text;
}

std::string encode_escapes_compact(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == '\\') {
      text.append(i + 1 == size ? "\\" : "\\\\");
    } else if (byte == 0x0A) {
      text.append("\\n");
    } else if (byte == 0x00) {
      const bool digit_follows = i + 1 < size && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
      text.append(digit_follows ? "\\000" : "\\0");
    } else {
      text.push_back(static_cast<char>(byte));
    }
  }
  return text;
}
