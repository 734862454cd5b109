/*
 * Carries a command's findings from its options to the closing summary. setup_report fills a
 * CommandReport from the arguments and the accept list, and start_report opens the output. Each
 * finding is then either held back as accepted or counted and written. Stale acceptances can be
 * told only after the last finding, and finish_report closes with the summary.
 */
#include "report_options.h"

#include <utility>

#include "table_input.h"
#include "text_format.h"
#include "whole_file.h"

bool check_report_format(const char* name, const std::string& value, std::string* error) {
  ReportFormat format;
  // The page format parses too, but is refused here.
  if (parse_report_format(value, &format) && format != ReportFormat::kHtml) return true;
  *error = format_text("%s: unknown format '%s'; the formats are text, json and sarif", name,
                       value.c_str());
  return false;
}

int setup_report(const Arguments& arguments, Output* output, FILE* to,
                 std::vector<ReportRule> rules, const char* help_command, CommandReport* report) {
  const std::string* format = last_option_value(arguments, "--format");
  // Without --format the report keeps its default. The result of the parse is dropped, so a bad
  // value has to be refused before this point.
  if (format != nullptr) parse_report_format(*format, &report->report.format);
  report->report.quiet = has_option(arguments, "-q");
  report->report.to = to;
  if (report->report.quiet && report->report.format != ReportFormat::kText) {
    return usage_error(output,
                       "-q prints the summary of the text format, which json and sarif "
                       "have none of",
                       help_command);
  }
  // Standard input can be read only once, so it cannot serve both as the accept list and as an
  // input file. This is settled before anything is read.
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
    std::string error;
    report->accepted.shown = shown_input_name(accept->c_str());
    WholeFileFault fault;
    if (!read_whole_file(accept->c_str(), &bytes, &fault)) {
      print_error(output, "%s", describe_whole_file_fault(report->accepted.shown, fault).c_str());
      return kVldstrUsage;
    }
    if (!parse_accept_list(std::string(bytes.begin(), bytes.end()), rules, &report->accepted,
                           &error)) {
      return usage_error(output, error, help_command);
    }
  }
  // The rules are moved only now, because parse_accept_list above still reads them.
  report->report.rules = std::move(rules);
  return kVldstrOk;
}

void start_report(CommandReport* report, Output* output) { open_report(&report->report, output); }

bool report_finding(CommandReport* report, Output* output, const ReportFinding& finding) {
  // An accepted finding adds to accepted_count alone and to none of the severity counts.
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
  add_finding(&report->report, output, finding);
  return true;
}

void report_stale_acceptances(CommandReport* report, Output* output) {
  for (const ReportFinding& stale : stale_acceptances(report->accepted)) {
    // Counted as a warning without passing through accept_finding, so a stale acceptance cannot
    // itself be accepted.
    ++report->warnings;
    add_finding(&report->report, output, stale);
  }
}

void finish_report(CommandReport* report, Output* output, const std::string& summary) {
  // With 3 accepted, the summary "2 errors" becomes "2 errors, 3 accepted"; an empty summary stays
  // empty.
  const std::string accepted = report->accepted_count == 0 || summary.empty()
                                   ? ""
                                   : ", " + std::to_string(report->accepted_count) + " accepted";
  close_report(&report->report, output, summary + accepted);
}
