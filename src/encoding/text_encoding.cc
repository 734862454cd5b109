#include "text_encoding.h"

#include <algorithm>
#include <cstring>

#include "conversion.h"
#include "utf8.h"

namespace {

// One conversion of the whole input, with the names checked first: an empty name would mean the
// locale's charset, and suffixes such as //TRANSLIT and //IGNORE would let iconv substitute or
// drop characters.
ConversionResult convert_text(const char* to, const char* from, const uint8_t* bytes, size_t size) {
  if (*to == '\0' || *from == '\0' || std::strchr(to, '/') != nullptr ||
      std::strchr(from, '/') != nullptr) {
    return ConversionResult{std::vector<uint8_t>(), ConversionError::kUnknownEncoding, 0};
  }
  return run_conversion(to, from, bytes, size);
}

// Offset of the first byte in which the two differ, or the shorter length.
size_t first_difference(const uint8_t* a, size_t a_size, const std::vector<uint8_t>& b) {
  size_t at = 0;
  while (at < a_size && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

// The start of the UTF-8 character that holds byte `at` of well-formed UTF-8.
size_t character_start(const uint8_t* bytes, size_t at) {
  while (at > 0 && (bytes[at] & 0xC0) == 0x80) --at;
  return at;
}

// The code point of the well-formed UTF-8 sequence at `bytes`.
uint32_t code_point(const uint8_t* bytes, size_t length) {
  static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = bytes[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3F);
  return value;
}

// Whether iconv converts between `name` and UTF-8 in both directions: kNone, or why not.
ConversionError conversion_support(const std::string& name) {
  const ConversionError there = convert_text(kUtf8, name.c_str(), nullptr, 0).error;
  if (there != ConversionError::kNone) return there;
  return convert_text(name.c_str(), kUtf8, nullptr, 0).error;
}

}  // namespace

size_t first_invalid_utf8(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  while (at < size) {
    // ASCII, most of most strings, eight bytes at a time.
    if (size - at >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + at, 8);
      if ((word & 0x8080808080808080u) == 0) {
        at += 8;
        continue;
      }
    }
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const size_t length = utf8_sequence_length(bytes + at, size - at);
    if (length == 0) return at;
    at += length;
  }
  return size;
}

bool is_utf8_name(const std::string& name) {
  // The name without its '-' and '_', in capitals, must read UTF8: compared as it is read, since
  // the import asks this of every string.
  static const char kFolded[] = "UTF8";
  size_t matched = 0;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (matched == 4 || upper != kFolded[matched]) return false;
    ++matched;
  }
  return matched == 4;
}

EncodingCheck check_encoding(const std::string& name) {
  if (is_utf8_name(name)) return EncodingCheck::kUsable;
  const ConversionError support = conversion_support(name);
  if (support == ConversionError::kOutOfMemory) return EncodingCheck::kOutOfMemory;
  if (support != ConversionError::kNone) return EncodingCheck::kUnknown;
  // Characters of the scripts whose encodings shift: Latin, Greek, Cyrillic, Hebrew, Thai,
  // kana, Han, Hangul; a character the encoding lacks tells nothing.
  static const char* const kProbes[] = {
      "\xC3\xA9",     "\xCE\xA9",     "\xD0\xAF",     "\xD7\x90",     "\xE0\xB8\x81",
      "\xE3\x82\xA2", "\xE4\xB8\xAD", "\xED\x95\x9C", "\xE2\x82\xAC",
  };
  for (const char* probe : kProbes) {
    const ShiftState state = conversion_shift_state(name, probe);
    if (state == ShiftState::kShifted) return EncodingCheck::kStateful;
    if (state == ShiftState::kOutOfMemory) return EncodingCheck::kOutOfMemory;
  }
  uint8_t ascii[0x7F];
  for (size_t i = 0; i < sizeof ascii; ++i) ascii[i] = static_cast<uint8_t>(i + 1);
  const ConversionResult encoded = convert_text(name.c_str(), kUtf8, ascii, sizeof ascii);
  if (encoded.error == ConversionError::kOutOfMemory) return EncodingCheck::kOutOfMemory;
  if (encoded.error != ConversionError::kNone || encoded.output.size() != sizeof ascii ||
      first_difference(ascii, sizeof ascii, encoded.output) != sizeof ascii) {
    return EncodingCheck::kNotAsciiCompatible;
  }
  // Some conversions open and close a shift around each character (musl's ISO-2022-JP), so
  // that nothing is left open at the end: then a character that the encoding has, exactly,
  // starts with a byte below 0x80, which an encoding that keeps those bytes for ASCII alone
  // never gives it.
  for (const char* probe : kProbes) {
    const auto* probe_bytes = reinterpret_cast<const uint8_t*>(probe);
    const size_t probe_size = std::strlen(probe);
    const ConversionResult there = convert_text(name.c_str(), kUtf8, probe_bytes, probe_size);
    if (there.error == ConversionError::kOutOfMemory) return EncodingCheck::kOutOfMemory;
    if (there.error != ConversionError::kNone || there.output.empty() || there.output[0] >= 0x80) {
      continue;
    }
    const ConversionResult back =
        convert_text(kUtf8, name.c_str(), there.output.data(), there.output.size());
    if (back.error == ConversionError::kNone && back.output.size() == probe_size &&
        first_difference(probe_bytes, probe_size, back.output) == probe_size) {
      return EncodingCheck::kStateful;
    }
  }
  return EncodingCheck::kUsable;
}

bool encoding_is_known(const std::string& name) {
  return is_utf8_name(name) || conversion_support(name) == ConversionError::kNone;
}

ConversionResult convert_to_utf8(const std::string& encoding, const uint8_t* bytes, size_t size) {
  if (is_utf8_name(encoding)) {
    const size_t bad = first_invalid_utf8(bytes, size);
    if (bad < size) return ConversionResult{{}, ConversionError::kInvalidInput, bad};
    return ConversionResult{std::vector<uint8_t>(bytes, bytes + size), ConversionError::kNone, 0};
  }
  ConversionResult result = convert_text(kUtf8, encoding.c_str(), bytes, size);
  if (result.error != ConversionError::kNone) return result;
  // The text must come back as the same bytes, or import could not restore it.
  const ConversionResult back =
      convert_text(encoding.c_str(), kUtf8, result.output.data(), result.output.size());
  if (back.error == ConversionError::kNone && back.output.size() == size &&
      first_difference(bytes, size, back.output) == size) {
    return result;
  }
  const size_t at = first_difference(bytes, size, back.output);
  return ConversionResult{{}, ConversionError::kInvalidInput, at < size ? at : 0};
}

ConversionResult convert_from_utf8(const std::string& encoding, const uint8_t* bytes, size_t size) {
  const size_t bad = first_invalid_utf8(bytes, size);
  if (bad < size) return ConversionResult{{}, ConversionError::kInvalidInput, bad};
  if (is_utf8_name(encoding)) {
    return ConversionResult{std::vector<uint8_t>(bytes, bytes + size), ConversionError::kNone, 0};
  }
  ConversionResult result = convert_text(encoding.c_str(), kUtf8, bytes, size);
  if (result.error == ConversionError::kInvalidInput) {
    // The input is well-formed, so the character at the offset is one the encoding lacks.
    result.error = ConversionError::kUnrepresentable;
    result.offset = character_start(bytes, result.offset < size ? result.offset : 0);
    result.output.clear();
    return result;
  }
  if (result.error != ConversionError::kNone) return result;
  // A character may also have been mapped to a neighbour: then it does not come back.
  const ConversionResult back =
      convert_text(kUtf8, encoding.c_str(), result.output.data(), result.output.size());
  if (back.error == ConversionError::kNone && back.output.size() == size &&
      first_difference(bytes, size, back.output) == size) {
    return result;
  }
  const size_t at = first_difference(bytes, size, back.output);
  return ConversionResult{
      {}, ConversionError::kUnrepresentable, character_start(bytes, at < size ? at : 0)};
}

ConversionFault conversion_fault(const ConversionResult& result, const uint8_t* bytes,
                                 size_t size) {
  ConversionFault fault{result.error, false, 0, "", 0};
  const size_t at = result.offset;
  if (result.error == ConversionError::kInvalidInput) {
    fault.at_end = at >= size;
    if (!fault.at_end) fault.byte = bytes[at];
  } else if (result.error == ConversionError::kUnrepresentable) {
    const size_t length = at < size ? utf8_sequence_length(bytes + at, size - at) : 0;
    if (length > 0) {
      fault.character.assign(reinterpret_cast<const char*>(bytes + at), length);
      fault.code_point = code_point(bytes + at, length);
    }
  }
  return fault;
}

uint32_t code_point_of_byte(const std::string& encoding, uint8_t byte) {
  const ConversionResult result = convert_to_utf8(encoding, &byte, 1);
  if (result.error != ConversionError::kNone || result.output.empty()) return UINT32_MAX;
  const size_t length = utf8_sequence_length(result.output.data(), result.output.size());
  if (length == 0 || length != result.output.size()) return UINT32_MAX;
  return code_point(result.output.data(), length);
}

namespace {

// Whether the `size` bytes are one character of `name`, which converts to UTF-8 as one.
bool is_one_character(const std::string& name, const uint8_t* bytes, size_t size) {
  const ConversionResult result = convert_to_utf8(name, bytes, size);
  if (result.error != ConversionError::kNone || result.output.empty()) return false;
  const size_t length = utf8_sequence_length(result.output.data(), result.output.size());
  return length == result.output.size();
}

// The lead bytes of an encoding of one and two bytes a character, and those that 0x5C follows
// in a character: a byte that is no character alone and a character with one of the trail
// bytes that the double-byte code pages share.
void find_double_byte_leads(TextEncoding* encoding) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    const auto byte = static_cast<uint8_t>(lead);
    if (is_one_character(encoding->name, &byte, 1)) continue;
    for (const uint8_t trail : {uint8_t{0x40}, uint8_t{0x41}, uint8_t{0xA1}}) {
      const uint8_t pair[] = {byte, trail};
      if (is_one_character(encoding->name, pair, 2)) {
        encoding->lead_byte[lead] = true;
        break;
      }
    }
    if (!encoding->lead_byte[lead]) continue;
    const uint8_t backslash[] = {byte, 0x5C};
    encoding->backslash_trail[lead] = is_one_character(encoding->name, backslash, 2);
  }
}

}  // namespace

TextEncoding describe_text_encoding(const std::string& name) {
  TextEncoding encoding;
  encoding.name = name;
  encoding.utf8 = is_utf8_name(name);
  encoding.single_byte = !encoding.utf8 && !conversion_has_multi_byte_characters(name);
  if (!encoding.single_byte) {
    if (!encoding.utf8) find_double_byte_leads(&encoding);
    return encoding;
  }
  for (unsigned value = 0; value < 0x80; ++value) encoding.text_byte[value] = true;
  for (unsigned value = 0x80; value <= 0xFF; ++value) {
    const uint32_t point = code_point_of_byte(name, static_cast<uint8_t>(value));
    encoding.text_byte[value] = point != UINT32_MAX && (point < 0x80 || point > 0x9F);
  }
  return encoding;
}

size_t first_non_text_byte(const TextEncoding& encoding, const uint8_t* bytes, size_t size) {
  if (encoding.utf8) return first_invalid_utf8(bytes, size);
  if (encoding.single_byte) {
    for (size_t i = 0; i < size; ++i) {
      if (!encoding.text_byte[bytes[i]]) return i;
    }
    return size;
  }
  size_t ascii = 0;
  while (ascii < size && bytes[ascii] < 0x80) ++ascii;
  if (ascii == size) return size;
  const ConversionResult result = convert_to_utf8(encoding.name, bytes, size);
  return result.error == ConversionError::kInvalidInput ? std::min(result.offset, size) : size;
}
