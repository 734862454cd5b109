#include "text_encoding.h"

#include <iconv.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "escape_encoder.h"
#include "utf8.h"

namespace {

// Whether the address space has room left for a conversion module (the largest of the C
// library's are a few hundred KiB), which iconv_open maps the first time a name is used.
bool has_room_for_a_module() {
  constexpr size_t kModuleRoom = 1u << 20;
  void* probe = ::mmap(nullptr, kModuleRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, kModuleRoom);
  return true;
}

// Why iconv_open failed with `error`. EINVAL is a conversion iconv does not have, but the C
// library says the same when it could not map the module of a conversion it has, for want of
// address space (under a limit such as ulimit -v); that is told apart by the room left.
ConversionError open_error(int error) {
  if (error == ENOMEM) return ConversionError::kOutOfMemory;
  if (error != EINVAL) return ConversionError::kSystem;
  return has_room_for_a_module() ? ConversionError::kUnknownEncoding
                                 : ConversionError::kOutOfMemory;
}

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
    result.error = open_error(errno);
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
  const ConversionError there = run_iconv(kUtf8, name.c_str(), nullptr, 0).error;
  if (there != ConversionError::kNone) return there;
  return run_iconv(name.c_str(), kUtf8, nullptr, 0).error;
}

// Whether converting the one character `utf8` to `name` leaves the converter in a shift state,
// which the end of the text has to undo: then bytes behind such a character mean something
// else than they do at the start.
bool leaves_shift_state(const std::string& name, const char* utf8, bool* no_memory) {
  iconv_t descriptor = iconv_open(name.c_str(), kUtf8);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    *no_memory = open_error(errno) == ConversionError::kOutOfMemory;
    return false;
  }
  char* in = const_cast<char*>(utf8);
  size_t in_left = std::strlen(utf8);
  char block[64];
  char* out = block;
  size_t out_left = sizeof block;
  bool shifted = false;
  if (iconv(descriptor, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1)) {
    char* const body_end = out;
    shifted = iconv(descriptor, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1) &&
              out != body_end;
  }
  iconv_close(descriptor);
  return shifted;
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
  std::string folded;
  for (const char c : name) {
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(std::toupper(c)));
  }
  return folded == "UTF8";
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
  bool no_memory = false;
  for (const char* probe : kProbes) {
    if (leaves_shift_state(name, probe, &no_memory)) return EncodingCheck::kStateful;
    if (no_memory) return EncodingCheck::kOutOfMemory;
  }
  uint8_t ascii[0x7F];
  for (size_t i = 0; i < sizeof ascii; ++i) ascii[i] = static_cast<uint8_t>(i + 1);
  const ConversionResult encoded = run_iconv(name.c_str(), kUtf8, ascii, sizeof ascii);
  if (encoded.error == ConversionError::kOutOfMemory) return EncodingCheck::kOutOfMemory;
  if (encoded.error != ConversionError::kNone || encoded.output.size() != sizeof ascii ||
      first_difference(ascii, sizeof ascii, encoded.output) != sizeof ascii) {
    return EncodingCheck::kNotAsciiCompatible;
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

namespace {

// Whether a lone byte of 0x80 and above leaves a character of `name` unfinished, as the first
// byte of a multi-byte character does (CP932, GBK, EUC-KR, UTF-8).
bool has_multi_byte_characters(const std::string& name) {
  iconv_t descriptor = iconv_open(kUtf8, name.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return true;
  bool multi = false;
  for (unsigned value = 0x80; value <= 0xFF && !multi; ++value) {
    char byte = static_cast<char>(value);
    char* in = &byte;
    size_t in_left = 1;
    char block[16];
    char* out = block;
    size_t out_left = sizeof block;
    multi = iconv(descriptor, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) &&
            errno == EINVAL;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(descriptor);
  return multi;
}

}  // namespace

uint32_t code_point_of_byte(const std::string& encoding, uint8_t byte) {
  const ConversionResult result = convert_to_utf8(encoding, &byte, 1);
  if (result.error != ConversionError::kNone || result.output.empty()) return UINT32_MAX;
  const size_t length = utf8_sequence_length(result.output.data(), result.output.size());
  if (length == 0 || length != result.output.size()) return UINT32_MAX;
  return code_point(result.output.data(), length);
}

TextEncoding describe_text_encoding(const std::string& name) {
  TextEncoding encoding;
  encoding.name = name;
  encoding.utf8 = is_utf8_name(name);
  encoding.single_byte = !encoding.utf8 && !has_multi_byte_characters(name);
  if (!encoding.single_byte) return encoding;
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
