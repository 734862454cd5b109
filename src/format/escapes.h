// Backslash escapes of the source string file: one line of text in, the bytes of its string out.
// This is the one place that knows the escape grammar; the decoder, the check of a source and
// the encoder all read it from here.
#ifndef VLDSTRC_ESCAPES_H_
#define VLDSTRC_ESCAPES_H_

#include <cstddef>
#include <cstdint>

// Alphabets for digit lookup; a digit's value is its position.
extern const char kHexDigits[];      // "0123456789ABCDEF"
extern const char kDecimalDigits[];  // "0123456789"

// The value of a hex digit in either case, or -1 for any other byte.
int32_t hex_digit_value(uint8_t byte);

// The value of a decimal digit, or -1 for any other byte.
int32_t decimal_digit_value(uint8_t byte);

// What kind of escape a backslash starts.
enum class EscapeKind : uint8_t {
  kNamed,              // \\ \" \' \a \b \f \n \r \t: a fixed byte
  kHex,                // \x and one or two hex digits
  kHexWithoutDigit,    // \x and no hex digit: the letter x
  kDecimal,            // a backslash and one to three decimal digits, modulo 256
  kMeaningless,        // a backslash and any other byte: that byte
  kTrailingBackslash,  // a backslash that ends the line: a backslash
};

// One escape as it stands in a line.
struct Escape {
  EscapeKind kind;
  uint8_t value;   // the byte it stands for
  uint8_t length;  // bytes of the line it takes, its backslash included: 1 to 4
  uint8_t digits;  // digits taken by kHex and kDecimal, 0 for the others
};

// Reads the escape whose backslash is at `backslash`, in a NUL-terminated line. Reads nothing
// behind the line's NUL.
Escape read_escape(const uint8_t* backslash);

// Reads the escape whose backslash is at `backslash`, in a line that ends at `end` (or at a NUL
// before it), as read_escape does. Reads the three bytes behind the backslash, which must be
// readable whatever they hold, also at or behind `end`; for the compile loop, whose lines stand
// in a block with room behind them.
Escape read_escape_within(const uint8_t* backslash, const uint8_t* end);

// Decodes the `length` bytes of text at `text` into `out` and returns the decoded length, by
// the grammar of decode_escapes; the text ends at its first NUL. For the compile loop, whose
// lines stand in a block with room behind them: `stop_bits` marks every backslash and NUL, bit
// `index` standing for text[0] (see scan_bits.h); up to kCopySlack bytes behind the text are
// read and behind the decoded bytes written.
size_t decode_marked_text(const uint8_t* text, size_t length, const uint64_t* stop_bits,
                          size_t index, uint8_t* out);

// Decodes the escapes of the NUL-terminated `line` in place and returns the decoded length L.
// Afterwards the line starts with the L decoded bytes and a NUL; bytes behind them keep their
// old content. L never exceeds the line's length, and decoded bytes may themselves be 0x00.
// A null pointer or an empty line gives 0 and nothing is written.
int32_t decode_escapes(uint8_t* line);

#endif  // VLDSTRC_ESCAPES_H_
