// The options that every command reporting findings takes (--format, -q, --accept), and the
// report they set up: the findings go through it, the accepted ones are left out, and the
// stale acceptances are reported at its end.
#ifndef VLDSTRC_REPORT_OPTIONS_H_
#define VLDSTRC_REPORT_OPTIONS_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "accept_list.h"
#include "options.h"
#include "output.h"
#include "report.h"

// The check of --format's value: text, json or sarif.
bool check_report_format(const char* name, const std::string& value, std::string* error);

// A command's report and its acceptances, and what went through them.
struct CommandReport {
  Report report;
  AcceptList accepted;
  uint64_t errors = 0;  // findings reported, by severity
  uint64_t warnings = 0;
  uint64_t notes = 0;
  uint64_t accepted_count = 0;  // findings left out because they are accepted
};

// Sets up the report of `arguments` for the checks `rules`, to `to`, and reads the --accept
// file; returns kVldstrOk, or the exit status of a usage error or of a file it cannot read,
// whose message it has written. `help_command` is the command whose --help a usage error
// points to.
int setup_report(const Arguments& arguments, Output* output, FILE* to,
                 std::vector<ReportRule> rules, const char* help_command, CommandReport* report);

// Starts the report (the head of a SARIF log).
void start_report(CommandReport* report, Output* output);

// Reports `finding` unless it is accepted, and counts it; returns whether it was reported.
bool report_finding(CommandReport* report, Output* output, const ReportFinding& finding);

// Reports the acceptances that met no finding, as warnings: called once every finding is in.
void report_stale_acceptances(CommandReport* report, Output* output);

// Ends the report with `summary` (shown by the text format), to which ", N accepted" is added
// when findings were accepted.
void finish_report(CommandReport* report, Output* output, const std::string& summary);

#endif  // VLDSTRC_REPORT_OPTIONS_H_
