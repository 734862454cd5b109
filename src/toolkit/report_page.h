// The report of check or compare as one HTML page that a browser shows without a network or
// a script: the counts by check, a strip of the string range that shows where the findings
// fall (a run the translation has shifted as a band), and the findings grouped by check, each
// with its pair of strings side by side and the construct its check compares marked.
#ifndef VLDSTRC_REPORT_PAGE_H_
#define VLDSTRC_REPORT_PAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "finding_tally.h"
#include "report.h"

// What the page says about the run beside its findings.
struct PageHead {
  std::string command;             // "check" or "compare"
  std::vector<std::string> files;  // the names as shown: the source, or reference and translation
  std::string summary;             // the text report's summary line
  uint64_t string_count = 0;       // the strings the findings' numbers range over
  std::vector<const CheckRule*> rules;  // what each check checks
  uint8_t accelerator = '&';
};

// What the page shows, so that it stays small whatever the findings: each string or line in at
// most kShownTextBytes of HTML, each message in kShownMessageBytes; the findings a check keeps
// whole, up to kPageRows on the page in all, a check's share never fewer than
// kRowsPerCheckAtLeast (the heaviest checks come first); the rest listed by string.
constexpr size_t kShownTextBytes = 300;
constexpr size_t kShownMessageBytes = 400;
constexpr size_t kPageRows = 800;
constexpr size_t kRowsPerCheckAtLeast = 10;

// The whole page, UTF-8, with its line end.
std::string render_report_page(const FindingTally& tally, const PageHead& head);

#endif  // VLDSTRC_REPORT_PAGE_H_
