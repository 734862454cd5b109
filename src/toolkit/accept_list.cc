/*
 * Turns a small text file into a lookup of accepted findings and tracks which of its lines were
 * needed. parse_accept_list cuts the bytes into lines, and each line with words becomes an entry
 * plus its position in the index under "N CHECK". accept_finding builds the same key from a
 * finding and sets `used` on the entries it meets. stale_acceptances reads those flags, so it must
 * run after the last finding has been looked up.
 */
#include "accept_list.h"

#include <cstring>

namespace {

// Whether `byte` separates the words of a line.
bool is_blank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

// The words of `line` up to a '#'.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  // A '#' ends the line even inside a word: "12 punctuation#why" gives "12" and "punctuation".
  while (at < line.size() && line[at] != '#') {
    if (is_blank(line[at])) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < line.size() && line[at] != '#' && !is_blank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Reads a string number, decimal digits below 2^32; false when `word` is none.
bool read_string_number(const std::string& word, uint64_t* number) {
  // Ten digits hold 4294967295, the largest number taken, and keep `value` far from overflowing 64
  // bits; leading zeros count towards the ten.
  if (word.empty() || word.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  *number = value;
  return true;
}

// Whether `name` is the id of a check of `command` that a finding can have (not the stale
// warning).
bool is_acceptable_check(uint8_t command, const std::string& name) {
  return name != kAcceptCheckName && find_check_rule(name.c_str(), command) != nullptr;
}

// Reads line `number` into `list`; false with the reason in `fault`.
bool read_line(const std::string& line, uint32_t number, uint8_t command, AcceptList* list,
               AcceptFault* fault) {
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return true;
  uint64_t string_number = 0;
  if (words.size() != 2) {
    *fault = AcceptFault{AcceptFaultKind::kNotTwoWords, number, ""};
  } else if (!read_string_number(words[0], &string_number)) {
    *fault = AcceptFault{AcceptFaultKind::kNoStringNumber, number, words[0]};
  } else if (!is_acceptable_check(command, words[1])) {
    *fault = AcceptFault{AcceptFaultKind::kNoCheck, number, words[1]};
  } else {
    // The position is taken before the push_back below, so it is that of the new entry. Writing
    // the number anew drops leading zeros: "007" is filed under 7, as accept_finding looks it up.
    list->index[std::to_string(string_number) + " " + words[1]].push_back(list->entries.size());
    list->entries.push_back(Acceptance{string_number, words[1], number, false});
    return true;
  }
  return false;
}

}  // namespace

bool parse_accept_list(const std::string& bytes, uint8_t command, AcceptList* list,
                       AcceptFault* fault) {
  uint32_t number = 0;
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    // Only '\n' ends a line; the '\r' of a Windows ending stays in it and is_blank skips it.
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    ++number;
    // Entries of earlier lines stay in `list` after a failure.
    if (!read_line(bytes.substr(start, end - start), number, command, list, fault)) return false;
    start = end + 1;
  }
  return true;
}

std::string describe_accept_fault(const std::string& shown, const AcceptFault& fault) {
  std::string why;
  switch (fault.kind) {
    case AcceptFaultKind::kNotTwoWords:
      why = "a line is a string number and a check, such as '12 punctuation'";
      break;
    case AcceptFaultKind::kNoStringNumber:
      why = "'" + fault.word + "' is no string number";
      break;
    case AcceptFaultKind::kNoCheck:
      why = "'" + fault.word + "' is no check of this command";
      break;
  }
  return shown + ":" + std::to_string(fault.line) + ": " + why;
}

bool accept_finding(AcceptList* list, const ReportFinding& finding) {
  if (list->entries.empty() || finding.string_number == kNoString) return false;
  const auto found = list->index.find(std::to_string(finding.string_number) + " " + finding.check);
  if (found == list->index.end()) return false;
  // A line given twice has two entries under one key; marking both keeps the duplicate from being
  // reported as stale.
  for (const size_t entry : found->second) list->entries[entry].used = true;
  return true;
}

std::vector<ReportFinding> stale_acceptances(const AcceptList& list) {
  std::vector<ReportFinding> stale;
  for (const Acceptance& entry : list.entries) {
    if (entry.used) continue;
    stale.push_back(ReportFinding{
        list.name, entry.line, 1, Severity::kWarning, kAcceptCheckName, entry.string_number,
        "the " + entry.check + " finding accepted here no longer occurs; remove the line"});
  }
  return stale;
}
