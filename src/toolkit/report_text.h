// The wording of what the core finds, as vldstr prints it: the lines of check's findings and
// its summary, the sentence for a damaged table, compare's findings and summary. The core
// returns the facts (kinds, positions, counts); these turn them into text.
#ifndef VLDSTRC_REPORT_TEXT_H_
#define VLDSTRC_REPORT_TEXT_H_

#include <cstdint>
#include <string>

#include "po_bridge.h"
#include "printf_format.h"
#include "report.h"
#include "source_check.h"
#include "string_alignment.h"
#include "string_table.h"
#include "table_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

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

// "NAME: 992 strings compared, 2 errors, 1 warning, 37 untranslated", without a line end.
std::string format_compare_summary(const std::string& translation_name,
                                   const CompareTotals& totals);

// What the count check found when the counts differ: the two counts, and which side's last
// strings have no partner when no run is shifted (`at_end`, none otherwise).
std::string format_count_finding(size_t have, size_t want, const UnpairedStrings& at_end);

// A run that fits the reference only shifted: "strings 480 to 482 of the translation fit the
// reference's 479 to 481", and the strings without a partner before it and behind it.
std::string format_shift_finding(const ShiftedRun& shifted);

// The C type an argument is passed as: "int", "unsigned long", "string", ...
std::string printf_type_name(PrintfType type);

// What is wrong with a malformed directive, "" for kNone.
std::string describe_printf_error(const PrintfError& error);

// How a translation's printf arguments stand to its reference's, "" for kSame.
std::string describe_printf_comparison(const PrintfComparison& comparison);

// What a finding of the translation checks found, as compare and po import say it behind the
// check's name.
std::string describe_translation_finding(const TranslationFinding& finding);

// Why a file is no PO file the reader accepts, as the sentence behind its place.
std::string describe_po_error(const PoError& error);

// What is wrong at a failed conversion's offset, as a phrase behind the place: "byte 0xD7 is
// not valid UTF-8", "U+2026 '\u2026' has no form in CP850", "there is no conversion between X
// and UTF-8"; `encoding` is the one other than UTF-8.
std::string describe_conversion_fault(const ConversionFault& fault, const std::string& encoding);

// Why the strings cannot be held in `encoding`, "" when they can.
std::string describe_encoding_problem(EncodingCheck check, const std::string& encoding);

// Whether `message` is a finding about a place in a file (an error or warning of a check),
// rather than a message of the program (a summary, a hint, a file it cannot read).
bool is_po_finding(const PoMessage& message);

// A finding of a po command, for is_po_finding's messages, as a report holds it; a message
// about a file as a whole stands at 1:1.
ReportFinding po_report_finding(const PoMessage& message);

// One line of a po command for standard error, without the program's name and line end: a
// finding's line as format_finding_line writes it, or the text of a program's message.
std::string format_po_message(const PoMessage& message);

#endif  // VLDSTRC_REPORT_TEXT_H_
