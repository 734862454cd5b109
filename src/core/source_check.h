// The check of a source string file: finds every construct whose meaning to the compiler
// differs from what a C programmer would expect, or that changes how lines become strings.
#ifndef VLDSTRC_SOURCE_CHECK_H_
#define VLDSTRC_SOURCE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "source_lines.h"

// How much a finding matters. Notes are information and fail no check; an error is a
// construct that makes the compiled table read back otherwise than the source says (an escape
// that gives 0x00 ends the string there for every reader of the table).
enum class Severity : uint8_t {
  kNote,
  kWarning,
  kError,
};

// One finding; line 0 means the file as a whole.
struct CheckFinding {
  uint32_t line;
  uint32_t column;
  Severity severity;
  std::string text;
};

// Finds what is surprising in `text`, the string part of a line (string_text), whose first
// byte stands in editor column `column` of `line`, and stores the bytes the line decodes to,
// read by the same rules as decode_escapes, in `decoded`.
void scan_string_text(const std::vector<uint8_t>& text, uint32_t line, uint32_t column,
                      uint32_t string_number, std::vector<CheckFinding>* findings,
                      std::vector<uint8_t>* decoded);

// What a check has counted so far, line by line: strings, and the errors, warnings and notes
// found.
struct CheckProgress {
  uint64_t strings = 0;
  uint64_t errors = 0;
  uint64_t warnings = 0;
  uint64_t notes = 0;
  bool split = false;  // the last line was ended by its length, so the next is the rest of it
};

// Appends the findings of `line`, the next line of the source, to `findings` and counts the
// line and them in `progress`: a split that made the line, its escapes and bytes, a NUL that
// cuts it.
void check_line(const LineView& line, CheckProgress* progress, std::vector<CheckFinding>* findings);

// Appends the finding about the string count, once every line is checked, and counts it.
void check_string_count(CheckProgress* progress, std::vector<CheckFinding>* findings);

#endif  // VLDSTRC_SOURCE_CHECK_H_
