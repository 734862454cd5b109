/*
 * Adds an at-a-glance view to a finished report. setup_glance decides which of the two is wanted,
 * the findings then build up one shared tally, and write_glance renders it once at the end. With
 * neither wanted, nothing is tallied.
 */
#include "report_glance.h"

#include "text_format.h"

bool check_page_report_format(const char*, const std::string& value, ValueProblem* problem) {
  ReportFormat format;
  if (parse_report_format(value, &format)) return true;
  problem->fault = ValueFault::kUnknownPageFormat;
  return false;
}

int setup_glance(const Arguments& arguments, const Report& report, Output* output,
                 const char* help_command, Glance* glance) {
  glance->statistics = has_option(arguments, "--statistics");
  glance->page = report.format == ReportFormat::kHtml;
  if (glance->statistics && report.format != ReportFormat::kText) {
    return usage_error(output,
                       "--statistics follows the summary of the text format; the html page "
                       "holds them already, json, sarif and github have no summary",
                       help_command);
  }
  return kVldstrOk;
}

void glance_finding(Glance* glance, const ReportFinding& finding, const FindingSubject& subject) {
  if (glance->statistics || glance->page) tally_finding(&glance->tally, finding, subject);
}

// An empty FindingSubject goes with each, since a stale acceptance comes from the accept list and
// not from a compared string.
void glance_stale_acceptances(Glance* glance, const Report& report) {
  if (!glance->statistics && !glance->page) return;
  for (const ReportFinding& stale : stale_acceptances(report.accepted)) {
    tally_finding(&glance->tally, stale, FindingSubject{});
  }
}

void write_glance(const Glance& glance, Output* output, const PageHead& head) {
  if (output_failed(*output)) return;
  // The two cannot both be set, because setup_glance refuses --statistics for every format but
  // text.
  if (glance.statistics) {
    write_to(output, output->out, format_statistics(glance.tally, head.string_count));
  } else if (glance.page) {
    write_to(output, output->out, render_report_page(glance.tally, head));
  }
}
