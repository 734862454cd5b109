#include "report.h"

#include <cerrno>

#include "utf8.h"

namespace {

constexpr char kSarifSchema[] =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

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

// `text` in double quotes, escaped for JSON.
std::string json_string(const std::string& text) {
  std::string quoted;
  append_json_string(text, &quoted);
  return quoted;
}

// The index of the rule `id` in `rules`, or rules.size() when it has none.
size_t rule_index(const std::vector<ReportRule>& rules, const std::string& id) {
  for (size_t i = 0; i < rules.size(); ++i) {
    if (id == rules[i].id) return i;
  }
  return rules.size();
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

// Appends one finding as a SARIF result.
void append_sarif_result(const ReportFinding& f, const std::vector<ReportRule>& rules,
                         std::string* out) {
  const size_t index = rule_index(rules, f.check);
  out->append("{\"ruleId\":");
  append_json_string(f.check, out);
  if (index < rules.size()) {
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
  out->append("\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
  append_json_string(uri_of_file(f.file), out);
  out->append("},\"region\":{\"startLine\":");
  append_decimal(f.line, out);
  out->append(",\"startColumn\":");
  append_decimal(f.column, out);
  out->append("}}}]");
  if (f.string_number != kNoString) {
    out->append(",\"properties\":{\"string\":");
    append_decimal(f.string_number, out);
    out->push_back('}');
  }
  out->push_back('}');
}

// The head of a SARIF log, up to the opening of its results.
std::string sarif_head(const std::vector<ReportRule>& rules) {
  std::string head = std::string("{\"$schema\":\"") + kSarifSchema +
                     "\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"" +
                     kProgramName + "\",\"version\":\"" + kProgramVersion + "\",\"rules\":[";
  for (size_t i = 0; i < rules.size(); ++i) {
    head += std::string(i == 0 ? "" : ",") + "\n{\"id\":" + json_string(rules[i].id) +
            ",\"shortDescription\":{\"text\":" + json_string(rules[i].description) + "}}";
  }
  return head + "]}},\"results\":[";
}

// Writes what the report holds once it holds a block, or all of it when `all`.
void flush_report(Report* report, Output* output, bool all) {
  if (!all && report->pending.size() < kOutputBlockSize) return;
  write_to(output, report->to, report->pending);
  report->pending.clear();
  // A report on standard error (po import's, beside the source on standard output) is as
  // much the command's result as its output: a report that is lost fails the command too.
  if (report->to != output->out && (std::fflush(report->to) != 0 || std::ferror(report->to))) {
    keep_output_error(output, errno);
  }
}

}  // namespace

bool parse_report_format(const std::string& name, ReportFormat* format) {
  if (name == "text") {
    *format = ReportFormat::kText;
  } else if (name == "json") {
    *format = ReportFormat::kJson;
  } else if (name == "sarif") {
    *format = ReportFormat::kSarif;
  } else if (name == "html") {
    *format = ReportFormat::kHtml;
  } else {
    return false;
  }
  return true;
}

std::string format_finding_line(const ReportFinding& f) {
  std::string line;
  append_finding_line(f, &line);
  return line;
}

void append_finding_line(const ReportFinding& f, std::string* out) {
  // Put together piece by piece rather than through printf or temporaries: a source can hold
  // millions of findings.
  out->append(f.file);
  out->push_back(':');
  append_decimal(f.line, out);
  out->push_back(':');
  append_decimal(f.column, out);
  out->append(": ");
  out->append(severity_name(f.severity));
  out->append(": ");
  out->append(f.check);
  out->append(": ");
  if (f.string_number != kNoString) {
    out->append("string ");
    append_decimal(f.string_number, out);
    out->append(": ");
  }
  out->append(f.message);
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

std::string uri_of_file(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char c : name) {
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

void open_report(Report* report, Output* output) {
  if (report->format == ReportFormat::kSarif) report->pending += sarif_head(report->rules);
  flush_report(report, output, false);
}

void add_finding(Report* report, Output* output, const ReportFinding& finding) {
  switch (report->format) {
    case ReportFormat::kText:
      if (report->quiet) break;
      append_finding_line(finding, &report->pending);
      report->pending.push_back('\n');
      break;
    case ReportFormat::kJson:
      append_json_line(finding, &report->pending);
      break;
    case ReportFormat::kSarif:
      report->pending += report->findings == 0 ? "\n" : ",\n";
      append_sarif_result(finding, report->rules, &report->pending);
      break;
    case ReportFormat::kHtml:
      break;
  }
  ++report->findings;
  flush_report(report, output, false);
}

void add_report_line(Report* report, Output* output, const std::string& line) {
  report->pending += line + "\n";
  flush_report(report, output, false);
}

void close_report(Report* report, Output* output, const std::string& summary, bool complete) {
  if (report->format == ReportFormat::kText && !summary.empty()) {
    report->pending += summary + "\n";
  }
  // A run that stopped at a read error says so, so that its results are not taken for all.
  if (report->format == ReportFormat::kSarif) {
    report->pending += complete ? "],\"invocations\":[{\"executionSuccessful\":true}]}]}\n"
                                : "],\"invocations\":[{\"executionSuccessful\":false}]}]}\n";
  }
  flush_report(report, output, true);
}
