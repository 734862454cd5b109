// The findings of check, compare and po import as one report, in the format the user asks
// for: lines that compilers' error parsers read (FILE:LINE:COLUMN: error: CHECK: message),
// one JSON object a line, one SARIF 2.1.0 log, or GitHub Actions' workflow commands. The
// report also takes the options every such command has (--format, -q, --accept,
// --source-root, --warnings-are-errors), leaves out the accepted findings and reports the
// stale acceptances.
#ifndef VLDSTRC_REPORT_H_
#define VLDSTRC_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "accept_list.h"
#include "check_table.h"
#include "options.h"
#include "output.h"
#include "report_finding.h"
#include "text_encoding.h"

// How a report is written.
enum class ReportFormat : uint8_t {
  kText,    // one line a finding, then the summary line
  kJson,    // one JSON object a line (JSON Lines), no summary
  kSarif,   // one SARIF 2.1.0 log of one run, no summary
  kGithub,  // one GitHub Actions workflow command a finding (::error file=...::...), no summary
  kHtml,    // one HTML page, which the command writes once every finding is in
};

// Where a SARIF log puts a file: `uri`, relative to the source root (`relative`, then
// uriBaseId SRCROOT), or a file:// URI for a file outside it.
struct ArtifactUri {
  std::string uri;
  bool relative;
};

// A command's report on its way to `to` (the command's output or its standard error): the
// format and options, the command's rules, the acceptances, and what went through it.
struct Report {
  ReportFormat format = ReportFormat::kText;
  bool quiet = false;                // text: only the summary line
  bool warnings_are_errors = false;  // warnings fail the command too
  FILE* to = nullptr;
  uint8_t command = kForCheck;  // whose rows of the table of checks are its rules
  std::vector<const CheckRule*> rules;
  AcceptList accepted;
  std::string cwd;          // SARIF and github: the working directory, absolute, with '/'
  std::string source_root;  // SARIF and github: absolute, with '/' and a final '/'
  std::string pending;      // written so far and not yet out
  uint64_t findings = 0;    // written so far
  uint64_t errors = 0;      // findings reported, by severity
  uint64_t warnings = 0;
  uint64_t notes = 0;
  uint64_t accepted_count = 0;  // findings left out because they are accepted
  bool begun = false;
  // The last file named and how the text shows it, quoted where it holds control bytes.
  std::string last_file;
  std::string last_shown;
  // SARIF: the findings so far of each check and subject, which number the next one's
  // fingerprint: counters by a part of their hash, a fixed table whatever the number of
  // findings, so that check holds nothing per finding in SARIF either. Subjects that share a
  // counter number their findings together, and every fingerprint stays unique.
  std::vector<uint32_t> occurrences;
  // SARIF and github: the last file named and its URI (github: its name, escaped).
  std::string artifact_file;
  ArtifactUri artifact;
  bool artifact_known = false;
};

// The format that `name` names, "text", "json", "sarif", "github" or "html"; false when it
// names none.
bool parse_report_format(const std::string& name, ReportFormat* format);

// The check of --format's value for a command without the page: text, json, sarif or github.
bool check_report_format(const char* name, const std::string& value, ValueProblem* problem);

// The check of --source-root's value: a directory.
bool check_source_root(const char* name, const std::string& value, ValueProblem* problem);

// The rows of the table of checks that `command` (one CheckCommand) runs, each id once.
std::vector<const CheckRule*> command_rules(uint8_t command);

// Sets up the report of `arguments` for `command`, to `to`, and reads the --accept file;
// returns kVldstrOk, or the exit status of a usage error or of a file it cannot read, whose
// message it has written. `help_command` is the command whose --help a usage error points to.
int setup_report(const Arguments& arguments, Output* output, FILE* to, uint8_t command,
                 const char* help_command, Report* report);

// Starts the report: writes the head of a SARIF log. Called once; report_finding calls it
// when it was not.
void begin_report(Report* report, Output* output);

// Reports `finding` unless it is accepted, and counts it; returns whether it was reported.
bool report_finding(Report* report, Output* output, const ReportFinding& finding);

// Writes `line`, a line of the program's own beside the findings of a text report, in its
// place among them.
void report_line(Report* report, Output* output, const std::string& line);

// Reports the acceptances that met no finding, as warnings: called once every finding is in.
void report_stale_acceptances(Report* report, Output* output);

// Ends the report: the summary line of the text format (`summary`, without its line end, to
// which ", N accepted" is added when findings were accepted; none when it is empty), the tail
// of a SARIF log, whose invocation's executionSuccessful says whether the run was
// `complete`, with `failure`, why it was not, as its notification; and writes out what is
// pending.
void end_report(Report* report, Output* output, const std::string& summary, bool complete = true,
                const std::string& failure = "");

// Ends the report of a run that could not read its input, as one that found nothing: in SARIF
// a log whose invocation failed, with the message the command last wrote to standard error
// (`why` when it wrote none) as its notification, for an empty file would read as no log at
// all; nothing in the other formats, whose command says why on standard error alone.
void fail_report(Report* report, Output* output, const std::string& why);

// The checks of `command` that --only and --skip can name: every rule but the stale
// acceptances' and the listings'.
std::vector<const CheckRule*> selectable_rules(uint8_t command);

// The check of check's --only and --skip: names of its checks separated by commas.
bool check_source_check_list(const char* name, const std::string& value, ValueProblem* problem);

// The ids that check's --only and --skip select, as selected_checks selects compare's.
std::vector<std::string> selected_check_ids(const Arguments& arguments, uint8_t command);

// The exit status of a run whose report is ended: 1 on errors, and on warnings when they fail
// the command too; else 0.
int report_status(const Report& report);

// The text line of `finding`, without a line end: "FILE:LINE:COLUMN: error: CHECK: message",
// with "string N: " in front of the message when it is about a string. The file as it is
// given; the report quotes it.
std::string format_finding_line(const ReportFinding& finding);

// `bytes` as the inside of a JSON string: quotes, backslashes and control bytes escaped, and
// every byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that the text is
// valid UTF-8 whatever the input held.
std::string json_escape(const std::string& bytes);

// Appends json_escape's text to `out`.
void append_json_escaped(const std::string& bytes, std::string* out);

// The bytes of a URI path for `path`: every byte but the unreserved ones and '/'
// percent-encoded, so that it stands for exactly those bytes.
std::string uri_path_of(const std::string& path);

// `name`, a file's name as given in the directory `cwd` (absolute, with '/'), placed for a
// SARIF log against `root`, the source root as absolute_path gives it. `windows`: names take
// '\\' for '/' and may start with a drive (C:).
ArtifactUri artifact_uri(const std::string& name, const std::string& cwd, const std::string& root,
                         bool windows);

// A file:// URI of the absolute `path` as absolute_path gives it: file:///usr/x,
// file:///C:/x, file://server/share/x.
std::string file_uri(const std::string& path);

// `name` made absolute against `cwd` and lexically normal: '/' between names, no "." or "..",
// no doubled '/', and a final '/' when `directory`. `windows` as for artifact_uri.
std::string absolute_path(const std::string& name, const std::string& cwd, bool windows,
                          bool directory);

// The value of a GitHub workflow command's property (file=...) or of its message: '%' and
// every control byte percent-encoded (the runner decodes %25, %0D and %0A), and in a property
// also ':' and ','.
std::string github_escape(const std::string& text, bool property);

// The column, from 1, of the byte at `offset` in `line`, counted in characters of `encoding`
// (UTF-8 when it is nullptr): a character of several bytes counts one, and so does each byte
// that is no character.
uint32_t code_point_column(ByteView line, size_t offset, const TextEncoding* encoding);

#endif  // VLDSTRC_REPORT_H_
