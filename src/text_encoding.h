// Conversion of text between a named character encoding and UTF-8 through the C library's
// iconv, strict in both directions: a byte sequence that is not valid in the source encoding,
// or a character the target cannot hold, is an error at its byte offset, never a substitute.
#ifndef VLDSTRC_TEXT_ENCODING_H_
#define VLDSTRC_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a conversion failed.
enum class ConversionError {
  kNone,
  kUnknownEncoding,  // no conversion between the names: unknown, empty, or with a // suffix
  kInvalidInput,     // the bytes at `offset` are not a character of the source encoding
  kUnrepresentable,  // the character at `offset` has no form in the target encoding
  kSystem,           // iconv failed otherwise
};

// The outcome of one conversion: the converted bytes, or the error and the byte offset in the
// input of the character it concerns.
struct ConversionResult {
  std::vector<uint8_t> output;
  ConversionError error;
  size_t offset;
};

// True when `name` names UTF-8 ("UTF-8", "utf8", any case, with or without the hyphen).
bool is_utf8_name(const std::string& name);

// True when iconv converts between `name` and UTF-8 in both directions.
bool encoding_is_known(const std::string& name);

// Converts `size` bytes in `encoding` to UTF-8. Bytes that are not a character of the encoding
// give kInvalidInput at their offset; so do bytes whose character does not convert back into the
// same bytes, as import could not restore them. UTF-8 input is checked to be well-formed.
ConversionResult convert_to_utf8(const std::string& encoding, const uint8_t* bytes, size_t size);

// Converts `size` bytes of UTF-8 to `encoding`. Input that is not well-formed UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included) gives kInvalidInput, a character that
// the encoding cannot hold, or not as itself, kUnrepresentable, each at the offset of its first
// byte.
ConversionResult convert_from_utf8(const std::string& encoding, const uint8_t* bytes, size_t size);

// What went wrong at the error's offset, as a phrase behind the place: "byte 0xD7 is not valid
// UTF-8", "U+2026 '\u2026' has no form in CP850", "there is no conversion between X and UTF-8".
// `bytes` is the input of the conversion.
std::string describe_conversion_error(const ConversionResult& result, const std::string& encoding,
                                      const uint8_t* bytes, size_t size);

#endif  // VLDSTRC_TEXT_ENCODING_H_
