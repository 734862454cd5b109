// The converter under text_encoding: iconv where the C library has it (conversion_iconv.cc),
// the Windows code-page functions where not (conversion_windows.cc). Both take encoding names
// as iconv spells them and fail in the same ways; text_encoding checks the names first and
// builds every rule of its own on these two.
#ifndef VLDSTRC_CONVERSION_H_
#define VLDSTRC_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "text_encoding.h"

// Converts the `size` bytes at `bytes` from `from` to `to`, one of which is UTF-8, the final
// shift sequence of a stateful encoding included. Bytes that are not a character of `from`, or
// whose character `to` cannot hold, give kInvalidInput at the input offset of that character;
// a pair of names with no conversion gives kUnknownEncoding.
ConversionResult run_conversion(const char* to, const char* from, const uint8_t* bytes,
                                size_t size);

// What converting one character to an encoding leaves the converter in: its initial state;
// a shift state, which the end of the text has to undo, so that bytes behind such a character
// mean something else than they do at the start; or nothing known, as memory for the converter
// ran out.
enum class ShiftState { kInitial, kShifted, kOutOfMemory };

// The state that converting the one character `utf8` to `name` leaves the converter in; a
// converter that cannot be had for another reason leaves kInitial.
ShiftState conversion_shift_state(const std::string& name, const char* utf8);

// Whether a lone byte of 0x80 and above leaves a character of `name` unfinished, as the first
// byte of a multi-byte character does (CP932, GBK, EUC-KR, UTF-8); true for a name it does not
// know.
bool conversion_has_multi_byte_characters(const std::string& name);

#endif  // VLDSTRC_CONVERSION_H_
