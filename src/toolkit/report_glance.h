// What check and compare add to their reports for a reader at a glance: --statistics behind
// the text report's summary, and the HTML page of --format html, both from a tally of the
// findings as they are reported.
#ifndef VLDSTRC_REPORT_GLANCE_H_
#define VLDSTRC_REPORT_GLANCE_H_

#include <string>

#include "finding_tally.h"
#include "options.h"
#include "output.h"
#include "report.h"
#include "report_page.h"

// The check of --format's value for the commands that write the page: text, json, sarif,
// github or html.
bool check_page_report_format(const char* name, const std::string& value, ValueProblem* problem);

// What a command was asked to add, and the findings tallied for it.
struct Glance {
  bool statistics = false;  // --statistics
  bool page = false;        // --format html
  FindingTally tally;
};

// Reads --statistics and whether the report is the page, for `report` set up already; returns
// kVldstrOk, or the exit status of a usage error, whose message it has written.
int setup_glance(const Arguments& arguments, const Report& report, Output* output,
                 const char* help_command, Glance* glance);

// Tallies a finding that the report took, with what it is about.
void glance_finding(Glance* glance, const ReportFinding& finding, const FindingSubject& subject);

// Tallies the stale acceptances that report_stale_acceptances is about to report.
void glance_stale_acceptances(Glance* glance, const Report& report);

// Writes what is asked for behind the finished report: the statistics, or the page.
void write_glance(const Glance& glance, Output* output, const PageHead& head);

#endif  // VLDSTRC_REPORT_GLANCE_H_
