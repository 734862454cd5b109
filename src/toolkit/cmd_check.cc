#include <cerrno>
#include <string>
#include <vector>

#include "commands.h"
#include "device.h"
#include "platform.h"
#include "product.h"
#include "report_glance.h"
#include "report_options.h"
#include "report_text.h"
#include "source_check.h"
#include "source_lines.h"
#include "source_reader.h"
#include "table_input.h"
#include "text_encoding.h"

const char kCheckHelp[] =
    "Reports every construct the compiler reads in a way a C programmer would not expect, one\n"
    "line each\n"
    "  SOURCE:LINE:COLUMN: error|warning|note: CHECK: string N: what was found\n"
    "and ends with a summary line. An escape that gives a 0x00 byte (\\0, \\x00, \\256) is an\n"
    "error: the table keeps the byte, but its readers end the string there and number every\n"
    "later string one higher. Bytes that are not UTF-8 are notes, which do not change the exit\n"
    "status. A UTF-8 byte-order mark at the start, and an '&' before a space or at the end of\n"
    "a string (\"Black & White\", where the product takes the space for the accelerator; a\n"
    "literal '&' is '&&') are warnings. LINE is the line a text editor shows, COLUMN the byte\n"
    "in it, both from 1; a finding about the string count stands at the first string too\n"
    "many, or the last line. SOURCE - reads standard input.\n"
    "\n"
    "Options:\n"
    "  --encoding NAME  the encoding the product shows the strings in (CP1252, CP1251, ...,\n"
    "                   as iconv names them): a byte that is no text in it is an error, and\n"
    "                   a string of UTF-8 in a single-byte encoding a warning\n"
    "  --format FORMAT  text (the lines above), json (one object a line), sarif (SARIF\n"
    "                   2.1.0) or html (one page: the counts by check, where the findings\n"
    "                   fall, and each finding with its line); json and sarif have no summary\n"
    "  --statistics     behind the summary, the count of each check, errors first, and the\n"
    "                   ranges of strings where the findings cluster (text format)\n"
    "  -q               print only the summary line\n"
    "  --accept FILE    leave out the findings FILE accepts: lines 'STRING CHECK', '#' starts\n"
    "                   a comment; an accepted finding that no longer occurs is a warning\n"
    "\n"
    "Checks: nul (error), hex-escape, decimal-escape, backslash, lone-cr, end-marker,\n"
    "line-length, nul-byte, string-count (warnings), not-utf8 (notes).\n"
    "Exit status: 0 no errors or warnings, 1 errors or warnings, 2 usage or I/O error.";

namespace {

// Where the findings about the source as a whole stand: a string count over the product's at
// the first string too many, one under it at the last line (1:1 in an empty file).
struct WholeFilePlaces {
  uint32_t first_extra_line = 0;
  uint32_t last_line = 0;
};

// `finding` of the file as a whole placed at its line, column 1.
CheckFinding placed(CheckFinding finding, const WholeFilePlaces& places) {
  if (finding.line != 0) return finding;
  finding.line =
      finding.kind == CheckKind::kTooManyStrings ? places.first_extra_line : places.last_line;
  finding.column = 1;
  return finding;
}

}  // namespace

// check: reports every finding as the line that holds it is read, and the summary.
int cmd_check(const Arguments& arguments, Output* output) {
  const char* name = file_or(arguments, 0, kSourceName);
  const std::string shown = shown_input_name(name);
  CommandReport report;
  const int setup = setup_report(arguments, output, output->out, check_rules(), "check", &report);
  if (setup != kVldstrOk) return setup;
  Glance glance;
  const int asked = setup_glance(arguments, report, output, "check", &glance);
  if (asked != kVldstrOk) return asked;
  TextEncoding encoding;
  SourceCheckSettings settings;
  if (const std::string* value = last_option_value(arguments, "--encoding")) {
    encoding = describe_text_encoding(*value);
    settings.encoding = &encoding;
  }
  const InputFile file(open_input(output, name));
  if (file == nullptr) return kVldstrUsage;
  SourceLines lines;
  open_source_lines(source_device_of_stream(file.get()), &lines);
  CheckProgress progress;
  WholeFilePlaces places;
  std::vector<CheckFinding> findings;
  ReportFinding reported{};
  start_report(&report, output);
  while (!output_failed(*output) && next_source_line(&lines)) {
    const uint64_t string_number = progress.strings;
    findings.clear();
    check_line(line_view(lines), &progress, &findings, settings);
    places.last_line = line_view(lines).line_number;
    if (string_number <= kExpectedStringCount && progress.strings > kExpectedStringCount) {
      places.first_extra_line = places.last_line;
    }
    for (const CheckFinding& finding : findings) {
      fill_check_report_finding(shown.c_str(), finding, string_number, &reported);
      if (report_finding(&report, output, reported)) {
        FindingSubject subject;
        subject.is_line = true;
        subject.line = ByteView(line_view(lines).bytes, line_view(lines).length);
        subject.line_column = line_view(lines).column;
        glance_finding(&glance, reported, subject);
      }
    }
  }
  if (source_failed(lines.reader)) {
    const int error = read_error_cause(file.get(), errno);
    close_report(&report.report, output, "", false);
    report_read_error(output, shown.c_str(), error);
    return kVldstrUsage;
  }
  if (output_failed(*output)) return kVldstrUsage;
  findings.clear();
  check_string_count(&progress, &findings);
  for (const CheckFinding& finding : findings) {
    const ReportFinding about_file =
        check_report_finding(shown.c_str(), placed(finding, places), kNoString);
    if (report_finding(&report, output, about_file)) {
      glance_finding(&glance, about_file, FindingSubject{});
    }
  }
  glance_stale_acceptances(&glance, report);
  report_stale_acceptances(&report, output);
  CheckProgress counted = progress;
  counted.errors = report.errors;
  counted.warnings = report.warnings;
  counted.notes = report.notes;
  const std::string summary = format_check_summary(shown.c_str(), counted);
  finish_report(&report, output, summary);
  write_glance(glance, output,
               PageHead{"check", {shown}, summary, progress.strings, report.report.rules, '&'});
  return report.errors > 0 || report.warnings > 0 ? kVldstrFindings : kVldstrOk;
}
