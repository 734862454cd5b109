// The wording of what the checks of a translation find, as compare, po export and po import
// say it: each finding's sentence, printf's faults and types, a shift of the strings, and
// compare's summary.
#ifndef VLDSTRC_TRANSLATION_TEXT_H_
#define VLDSTRC_TRANSLATION_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "printf_format.h"
#include "string_alignment.h"
#include "translation_check.h"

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

#endif  // VLDSTRC_TRANSLATION_TEXT_H_
