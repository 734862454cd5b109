// Findings a translator has accepted, one string and one check at a time, kept in a small
// file beside the translation: lines "STRING CHECK", '#' to the end of a line a comment. An
// accepted finding is left out of the report and its counts; an acceptance that matches no
// finding is stale, and is reported so that the file does not outlive its reasons.
#ifndef VLDSTRC_ACCEPT_LIST_H_
#define VLDSTRC_ACCEPT_LIST_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "check_table.h"
#include "report_finding.h"

// One line of the file: the string, the check, its line, and whether a finding met it.
struct Acceptance {
  uint64_t string_number;
  std::string check;
  uint32_t line;
  bool used;
};

// The acceptances of one file: `name` as reports take it, `shown` as messages name it.
struct AcceptList {
  std::string name;
  std::string shown;
  std::vector<Acceptance> entries;
  // The entries of each string and check, "N CHECK", so that a finding is looked up at once
  // however long the file: a source can have millions of findings.
  std::unordered_map<std::string, std::vector<size_t>> index;
};

// Reads the file's `bytes` into `list`, whose names are set; `command` (one CheckCommand) is
// the command whose checks it may accept. A UTF-8 byte-order mark at the start is skipped, as
// editors on Windows save one. False at the first line that is not an acceptance of one of
// them, with "FILE:LINE: why" in `error`.
bool parse_accept_list(const std::string& bytes, uint8_t command, AcceptList* list,
                       std::string* error);

// Whether `finding` is accepted; marks the acceptances that match it as used.
bool accept_finding(AcceptList* list, const ReportFinding& finding);

// A warning for each acceptance that no finding met, at its line in the file.
std::vector<ReportFinding> stale_acceptances(const AcceptList& list);

#endif  // VLDSTRC_ACCEPT_LIST_H_
