// Encoder of the source escape language: the bytes of a string in, a line of source text out
// that decode_escapes turns back into exactly those bytes.
#ifndef VLDSTRC_ESCAPE_ENCODER_H_
#define VLDSTRC_ESCAPE_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The canonical spelling of a string: printable ASCII and well-formed UTF-8 as they stand;
// \\ \" \t \n \r for those five bytes; \xHH (upper-case digits) for every other byte. A hex digit
// right behind a \xHH is itself written as \xHH, so that no escape is followed by a character a
// reader could take for a third digit.
std::string encode_escapes(const uint8_t* bytes, size_t size);

// The shortest spelling of a string, for strings whose canonical spelling is too long for one
// source line: every byte as it stands except LF (\n), backslash (\\, or a lone backslash as
// the last byte) and 0x00 (\0, or \000 before a decimal digit). It is never longer than any
// source line that decodes to the same bytes.
std::string encode_escapes_compact(const uint8_t* bytes, size_t size);

// Where a canonical spelling written in parts stands: whether the last byte spelled was a \xHH.
struct EscapeEncoder {
  bool after_hex_escape = false;
};

// Appends to `text` the canonical spelling of the leading bytes of `bytes` that can be spelled
// without seeing the bytes behind them: all of them when `is_end` says the string ends there,
// otherwise all but the last few that may begin a UTF-8 sequence. Returns how many bytes it
// spelled; the caller hands the rest in again, with what follows them. A string handed in whole
// is spelled as encode_escapes spells it.
size_t encode_escapes_part(EscapeEncoder* encoder, const uint8_t* bytes, size_t size, bool is_end,
                           std::string* text);

// encode_escapes_part for the shortest spelling: the last byte waits for the next part when
// its spelling depends on what follows (a backslash, a 0x00).
size_t encode_escapes_compact_part(const uint8_t* bytes, size_t size, bool is_end,
                                   std::string* text);

#endif  // VLDSTRC_ESCAPE_ENCODER_H_
