#include <string>
#include <vector>

#include "commands.h"
#include "device.h"
#include "platform.h"
#include "product.h"
#include "report.h"
#include "report_glance.h"
#include "source_check.h"
#include "source_lines.h"
#include "source_reader.h"
#include "table_input.h"
#include "table_text.h"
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
    "                   as iconv names them): a byte that is no text in it is an error, as\n"
    "                   is a character of CP932, CP936 or CP950 whose second byte, 0x5C,\n"
    "                   the compiler reads as a backslash; a string of UTF-8 in a\n"
    "                   single-byte encoding is a warning\n"
    "  --only CHECKS    run only these checks (names separated by commas)\n"
    "  --skip CHECKS    leave these checks out; a set that leaves none is refused\n"
    "  --warnings-are-errors\n"
    "                   exit with 1 on warnings too\n"
    "  --format FORMAT  text (the lines above), json (one object a line), sarif (SARIF\n"
    "                   2.1.0), github (GitHub Actions annotations) or html (one page: the\n"
    "                   counts by check, where the findings fall, and each finding with its\n"
    "                   line); only text has a summary\n"
    "  --statistics     behind the summary, the count of each check, errors first, and the\n"
    "                   ranges of strings where the findings cluster (text format)\n"
    "  --source-root DIR  sarif and github: name files relative to DIR, the working\n"
    "                   directory unless given; a file outside it by its absolute name\n"
    "  -q               print only the summary line\n"
    "  --accept FILE    leave out the findings FILE accepts: lines 'STRING CHECK', '#' starts\n"
    "                   a comment; an accepted finding that no longer occurs is a warning\n"
    "\n"
    "{checks}\n"
    "Exit status: 0 no errors, 1 errors (or warnings with --warnings-are-errors), 2 usage or\n"
    "I/O error.";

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

// The kinds of finding that --only and --skip leave to report.
struct SelectedKinds {
  bool kind[kCheckKindCount];
};

// The kinds of the checks that `arguments` select.
SelectedKinds selected_kinds(const Arguments& arguments) {
  const std::vector<std::string> ids = selected_check_ids(arguments, kForCheck);
  SelectedKinds selected{};
  for (size_t kind = 0; kind < kCheckKindCount; ++kind) {
    const char* id = check_kind_name(static_cast<CheckKind>(kind));
    for (const std::string& wanted : ids) selected.kind[kind] = selected.kind[kind] || wanted == id;
  }
  return selected;
}

// How far into a line the findings stand in characters: the characters of the pieces of a
// split line before the one being read.
struct CharacterPlaces {
  bool wanted = false;  // only SARIF and github count them
  const TextEncoding* encoding = nullptr;
  uint32_t before = 0;
};

// The report's finding of `finding` in the line `line`.
void fill_finding(const std::string& name, const CheckFinding& finding, uint64_t string_number,
                  const LineView& line, const CharacterPlaces& places, ReportFinding* reported) {
  fill_check_report_finding(name.c_str(), finding, string_number, reported);
  reported->subject = ByteView(line.bytes, line.length);
  reported->char_column = 0;
  if (places.wanted && finding.line == line.line_number && finding.column >= line.column) {
    reported->char_column =
        places.before + code_point_column(ByteView(line.bytes, line.length),
                                          finding.column - line.column, places.encoding);
  }
}

// One run of check: the name its findings are reported under, the checks it keeps, and where
// its findings go.
struct CheckRun {
  const std::string& reported_name;
  const SelectedKinds& selected;
  Report* report;
  Glance* glance;
  Output* output;
};

// Reports the findings of `line`, string `string_number`, that the run keeps.
void report_line_findings(const CheckRun& run, const std::vector<CheckFinding>& findings,
                          uint64_t string_number, const LineView& line,
                          const CharacterPlaces& characters, ReportFinding* reported) {
  for (const CheckFinding& finding : findings) {
    if (!run.selected.kind[static_cast<size_t>(finding.kind)]) continue;
    fill_finding(run.reported_name, finding, string_number, line, characters, reported);
    if (report_finding(run.report, run.output, *reported)) {
      FindingSubject subject;
      subject.is_line = true;
      subject.line = ByteView(line.bytes, line.length);
      subject.line_column = line.column;
      glance_finding(run.glance, *reported, subject);
    }
  }
}

// Reads the source line by line until its end, a failed read or a failed output, and reports
// the findings of each line as it is read; counts the strings into `progress` and notes where
// the findings about the file as a whole will stand. Returns the read that ended it: kEnd,
// kFailed, or kLine when the output failed.
SourceRead check_lines(const CheckRun& run, const SourceCheckSettings& settings,
                       CharacterPlaces characters, SourceLines* lines, CheckProgress* progress,
                       WholeFilePlaces* places) {
  std::vector<CheckFinding> findings;
  ReportFinding reported{};
  for (;;) {
    if (output_failed(*run.output)) return SourceRead{SourceReadStatus::kLine, 0};
    const SourceRead read = next_source_line(lines);
    if (read.status != SourceReadStatus::kLine) return read;
    const uint64_t string_number = progress->strings;
    const LineView line = line_view(*lines);
    findings.clear();
    check_line(line, progress, &findings, settings);
    places->last_line = line.line_number;
    if (string_number <= kExpectedStringCount && progress->strings > kExpectedStringCount) {
      places->first_extra_line = places->last_line;
    }
    if (line.column == 1) characters.before = 0;
    report_line_findings(run, findings, string_number, line, characters, &reported);
    if (characters.wanted) {
      characters.before +=
          code_point_column(ByteView(line.bytes, line.length), line.length, characters.encoding) -
          1;
    }
  }
}

// Reports the findings about the source as a whole, the string count, where `places` puts them.
void check_whole_file(const CheckRun& run, const WholeFilePlaces& places,
                      CheckProgress* progress) {
  std::vector<CheckFinding> findings;
  check_string_count(progress, &findings);
  for (const CheckFinding& finding : findings) {
    if (!run.selected.kind[static_cast<size_t>(finding.kind)]) continue;
    const ReportFinding about_file =
        check_report_finding(run.reported_name.c_str(), placed(finding, places), kNoString);
    if (report_finding(run.report, run.output, about_file)) {
      glance_finding(run.glance, about_file, FindingSubject{});
    }
  }
}

// Reports what is known once the whole source `shown` is read: the findings about the file as
// a whole, the acceptances that matched nothing, the summary and the glance page. Returns the
// exit status.
int finish_check(const CheckRun& run, const std::string& shown, const WholeFilePlaces& places,
                 CheckProgress* progress) {
  Report& report = *run.report;
  check_whole_file(run, places, progress);
  glance_stale_acceptances(run.glance, report);
  report_stale_acceptances(&report, run.output);
  CheckProgress counted = *progress;
  counted.errors = report.errors;
  counted.warnings = report.warnings;
  counted.notes = report.notes;
  const std::string summary = format_check_summary(shown.c_str(), counted);
  end_report(&report, run.output, summary);
  write_glance(*run.glance, run.output,
               PageHead{"check", {shown}, summary, progress->strings, report.rules, '&'});
  return report_status(report);
}

}  // namespace

// check: reports every finding as the line that holds it is read, and the summary.
int cmd_check(const Arguments& arguments, Output* output) {
  const char* name = file_or(arguments, 0, kSourceName);
  const std::string shown = shown_input_name(name);
  const std::string reported_name = report_name(name);
  Report report;
  const int setup = setup_report(arguments, output, output->out, kForCheck, "check", &report);
  if (setup != kVldstrOk) return setup;
  if (selected_check_ids(arguments, kForCheck).empty()) {
    return usage_error(output, "--only and --skip leave no check to run", "check");
  }
  const SelectedKinds selected = selected_kinds(arguments);
  Glance glance;
  const int asked = setup_glance(arguments, report, output, "check", &glance);
  if (asked != kVldstrOk) return asked;
  TextEncoding encoding;
  SourceCheckSettings settings;
  if (const std::string* value = last_option_value(arguments, "--encoding")) {
    encoding = describe_text_encoding(*value);
    settings.encoding = &encoding;
  }
  CharacterPlaces characters;
  characters.wanted =
      report.format == ReportFormat::kSarif || report.format == ReportFormat::kGithub;
  characters.encoding = settings.encoding;
  const InputFile file(open_input(output, name));
  if (file == nullptr) {
    fail_report(&report, output, "cannot open " + shown);
    return kVldstrUsage;
  }
  SourceLines lines;
  open_source_lines(source_device_of_stream(file.get()), &lines);
  const CheckRun run{reported_name, selected, &report, &glance, output};
  CheckProgress progress;
  WholeFilePlaces places;
  use_output_writer(output);
  begin_report(&report, output);
  const SourceRead read = check_lines(run, settings, characters, &lines, &progress, &places);
  if (read.status == SourceReadStatus::kFailed) {
    report_read_error(output, shown.c_str(), read.error);
    end_report(&report, output, "", false, output->last_error);
    return kVldstrUsage;
  }
  if (output_failed(*output)) return kVldstrUsage;
  return finish_check(run, shown, places, &progress);
}
