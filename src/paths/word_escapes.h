// The escapes of one bitmap word of a run, read by the plain-code form of the escape grammar:
// shared by the run decoders of the paths whose runs hold any lines, for the words their vector
// steps leave to it. Plain code, for any processor.
#ifndef VLDSTRC_PATHS_WORD_ESCAPES_H_
#define VLDSTRC_PATHS_WORD_ESCAPES_H_

#include <cstddef>
#include <cstdint>

// Decodes the `stops` of bitmap word `word` of a run that ends at `end`, in plain integer
// code: puts the byte of each escape in place of its backslash in the block, and marks the
// rest of the escape in `dropped_bits`, and for a NUL the rest of its line, whose LF then
// stands for the string's NUL. The stops come from the bitmap, not from the end of the escape
// before, so that the escapes are read side by side; a stop that an escape or a string's end
// took in (the second backslash of `\\\\`) is passed over. An escape reads only bytes behind
// its backslash, none that an escape before changed.
void mark_word_escapes(uint8_t* block, const uint64_t* lf_bits, size_t word, uint64_t stops,
                       size_t end, uint64_t* dropped_bits);

#endif  // VLDSTRC_PATHS_WORD_ESCAPES_H_
