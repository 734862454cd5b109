// Plain second readings of the source rules, written for the fuzz targets to compare the
// program against: slow, obvious loops over whole strings, sharing no code with src/.
#ifndef VLDSTRC_FUZZ_REFERENCE_H_
#define VLDSTRC_FUZZ_REFERENCE_H_

#include <string>
#include <vector>

// The bytes a line of text (no NUL in it) decodes to under the escape rules.
std::string reference_decode(const std::string& text);

// The lines of a whole source file, each with its LF if it has one: the final 0x1A dropped,
// every CR LF folded to LF, then cut behind every LF and after every 8191 bytes.
std::vector<std::string> reference_lines(const std::string& file);

// The text of a line that goes to the decoder: up to its first NUL, without a final LF.
std::string reference_line_text(const std::string& line);

#endif  // VLDSTRC_FUZZ_REFERENCE_H_
