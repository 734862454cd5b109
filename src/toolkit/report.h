// The findings of check, compare and po import as one report, in the format the user asks
// for: lines that compilers' error parsers read (FILE:LINE:COLUMN: error: CHECK: message),
// one JSON object a line, or one SARIF 2.1.0 log.
#ifndef VLDSTRC_REPORT_H_
#define VLDSTRC_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "source_check.h"

// How a report is written.
enum class ReportFormat : uint8_t {
  kText,   // one line a finding, then the summary line
  kJson,   // one JSON object a line (JSON Lines), no summary
  kSarif,  // one SARIF 2.1.0 log of one run, no summary
  kHtml,   // one HTML page, which the command writes once every finding is in
};

// A check as a report names it: its id, as the findings and --accept spell it, and one line
// that says what it checks. Plain pointers to constant text, so that tables of rules need no
// allocation when the program starts.
struct ReportRule {
  const char* id;
  const char* description;
};

// One finding: where (the file as messages show it, quoted where it holds control bytes; line
// and byte column from 1), how much it matters,
// which check found it, about which string (kNoString when it is about none) and what it is.
struct ReportFinding {
  std::string file;
  uint32_t line;
  uint32_t column;
  Severity severity;
  std::string check;
  uint64_t string_number;
  std::string message;
};

constexpr uint64_t kNoString = UINT64_MAX;

// A report on its way to `to` (the command's output or its standard error): the format, -q,
// the rules a SARIF log lists, and what is written so far.
struct Report {
  ReportFormat format = ReportFormat::kText;
  bool quiet = false;  // text: only the summary line
  FILE* to = nullptr;
  std::vector<ReportRule> rules;
  std::string pending;
  uint64_t findings = 0;  // written so far
};

// The format that `name` names, "text", "json", "sarif" or "html"; false when it names none.
bool parse_report_format(const std::string& name, ReportFormat* format);

// The text line of `finding`, without a line end: "FILE:LINE:COLUMN: error: CHECK: message",
// with "string N: " in front of the message when it is about a string.
std::string format_finding_line(const ReportFinding& finding);

// Appends format_finding_line's line to `out`.
void append_finding_line(const ReportFinding& finding, std::string* out);

// `bytes` as the inside of a JSON string: quotes, backslashes and control bytes escaped, and
// every byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that the text is
// valid UTF-8 whatever the input held.
std::string json_escape(const std::string& bytes);

// Appends json_escape's text to `out`.
void append_json_escaped(const std::string& bytes, std::string* out);

// `name`, a file name as a finding shows it, as a SARIF artifact URI: a relative reference, every
// byte but the unreserved ones and '/' percent-encoded, so that it stands for exactly those bytes.
std::string uri_of_file(const std::string& name);

// Starts the report: writes the head of a SARIF log.
void open_report(Report* report, Output* output);

// Writes one finding (nothing for the text format under -q).
void add_finding(Report* report, Output* output, const ReportFinding& finding);

// Writes `line`, a line of the program's own beside the findings of a text report, in its
// place among them.
void add_report_line(Report* report, Output* output, const std::string& line);

// Ends the report: the summary line of the text format (`summary`, without its line end; none
// when it is empty, as for a run that stops at a read error), the tail of a SARIF log, whose
// invocation's executionSuccessful says whether the run was `complete`; and writes out what is
// pending.
void close_report(Report* report, Output* output, const std::string& summary, bool complete = true);

#endif  // VLDSTRC_REPORT_H_
