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

// Why a line of an acceptance list accepts nothing: not two words, or a first that is no
// string number, or a second that is no check of the command; `word` is that word.
enum class AcceptFaultKind { kNotTwoWords, kNoStringNumber, kNoCheck };

struct AcceptFault {
  AcceptFaultKind kind;
  uint32_t line;  // from 1
  std::string word;
};

// Reads the file's `bytes` into `list`, whose names are set; `command` (one CheckCommand) is
// the command whose checks it may accept. A UTF-8 byte-order mark at the start is skipped, as
// editors on Windows save one. False at the first line that is not an acceptance of one of
// them, with why in `fault`.
bool parse_accept_list(const std::string& bytes, uint8_t command, AcceptList* list,
                       AcceptFault* fault);

// The message for `fault` in the list shown as `shown`: "FILE:LINE: why".
std::string describe_accept_fault(const std::string& shown, const AcceptFault& fault);

// Whether `finding` is accepted; marks the acceptances that match it as used.
bool accept_finding(AcceptList* list, const ReportFinding& finding);

// A warning for each acceptance that no finding met, at its line in the file.
std::vector<ReportFinding> stale_acceptances(const AcceptList& list);

#endif  // VLDSTRC_ACCEPT_LIST_H_
