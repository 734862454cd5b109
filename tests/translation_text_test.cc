// The wording of compare's findings and summary and of printf faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "escapes.h"
#include "translation_pairs.h"
#include "translation_text.h"

namespace {

// Copying by iterators takes the length from the string, so a zero byte inside it survives:
// std::string("a\0b", 3) becomes three bytes. Bytes from 0x80 up keep their value in the
// conversion to uint8_t, so UTF-8 text passes through unchanged.
std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FormatCompareSummary, CountsInSingularAndPlural) {
  // The four numbers are strings compared, errors, warnings and untranslated strings, in that
  // order. They all differ here, so two swapped counts would show in the text.
  EXPECT_EQ(format_compare_summary("de/VLDDLL.STR", {992, 2, 1, 37}),
            "de/VLDDLL.STR: 992 strings compared, 2 errors, 1 warning, 37 untranslated");
  // One takes the singular and zero the plural, written as the digit: "0 warnings". The count and
  // shift findings below word zero as "no" instead.
  EXPECT_EQ(format_compare_summary("T", {1, 1, 0, 0}),
            "T: 1 string compared, 1 error, 0 warnings, 0 untranslated");
}

// The count finding names the counts, and which side's last strings have no partner when no
// run is shifted.
TEST(FormatCountFinding, SaysWhichStringsHaveNoPartner) {
  const struct {
    size_t have;
    size_t want;
    // The members are the side (true for the translation, false for the reference), the first
    // unpaired string counted from 0, and how many there are. {false, 5, 2} means strings 5 and 6
    // of a reference with 7 strings. A length of 0 means nobody is left over, whatever the first
    // two members say, and the sentence then stops after the counts.
    UnpairedStrings at_end;
    std::string text;
  } kCases[] = {
      {8, 7, {true, 0, 0}, "8 strings where the reference has 7 strings"},
      {8,
       7,
       {true, 7, 1},
       "8 strings where the reference has 7 strings: the last string has no reference"},
      {5,
       7,
       {false, 5, 2},
       "5 strings where the reference has 7 strings: the reference's last 2 strings have no "
       "translation"},
      {0,
       1,
       {false, 0, 1},
       "no string where the reference has 1 string: the reference's last string has no "
       "translation"},
  };
  for (const auto& c : kCases) EXPECT_EQ(format_count_finding(c.have, c.want, c.at_end), c.text);
}

// A shifted run names both ends on both sides, and the strings without a partner around it.
TEST(FormatShiftFinding, NamesBothEndsAndTheStringsLeftOver) {
  const struct {
    // The first group is the run's start in the reference, its start in the translation, and its
    // length; the wording names the translation first. {101, 99, 891} therefore reads as 99 to 989
    // against 101 to 991, since the last string is start + length - 1. The other two groups are
    // the unpaired strings before and after the run, with the side first as in UnpairedStrings
    // above.
    ShiftedRun shifted;
    // A run of one string is named by a single number with a singular verb, and so is a single
    // leftover. A leftover group of length 0 adds no clause, as the second row shows.
    std::string text;
  } kCases[] = {
      {{{479, 480, 3}, {true, 479, 1}, {false, 482, 1}},
       "strings 480 to 482 of the translation fit the reference's 479 to 481: string 479 of the "
       "translation fits no string of the reference; the reference's string 482 has no "
       "translation"},
      {{{101, 99, 891}, {false, 99, 2}, {true, 0, 0}},
       "strings 99 to 989 of the translation fit the reference's 101 to 991: the reference's "
       "strings 99 to 100 have no translation"},
      {{{5, 6, 1}, {true, 4, 2}, {true, 7, 1}},
       "string 6 of the translation fits the reference's 5: strings 4 to 5 of the translation "
       "fit no string of the reference; string 7 of the translation fits no string of the "
       "reference"},
  };
  for (const auto& c : kCases) EXPECT_EQ(format_shift_finding(c.shifted), c.text);
}

// The findings of `checks`, worded, on a pair whose translation is spelled as a source line spells
// it and decoded as the compiler decodes it, each as "check@offset: message" (offset "-" for the
// whole string).
std::vector<std::string> findings_of(const std::string& reference, const std::string& translation,
                                     CheckSet checks = kAllChecks, uint8_t accelerator = '&') {
  // The reference goes in as finished bytes, so a zero byte in it is a real one. Only the
  // translation is written with escapes and decoded.
  const std::vector<uint8_t> want = bytes_of(reference);
  // The undecoded bytes are kept apart because decoding overwrites its buffer, and check_pair
  // needs both forms. Offsets in the findings count bytes of this spelling: in "&Hilfe \\v2\\0"
  // the '\0' is at 10, although the decoded text is shorter.
  const std::vector<uint8_t> spelling = bytes_of(translation);
  std::vector<uint8_t> have(spelling);
  // decode_escapes receives a pointer and no length, so the text needs a terminator to mark its
  // end. This also gives an empty translation one byte to point at.
  have.push_back(0);
  // The new size comes from the return value and drops the terminator. Looking for the first zero
  // would not do, because a decoded text may hold zero bytes of its own, as "x\\0y" does.
  have.resize(static_cast<size_t>(decode_escapes(have.data())));
  const CompareSettings settings{checks, accelerator};
  std::vector<std::string> texts;
  // The 7 is the string's number, which the expected texts repeat in "string 7 reads back from the
  // table as two strings". The last member is false because these lines are whole; the test of
  // split and cut lines sets it.
  for (const TranslationFinding& finding : check_pair({7, want, have, spelling, false}, settings)) {
    // Offset 0 is a real place, as in "accelerator@0", so a finding about the whole string needs a
    // mark that is not a number.
    const std::string offset =
        finding.spelling_offset == kWholeString ? "-" : std::to_string(finding.spelling_offset);
    // Findings stay in the order check_pair returns them, so the expected lists pin that order
    // too. It does not follow the offset: nul@10 comes before escapes@7 in one of the rows below.
    texts.push_back(std::string(translation_check_name(finding.check)) + "@" + offset + ": " +
                    describe_translation_finding(finding));
  }
  return texts;
}

TEST(DescribeTranslationFinding, NamesTheAcceleratorMarkOfTheSettings) {
  // With a single check switched on, the expected lists need not account for what other checks
  // would say about these strings.
  const CheckSet only = check_bit(TranslationCheck::kAccelerator);
  // With '~' as the mark, the '&&' on both sides plays no part, and the message quotes '~' rather
  // than the default '&'.
  EXPECT_EQ(findings_of("~Open && Close", "Öffnen && Schließen", only, '~'),
            std::vector<std::string>{"accelerator@-: no '~' where the reference has one: the "
                                     "item loses its accelerator"});
  // A lone '&' is plain text under this setting, and the mark may stand before another letter than
  // in the reference, so nothing is found.
  EXPECT_EQ(findings_of("~Open & Close", "Ö~ffnen & Schließen", only, '~'),
            std::vector<std::string>{});
}

// What each check finds, in its words, with the places that are easy to get wrong, beside what
// the golden files show.
TEST(DescribeTranslationFinding, WordsWhatEachCheckFinds) {
  const struct {
    const char* comment;
    // A std::string rather than a char pointer, because some rows give an explicit length to keep
    // a zero byte: std::string("a\0b", 3) has three bytes, where a plain literal would stop after
    // the first.
    std::string reference;
    // A doubled backslash in this table is one backslash in the spelling, which decode_escapes
    // then reads; a "\t" is already a tab byte. The literals split after a hex escape keep it from
    // swallowing a following letter such as the f of "ffnen".
    std::string translation;
    // The whole list must match in order and number, and an empty one means no finding. Several
    // rows sit on a limit: nine characters against three are exactly three times as many and pass,
    // though they take twelve bytes, while ten are reported. '\256' is taken as decimal 256, which
    // wraps to 0x00, so this one escape brings a nul finding as well as an escapes finding.
    std::vector<std::string> findings;
  } kCases[] = {
      {"the shortcut is all behind the first tab",
       "&Go\tCtrl+G\tx",
       "&Los\tCtrl+G\ty",
       {"shortcut@4: the shortcut '\\tCtrl+G\\ty' where the reference has '\\tCtrl+G\\tx'"}},
      {"a tab added",
       "Name",
       "&Name\tx",
       {"accelerator@0: '&' where the reference has none; a literal one is written doubled",
        "shortcut@5: the shortcut '\\tx' where the reference has no tab"}},
      {"newlines moved from the end to the start",
       "a\nb\n",
       "\na\nb",
       {"newlines@-: starts with 1 newline where the reference starts with no newline",
        "newlines@-: ends with no newline where the reference ends with 1 newline"}},
      {"spaces at both ends",
       " a",
       "a  ",
       {"whitespace@-: starts with no space where the reference starts with 1 space",
        "whitespace@1: ends with 2 spaces where the reference ends with no space"}},
      {"a string of spaces alone is counted once",
       "  ",
       " ",
       {"whitespace@0: starts with 1 space where the reference starts with 2 spaces"}},
      {"punctuation of the label, before the shortcut and spaces",
       "Save as...\tF12",
       "Speichern unter:\tF12",
       {"punctuation@15: ends in ':' where the reference ends in '...'"}},
      {"the ellipsis character is three dots",
       "Open...",
       "\xC3\x96"
       "ffnen\xE2\x80\xA6",
       {}},
      {"full-width punctuation counts as its ASCII twin", "Done.", "\xE5\xAE\x8C\xE3\x80\x82", {}},
      {"a French space before the colon", "Name:", "Nom :", {}},
      {"doubled spaces the reference has are no fault", "a  b", "c  d", {}},
      {"a second doubled space",
       "a  b c",
       "c  d  e",
       {"spacing@4: 2 doubled spaces where the reference has 1"}},
      {"length counts characters, not UTF-8 bytes",
       "abc",
       "\xC3\xA4\xC3\xB6\xC3\xBC"
       "abcdef",
       {}},
      {"length beyond three times",
       "abc",
       "abcdefghij",
       {"length@-: 10 characters, more than three times the reference's 3: a dialog may not "
        "hold it"}},
      {"an empty translation gets the empty warning alone",
       "&Open %s\tCtrl+O",
       "",
       {"empty@-: empty where the reference has text"}},
      {"an empty reference and translation", "", "", {}},
      {"the escapes check reads the spelling",
       "a",
       "a\\v",
       {"escapes@1: '\\v' has no meaning: the compiler keeps the v"}},
      {"one finding for all surprises of a line",
       "abc",
       "a\\v\\N\\x",
       {"escapes@1: '\\v' has no meaning: the compiler keeps the v (and 2 more constructs in "
        "this line that vldstr check warns about)"}},
      {"a zero byte is an error that names the string's number",
       "a",
       "a\\0",
       {"nul@1: '\\0' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"a hex zero",
       "Help",
       "Hilfe\\x00",
       {"nul@5: '\\x00' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"a decimal escape that wraps to zero: the wrap is a warning, the zero an error",
       "Help",
       "Hilfe\\256",
       {"nul@5: '\\256' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one",
        "escapes@5: '\\256' is decimal: it gives 0x00, not octal 256 (0xAE) (and 1 more "
        "construct in this line that vldstr check warns about)"}},
      {"a zero behind another construct is still named on its own",
       "&Help",
       "&Hilfe \\v2\\0",
       {"nul@10: '\\0' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one",
        "escapes@7: '\\v' has no meaning: the compiler keeps the v"}},
      {"two zeros, one finding",
       "ab",
       "a\\0b\\0",
       {"nul@1: '\\0' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one (and 1 more escape in this line that "
        "gives 0x00)"}},
      {"as many zeros as the reference keeps both tables in step",
       std::string("a\0b", 3),
       "x\\0y",
       {}},
      {"more zeros than the reference",
       std::string("a\0b", 3),
       "x\\0y\\x00",
       {"nul@1: '\\0' gives a 0x00 byte: string 7 reads back from the table as two "
        "strings, and every later string moves up one (and 1 more escape in this line that "
        "gives 0x00); the reference has 1 0x00 byte"}},
      {"fewer zeros than the reference",
       std::string("a\0b", 3),
       "xy",
       {"nul@-: no 0x00 byte where the reference has 1 0x00 byte: the strings behind it are "
        "numbered otherwise than the reference's"}},
  };
  for (const auto& c : kCases) {
    // Every check runs here with '&' as the mark, so a row must list what all checks say, not only
    // the one it is about. A new check that reacts to one of these pairs makes its row fail.
    EXPECT_EQ(findings_of(c.reference, c.translation), c.findings) << c.comment;
  }
}

// The escapes findings that come from the line rather than its constructs.
TEST(DescribeTranslationFinding, WordsTheSplitAndTheCutLine) {
  // The doubled backslash makes this the spelling a\vb, whose '\v' decodes to a plain v as in the
  // bytes below.
  const std::vector<uint8_t> text = bytes_of("a\\vb");
  const std::vector<uint8_t> decoded = bytes_of("avb");
  const CompareSettings settings{check_bit(TranslationCheck::kEscapes), '&'};
  // Reference and translation are the same decoded bytes, so nothing differs between them and the
  // finding stems from the line alone. The split is worded first and the rest only counted: the
  // '\v' and the condition set by the fifth member make the "2 more constructs".
  const auto split = check_pair({12, decoded, decoded, text, true, true}, settings);
  // ASSERT rather than EXPECT, because the next check reads split[0], which must not happen on an
  // empty list.
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(describe_translation_finding(split[0]),
            "line longer than 8191 bytes: the compiler splits it here, the rest is string 12, and "
            "every later string moves up one (and 2 more constructs in this line that vldstr "
            "check warns about)");
  // Text without any escape, used for all three byte arguments, leaves the fifth member as the one
  // source of a finding. The sixth is left out and so not set, and the wording is that of the NUL
  // byte instead of the split.
  const std::vector<uint8_t> plain = bytes_of("ab");
  const auto cut = check_pair({3, plain, plain, plain, true}, settings);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(describe_translation_finding(cut[0]),
            "NUL byte: the compiler ends the string here and drops the rest of the line");
}

// What a malformed directive is told; bytes that are not ASCII
// are spelled as escapes, a UTF-8 character whole.
TEST(DescribePrintfError, SaysWhyADirectiveIsMalformed) {
  const struct {
    // A std::string, since one row has a zero byte between '%' and 'd' that must reach the parser.
    std::string text;
    size_t offset;
    // The quoted directive runs up to the character that spoils it. In "100% bereit" the space
    // counts as a flag, so the b is read as the conversion and '% b' is named. In "%1$*d" the
    // value is numbered but the width '*' is not, so the same directive is quoted on both sides of
    // the clash.
    std::string error;
  } kCases[] = {
      {"50%", 2, "'%' ends the string inside a conversion; a percent sign is written '%%'"},
      {"%d %-5.", 3, "'%-5.' ends the string inside a conversion; a percent sign is written '%%'"},
      {"100% bereit", 3, "'% b' is no conversion; a percent sign is written '%%'"},
      {"100%\xC3\xBC", 3, "'%\xC3\xBC' is no conversion; a percent sign is written '%%'"},
      {"100%\xFC", 3, "'%\\xFC' is no conversion; a percent sign is written '%%'"},
      {std::string("%\0d", 3), 0, "'%\\x00' is no conversion; a percent sign is written '%%'"},
      {"%hhh", 0, "'%hhh' is no conversion; a percent sign is written '%%'"},
      {"%s %1$s", 3,
       "'%s' takes the next argument, '%1$s' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%1$*d", 0,
       "'%1$*d' takes the next argument, '%1$*d' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%0$s", 0, "'%0$s' names argument 0: arguments are numbered from 1"},
      {"%1$s %3$s", 5,
       "'%3$s' reads argument 3, but nothing reads argument 2: printf cannot find the "
       "arguments behind a gap"},
      {"%99999999999$s", 0,
       "'%99999999999$s' reads an argument far behind the others, but nothing reads "
       "argument 1: printf cannot find the arguments behind a gap"},
      {"%2$s %1$d %2$d", 10, "'%2$s' and '%2$d' read argument 2 as string and as int"},
  };
  for (const auto& c : kCases) {
    // The length is passed along, so parsing does not depend on a terminator and the row with the
    // zero byte is read in full.
    const PrintfSignature signature =
        parse_printf(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_FALSE(signature.valid) << c.text;
    // The row's text is printed on failure, since the loop goes on after a mismatch and the line
    // number is the same for all rows.
    EXPECT_EQ(describe_printf_error(signature.error), c.error) << c.text;
  }
}

// What a translator reads: the argument, its directive and type on both sides.
TEST(DescribePrintfComparison, NamesTheFirstArgumentThatDiffers) {
  const struct {
    const char* reference;
    const char* translation;
    size_t offset;
    // A '*' takes an int argument before the value does, so '%*d' reads two arguments and '%s'
    // clashes with the first. That type clash is told rather than the difference in number. In
    // "100% fertig" the space is a flag and f a valid conversion, so the text parses as a format
    // reading a double, and the fault lies in the extra argument.
    std::string message;
  } kCases[] = {
      {"%s of %d", "%s von %u", 7,
       "'%u' (unsigned int) where the reference has '%d' (int) at argument 2"},
      {"%*d", "%s", 0,
       "'%s' (string) where the reference has the '*' of '%*d' (int) at argument 1"},
      {"%s: %d", "%s", SIZE_MAX,
       "1 argument where the reference has 2 arguments: argument 2, the reference's '%d' (int), is "
       "not "
       "read"},
      {"Done", "100% fertig", 3,
       "1 argument where the reference has no argument: '% f' (double) reads argument 1, which "
       "the reference does not pass; a percent sign is written '%%'"},
      {"%s", "%s %lu", 3,
       "2 arguments where the reference has 1 argument: '%lu' (unsigned long) reads argument 2, "
       "which "
       "the reference does not pass"},
      {"%s %s", "%s %2$s", 3,
       "'%s' takes the next argument, '%2$s' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%s and %s", "%2$s und %1$s", 0,
       "'%2$s' numbers its argument: the product's printf is not known to take argument "
       "numbers, and the reference numbers none"},
  };
  for (const auto& c : kCases) {
    // The reference goes first. The wording is not symmetric: "where the reference has" speaks of
    // the first signature, and the directive named before it comes from the second.
    const PrintfComparison comparison = compare_printf(
        parse_printf(reinterpret_cast<const uint8_t*>(c.reference), std::strlen(c.reference)),
        parse_printf(reinterpret_cast<const uint8_t*>(c.translation), std::strlen(c.translation)));
    EXPECT_EQ(describe_printf_comparison(comparison), c.message) << c.translation;
  }
}

// Every pair of the table is told its fault, and only a pair that agrees is told nothing.
TEST(DescribePrintfComparison, WordsEveryVerdictButTheSame) {
  for (const PrintfPair& pair : kPrintfPairs) {
    const PrintfComparison comparison = compare_printf(
        parse_printf(reinterpret_cast<const uint8_t*>(pair.reference), std::strlen(pair.reference)),
        parse_printf(reinterpret_cast<const uint8_t*>(pair.translation),
                     std::strlen(pair.translation)));
    // Comparing two truth values tests both directions at once: a differing pair with no message
    // fails, and so does an agreeing pair that gets one.
    EXPECT_EQ(describe_printf_comparison(comparison).empty(),
              comparison.verdict == PrintfVerdict::kSame)
        << pair.reference << " / " << pair.translation;
  }
  // The lengths 3 and 2 are those of the literals without their terminator. A malformed reference
  // gets a prefix that says so, while a malformed translation, as in "%s %2$s" above, gets the
  // bare error text.
  EXPECT_EQ(describe_printf_comparison(
                compare_printf(parse_printf(reinterpret_cast<const uint8_t*>("50%"), 3),
                               parse_printf(reinterpret_cast<const uint8_t*>("50"), 2))),
            "the reference is no format: '%' ends the string inside a conversion; a percent "
            "sign is written '%%'");
}

// The C types of every kind and size, as the findings name them.
TEST(PrintfTypeName, NamesEachKindAndSize) {
  using K = PrintfKind;
  using S = PrintfSize;
  const struct {
    // Kind and size together choose the name: the same size gives "ssize_t" for a signed integer,
    // and ptrdiff with an unsigned kind gives "unsigned ptrdiff_t". For kCount the size describes
    // what is pointed to, so kShort yields "pointer to short".
    PrintfType type;
    const char* name;
  } kCases[] = {
      {{K::kInt, S::kNone}, "int"},
      {{K::kInt, S::kChar}, "signed char"},
      {{K::kInt, S::kSize}, "ssize_t"},
      {{K::kUnsigned, S::kLongLong}, "unsigned long long"},
      {{K::kUnsigned, S::kPtrdiff}, "unsigned ptrdiff_t"},
      {{K::kChar, S::kNone}, "char"},
      {{K::kWideChar, S::kNone}, "wide char"},
      {{K::kWideString, S::kNone}, "wide string"},
      {{K::kLongDouble, S::kNone}, "long double"},
      {{K::kPointer, S::kNone}, "pointer"},
      {{K::kCount, S::kShort}, "pointer to short"},
  };
  for (const auto& c : kCases) EXPECT_EQ(printf_type_name(c.type), c.name) << c.name;
}

}  // namespace
