// Well-formed UTF-8, as the tools tell text that a UTF-8 editor shows from bytes it cannot.
#ifndef VLDSTRC_UTF8_H_
#define VLDSTRC_UTF8_H_

#include <cstddef>
#include <cstdint>

// Length of the well-formed UTF-8 sequence at the start of `bytes` (at most `size` bytes are
// looked at), or 0 when none starts there. Overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed.
size_t utf8_sequence_length(const uint8_t* bytes, size_t size);

#endif  // VLDSTRC_UTF8_H_
