// One finding of check, compare or po import as every report format takes it.
#ifndef VLDSTRC_REPORT_FINDING_H_
#define VLDSTRC_REPORT_FINDING_H_

#include <cstdint>
#include <string>

#include "byte_view.h"
#include "check_table.h"

constexpr uint64_t kNoString = UINT64_MAX;

// Where (the file's name as the command was given it, "<stdin>" for standard input; line and
// byte column from 1), how much it matters, which check found it, about which string
// (kNoString when it is about none) and what it is. `char_column`, the column counted in
// characters, is 0 where it is the byte column (ASCII before it); `subject`, the text the
// finding is about (the reference's string, or the source's own), keeps a finding's
// fingerprint when lines move, and is empty where the message is to stand for it.
struct ReportFinding {
  std::string file;
  uint32_t line;
  uint32_t column;
  Severity severity;
  std::string check;
  uint64_t string_number;
  std::string message;
  uint32_t char_column = 0;
  ByteView subject = ByteView();
};

#endif  // VLDSTRC_REPORT_FINDING_H_
