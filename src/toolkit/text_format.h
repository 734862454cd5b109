// Message text for vldstr: printf formatting into strings of any length, and counts with their
// nouns.
#ifndef VLDSTRC_TEXT_FORMAT_H_
#define VLDSTRC_TEXT_FORMAT_H_

#include <cstdint>
#include <string>

#include "platform.h"

// The text printf would write for `pattern` and the arguments, however long it is.
std::string format_text(const char* pattern, ...) VLDSTRC_PRINTF_FORMAT(1, 2);

// A count and its noun, the noun with an s unless the count is 1: "1 byte", "2 bytes". Counts
// of bytes and strings of a source pass 32 bits; they are 64 bits wide on every processor.
std::string counted(uint64_t count, const char* noun);

// counted, but "no NOUN" for none: "no space", "1 space", "2 spaces".
std::string counted_or_none(uint64_t count, const char* noun);

#endif  // VLDSTRC_TEXT_FORMAT_H_
