// The wording of what the table's code finds, as vldstr prints it: check's findings and its
// summary, the sentence for a damaged table, and why an encoding cannot hold the strings. The
// core returns the facts (kinds, positions, counts); these turn them into text.
#ifndef VLDSTRC_TABLE_TEXT_H_
#define VLDSTRC_TABLE_TEXT_H_

#include <cstdint>
#include <string>

#include "report_finding.h"
#include "source_check.h"
#include "string_table.h"
#include "table_reader.h"
#include "text_encoding.h"

// Appends what `finding` found, as check says it behind its place and severity.
void append_check_text(const CheckFinding& finding, std::string* out);

// append_check_text's sentence alone.
std::string check_text(const CheckFinding& finding);

// The finding of check as a report holds it; `source_name` is the name as it is to be shown
// (quoted where it needs to be). A finding about the file as a whole (line 0) stands at 1:1.
ReportFinding check_report_finding(const char* source_name, const CheckFinding& finding,
                                   uint64_t string_number);

// check_report_finding into `report`, whose strings keep their memory: check fills one
// report finding for each of its millions of findings.
void fill_check_report_finding(const char* source_name, const CheckFinding& finding,
                               uint64_t string_number, ReportFinding* report);

// The finding as check's output line, "SOURCE:LINE:COLUMN: warning: CHECK: text" (or error, or
// note), without a line end and without a string number.
std::string format_check_finding(const char* source_name, const CheckFinding& finding);

// The closing summary line of a check, from its counts, without a line end.
std::string format_check_summary(const char* source_name, const CheckProgress& progress);

// One sentence that says what is wrong with a table of `file_size` bytes whose check gave
// `damage`; `nul_count`, the 0x00 bytes of its string area, is needed for kTooFewNuls alone.
std::string describe_table_damage(TableDamage damage, const StringTableHeader& header,
                                  uint64_t file_size, uint64_t nul_count);

// Why the strings cannot be held in `encoding`, "" when they can.
std::string describe_encoding_problem(EncodingCheck check, const std::string& encoding);

#endif  // VLDSTRC_TABLE_TEXT_H_
