#include "report.h"

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "shell_quote.h"
#include "table_input.h"
#include "text_format.h"
#include "utf8.h"
#include "whole_file.h"

namespace {

constexpr char kSarifSchema[] =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The base that relative artifact URIs of a SARIF log are resolved against: the source root.
constexpr char kSourceRootBase[] = "SRCROOT";

// The key of the fingerprint of a SARIF result, versioned in case its recipe changes.
constexpr char kFingerprintKey[] = "vldstr/v1";

// The counters of findings that number the fingerprints: 256 KiB, enough that a report of
// thousands of findings rarely has two subjects share one.
constexpr unsigned kOccurrenceBits = 16;
constexpr size_t kOccurrenceCounters = size_t{1} << kOccurrenceBits;

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

// The level a severity has in the text, in JSON and in SARIF alike.
const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::kNote:
      return "note";
    case Severity::kWarning:
      return "warning";
    case Severity::kError:
      return "error";
  }
  return "error";
}

// Appends `value` in decimal.
void append_decimal(uint64_t value, std::string* out) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out->push_back(digits[--count]);
}

// Appends `text` in double quotes, escaped for JSON.
void append_json_string(const std::string& text, std::string* out) {
  out->push_back('"');
  append_json_escaped(text, out);
  out->push_back('"');
}

// The index of the rule `id` in `rules`, or rules.size() when it has none.
size_t rule_index(const std::vector<const CheckRule*>& rules, const std::string& id) {
  for (size_t i = 0; i < rules.size(); ++i) {
    if (id == rules[i]->id) return i;
  }
  return rules.size();
}

// `file` as the text format names it: quoted where it holds control bytes, quoted once for
// the file that a report names again and again.
const std::string& shown_file(Report* report, const std::string& file) {
  if (file != report->last_file || report->last_shown.empty()) {
    report->last_file = file;
    report->last_shown = quote_name(file.c_str());
  }
  return report->last_shown;
}

// Puts `size` bytes at `to`; returns the place behind them.
char* put_bytes(char* to, const char* bytes, size_t size) {
  std::memcpy(to, bytes, size);
  return to + size;
}

// Puts `value` in decimal at `to`, which has room for 20 digits; returns the place behind it.
char* put_decimal(char* to, uint64_t value) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *to++ = digits[--count];
  return to;
}

// Appends the text line of `f`, naming its file `file`.
void append_text_line(const ReportFinding& f, const std::string& file, std::string* out) {
  // Written in place into room made once, rather than through printf, temporaries or an append
  // for each piece: a source can hold millions of findings.
  const char* severity = severity_name(f.severity);
  const size_t severity_size = std::strlen(severity);
  const size_t start = out->size();
  out->resize(start + file.size() + severity_size + f.check.size() + f.message.size() +
              sizeof "::: : : string : " + 3 * 20);
  char* to = &(*out)[start];
  to = put_bytes(to, file.data(), file.size());
  *to++ = ':';
  to = put_decimal(to, f.line);
  *to++ = ':';
  to = put_decimal(to, f.column);
  to = put_bytes(to, ": ", 2);
  to = put_bytes(to, severity, severity_size);
  to = put_bytes(to, ": ", 2);
  to = put_bytes(to, f.check.data(), f.check.size());
  to = put_bytes(to, ": ", 2);
  if (f.string_number != kNoString) {
    to = put_bytes(to, "string ", 7);
    to = put_decimal(to, f.string_number);
    to = put_bytes(to, ": ", 2);
  }
  to = put_bytes(to, f.message.data(), f.message.size());
  out->resize(static_cast<size_t>(to - out->data()));
}

// Appends one finding as a JSON Lines object, its line end included. Built in place, as the
// text line is: a report can hold millions of findings.
void append_json_line(const ReportFinding& f, std::string* out) {
  out->append("{\"file\":");
  append_json_string(f.file, out);
  out->append(",\"line\":");
  append_decimal(f.line, out);
  out->append(",\"column\":");
  append_decimal(f.column, out);
  out->append(",\"severity\":\"");
  out->append(severity_name(f.severity));
  out->append("\",\"check\":");
  append_json_string(f.check, out);
  out->append(",\"string\":");
  if (f.string_number == kNoString) {
    out->append("null");
  } else {
    append_decimal(f.string_number, out);
  }
  out->append(",\"message\":");
  append_json_string(f.message, out);
  out->append("}\n");
}

// The working directory, absolute with '/', or "" when it cannot be told.
std::string working_directory() {
  char path[4096];
  if (!current_directory(path, sizeof path)) return "";
  return absolute_path(path, "/", kWindowsNames, true);
}

// Whether `path` lies in the directory `root` (which ends in '/'), where names on Windows
// differ in the case of ASCII letters alone.
bool lies_in(const std::string& path, const std::string& root, bool windows) {
  if (root.empty() || path.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    char a = path[i];
    char b = root[i];
    if (windows && a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (windows && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string file_uri(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    return "file:///" + path.substr(0, 2) + uri_path_of(path.substr(2));
  }
  if (path.compare(0, 2, "//") == 0) return "file:" + uri_path_of(path);
  return "file://" + uri_path_of(path);
}

namespace {

// The name of `file` as a GitHub annotation takes it: relative to the source root where it
// lies in it, else absolute.
std::string github_file(const Report& report, const std::string& file) {
  if (report.cwd.empty()) return file;
  const std::string path = absolute_path(file, report.cwd, kWindowsNames, false);
  if (lies_in(path, report.source_root, kWindowsNames))
    return path.substr(report.source_root.size());
  return path;
}

// Appends the GitHub workflow command of `f`.
void append_github_line(Report* report, const ReportFinding& f, std::string* out) {
  // A report names one file again and again: its name is made once.
  if (f.file != report->artifact_file || !report->artifact_known) {
    report->artifact_file = f.file;
    report->artifact.uri = github_escape(github_file(*report, f.file), true);
    report->artifact_known = true;
  }
  out->append(f.severity == Severity::kError     ? "::error"
              : f.severity == Severity::kWarning ? "::warning"
                                                 : "::notice");
  out->append(" file=");
  out->append(report->artifact.uri);
  out->append(",line=");
  append_decimal(f.line, out);
  out->append(",col=");
  append_decimal(f.char_column != 0 ? f.char_column : f.column, out);
  out->append(",title=");
  out->append(github_escape(std::string(kProgramName) + " " + f.check, true));
  out->append("::");
  std::string message;
  if (f.string_number != kNoString) {
    message = "string ";
    append_decimal(f.string_number, &message);
    message += ": ";
  }
  out->append(github_escape(message + f.message, false));
  out->push_back('\n');
}

// 64-bit FNV-1a of `size` bytes, continuing from `hash`.
uint64_t fnv1a(const void* bytes, size_t size, uint64_t hash = 14695981039346656037ull) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The fingerprint of `f` at `uri`: its check, file and subject (or message), and how many
// findings of them came before it, so that it keeps when lines and string numbers move.
std::string fingerprint(Report* report, const ReportFinding& f, const std::string& uri) {
  uint64_t hash = fnv1a(f.check.data(), f.check.size());
  hash = fnv1a("", 1, hash);
  hash = fnv1a(uri.data(), uri.size(), hash);
  hash = fnv1a("", 1, hash);
  if (f.subject.empty()) {
    hash = fnv1a(f.message.data(), f.message.size(), hash);
  } else {
    hash = fnv1a(f.subject.data(), f.subject.size(), hash);
  }
  if (report->occurrences.empty()) report->occurrences.assign(kOccurrenceCounters, 0);
  const uint32_t occurrence = report->occurrences[hash >> (64 - kOccurrenceBits)]++;
  hash = fnv1a(&occurrence, sizeof occurrence, hash);
  static const char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (size_t i = 0; i < 16; ++i) text[15 - i] = kHex[(hash >> (4 * i)) & 15];
  return text;
}

// Appends one finding as a SARIF result.
void append_sarif_result(Report* report, const ReportFinding& f, std::string* out) {
  const size_t index = rule_index(report->rules, f.check);
  out->append("{\"ruleId\":");
  append_json_string(f.check, out);
  if (index < report->rules.size()) {
    out->append(",\"ruleIndex\":");
    append_decimal(index, out);
  }
  out->append(",\"level\":\"");
  out->append(severity_name(f.severity));
  out->append("\",\"message\":{\"text\":\"");
  if (f.string_number != kNoString) {
    out->append("string ");
    append_decimal(f.string_number, out);
    out->append(": ");
  }
  append_json_escaped(f.message, out);
  // A report names one file again and again: its URI is made once.
  if (f.file != report->artifact_file || !report->artifact_known) {
    report->artifact_file = f.file;
    report->artifact = artifact_uri(f.file, report->cwd, report->source_root, kWindowsNames);
    report->artifact_known = true;
  }
  const ArtifactUri& artifact = report->artifact;
  out->append("\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
  append_json_string(artifact.uri, out);
  if (artifact.relative) {
    out->append(",\"uriBaseId\":\"");
    out->append(kSourceRootBase);
    out->push_back('"');
  }
  out->append("},\"region\":{\"startLine\":");
  append_decimal(f.line, out);
  out->append(",\"startColumn\":");
  append_decimal(f.char_column != 0 ? f.char_column : f.column, out);
  out->append("}}}],\"partialFingerprints\":{\"");
  out->append(kFingerprintKey);
  out->append("\":\"");
  out->append(fingerprint(report, f, artifact.uri));
  out->append("\"}");
  if (f.string_number != kNoString) {
    out->append(",\"properties\":{\"string\":");
    append_decimal(f.string_number, out);
    out->push_back('}');
  }
  out->push_back('}');
}

// `help`, the lines of a check's help, as one paragraph.
std::string paragraph(const char* help) {
  std::string text = help;
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// The head of a SARIF log, up to the opening of its results.
std::string sarif_head(const Report& report) {
  std::string head = std::string("{\"$schema\":\"") + kSarifSchema +
                     "\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"" +
                     kProgramName + "\",\"version\":\"" + kProgramVersion + "\",\"rules\":[";
  for (size_t i = 0; i < report.rules.size(); ++i) {
    const CheckRule& rule = *report.rules[i];
    const std::string full = paragraph(rule.help);
    head += i == 0 ? "\n" : ",\n";
    head += "{\"id\":\"" + json_escape(rule.id) + "\",\"shortDescription\":{\"text\":\"" +
            json_escape(rule.description) + "\"},\"fullDescription\":{\"text\":\"" +
            json_escape(full) + "\"},\"help\":{\"text\":\"" +
            json_escape(std::string(rule.id) == kAcceptCheckName
                            ? full + "."
                            : full +
                                  ". A finding that is meant is accepted for its string by a "
                                  "line 'STRING " +
                                  rule.id + "' in an --accept file.") +
            "\"},\"defaultConfiguration\":{\"level\":\"" + severity_name(rule.severity) + "\"}}";
  }
  head += "]}}";
  if (!report.source_root.empty()) {
    head += ",\"originalUriBaseIds\":{\"" + std::string(kSourceRootBase) + "\":{\"uri\":\"" +
            json_escape(file_uri(report.source_root)) + "\"}}";
  }
  return head + ",\"columnKind\":\"unicodeCodePoints\",\"results\":[";
}

// Writes what the report holds once it holds a block, or all of it when `all`.
void flush_report(Report* report, Output* output, bool all) {
  if (report->to == output->out) {
    write_pending(output, &report->pending, all);
    return;
  }
  if (!all && report->pending.size() < kOutputBlockSize) return;
  write_to(output, report->to, report->pending);
  report->pending.clear();
  // A report on standard error (po import's, beside the source on standard output) is as
  // much the command's result as its output: a report that is lost fails the command too.
  if (report->to != output->out && (std::fflush(report->to) != 0 || std::ferror(report->to))) {
    keep_output_error(output, errno);
  }
}

// Writes one finding (nothing for the text format under -q).
void write_finding(Report* report, Output* output, const ReportFinding& finding) {
  begin_report(report, output);
  switch (report->format) {
    case ReportFormat::kText:
      if (report->quiet) break;
      append_text_line(finding, shown_file(report, finding.file), &report->pending);
      report->pending.push_back('\n');
      break;
    case ReportFormat::kJson:
      append_json_line(finding, &report->pending);
      break;
    case ReportFormat::kSarif:
      report->pending += report->findings == 0 ? "\n" : ",\n";
      append_sarif_result(report, finding, &report->pending);
      break;
    case ReportFormat::kGithub:
      append_github_line(report, finding, &report->pending);
      break;
    case ReportFormat::kHtml:  // the command writes the page once every finding is in
      break;
  }
  ++report->findings;
  flush_report(report, output, false);
}

}  // namespace

bool parse_report_format(const std::string& name, ReportFormat* format) {
  if (name == "text") {
    *format = ReportFormat::kText;
  } else if (name == "json") {
    *format = ReportFormat::kJson;
  } else if (name == "sarif") {
    *format = ReportFormat::kSarif;
  } else if (name == "github") {
    *format = ReportFormat::kGithub;
  } else if (name == "html") {
    *format = ReportFormat::kHtml;
  } else {
    return false;
  }
  return true;
}

bool check_report_format(const char*, const std::string& value, ValueProblem* problem) {
  ReportFormat format;
  if (parse_report_format(value, &format) && format != ReportFormat::kHtml) return true;
  problem->fault = ValueFault::kUnknownReportFormat;
  return false;
}

bool check_source_root(const char*, const std::string& value, ValueProblem* problem) {
  // "DIR/." is the directory itself where DIR is a link to one.
  FileStatus status;
  if (!value.empty() && status_of_path((value + "/.").c_str(), &status) &&
      status.kind == FileKind::kDirectory) {
    return true;
  }
  problem->fault = ValueFault::kNoDirectory;
  return false;
}

std::vector<const CheckRule*> command_rules(uint8_t command) {
  std::vector<const CheckRule*> rules;
  for (size_t i = 0; i < kCheckTableSize; ++i) {
    const CheckRule& rule = kCheckTable[i];
    if ((rule.commands & command) == 0) continue;
    if (rule_index(rules, rule.id) == rules.size()) rules.push_back(&rule);
  }
  return rules;
}

int setup_report(const Arguments& arguments, Output* output, FILE* to, uint8_t command,
                 const char* help_command, Report* report) {
  const std::string* format = last_option_value(arguments, "--format");
  if (format != nullptr) parse_report_format(*format, &report->format);
  report->quiet = has_option(arguments, "-q");
  report->warnings_are_errors = has_option(arguments, "--warnings-are-errors");
  report->to = to;
  report->command = command;
  report->rules = command_rules(command);
  if (report->quiet && report->format != ReportFormat::kText) {
    return usage_error(output,
                       "-q prints the summary of the text format, which json, sarif and github "
                       "have none of",
                       help_command);
  }
  if (report->format == ReportFormat::kSarif || report->format == ReportFormat::kGithub) {
    const std::string* root = last_option_value(arguments, "--source-root");
    report->cwd = working_directory();
    if (!report->cwd.empty()) {
      report->source_root =
          absolute_path(root == nullptr ? "." : *root, report->cwd, kWindowsNames, true);
    }
  }
  const std::string* accept = last_option_value(arguments, "--accept");
  if (accept != nullptr && is_standard_input(accept->c_str())) {
    for (const char* file : arguments.files) {
      if (is_standard_input(file)) {
        return usage_error(output, "--accept and a file cannot both be standard input (-)",
                           help_command);
      }
    }
  }
  if (accept != nullptr) {
    std::vector<uint8_t> bytes;
    report->accepted.name = report_name(accept->c_str());
    report->accepted.shown = shown_input_name(accept->c_str());
    WholeFileFault fault;
    if (!read_whole_file(accept->c_str(), output->out_file, &bytes, &fault)) {
      print_error(output, "%s", describe_whole_file_fault(report->accepted.shown, fault).c_str());
      return kVldstrUsage;
    }
    AcceptFault wrong;
    if (!parse_accept_list(std::string(bytes.begin(), bytes.end()), command, &report->accepted,
                           &wrong)) {
      return usage_error(output, describe_accept_fault(report->accepted.shown, wrong),
                         help_command);
    }
  }
  return kVldstrOk;
}

void begin_report(Report* report, Output* output) {
  if (report->begun) return;
  report->begun = true;
  if (report->format == ReportFormat::kSarif) report->pending += sarif_head(*report);
  flush_report(report, output, false);
}

bool report_finding(Report* report, Output* output, const ReportFinding& finding) {
  if (accept_finding(&report->accepted, finding)) {
    ++report->accepted_count;
    return false;
  }
  switch (finding.severity) {
    case Severity::kError:
      ++report->errors;
      break;
    case Severity::kWarning:
      ++report->warnings;
      break;
    case Severity::kNote:
      ++report->notes;
      break;
  }
  write_finding(report, output, finding);
  return true;
}

void report_line(Report* report, Output* output, const std::string& line) {
  begin_report(report, output);
  report->pending += line + "\n";
  flush_report(report, output, false);
}

void report_stale_acceptances(Report* report, Output* output) {
  for (const ReportFinding& stale : stale_acceptances(report->accepted)) {
    ++report->warnings;
    write_finding(report, output, stale);
  }
}

void end_report(Report* report, Output* output, const std::string& summary, bool complete,
                const std::string& failure) {
  begin_report(report, output);
  if (report->format == ReportFormat::kText && !summary.empty()) {
    report->pending += summary;
    if (report->accepted_count != 0) {
      report->pending += ", " + std::to_string(report->accepted_count) + " accepted";
    }
    report->pending += "\n";
  }
  // A run that stopped at a read error says so, so that its results are not taken for all.
  if (report->format == ReportFormat::kSarif) {
    report->pending += complete ? "],\"invocations\":[{\"executionSuccessful\":true"
                                : "],\"invocations\":[{\"executionSuccessful\":false";
    if (!failure.empty()) {
      report->pending +=
          ",\"toolExecutionNotifications\":[{\"level\":\"error\",\"message\":"
          "{\"text\":\"" +
          json_escape(failure) + "\"}}]";
    }
    report->pending += "}]}]}\n";
  }
  flush_report(report, output, true);
}

void fail_report(Report* report, Output* output, const std::string& why) {
  if (report->format != ReportFormat::kSarif) return;
  end_report(report, output, "", false, output->last_error.empty() ? why : output->last_error);
}

std::vector<const CheckRule*> selectable_rules(uint8_t command) {
  std::vector<const CheckRule*> rules;
  for (const CheckRule* rule : command_rules(command)) {
    const std::string id = rule->id;
    if (id != kAcceptCheckName && id != kIdenticalCheckName) rules.push_back(rule);
  }
  return rules;
}

namespace {

// The names of `list`, split at its commas.
std::vector<std::string> list_names(const std::string& list) {
  std::vector<std::string> names;
  size_t begin = 0;
  for (;;) {
    const size_t comma = list.find(',', begin);
    names.push_back(list.substr(begin, comma == std::string::npos ? comma : comma - begin));
    if (comma == std::string::npos) return names;
    begin = comma + 1;
  }
}

// Whether `id` names one of `rules`.
bool names_rule(const std::vector<const CheckRule*>& rules, const std::string& id) {
  return rule_index(rules, id) < rules.size();
}

}  // namespace

bool check_source_check_list(const char*, const std::string& value, ValueProblem* problem) {
  const std::vector<const CheckRule*> rules = selectable_rules(kForCheck);
  for (const std::string& id : list_names(value)) {
    if (names_rule(rules, id)) continue;
    problem->fault = ValueFault::kUnknownCheck;
    problem->check = id;
    for (const CheckRule* rule : rules) problem->checks.push_back(rule->id);
    return false;
  }
  return true;
}

std::vector<std::string> selected_check_ids(const Arguments& arguments, uint8_t command) {
  bool only_given = false;
  std::vector<std::string> only;
  std::vector<std::string> skip;
  for (const OptionValue& option : arguments.options) {
    const bool is_only = std::string(option.name) == "--only";
    if (!is_only && std::string(option.name) != "--skip") continue;
    only_given = only_given || is_only;
    for (const std::string& id : list_names(option.value)) (is_only ? only : skip).push_back(id);
  }
  std::vector<std::string> ids;
  for (const CheckRule* rule : selectable_rules(command)) {
    const std::string id = rule->id;
    const auto in = [&id](const std::vector<std::string>& names) {
      for (const std::string& name : names) {
        if (name == id) return true;
      }
      return false;
    };
    if ((!only_given || in(only)) && !in(skip)) ids.push_back(id);
  }
  return ids;
}

int report_status(const Report& report) {
  if (report.errors > 0 || (report.warnings_are_errors && report.warnings > 0)) {
    return kVldstrFindings;
  }
  return kVldstrOk;
}

std::string format_finding_line(const ReportFinding& f) {
  std::string line;
  append_text_line(f, quote_name(f.file.c_str()), &line);
  return line;
}

std::string json_escape(const std::string& bytes) {
  std::string out;
  append_json_escaped(bytes, &out);
  return out;
}

void append_json_escaped(const std::string& bytes, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t byte = data[at];
    if (byte >= 0x80) {
      const size_t length = utf8_sequence_length(data + at, bytes.size() - at);
      if (length == 0) {
        out->append("\xEF\xBF\xBD");  // U+FFFD REPLACEMENT CHARACTER
        ++at;
      } else {
        out->append(bytes, at, length);
        at += length;
      }
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      out->append("\\u00");
      out->push_back(kHex[byte >> 4]);
      out->push_back(kHex[byte & 15]);
    } else {
      out->push_back(static_cast<char>(byte));
    }
    ++at;
  }
}

std::string uri_path_of(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char c : path) {
    const auto byte = static_cast<uint8_t>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~' || byte == '/';
    if (unreserved) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 15]);
    }
  }
  return uri;
}

namespace {

// Whether `text` starts with a drive letter and its colon: "C:".
bool has_drive(const std::string& text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The names of `rest`, a path below its root: "." and empty names dropped, and each ".." taking
// away the name before it, never climbing above the root.
std::vector<std::string> resolved_names(const std::string& rest) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(at, end - at);
    if (part == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!part.empty() && part != ".") {
      names.push_back(part);
    }
    at = end + 1;
  }
  return names;
}

}  // namespace

std::string absolute_path(const std::string& name, const std::string& cwd, bool windows,
                          bool directory) {
  std::string path = name;
  if (windows) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
  }
  // The part that no ".." climbs above: "/", "C:/" or "//server/share/".
  std::string prefix;
  std::string rest;
  if (windows && path.compare(0, 2, "//") == 0) {
    size_t end = path.find('/', 2);
    end = end == std::string::npos ? path.size() : path.find('/', end + 1);
    if (end == std::string::npos) end = path.size();
    prefix = path.substr(0, end) + "/";
    rest = end < path.size() ? path.substr(end + 1) : "";
  } else if (windows && has_drive(path)) {
    prefix = path.substr(0, 2) + "/";
    rest = path.substr(2);
    // "C:name" is relative to the working directory when that is on drive C.
    if (!rest.empty() && rest[0] != '/' && has_drive(cwd) && (cwd[0] | 0x20) == (path[0] | 0x20)) {
      return absolute_path(cwd + "/" + rest, cwd, windows, directory);
    }
  } else if (!path.empty() && path[0] == '/') {
    prefix = windows && has_drive(cwd) ? cwd.substr(0, 2) + "/" : "/";
    rest = path.substr(1);
  } else {
    return absolute_path(cwd + "/" + path, cwd, windows, directory);
  }
  const std::vector<std::string> names = resolved_names(rest);
  std::string result = prefix;
  for (size_t i = 0; i < names.size(); ++i) result += (i == 0 ? "" : "/") + names[i];
  if (directory && !names.empty()) result += "/";
  return result;
}

ArtifactUri artifact_uri(const std::string& name, const std::string& cwd, const std::string& root,
                         bool windows) {
  if (cwd.empty()) {
    std::string path = name;
    if (windows) {
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
    }
    return ArtifactUri{uri_path_of(path), true};
  }
  const std::string path = absolute_path(name, cwd, windows, false);
  if (lies_in(path, root, windows)) return ArtifactUri{uri_path_of(path.substr(root.size())), true};
  return ArtifactUri{file_uri(path), false};
}

std::string github_escape(const std::string& text, bool property) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // A control byte other than the line ends the runner decodes would reach the job's log as
    // it is, where an escape sequence in a file's name could pass for the runner's own output.
    if (c == '%' || byte < 0x20 || byte == 0x7F || (property && (c == ':' || c == ','))) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

uint32_t code_point_column(ByteView line, size_t offset, const TextEncoding* encoding) {
  if (offset > line.size()) offset = line.size();
  if (encoding != nullptr && encoding->single_byte) return static_cast<uint32_t>(offset + 1);
  if (encoding != nullptr && !encoding->utf8) {
    const ConversionResult converted = convert_to_utf8(encoding->name, line.data(), offset);
    if (converted.error == ConversionError::kNone) {
      return code_point_column(converted.output, converted.output.size(), nullptr);
    }
  }
  uint32_t column = 1;
  size_t at = 0;
  while (at < offset) {
    const size_t length =
        line[at] < 0x80 ? 1 : utf8_sequence_length(line.data() + at, line.size() - at);
    at += length == 0 ? 1 : length;
    ++column;
  }
  return column;
}
