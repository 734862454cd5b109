// Backslash escapes of the source string file: one line of text in, the bytes of its string out.
#ifndef VLDSTRC_ESCAPES_H_
#define VLDSTRC_ESCAPES_H_

#include <cstddef>
#include <cstdint>

// Alphabets for digit lookup; a digit's value is its position.
extern const char kHexDigits[];      // "0123456789ABCDEF"
extern const char kDecimalDigits[];  // "0123456789"

// Position of `byte` in the NUL-terminated `alphabet`, or -1 when it does not occur.
// The byte 0 never matches, so a digit test never accepts the end of a line.
int32_t index_of_char(const char* alphabet, uint8_t byte);

// Decodes the escapes of the NUL-terminated `line` in place and returns the decoded length L.
// Afterwards the line starts with the L decoded bytes and a NUL; bytes behind them keep their
// old content. L never exceeds the line's length, and decoded bytes may themselves be 0x00.
// A null pointer or an empty line gives 0 and nothing is written.
int32_t decode_escapes(uint8_t* line);

// Decodes the escapes of the `length` bytes at `text`, which hold no NUL and end as a line
// ends, into `out`, and returns the decoded length; `out` may be `text` itself. Writes no NUL
// behind the decoded bytes. Lets the compiler decode a line where it lies in the read block.
uint32_t decode_escapes_into(const uint8_t* text, size_t length, uint8_t* out);

#endif  // VLDSTRC_ESCAPES_H_
