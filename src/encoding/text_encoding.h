// Conversion of text between a named character encoding and UTF-8 through the C library's
// iconv, or Windows's code-page functions where there is none (conversion.h), strict in both
// directions: a byte sequence that is not valid in the source encoding,
// or a character the target cannot hold, is an error at its byte offset, never a substitute.
#ifndef VLDSTRC_TEXT_ENCODING_H_
#define VLDSTRC_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The name of UTF-8, as iconv and PO headers spell it.
constexpr char kUtf8[] = "UTF-8";

// Why a conversion failed.
enum class ConversionError {
  kNone,
  kUnknownEncoding,  // no conversion between the names: unknown, empty, or with a // suffix
  kInvalidInput,     // the bytes at `offset` are not a character of the source encoding
  kUnrepresentable,  // the character at `offset` has no form in the target encoding
  kOutOfMemory,      // iconv could not be opened for want of memory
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

// Whether the strings of a source can be held in an encoding.
enum class EncodingCheck {
  kUsable,
  kUnknown,             // no conversion between it and UTF-8: unknown, empty, or with a // suffix
  kNotAsciiCompatible,  // an ASCII character is not its own single byte (UTF-16, EBCDIC, UTF-7)
  kStateful,            // shift sequences: after one, bytes below 0x80 are parts of other
                        // characters (ISO-2022-JP, where a katakana is the bytes "%U")
  kOutOfMemory,         // iconv could not be opened for want of memory
};

// Checks `name` for the strings of a source, which the compiler, the product's printf and the
// checks of a translation all read as bytes: it must convert to and from UTF-8, keep every
// ASCII character as its own single byte, and have no shift states, so that a byte below 0x80
// always is the ASCII character it looks like.
EncodingCheck check_encoding(const std::string& name);

// True when iconv converts between `name` and UTF-8 in both directions; false also when
// memory ran out.
bool encoding_is_known(const std::string& name);

// Offset of the first byte that is not part of well-formed UTF-8, or `size` when all are.
size_t first_invalid_utf8(const uint8_t* bytes, size_t size);

// Converts `size` bytes in `encoding` to UTF-8. Bytes that are not a character of the encoding
// give kInvalidInput at their offset; so do bytes whose character does not convert back into the
// same bytes, as import could not restore them. UTF-8 input is checked to be well-formed.
ConversionResult convert_to_utf8(const std::string& encoding, const uint8_t* bytes, size_t size);

// Converts `size` bytes of UTF-8 to `encoding`. Input that is not well-formed UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included) gives kInvalidInput, a character that
// the encoding cannot hold, or not as itself, kUnrepresentable, each at the offset of its first
// byte.
ConversionResult convert_from_utf8(const std::string& encoding, const uint8_t* bytes, size_t size);

// What a failed conversion's offset holds: the byte that is not valid in the source encoding,
// or the character the target cannot hold.
struct ConversionFault {
  ConversionError error;
  bool at_end;            // kInvalidInput: the input ends inside a character
  uint8_t byte;           // kInvalidInput: the byte at the offset
  std::string character;  // kUnrepresentable: its UTF-8 bytes, "" when they cannot be told
  uint32_t code_point;    // kUnrepresentable: its code point
};

// The fault of `result`, a conversion of the `size` bytes at `bytes`.
ConversionFault conversion_fault(const ConversionResult& result, const uint8_t* bytes, size_t size);

// What the checks need to know of an encoding to judge a string's bytes in it, found once.
struct TextEncoding {
  std::string name;
  bool utf8 = false;         // UTF-8 itself
  bool single_byte = false;  // every character is one byte (ISO-8859-1, CP1252, KOI8-R)
  bool text_byte[256] = {};  // single_byte: the byte is a character of the encoding that
                             // converts back to itself and is no C1 control (U+0080 to U+009F)
  bool lead_byte[256] = {};  // of several bytes a character: the byte starts a character of
                             // two bytes (0x81 to 0x9F and 0xE0 to 0xFC of CP932)
  bool backslash_trail[256] = {};  // the lead byte and 0x5C, the backslash, are one character
                                   // (0x83 0x5C is U+30BD in CP932; none in CP949)
};

// Describes `name`, which check_encoding found usable.
TextEncoding describe_text_encoding(const std::string& name);

// Offset of the first byte of the `size` bytes that is not text in `encoding` (a multi-byte
// character cut at the end counts from its first byte), or `size` when every byte is.
size_t first_non_text_byte(const TextEncoding& encoding, const uint8_t* bytes, size_t size);

// The code point that the one byte `byte` of a single-byte encoding stands for, or UINT32_MAX
// when it stands for none.
uint32_t code_point_of_byte(const std::string& encoding, uint8_t byte);

#endif  // VLDSTRC_TEXT_ENCODING_H_
