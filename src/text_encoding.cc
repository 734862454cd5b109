#include "text_encoding.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "escape_encoder.h"
#include "utf8.h"

namespace {

constexpr char kUtf8[] = "UTF-8";

// One run of iconv over the whole input, the final shift sequence of a stateful encoding
// included. On EILSEQ or EINVAL `error` is set to kInvalidInput at the input offset reached;
// the caller says what that means for its direction.
ConversionResult run_iconv(const char* to, const char* from, const uint8_t* bytes, size_t size) {
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  // An empty name would mean the locale's charset, and suffixes such as //TRANSLIT and
  // //IGNORE would let iconv substitute or drop characters.
  if (*to == '\0' || *from == '\0' || std::strchr(to, '/') != nullptr ||
      std::strchr(from, '/') != nullptr) {
    result.error = ConversionError::kUnknownEncoding;
    return result;
  }
  iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    result.error = ConversionError::kUnknownEncoding;
    return result;
  }
  // iconv's input pointer is not const, but it only reads through it.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t in_left = size;
  bool flushed = false;
  char block[4096];
  while (!flushed) {
    char* out = block;
    size_t out_left = sizeof block;
    const bool flushing = in_left == 0;
    const size_t done = flushing ? iconv(descriptor, nullptr, nullptr, &out, &out_left)
                                 : iconv(descriptor, &in, &in_left, &out, &out_left);
    const int error = errno;
    result.output.insert(result.output.end(), block, out);
    if (done != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (error == E2BIG) continue;
    result.error = error == EILSEQ || error == EINVAL ? ConversionError::kInvalidInput
                                                      : ConversionError::kSystem;
    result.offset = static_cast<size_t>(in - reinterpret_cast<const char*>(bytes));
    result.output.clear();
    break;
  }
  iconv_close(descriptor);
  return result;
}

// Offset of the first byte that is not part of well-formed UTF-8, or `size` when all are.
size_t first_invalid_utf8(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  while (at < size) {
    const size_t length = utf8_sequence_length(bytes + at, size - at);
    if (length == 0) return at;
    at += length;
  }
  return size;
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

}  // namespace

bool is_utf8_name(const std::string& name) {
  std::string folded;
  for (const char c : name) {
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(std::toupper(c)));
  }
  return folded == "UTF8";
}

bool encoding_is_known(const std::string& name) {
  if (is_utf8_name(name)) return true;
  return run_iconv(kUtf8, name.c_str(), nullptr, 0).error == ConversionError::kNone &&
         run_iconv(name.c_str(), kUtf8, nullptr, 0).error == ConversionError::kNone;
}

ConversionResult convert_to_utf8(const std::string& encoding, const uint8_t* bytes, size_t size) {
  if (is_utf8_name(encoding)) {
    const size_t bad = first_invalid_utf8(bytes, size);
    if (bad < size) return ConversionResult{{}, ConversionError::kInvalidInput, bad};
    return ConversionResult{std::vector<uint8_t>(bytes, bytes + size), ConversionError::kNone, 0};
  }
  ConversionResult result = run_iconv(kUtf8, encoding.c_str(), bytes, size);
  if (result.error != ConversionError::kNone) return result;
  // The text must come back as the same bytes, or import could not restore it.
  const ConversionResult back =
      run_iconv(encoding.c_str(), kUtf8, result.output.data(), result.output.size());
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
  ConversionResult result = run_iconv(encoding.c_str(), kUtf8, bytes, size);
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
      run_iconv(kUtf8, encoding.c_str(), result.output.data(), result.output.size());
  if (back.error == ConversionError::kNone && back.output.size() == size &&
      first_difference(bytes, size, back.output) == size) {
    return result;
  }
  const size_t at = first_difference(bytes, size, back.output);
  return ConversionResult{
      {}, ConversionError::kUnrepresentable, character_start(bytes, at < size ? at : 0)};
}

std::string describe_conversion_error(const ConversionResult& result, const std::string& encoding,
                                      const uint8_t* bytes, size_t size) {
  char text[160];
  const size_t at = result.offset;
  switch (result.error) {
    case ConversionError::kNone:
      return "";
    case ConversionError::kUnknownEncoding:
      return "there is no conversion between " + encoding + " and UTF-8";
    case ConversionError::kSystem:
      return "the conversion between " + encoding + " and UTF-8 failed";
    case ConversionError::kInvalidInput:
      if (at >= size) return "the text ends inside a character of " + encoding;
      std::snprintf(text, sizeof text, "byte 0x%02X is not valid %s", bytes[at], encoding.c_str());
      return text;
    case ConversionError::kUnrepresentable: {
      const size_t length = at < size ? utf8_sequence_length(bytes + at, size - at) : 0;
      if (length == 0) return "a character has no form in " + encoding;
      std::snprintf(text, sizeof text, "U+%04X '%.*s' has no form in %s",
                    static_cast<unsigned>(code_point(bytes + at, length)), static_cast<int>(length),
                    reinterpret_cast<const char*>(bytes + at), encoding.c_str());
      return text;
    }
  }
  return "";
}
