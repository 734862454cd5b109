// Plain second readings of the source rules, written for the fuzz targets to compare the
// program against: slow, obvious loops over whole strings, sharing no code with src/.
#ifndef VLDSTRC_FUZZ_REFERENCE_H_
#define VLDSTRC_FUZZ_REFERENCE_H_

#include <cstdint>
#include <string>
#include <vector>

// Position of `byte` in the NUL-terminated `alphabet`, or -1 when it does not occur: the digit
// alphabets searched rather than looked up. The byte 0 never matches, so a digit test never
// accepts the end of a line.
int32_t index_of_char(const char* alphabet, uint8_t byte);

// The bytes a line of text (no NUL in it) decodes to under the escape rules.
std::string reference_decode(const std::string& text);

// The lines of a whole source file, each with its LF if it has one: the final 0x1A dropped,
// every CR LF folded to LF, then cut behind every LF and after every 8191 bytes.
std::vector<std::string> reference_lines(const std::string& file);

// The text of a line that goes to the decoder: up to its first NUL, without a final LF.
std::string reference_line_text(const std::string& line);

#endif  // VLDSTRC_FUZZ_REFERENCE_H_
