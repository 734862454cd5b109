/*
 * Turns findings, counts and faults that other code has already computed into the words the tool
 * reports: check ids, rule lists, finding records, message texts and summary lines. Nothing here
 * reads a file or decides whether something is wrong; apart from the constant tables there is no
 * shared state, so functions can be called in any order. Check findings pass through
 * fill_check_report_finding, po messages through po_report_finding, and both can end in
 * format_finding_line as one line. The ids in the findings and in the rule lists are separate
 * string literals, so a change to one needs the same change in the other.
 */
#include "report_text.h"

#include <cstring>
#include <iterator>

#include "escape_encoder.h"
#include "finding_text.h"
#include "line_format.h"
#include "product.h"
#include "text_format.h"

// Named constants, because an id used in more than one place must be spelled alike:
// kIdenticalCheckName stands both in the rules of compare and in the finding that
// po_report_finding builds for an identical string.
const char kAcceptCheckName[] = "accept";
const char kIdenticalCheckName[] = "identical";

// Several kinds share one id, so a user meets one check where the code tells causes apart: a
// fourth decimal digit, an overflow and a decimal that is not octal are all "decimal-escape". Each
// id returned from a case has its row in kCheckRules; a new id needs a row there too. "nul" is an
// escape that gives 0x00, "nul-byte" a raw NUL in the source.
const char* check_kind_name(CheckKind kind) {
  switch (kind) {
    case CheckKind::kZeroByte:
      return "nul";
    case CheckKind::kHexThirdDigit:
    case CheckKind::kHexWithoutDigit:
      return "hex-escape";
    case CheckKind::kDecimalNotOctal:
    case CheckKind::kDecimalOverflow:
    case CheckKind::kDecimalFourthDigit:
      return "decimal-escape";
    case CheckKind::kUpperCaseLetter:
    case CheckKind::kMeaninglessChar:
    case CheckKind::kMeaninglessByte:
    case CheckKind::kTrailingBackslash:
      return "backslash";
    case CheckKind::kLoneCr:
      return "lone-cr";
    case CheckKind::kEarlyEndMarker:
      return "end-marker";
    case CheckKind::kNotUtf8:
      return "not-utf8";
    case CheckKind::kLineSplit:
      return "line-length";
    case CheckKind::kNulCut:
      return "nul-byte";
    case CheckKind::kTooFewStrings:
    case CheckKind::kTooManyStrings:
      return "string-count";
    case CheckKind::kByteOrderMark:
      return "bom";
    case CheckKind::kNotInEncoding:
      return "encoding";
    case CheckKind::kUtf8InEightBit:
      return "utf8";
    case CheckKind::kLoneAmpersand:
      return "ampersand";
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler that
  // warns about unhandled enumerators can still point out a kind added later.
  return "source";
}

// The form for a single finding. It starts from a value-initialized record and leaves the filling
// to fill_check_report_finding, so both forms give the same fields.
ReportFinding check_report_finding(const char* source_name, const CheckFinding& finding,
                                   uint64_t string_number) {
  ReportFinding report{};
  fill_check_report_finding(source_name, finding, string_number, &report);
  return report;
}

// Writes into a record the caller owns, which lets one record serve for many findings in a loop.
void fill_check_report_finding(const char* source_name, const CheckFinding& finding,
                               uint64_t string_number, ReportFinding* report) {
  const bool whole_file = finding.line == 0;
  report->file = source_name;
  report->line = whole_file ? 1u : finding.line;
  report->column = whole_file ? 1u : finding.column;
  report->severity = check_severity(finding.kind);
  report->check = check_kind_name(finding.kind);
  report->string_number = string_number;
  // The text is appended, so a reused record must lose the message of the finding before it first.
  report->message.clear();
  append_check_text(finding, &report->message);
}

std::string format_check_finding(const char* source_name, const CheckFinding& finding) {
  // The caller gives no string number here, so kNoString says that the finding names none.
  return format_finding_line(check_report_finding(source_name, finding, kNoString));
}

namespace {

// The rules of check, with what each checks.
const ReportRule kCheckRules[] = {
    {"nul", "no escape that gives a 0x00 byte, which ends the string for the table's readers"},
    {"hex-escape", "\\x takes one or two hex digits, and needs one"},
    {"decimal-escape", "\\NNN is decimal, takes at most three digits and wraps above 255"},
    {"backslash", "a backslash that makes no escape is kept as it stands"},
    {"lone-cr", "a CR without LF stays in the string"},
    {"end-marker", "a 0x1A before the file's last byte stays in the string"},
    {"not-utf8", "bytes that are not UTF-8 (a note)"},
    {"line-length", "a line longer than the compiler reads is split into two strings"},
    {"nul-byte", "a NUL byte ends the string and drops the rest of the line"},
    {"string-count", "the source holds as many strings as the product reads"},
    {"bom", "no UTF-8 byte-order mark at the start, which the compiler keeps as text"},
    {"ampersand", "no '&' before a space or at the end, which marks no letter"},
    {"encoding", "only bytes that are text in the encoding given (--encoding)"},
    {"utf8", "no UTF-8 in a single-byte encoding (--encoding)"},
};

// What each translation check checks, as compare --help says it in short.
const char* translation_check_description(TranslationCheck check) {
  // The texts are string literals, so the pointer stays valid for the whole run and the rules can
  // hold it without a copy.
  switch (check) {
    case TranslationCheck::kCount:
      return "both sources hold the same number of strings";
    case TranslationCheck::kPrintf:
      return "the same printf arguments of the same types in the same order";
    case TranslationCheck::kAccelerator:
      return "one accelerator mark where the reference has one, none where it has none";
    case TranslationCheck::kShortcut:
      return "the reference's shortcut behind the first tab, and the tabs of its columns";
    case TranslationCheck::kNewlines:
      return "as many newlines, at the start and at the end too";
    case TranslationCheck::kNul:
      return "no escape that gives a 0x00 byte, which ends the string for the table's readers";
    case TranslationCheck::kWhitespace:
      return "the spaces at the start and at the end kept";
    case TranslationCheck::kPunctuation:
      return "the same final punctuation";
    case TranslationCheck::kSpacing:
      return "no doubled space added";
    case TranslationCheck::kEmpty:
      return "no empty translation of a string with text";
    case TranslationCheck::kLength:
      return "not more than three times as many characters as the reference";
    case TranslationCheck::kEscapes:
      return "what vldstr check warns about in the translation's line";
    case TranslationCheck::kEncoding:
      return "only bytes that are text in the encoding given (--encoding)";
    case TranslationCheck::kUtf8:
      return "no UTF-8 in a translation held in a single-byte encoding";
    case TranslationCheck::kBom:
      return "no UTF-8 byte-order mark at the start of a source";
    case TranslationCheck::kDoubledWord:
      return "no word written twice in a row";
    case TranslationCheck::kNumbers:
      return "the reference's numbers kept";
    case TranslationCheck::kUrls:
      return "the reference's URLs and e-mail addresses kept";
  }
  // A check without a text of its own is described by its id, so the rule list still has something
  // to show for it.
  return translation_check_name(check);
}

// The translation checks, then `extra`, each id once.
std::vector<ReportRule> translation_rules_and(const std::vector<ReportRule>& extra) {
  // Keeps the enum's order for the translation checks and the caller's order for the extras, so
  // the list comes out the same on every run.
  std::vector<ReportRule> rules;
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    // The cast needs the enumerators of TranslationCheck to run from 0 to kTranslationCheckCount -
    // 1 without a gap; an enumerator given another value would be left out or replaced by a value
    // that names no check.
    const auto check = static_cast<TranslationCheck>(i);
    rules.push_back({translation_check_name(check), translation_check_description(check)});
  }
  for (const ReportRule& rule : extra) {
    bool known = false;
    // The ids are C strings, so strcmp compares their text where == would compare addresses. The
    // search covers the extras already added as well, so of two rules with one id the first keeps
    // its description: an extra whose id a translation check already has is dropped, whatever its
    // text says.
    for (const ReportRule& have : rules) known = known || std::strcmp(have.id, rule.id) == 0;
    if (!known) rules.push_back(rule);
  }
  return rules;
}

// Shared by the rules of compare and of import, so both describe it in the same words.
const ReportRule kAcceptRule = {kAcceptCheckName,
                                "an accepted finding that no longer occurs (a warning)"};

}  // namespace

std::vector<ReportRule> check_rules() {
  return std::vector<ReportRule>(std::begin(kCheckRules), std::end(kCheckRules));
}

// Adds the two ids that are no TranslationCheck and that the loop over the enum therefore cannot
// supply.
std::vector<ReportRule> compare_rules() {
  return translation_rules_and({{kIdenticalCheckName,
                                 "a string left identical to the reference (a note, listed with "
                                 "--list-identical)"},
                                kAcceptRule});
}

// The extra ids are those that po_report_finding writes as literals and those of left_reason_word.
// A new id in either place belongs in this list too, or a finding would name a check that the
// rules do not describe.
std::vector<ReportRule> import_rules() {
  return translation_rules_and({
      {"po-syntax", "the PO file is one the reader accepts"},
      {"encoding", "every byte is valid in the encoding, every character has a form in it"},
      {"header-encoding", "the PO header names an encoding that can be used"},
      {"line-length", "a translation fits on one source line"},
      {"unmatched", "every message of the PO file matches a string"},
      {"empty-reference", "a string empty in the reference has no message"},
      {"untranslated",
       "a string left at the reference's text: its msgstr is empty (a note, "
       "listed with --list-untranslated)"},
      {"fuzzy", "a string left at the reference's text: its message is fuzzy (a note)"},
      {"fuzzy-used", "a string whose fuzzy translation was used (a note)"},
      {"missing", "a string that the PO file lacks (a note)"},
      {"failed", "a string kept at the reference's text for its errors (a note)"},
      kAcceptRule,
  });
}

std::string format_check_summary(const char* source_name, const CheckProgress& progress) {
  // The strings that counted returns live until the end of the whole return expression, so their
  // c_str() pointers are still valid while format_text reads them.
  return format_text("%s: %s, %s, %s, %s", source_name, counted(progress.strings, "string").c_str(),
                     counted(progress.errors, "error").c_str(),
                     counted(progress.warnings, "warning").c_str(),
                     counted(progress.notes, "note").c_str());
}

// The damage must have been found for this same header and size, as nothing is checked again here.
// Of the arguments, nul_count matters for kTooFewNuls alone.
std::string describe_table_damage(TableDamage damage, const StringTableHeader& header,
                                  uint64_t file_size, uint64_t nul_count) {
  // Must come before the subtraction below: the sizes are unsigned, so a file of 5 bytes less a
  // header of 12 would wrap to 18446744073709551609 instead of -7. The header's fields are not
  // used here either, as a file this short cannot hold them all.
  if (damage == TableDamage::kShorterThanHeader) {
    return format_text("truncated: %s, shorter than the 12-byte header",
                       counted(file_size, "byte").c_str());
  }
  // The bytes behind the header, which is what the file really has for strings, as against the
  // header's own data_bytes.
  const uint64_t area = file_size - kHeaderSize;
  switch (damage) {
    case TableDamage::kNone:
      return "no damage";
    // Already answered above; the case stands here so that the switch names each kind and needs no
    // default.
    case TableDamage::kShorterThanHeader:
      break;
    case TableDamage::kSizeMismatch:
      // A mismatch can go either way, and only a file with too little is called truncated. With
      // data_bytes 500, an area of 480 gets the prefix, while an area of 520 gets the two numbers
      // alone.
      return format_text("%sthe header gives %s of strings, the file holds %llu",
                         area < header.data_bytes ? "truncated: " : "",
                         counted(header.data_bytes, "byte").c_str(),
                         static_cast<unsigned long long>(area));
    case TableDamage::kWrongVersion:
      return format_text("version %u.%u in the header, not %u.%u", header.version_major,
                         header.version_minor, kVersionMajor, kVersionMinor);
    case TableDamage::kTooFewStrings:
      return format_text("the header counts %s, fewer than the %u a table holds",
                         counted(header.string_count, "string").c_str(), kExpectedStringCount);
    case TableDamage::kNoFinalNul:
      // An empty area has no last byte to speak of, so it gets a text of its own.
      return area == 0 ? "the string area is empty"
                       : "the last byte is not 0x00: the last string has no end";
    case TableDamage::kTooFewNuls:
      return format_text("the header counts %s, the string area ends only %llu",
                         counted(header.string_count, "string").c_str(),
                         static_cast<unsigned long long>(nul_count));
  }
  return "unknown damage";
}

std::string format_compare_summary(const std::string& translation_name,
                                   const CompareTotals& totals) {
  return translation_name + ": " + counted(totals.compared, "string") + " compared, " +
         counted(totals.errors, "error") + ", " + counted(totals.warnings, "warning") + ", " +
         std::to_string(totals.untranslated) + " untranslated";
}

// The counts come first; the strings left over at the end follow when at_end holds some. The
// caller must have found that the counts differ, as equal counts would be worded the same way.
std::string format_count_finding(size_t have, size_t want, const UnpairedStrings& at_end) {
  std::string message = counted_or_none(have, "string") + " where the reference has " +
                        counted_or_none(want, "string");
  // A count of 0 means that the surplus could not be placed at the end, or that nothing is known
  // of it, so the message stops at the two numbers.
  if (at_end.count == 0) return message;
  // The noun and its verb are joined here because both change with the number: "string has" for
  // one, "2 strings have" for two. For one string the number itself is left out, giving "the last
  // string has no reference".
  const std::string last = at_end.count == 1 ? std::string("string has")
                                             : std::to_string(at_end.count) + " strings have";
  return message + (at_end.in_translation ? ": the last " + last + " no reference"
                                          : ": the reference's last " + last + " no translation");
}

namespace {

// "string 5" or "strings 5 to 7".
std::string string_range(uint32_t begin, uint32_t count) {
  // The end is inclusive, hence the - 1: begin 5 and count 3 give "strings 5 to 7". The count must
  // be at least 1, since 0 would give a range that ends before it begins; format_shift_finding
  // tests for that before it asks for the text of unpaired strings.
  if (count == 1) return "string " + std::to_string(begin);
  return "strings " + std::to_string(begin) + " to " + std::to_string(begin + count - 1);
}

// The strings of one side without a partner: "string 479 of the translation fits no string of
// the reference", "the reference's strings 100 to 101 have no translation".
std::string unpaired_text(const UnpairedStrings& strings) {
  // Each side has its own sentence, because a surplus string of the translation is something to
  // remove or move, and one of the reference something to translate.
  if (strings.in_translation) {
    return string_range(strings.begin, strings.count) + " of the translation " +
           (strings.count == 1 ? "fits" : "fit") + " no string of the reference";
  }
  return "the reference's " + string_range(strings.begin, strings.count) + " " +
         (strings.count == 1 ? "has" : "have") + " no translation";
}

}  // namespace

// Describes a run of strings that fits the reference at other numbers, then the strings next to it
// that explain the shift. A run at translation 5, reference 6, length 3, with the reference's
// string 5 unpaired before it, gives "strings 5 to 7 of the translation fit the reference's 6 to
// 8: the reference's string 5 has no translation".
std::string format_shift_finding(const ShiftedRun& shifted) {
  const AlignedRun& run = shifted.run;
  std::string message = string_range(run.translation, run.length) + " of the translation " +
                        (run.length == 1 ? "fits" : "fit") + " the reference's " +
                        (run.length == 1 ? std::to_string(run.reference)
                                         : std::to_string(run.reference) + " to " +
                                               std::to_string(run.reference + run.length - 1));
  // Either side of the run may have no unpaired strings, so the clauses are gathered first and the
  // separators set afterwards.
  std::vector<std::string> parts;
  if (shifted.before.count > 0) parts.push_back(unpaired_text(shifted.before));
  if (shifted.after.count > 0) parts.push_back(unpaired_text(shifted.after));
  // The first clause follows a colon and a second one a semicolon, whichever of the two sides it
  // came from. Without clauses the message ends after the ranges.
  for (size_t i = 0; i < parts.size(); ++i) message += (i == 0 ? ": " : "; ") + parts[i];
  return message;
}

namespace {

// Bytes quoted in their canonical spelling, as a finding shows a string.
std::string quoted(const std::vector<uint8_t>& bytes) {
  // The escapes keep control bytes such as a tab or newline from breaking the one-line message.
  return "'" + encode_escapes(bytes.data(), bytes.size()) + "'";
}

// "HAVE NOUNs where the reference has WANT NOUNs".
std::string counts_text(const TranslationFinding& f, const char* noun) {
  return counted_or_none(f.have, noun) + " where the reference has " +
         counted_or_none(f.want, noun);
}

// "starts with HAVE NOUNs where the reference starts with WANT NOUNs", for `where`.
std::string ends_text(const TranslationFinding& f, const char* where, const char* noun) {
  // The verb stands twice, once for each side, so `where` has to be a form that fits both, such as
  // "starts" or "ends".
  return std::string(where) + " with " + counted_or_none(f.have, noun) + " where the reference " +
         where + " with " + counted_or_none(f.want, noun);
}

// A final punctuation mark as a finding names it.
std::string punctuation_text(const std::vector<uint8_t>& mark) {
  if (mark.empty()) return "no punctuation";
  // Unlike quoted, this puts the bytes in as they are, so a mark of several bytes, such as a UTF-8
  // ellipsis, reads as the character it is.
  return "'" + std::string(mark.begin(), mark.end()) + "'";
}

// " (and N more NOUNs in this line that ...)" for the findings a line's one stands for.
std::string more_text(size_t more, const char* one, const char* many) {
  if (more == 0) return "";
  // The caller gives both whole phrases, since the verb behind the noun changes as well: 1 gives "
  // (and 1 more escape in this line that gives 0x00)", 2 gives " (and 2 more escapes in this line
  // that give 0x00)". The leading space lets the result be appended directly, and 0 adds nothing.
  return " (and " + std::to_string(more) + " more " + (more == 1 ? one : many) + ")";
}

// The count of the other warnings of a line that one escapes finding stands for.
std::string more_warnings_text(const TranslationFinding& f) {
  return more_text(f.more, "construct in this line that vldstr check warns about",
                   "constructs in this line that vldstr check warns about");
}

}  // namespace

// Names the C type an argument must have, so that a message can set the two sides' types against
// each other.
std::string printf_type_name(PrintfType type) {
  // Both tables are indexed by the numeric value of type.size, so their order must follow that
  // enum, and a size added there needs an entry in each at the same position. Position 0 is the
  // plain int, position 1 the char size.
  static const char* const kSigned[] = {"int",       "signed char", "short",   "long",
                                        "long long", "intmax_t",    "ssize_t", "ptrdiff_t"};
  static const char* const kUnsigned[] = {"unsigned int",  "unsigned char",      "unsigned short",
                                          "unsigned long", "unsigned long long", "uintmax_t",
                                          "size_t",        "unsigned ptrdiff_t"};
  const auto size = static_cast<size_t>(type.size);
  switch (type.kind) {
    case PrintfKind::kInt:
      return kSigned[size];
    case PrintfKind::kUnsigned:
      return kUnsigned[size];
    case PrintfKind::kChar:
      return "char";
    case PrintfKind::kWideChar:
      return "wide char";
    case PrintfKind::kString:
      return "string";
    case PrintfKind::kWideString:
      return "wide string";
    case PrintfKind::kDouble:
      return "double";
    case PrintfKind::kLongDouble:
      return "long double";
    case PrintfKind::kPointer:
      return "pointer";
    // An argument kind of its own, not the number of kinds: the pointer to a signed integer
    // through which a conversion such as %n stores a count.
    case PrintfKind::kCount:
      return std::string("pointer to ") + kSigned[size];
  }
  return "?";
}

namespace {

// The hint for a '%' that was meant as a percent sign.
constexpr char kPercentHint[] = "; a percent sign is written '%%'";

// "'%d' (int)", or "the '*' of '%*d' (int)" for an argument a width or precision takes.
std::string argument_text(const PrintfNamedArgument& argument) {
  const std::string spelling = "'" + argument.spelling + "'";
  const std::string type = " (" + printf_type_name(argument.type) + ")";
  // A width or precision given as '*' takes an argument of its own. Naming the star keeps it apart
  // from the value the same conversion reads: in '%*d' both are int and share the spelling.
  switch (argument.role) {
    case PrintfRole::kWidth:
      return "the '*' of " + spelling + type;
    case PrintfRole::kPrecision:
      return "the '.*' of " + spelling + type;
    case PrintfRole::kValue:
      break;
  }
  return spelling + type;
}

// "HAVE arguments where the reference has WANT arguments".
std::string argument_counts_text(const PrintfComparison& c) {
  return counted_or_none(c.have, "argument") + " where the reference has " +
         counted_or_none(c.want, "argument");
}

// How a translation's arguments differ from its reference's, for kDifferent.
std::string difference_text(const PrintfComparison& c) {
  // c.number is the position of the argument at which the two formats part; the texts below print
  // it as it stands.
  const std::string number = std::to_string(c.number);
  switch (c.difference) {
    case PrintfDifference::kNone:
      return "";
    case PrintfDifference::kFewer:
      // The argument named is the reference's, as the translation has none at this position. For
      // kMore it is the other way round.
      return argument_counts_text(c) + ": argument " + number + ", the reference's " +
             argument_text(c.reference_argument) + ", is not read";
    case PrintfDifference::kMore: {
      // A '%' before a space reads as a conversion with a flag: most likely a percent sign.
      const bool percent_sign = c.translation_argument.spelling.find(' ') != std::string::npos;
      // A translation "50% done" of a text without arguments shows why the hint is there: "% d" is
      // a valid conversion, d with the space flag, so the format is well formed and only has one
      // argument too many. A surplus '%d' has no space in its spelling and gets no hint.
      return argument_counts_text(c) + ": " + argument_text(c.translation_argument) +
             " reads argument " + number + ", which the reference does not pass" +
             (percent_sign ? kPercentHint : "");
    }
    case PrintfDifference::kType:
      return argument_text(c.translation_argument) + " where the reference has " +
             argument_text(c.reference_argument) + " at argument " + number;
  }
  return "";
}

}  // namespace

std::string describe_printf_error(const PrintfError& e) {
  const std::string spelling = "'" + e.spelling + "'";
  // Built ahead of the switch for the two faults that share it, and unused by the others. With
  // '%3$d' and nothing that reads argument 2 the message is "'%3$d' reads argument 3, but nothing
  // reads argument 2: printf cannot find the arguments behind a gap". The reason is that printf
  // must know the type of each argument to step over it.
  const std::string gap = ", but nothing reads argument " + std::to_string(e.missing) +
                          ": printf cannot find the arguments behind a gap";
  switch (e.fault) {
    case PrintfFault::kNone:
      return "";
    case PrintfFault::kUnfinished:
      return spelling + " ends the string inside a conversion" + kPercentHint;
    case PrintfFault::kNoConversion:
      return spelling + " is no conversion" + kPercentHint;
    case PrintfFault::kTypeConflict:
      // Needs both spellings and both types, in matching order: '%1$d' and '%1$s' read argument 1
      // as int and as string.
      return spelling + " and '" + e.other + "' read argument " + std::to_string(e.number) +
             " as " + printf_type_name(e.type) + " and as " + printf_type_name(e.other_type);
    case PrintfFault::kGap:
      return spelling + " reads argument " + std::to_string(e.number) + gap;
    // Says "far behind the others" in place of the number that kGap prints.
    case PrintfFault::kFarGap:
      return spelling + " reads an argument far behind the others" + gap;
    case PrintfFault::kArgumentZero:
      return spelling + " names argument 0: arguments are numbered from 1";
    case PrintfFault::kMixedNumbering:
      return spelling + " takes the next argument, '" + e.other +
             "' a numbered one: a format numbers all its arguments or none";
  }
  return "";
}

// Empty for kSame, so a caller should ask only about a comparison that found something.
std::string describe_printf_comparison(const PrintfComparison& c) {
  switch (c.verdict) {
    case PrintfVerdict::kSame:
      return "";
    case PrintfVerdict::kNotFormat:
      // c.error belongs to the reference here and to the translation under kMalformed. The prefix
      // is what tells the reader which of the two texts to look at.
      return "the reference is no format: " + describe_printf_error(c.error);
    case PrintfVerdict::kMalformed:
      return describe_printf_error(c.error);
    case PrintfVerdict::kPositional:
      return "'" + c.spelling +
             "' numbers its argument: the product's printf is not known to take argument "
             "numbers, and the reference numbers none";
    case PrintfVerdict::kDifferent:
      return difference_text(c);
  }
  return "";
}

// The one place that words a translation finding, used by the po findings below as well. What the
// fields hold depends on the kind: have and want are the counts of the translation and the
// reference, have_text and want_text their bytes, and line a finding about the source line. A kind
// must be worded from the fields its check has filled.
std::string describe_translation_finding(const TranslationFinding& f) {
  // Quoted once for the accelerator kinds. The mark is a setting of the run, so the texts must not
  // spell out '&'.
  const std::string mark = quoted(std::vector<uint8_t>{f.accelerator});
  switch (f.kind) {
    case TranslationKind::kPrintf:
      return describe_printf_comparison(f.comparison);
    case TranslationKind::kAcceleratorLost:
      return "no " + mark + " where the reference has one: the item loses its accelerator";
    case TranslationKind::kAcceleratorLostLiteral:
      // The doubled mark is cut from the quoted one: of "'&'", substr(0, 2) is "'&" and substr(1)
      // is "&'", which join to "'&&'". This counts on the mark being a single character between
      // the quotes.
      return "no " + mark + " where the reference has one: the item loses its accelerator; but " +
             "the reference's " + mark + " stands before a space or at the end and marks no " +
             "letter, so it probably means a literal one, written " + mark.substr(0, 2) +
             mark.substr(1);
    case TranslationKind::kAcceleratorExtra:
      // The text says "one" for the reference without printing f.want, so this kind fits only a
      // reference with exactly one mark; a reference with none has kAcceleratorAdded.
      return std::to_string(f.have) + " " + mark +
             " marks where the reference has one; a literal one is written doubled";
    case TranslationKind::kAcceleratorAdded:
      return mark + " where the reference has none; a literal one is written doubled";
    case TranslationKind::kShortcutLost:
      return "no tab where the reference has the shortcut " + quoted(f.want_text);
    case TranslationKind::kShortcutAdded:
      return "the shortcut " + quoted(f.have_text) + " where the reference has no tab";
    case TranslationKind::kShortcutChanged:
      return "the shortcut " + quoted(f.have_text) + " where the reference has " +
             quoted(f.want_text);
    case TranslationKind::kColumnTabs:
      return counts_text(f, "tab") + ": its columns no longer line up";
    case TranslationKind::kNewlineCount:
      return counts_text(f, "newline");
    case TranslationKind::kNewlinesAtStart:
      return ends_text(f, "starts", "newline");
    case TranslationKind::kNewlinesAtEnd:
      return ends_text(f, "ends", "newline");
    case TranslationKind::kNulsLost:
      return counts_text(f, "0x00 byte") +
             ": the strings behind it are numbered otherwise than the reference's";
    case TranslationKind::kNulEscape:
      // The line's finding gives the text, f.more counts the further escapes it stands for, and
      // the last clause appears only when the reference has 0x00 bytes itself, so that a reader
      // can tell an added one from a surplus one.
      return check_text(f.line) +
             more_text(f.more, "escape in this line that gives 0x00",
                       "escapes in this line that give 0x00") +
             (f.want > 0 ? "; the reference has " + counted_or_none(f.want, "0x00 byte") : "");
    case TranslationKind::kSpacesAtStart:
      return ends_text(f, "starts", "space");
    case TranslationKind::kSpacesAtEnd:
      return ends_text(f, "ends", "space");
    case TranslationKind::kPunctuation:
      return "ends in " + punctuation_text(f.have_text) + " where the reference ends in " +
             punctuation_text(f.want_text);
    case TranslationKind::kDoubledSpaces:
      // When the reference has none, the number in the translation is left out, as any doubled
      // space is then one too many.
      return f.want == 0 ? "a doubled space where the reference has none"
                         : std::to_string(f.have) + " doubled spaces where the reference has " +
                               std::to_string(f.want);
    case TranslationKind::kEmpty:
      return "empty where the reference has text";
    case TranslationKind::kBlank:
      return "only spaces where the reference has text";
    case TranslationKind::kLength:
      return counted_or_none(f.have, "character") + ", more than three times the reference's " +
             std::to_string(f.want) + ": a dialog may not hold it";
    case TranslationKind::kSplitLine:
      // f.number is the number the cut-off rest receives. If the line is string 7, the rest
      // becomes string 8 and the former string 8 becomes 9, which is why one long line can make
      // all later pairs look wrong.
      return "line longer than " + std::to_string(kMaxLineLength) +
             " bytes: the compiler splits it here, the rest is string " + std::to_string(f.number) +
             ", and every later string moves up one" + more_warnings_text(f);
    case TranslationKind::kLineWarning:
      return check_text(f.line) + more_warnings_text(f);
    case TranslationKind::kCutByNul:
      return "NUL byte: the compiler ends the string here and drops the rest of the line" +
             more_warnings_text(f);
    // These rest on the line's own finding and add no count of further ones.
    case TranslationKind::kNotInEncoding:
    case TranslationKind::kUtf8InEightBit:
      return check_text(f.line);
    case TranslationKind::kByteOrderMark:
      return "starts with a UTF-8 byte-order mark: the compiler keeps its bytes EF BB BF as "
             "the start of string 0";
    case TranslationKind::kReferenceByteOrderMark:
      return "the reference starts with a UTF-8 byte-order mark: the compiler keeps its bytes "
             "EF BB BF as the start of its string 0";
    case TranslationKind::kDoubledWord:
      return "the word " + quoted(f.have_text) + " twice in a row";
    case TranslationKind::kNumberLost:
      return "no " + quoted(f.want_text) + " where the reference has that number";
    case TranslationKind::kNumberChanged:
      return "the number " + quoted(f.have_text) + " where the reference has " +
             quoted(f.want_text);
    case TranslationKind::kAddressLost:
      return "no " + quoted(f.want_text) + " where the reference has that address";
    case TranslationKind::kAddressChanged:
      return "the address " + quoted(f.have_text) + " where the reference has " +
             quoted(f.want_text);
  }
  return "";
}

// Gives the text without a place; po_report_finding adds that from the error's own place. Only
// some faults use other_line and word, so these need to be set just for the faults that print
// them.
std::string describe_po_error(const PoError& e) {
  const std::string other_line = std::to_string(e.other_line);
  switch (e.fault) {
    case PoFault::kNone:
      return "";
    case PoFault::kEscapeAtLineEnd:
      return "the line ends in an escape";
    case PoFault::kHexWithoutDigit:
      return "'\\x' without a hex digit";
    case PoFault::kInvalidEscape:
      // The range is printable ASCII without the space. A 'q' behind the backslash is shown as
      // '\q', while a space, a control byte or a byte from 0x7F up would be invisible or broken in
      // the message and is given as hex, such as "byte 0x20".
      if (e.byte >= 0x21 && e.byte <= 0x7E) return format_text("invalid escape '\\%c'", e.byte);
      return format_text("invalid escape: byte 0x%02X behind a backslash", e.byte);
    case PoFault::kEscapeOverFF:
      return "the escape gives a value over 0xFF";
    case PoFault::kEscapeZero:
      return "the escape gives 0x00, which ends a string in a compiled catalog";
    case PoFault::kQuoteExpected:
      return "a string in double quotes expected";
    case PoFault::kNoClosingQuote:
      return "the string has no closing quote";
    case PoFault::kTextBehindQuote:
      return "text behind the closing quote";
    case PoFault::kSecondHeader:
      return "a second header entry; the first is at line " + other_line;
    case PoFault::kDuplicateMessage:
      return "the same msgctxt and msgid as the message at line " + other_line;
    case PoFault::kCommentInEntry:
      return "a comment between the keywords of an entry";
    case PoFault::kPluralForms:
      return e.word + ": plural forms are not supported, the strings have none";
    case PoFault::kKeywordExpected:
      return "a keyword or a comment expected";
    case PoFault::kUnknownKeyword:
      return "unknown keyword '" + e.word + "'";
    case PoFault::kMsgstrWithoutMsgid:
      return "msgstr without msgid";
    case PoFault::kNoMsgstr:
      return e.word + " behind a msgid that has no msgstr";
    case PoFault::kSecondMsgctxt:
      return "a second msgctxt in the entry";
    case PoFault::kStrayString:
      return "a string that continues no msgctxt, msgid or msgstr";
    case PoFault::kNulByte:
      return "a 0x00 byte";
    case PoFault::kLoneCr:
      return "a CR that does not end a line";
    case PoFault::kEndsInEntry:
      return "the file ends in an entry without msgstr (its msgid or msgctxt is at line " +
             other_line + ")";
  }
  return "";
}

// The encoding comes as a separate argument because the fault does not name it; it should be the
// one the conversion was run with.
std::string describe_conversion_fault(const ConversionFault& f, const std::string& encoding) {
  switch (f.error) {
    case ConversionError::kNone:
      return "";
    case ConversionError::kUnknownEncoding:
      return "there is no conversion between " + encoding + " and UTF-8";
    case ConversionError::kOutOfMemory:
      return "out of memory";
    case ConversionError::kSystem:
      return "the conversion between " + encoding + " and UTF-8 failed";
    case ConversionError::kInvalidInput:
      // Input that stops inside a character has no single wrong byte to show, so this is asked
      // before f.byte is used.
      if (f.at_end) return "the text ends inside a character of " + encoding;
      return format_text("byte 0x%02X is not valid %s", f.byte, encoding.c_str());
    case ConversionError::kUnrepresentable:
      // Without the character there is no code point worth printing either. With it the message
      // reads, for example, "U+20AC '€' has no form in ISO-8859-1"; %04X pads short values, so
      // 0xE9 is shown as U+00E9.
      if (f.character.empty()) return "a character has no form in " + encoding;
      return format_text("U+%04X '%s' has no form in %s", static_cast<unsigned>(f.code_point),
                         f.character.c_str(), encoding.c_str());
  }
  return "";
}

namespace {

// The word of the list of strings an import left behind for why it left one, which the list
// names as its check.
const char* left_reason_word(LeftReason reason) {
  // These words are also ids in import_rules and must stay the same there.
  switch (reason) {
    case LeftReason::kUntranslated:
      return "untranslated";
    case LeftReason::kFuzzy:
      return "fuzzy";
    case LeftReason::kFuzzyUsed:
      return "fuzzy-used";
    case LeftReason::kMissing:
      return "missing";
    case LeftReason::kFailed:
      return "failed";
  }
  return "";
}

// The summary of an import.
std::string import_summary_text(const PoMessage& m) {
  const ImportCounts& counts = m.counts;
  // The strings whose fuzzy translation was used are part of the translated ones, hence "of them";
  // those left out for being fuzzy are counted apart as fuzzy_kept. With 10 translated and 2 fuzzy
  // ones used, the line begins "10 translated (2 of them fuzzy)", not 12. The two optional parts
  // vanish at 0, while the other counts are printed even then.
  std::string text = m.file + ": " + std::to_string(counts.translated) + " translated";
  if (counts.fuzzy_used > 0) text += " (" + std::to_string(counts.fuzzy_used) + " of them fuzzy)";
  if (counts.failed > 0) text += ", " + std::to_string(counts.failed) + " failed";
  return text + ", " + std::to_string(counts.untranslated) + " untranslated, " +
         std::to_string(counts.fuzzy_kept) + " fuzzy, " + std::to_string(counts.missing) +
         " missing, " + std::to_string(counts.empty) + " empty: all but the translated keep the " +
         "text of " + m.other_file;
}

// The summary of an update.
std::string update_summary_text(const PoMessage& m) {
  const UpdateCounts& counts = m.update;
  std::string text = m.file + " carried to " + m.other_file + ": " + std::to_string(counts.kept) +
                     " kept";
  // As in the import summary, this is a share of the count before it and must not be added to it.
  if (counts.failing > 0) {
    text += " (" + std::to_string(counts.failing) + " of them failing a check)";
  }
  text += ", " + std::to_string(counts.fuzzy) + " fuzzy, " + std::to_string(counts.fresh) +
          " untranslated, " + std::to_string(counts.obsolete) + " obsolete, " +
          std::to_string(counts.empty) + " empty";
  // The hint appears only for counts taken from a source and only when some strings are identical,
  // because the code cannot tell an untranslated string from one whose translation happens to be
  // the same.
  if (counts.from_source && counts.identical > 0) {
    text += "; " + std::to_string(counts.identical) +
            " kept identical to their reference, untranslated or translated the same "
            "(--list-identical names them)";
  }
  return text;
}

}  // namespace

// Explains why an encoding cannot be used and, where it helps, names one that can. Both
// format_po_message and the header finding use it, so the text must not assume that the name came
// from an option.
std::string describe_encoding_problem(EncodingCheck check, const std::string& encoding) {
  switch (check) {
    case EncodingCheck::kUsable:
      return "";
    case EncodingCheck::kUnknown:
      return "unknown encoding '" + encoding + "': iconv has no conversion between it and UTF-8";
    case EncodingCheck::kNotAsciiCompatible:
      return "encoding '" + encoding +
             "' does not keep every ASCII character as a byte of its own, and the compiler, "
             "the product's printf and the checks read the strings as bytes; name one that "
             "does, such as UTF-8 or ISO-8859-1";
    case EncodingCheck::kStateful:
      // The text is joined with + and not run through format_text, where the "%U" of the example
      // would be read as a conversion. The space behind \x95 matters as well: a hex escape in C++
      // takes all hex digits that follow it, so a letter from a to f there would become part of
      // it.
      return "encoding '" + encoding +
             "' is stateful: behind a shift sequence its bytes below 0x80 are parts of other "
             "characters (in ISO-2022-JP the katakana \xE3\x83\x95 is the bytes \"%U\"), which the "
             "product's printf and the checks would read as ASCII; name one without shift "
             "states, such as UTF-8 or EUC-JP";
    case EncodingCheck::kOutOfMemory:
      return "out of memory";
  }
  return "";
}

// Tells the messages that have a place, a severity and a check from plain lines such as summaries.
// Each kind listed must have a case in po_report_finding, and one handled only there would never
// be printed as a finding by format_po_message.
bool is_po_finding(const PoMessage& m) {
  switch (m.kind) {
    case PoMessageKind::kZeroByteString:
    case PoMessageKind::kCountMismatch:
    case PoMessageKind::kEmptyInReference:
    case PoMessageKind::kEmptyTranslation:
    case PoMessageKind::kUnconvertible:
    case PoMessageKind::kEncodingOverridden:
    case PoMessageKind::kUnknownHeaderName:
    case PoMessageKind::kUnusableHeaderEncoding:
    case PoMessageKind::kTooLong:
    case PoMessageKind::kNoSuchString:
    case PoMessageKind::kPoSyntax:
    case PoMessageKind::kImportFinding:
    case PoMessageKind::kPairFinding:
    case PoMessageKind::kKeptFinding:
    case PoMessageKind::kIdenticalString:
    case PoMessageKind::kCarriedUnmatched:
    case PoMessageKind::kLeftString:
      return true;
    // With this default the compiler does not warn about a new kind: until it is listed above, it
    // counts as no finding.
    default:
      return false;
  }
}

namespace {

// A finding of a po command at `place` (1:1 when it names none), with the string of `m` when
// it names one.
ReportFinding po_finding_at(const PoMessage& m, PoPlace place, Severity severity, const char* check,
                            const std::string& message) {
  const bool whole_file = place.line == 0;
  // Filled by position, so the values must follow the order in which ReportFinding declares its
  // members.
  return ReportFinding{m.file,
                       whole_file ? 1u : place.line,
                       whole_file ? 1u : (place.column == 0 ? 1u : place.column),
                       severity,
                       check,
                       m.names_string ? m.string_index : kNoString,
                       message};
}

}  // namespace

// Expects a message for which is_po_finding is true. Each case sets place, severity, check and
// text.
ReportFinding po_report_finding(const PoMessage& m) {
  const Severity kE = Severity::kError;
  const Severity kW = Severity::kWarning;
  // Two copies that differ only in names_string, so that each case says whether the finding is
  // about the file or a string, whatever the message itself has set. A finding about the file thus
  // never shows a leftover string_index.
  PoMessage about_file = m;
  about_file.names_string = false;
  PoMessage about_string = m;
  about_string.names_string = true;
  switch (m.kind) {
    case PoMessageKind::kZeroByteString:
      return po_finding_at(about_string, m.place, kE, "nul",
                           "an escape gives a 0x00 byte, which ends the string in the table and "
                           "cannot stand in a PO file");
    case PoMessageKind::kCountMismatch:
      return po_finding_at(about_file, {0, 0}, kE, "count",
                           counted(m.have, "string") + ", " + m.other_file + " has " +
                               std::to_string(m.want) + ": strings are matched by their number");
    case PoMessageKind::kEmptyInReference:
      return po_finding_at(
          about_string, m.place, kW, "empty-reference",
          "the string is empty in " + m.other_file + " and has no message; import keeps it empty");
    case PoMessageKind::kEmptyTranslation:
      return po_finding_at(about_string, m.place, kW, "empty",
                           "the translation is empty: a PO file cannot tell an empty translation "
                           "from none, so import gives it the text of " +
                               m.other_file);
    case PoMessageKind::kUnconvertible:
      // Passes the message itself and not one of the copies: text that cannot be converted may
      // belong to a string or to none, and only names_string of the message knows which.
      return po_finding_at(m, m.place, kE, "encoding",
                           describe_conversion_fault(m.conversion, m.encoding));
    case PoMessageKind::kEncodingOverridden:
      return po_finding_at(about_file, {0, 0}, kW, "header-encoding",
                           std::string("the header's ") + kEncodingField + " is " + m.header_value +
                               "; --encoding " + m.encoding + " is used");
    case PoMessageKind::kUnknownHeaderName:
      return po_finding_at(
          about_file, {0, 0}, kE, "header-encoding",
          "the header's " + m.field + " names '" + m.encoding + "', which iconv does not know");
    case PoMessageKind::kUnusableHeaderEncoding:
      return po_finding_at(about_file, {0, 0}, kE, "header-encoding",
                           std::string("the header's ") + kEncodingField + ": " +
                               describe_encoding_problem(m.check, m.encoding));
    case PoMessageKind::kTooLong:
      return po_finding_at(about_string, m.place, kE, "line-length",
                           "the translation is too long for a source line, which holds " +
                               std::to_string(kMaxLineLength - 1) + " bytes with its line end");
    case PoMessageKind::kNoSuchString:
      // The severity depends on what is at stake: a message with a translation would lose work and
      // is an error, an untranslated one loses nothing and is a warning.
      return po_finding_at(about_file, m.place, m.translated ? kE : kW, "unmatched",
                           "no string of " + m.other_file + " has this " +
                               (m.has_context ? "msgctxt and msgid" : "msgid") +
                               (m.translated ? "; its translation would be lost"
                                             : "; the message is ignored"));
    case PoMessageKind::kPoSyntax:
      return po_finding_at(about_file, m.syntax.place, kE, "po-syntax",
                           describe_po_error(m.syntax));
    case PoMessageKind::kImportFinding: {
      PoMessage string = about_string;
      // The string's number comes from the finding here, not from the message, so it is put into a
      // copy before the record is built. The place is taken from the finding too, which knows its
      // line only, hence column 1.
      string.string_index = m.finding.string_index;
      return po_finding_at(string, {m.finding.po_line, 1}, m.finding.is_error ? kE : kW,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding));
    }
    case PoMessageKind::kLeftString:
      return po_finding_at(about_string, m.place, Severity::kNote, left_reason_word(m.left),
                           "\"" + encode_escapes(m.text.data(), m.text.size()) + "\"");
    case PoMessageKind::kPairFinding:
      // An error has a consequence that the text must tell, as the message is written fuzzy. A
      // warning gets the plain description, which is also all that kKeptFinding gives for either
      // severity.
      return po_finding_at(about_string, m.place, m.finding.is_error ? kE : kW,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding) +
                               (m.finding.is_error ? ": its message is written fuzzy" : ""));
    case PoMessageKind::kKeptFinding:
      return po_finding_at(about_string, m.place, m.finding.is_error ? kE : kW,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding));
    case PoMessageKind::kIdenticalString:
      return po_finding_at(about_string, m.place, Severity::kNote, kIdenticalCheckName,
                           "identical to the reference: \"" +
                               encode_escapes(m.text.data(), m.text.size()) + "\"");
    case PoMessageKind::kCarriedUnmatched:
      return po_finding_at(about_file, m.place, kW, "unmatched",
                           "no string of " + m.other_file + " has this " +
                               (m.has_context ? "msgctxt and msgid" : "msgid") +
                               "; it is kept as an obsolete message");
    default:
      break;
  }
  // For kinds that are no findings: an error at 1:1 with an empty message. Asking is_po_finding
  // first keeps such a record out of a report.
  return po_finding_at(about_file, {0, 0}, kE, "po", "");
}

std::string format_po_message(const PoMessage& m) {
  // Findings leave here with their place and check id; the switch below handles only messages
  // without them. A kind that neither knows yields an empty string.
  if (is_po_finding(m)) return format_finding_line(po_report_finding(m));
  switch (m.kind) {
    case PoMessageKind::kOutOfMemory:
      return "out of memory";
    case PoMessageKind::kUnusableEncoding:
      return describe_encoding_problem(m.check, m.encoding);
    case PoMessageKind::kUnreadableSource:
      return "cannot read " + m.file;
    case PoMessageKind::kEncodingHint:
      return m.file + ": --encoding NAME names the strings' encoding when it is not " + kUtf8 +
             " (ISO-8859-1, CP1252, ...)";
    case PoMessageKind::kImportSummary:
      return import_summary_text(m);
    case PoMessageKind::kUpdateSummary:
      return update_summary_text(m);
    default:
      break;
  }
  return "";
}
