/*
 * Turns the facts in a finding into one English sentence by switching on its kind and joining text
 * around its numbers, spellings and bytes. A translation finding enters at
 * describe_translation_finding; a printf finding goes on to describe_printf_comparison and from
 * there to the wording of a malformed directive or of differing arguments, while kinds that rest
 * on a source check's finding take their sentence from check_text. Small helpers keep number
 * agreement and quoting in one place. Which fields are read depends on the kind, verdict or fault,
 * so whoever fills the structure must set those that its case uses. Nothing is kept between calls,
 * so they may come in any order.
 */
#include "translation_text.h"

#include "escape_encoder.h"
#include "line_format.h"
#include "table_text.h"
#include "text_format.h"

std::string format_compare_summary(const std::string& translation_name,
                                   const CompareTotals& totals) {
  // The counts go through counted, not counted_or_none, so a clean run reads "0 errors, 0
  // warnings" and each figure stays a number. "untranslated" takes no s, so its count is written
  // bare.
  return translation_name + ": " + counted(totals.compared, "string") + " compared, " +
         counted(totals.errors, "error") + ", " + counted(totals.warnings, "warning") + ", " +
         std::to_string(totals.untranslated) + " untranslated";
}

std::string format_count_finding(size_t have, size_t want, const UnpairedStrings& at_end) {
  // An empty side is worded, not numbered: have 0 and want 5 give "no string where the reference
  // has 5 strings".
  std::string message = counted_or_none(have, "string") + " where the reference has " +
                        counted_or_none(want, "string");
  if (at_end.count == 0) return message;
  // Noun and verb change together, and the number is dropped for one: a count of 1 gives "the last
  // string has no reference", a count of 2 "the last 2 strings have no reference".
  const std::string last = at_end.count == 1 ? std::string("string has")
                                             : std::to_string(at_end.count) + " strings have";
  return message + (at_end.in_translation ? ": the last " + last + " no reference"
                                          : ": the reference's last " + last + " no translation");
}

namespace {

// "string 5" or "strings 5 to 7".
std::string string_range(uint32_t begin, uint32_t count) {
  if (count == 1) return "string " + std::to_string(begin);
  // Both ends are inclusive, hence the - 1: begin 5 and count 3 give "strings 5 to 7". The count
  // must be at least 1; with 0 the end would lie before the beginning.
  return "strings " + std::to_string(begin) + " to " + std::to_string(begin + count - 1);
}

// The strings of one side without a partner: "string 479 of the translation fits no string of
// the reference", "the reference's strings 100 to 101 have no translation".
std::string unpaired_text(const UnpairedStrings& strings) {
  // in_translation names the side that the numbers belong to. Strings of the translation lack a
  // counterpart in the reference, and strings of the reference lack a translation, so the two
  // sides need different sentences.
  if (strings.in_translation) {
    return string_range(strings.begin, strings.count) + " of the translation " +
           (strings.count == 1 ? "fits" : "fit") + " no string of the reference";
  }
  return "the reference's " + string_range(strings.begin, strings.count) + " " +
         (strings.count == 1 ? "has" : "have") + " no translation";
}

}  // namespace

std::string format_shift_finding(const ShiftedRun& shifted) {
  const AlignedRun& run = shifted.run;
  // One length serves both sides, as the run pairs string for string. With translation 12,
  // reference 10 and length 3 this gives "strings 12 to 14 of the translation fit the reference's
  // 10 to 12"; with length 1 each side shows a single number and the verb becomes "fits".
  std::string message = string_range(run.translation, run.length) + " of the translation " +
                        (run.length == 1 ? "fits" : "fit") + " the reference's " +
                        (run.length == 1 ? std::to_string(run.reference)
                                         : std::to_string(run.reference) + " to " +
                                               std::to_string(run.reference + run.length - 1));
  std::vector<std::string> parts;
  // The count is tested first because string_range cannot word an empty range; a run with nothing
  // left over on either side ends after the main sentence.
  if (shifted.before.count > 0) parts.push_back(unpaired_text(shifted.before));
  if (shifted.after.count > 0) parts.push_back(unpaired_text(shifted.after));
  // The first part present follows a colon and a second one a semicolon, so the text reads right
  // whether the strings before the run, those behind it, or both lack a partner.
  for (size_t i = 0; i < parts.size(); ++i) message += (i == 0 ? ": " : "; ") + parts[i];
  return message;
}

namespace {

// Bytes quoted in their canonical spelling, as a finding shows a string.
std::string quoted(const std::vector<uint8_t>& bytes) {
  // The size is passed along with the data, so a 0x00 byte inside the string does not end it here.
  return "'" + encode_escapes(bytes.data(), bytes.size()) + "'";
}

// "HAVE NOUNs where the reference has WANT NOUNs".
std::string counts_text(const TranslationFinding& f, const char* noun) {
  // The noun is given in the singular and must form its plural with an s. For "tab", have 0 and
  // want 2 give "no tab where the reference has 2 tabs".
  return counted_or_none(f.have, noun) + " where the reference has " +
         counted_or_none(f.want, noun);
}

// "starts with HAVE NOUNs where the reference starts with WANT NOUNs", for `where`.
std::string ends_text(const TranslationFinding& f, const char* where, const char* noun) {
  // `where` is used as the verb of both halves, so it has to be a word like "starts" or "ends"
  // that fits the translation and the reference alike.
  return std::string(where) + " with " + counted_or_none(f.have, noun) + " where the reference " +
         where + " with " + counted_or_none(f.want, noun);
}

// A final punctuation mark as a finding names it.
std::string punctuation_text(const std::vector<uint8_t>& mark) {
  if (mark.empty()) return "no punctuation";
  // The mark's bytes go out as they are, without the escapes that quoted applies, so a mark of
  // several bytes stays in the encoding it was read in.
  return "'" + std::string(mark.begin(), mark.end()) + "'";
}

// " (and N more NOUNs in this line that ...)" for the findings a line's one stands for.
std::string more_text(size_t more, const char* one, const char* many) {
  // `more` counts the findings beyond the one already worded, so 0 adds nothing. The text begins
  // with a space, which lets callers append it directly to a sentence.
  if (more == 0) return "";
  // Whole phrases are passed for one and for many because the plural falls inside them and the
  // verb can change too: "escape in this line that gives", "escapes in this line that give".
  return " (and " + std::to_string(more) + " more " + (more == 1 ? one : many) + ")";
}

// The count of the other warnings of a line that one escapes finding stands for.
std::string more_warnings_text(const TranslationFinding& f) {
  return more_text(f.more, "construct in this line that vldstr check warns about",
                   "constructs in this line that vldstr check warns about");
}

}  // namespace

std::string printf_type_name(PrintfType type) {
  // Both tables are indexed by the numeric value of type.size, so their order must follow that
  // enumeration's, entry for entry: index 3 is "long" here and "unsigned long" below. A new size
  // needs a name in both at the same place, or the lookup reads past the end.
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
    case PrintfKind::kCount:
      // The count conversion %n stores through its argument instead of printing it, so the size
      // describes the integer pointed to; C makes that a signed type, hence the signed table.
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
  // The spelling is that of the whole directive, but the type is the argument's own. For the width
  // of '%*s' the text is "the '*' of '%*s' (int)", although the directive itself prints a string.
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
  const std::string number = std::to_string(c.number);
  switch (c.difference) {
    case PrintfDifference::kNone:
      return "";
    // The translation has no argument to show here, so the reference's is named as the one left
    // unread.
    case PrintfDifference::kFewer:
      return argument_counts_text(c) + ": argument " + number + ", the reference's " +
             argument_text(c.reference_argument) + ", is not read";
    // The braces give percent_sign a scope of its own; without them the jump to the next case
    // would cross its initialization, which C++ rejects.
    case PrintfDifference::kMore: {
      // A '%' before a space reads as a conversion with a flag: most likely a percent sign.
      const bool percent_sign = c.translation_argument.spelling.find(' ') != std::string::npos;
      // For '% d' as argument 1 against a reference without arguments: "1 argument where the
      // reference has no argument: '% d' (int) reads argument 1, which the reference does not
      // pass; a percent sign is written '%%'". The hint is joined on and not used as a printf
      // pattern, so both percent signs reach the reader.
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
  // Shared by the two gap faults. With number 3 and missing 2, '%3$d' gives "'%3$d' reads argument
  // 3, but nothing reads argument 2: ...". printf has to know the type of each earlier argument to
  // step over it, which is why a gap matters.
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
      // The order pairs up: spelling goes with type, and other with other_type. Swapping one pair
      // alone would credit each directive with the other's type.
      return spelling + " and '" + e.other + "' read argument " + std::to_string(e.number) +
             " as " + printf_type_name(e.type) + " and as " + printf_type_name(e.other_type);
    case PrintfFault::kGap:
      return spelling + " reads argument " + std::to_string(e.number) + gap;
    // This fault is worded without the argument's number, unlike kGap, but still names the missing
    // one.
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

std::string describe_printf_comparison(const PrintfComparison& c) {
  switch (c.verdict) {
    case PrintfVerdict::kSame:
      return "";
    case PrintfVerdict::kNotFormat:
      // The error is the reference's own here, whereas under kMalformed the same sentence, without
      // the prefix, speaks of the translation.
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

std::string describe_translation_finding(const TranslationFinding& f) {
  // Braces make a vector of one byte, the accelerator itself; parentheses would make it a length.
  // The mark is built for every kind, though only the accelerator kinds use it.
  const std::string mark = quoted(std::vector<uint8_t>{f.accelerator});
  switch (f.kind) {
    case TranslationKind::kPrintf:
      return describe_printf_comparison(f.comparison);
    case TranslationKind::kPrintfWithoutFormat:
      return quoted(f.have_text) + " reads " + counted_or_none(f.have, "argument") +
             " where the reference is no format: should the string be handed to printf, a " +
             "percent sign is written '%%'";
    case TranslationKind::kAcceleratorLost:
      return "no " + mark + " where the reference has one: the item loses its accelerator";
    case TranslationKind::kAcceleratorLostLiteral:
      // The two substr calls double the character inside its quotes: from '&' come "'&" and "&'",
      // which join to '&&', the spelling of a literal one.
      return "no " + mark + " where the reference has one: the item loses its accelerator; but " +
             "the reference's " + mark + " stands before a space or at the end and marks no " +
             "letter, so it probably means a literal one, written " + mark.substr(0, 2) +
             mark.substr(1);
    case TranslationKind::kAcceleratorExtra:
      return std::to_string(f.have) + " " + mark +
             " marks where the reference has one; a literal one is written doubled";
    case TranslationKind::kAcceleratorAdded:
      return mark + " where the reference has none; a literal one is written doubled";
    case TranslationKind::kAcceleratorAddedLiteral:
      return mark + " where the reference has none, before a space or at the end: it marks no " +
             "letter and is not shown; a literal one is written doubled";
    case TranslationKind::kShortcutLost:
      return "no tab where the reference has the shortcut " + quoted(f.want_text);
    case TranslationKind::kShortcutAdded:
      return "the shortcut " + quoted(f.have_text) + " where the reference has no tab";
    case TranslationKind::kShortcutChanged:
      return "the shortcut " + quoted(f.have_text) + " where the reference has " +
             quoted(f.want_text);
    case TranslationKind::kShortcutModifier:
      return "the modifier " + quoted(f.have_text) + " where the reference has " +
             quoted(f.want_text) + ", a name the keyboards of the language are not known to print";
    case TranslationKind::kColumnTabs:
      return counts_text(f, "tab") + ": its columns no longer line up";
    case TranslationKind::kNewlineCount:
      return counts_text(f, "newline") + " inside the text";
    case TranslationKind::kNewlinesAtStart:
      return ends_text(f, "starts", "newline");
    case TranslationKind::kNewlinesAtEnd:
      return ends_text(f, "ends", "newline");
    case TranslationKind::kNulsLost:
      return counts_text(f, "0x00 byte") +
             ": the strings behind it are numbered otherwise than the reference's";
    case TranslationKind::kNulEscape:
      // `more` leaves out the escape that check_text has worded. The reference's count is added
      // only when it is above 0, so the sentence never says that the reference has no 0x00 byte.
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
      // Against a reference with none, the sentence leaves out how many the translation has;
      // otherwise both counts are given.
      return f.want == 0 ? "a doubled space where the reference has none"
                         : std::to_string(f.have) + " doubled spaces where the reference has " +
                               std::to_string(f.want);
    case TranslationKind::kEmpty:
      return "empty where the reference has text";
    case TranslationKind::kBlank:
      return "only spaces where the reference has text";
    case TranslationKind::kLength:
      // The factor of three is fixed wording; nothing here compares the two lengths. With have 31
      // and want 10 the sentence begins "31 characters, more than three times the reference's 10".
      return counted_or_none(f.have, "character") + ", more than three times the reference's " +
             std::to_string(f.want) + ": a dialog may not hold it";
    case TranslationKind::kSplitLine:
      // f.number is the number that the rest of the split line takes as a string of its own, not
      // that of the line's first part.
      return "line longer than " + std::to_string(kMaxLineLength) +
             " bytes: the compiler splits it here, the rest is string " + std::to_string(f.number) +
             ", and every later string moves up one" + more_warnings_text(f);
    case TranslationKind::kLineWarning:
      return check_text(f.line) + more_warnings_text(f);
    case TranslationKind::kCutByNul:
      return "NUL byte: the compiler ends the string here and drops the rest of the line" +
             more_warnings_text(f);
    case TranslationKind::kNotInEncoding:
    case TranslationKind::kUtf8InEightBit:
      return check_text(f.line);
    case TranslationKind::kBackslashTrail:
      // These are counted over the string, so more_text gets its own phrases instead of
      // more_warnings_text, which speaks of the line.
      return check_text(f.line) +
             more_text(f.more, "such character in this string", "such characters in this string");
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
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a new kind without a sentence; at run time such a kind would end here with an empty text.
  return "";
}
