// The wording of check's findings and summary, of damaged tables, of compare's findings and
// summary, of printf faults, of PO syntax errors and of po import's findings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "escapes.h"
#include "po_text.h"
#include "product.h"
#include "run_program.h"
#include "table_text.h"
#include "translation_pairs.h"
#include "translation_text.h"

namespace {

// The range copy keeps 0x00 bytes inside the text and adds no terminator, so the size of the
// vector is the exact length of the string. Callers that need a zero at the end, such as
// findings_of, append it themselves.
std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A name of any length reaches the output whole, with the finding behind it.
TEST(FormatCheckFinding, FormatsLinesOfAnyLength) {
  // The name is 611 characters long, 600 times 'd' and the 11 of "/VLDDLL.STR", so a formatter
  // that worked in a short fixed buffer would lose the end of the name or the finding behind it.
  const std::string name = std::string(600, 'd') + "/VLDDLL.STR";
  // Three initializers are enough for this kind, because its text needs nothing but the line, the
  // column and the kind.
  const CheckFinding finding{3, 7, CheckKind::kLoneCr};
  EXPECT_EQ(
      format_check_finding(name.c_str(), finding),
      name + ":3:7: warning: lone-cr: CR without LF: the compiler keeps it in the string as 0x0D");
  CheckFinding whole_file{0, 0, CheckKind::kTooManyStrings};
  whole_file.count = 1000;
  EXPECT_EQ(format_check_finding(name.c_str(), whole_file),
            name +
                ":1:1: warning: string-count: 1000 strings, more than the 992 of version 3.4: the "
                "compiler warns "
                "and writes them all");
  // The first four figures are strings, errors, warnings and notes, in the order they are printed.
  // The single warning checks the singular, and the zeros check that 0 takes the plural.
  EXPECT_EQ(format_check_summary(name.c_str(), CheckProgress{992, 0, 1, 0, false}),
            name + ": 992 strings, 0 errors, 1 warning, 0 notes");
}

// Every kind of finding in its words, with the figures it names.
TEST(FormatCheckFinding, WordsEveryKind) {
  using K = CheckKind;
  // Each row gives a finding and its complete line, with "S" as the file name. The members run:
  // line, column, kind, the byte concerned, the byte value produced, the escape as spelled, the
  // number written in it, and a count or string number. A kind reads only the members its wording
  // needs, and the others stay zero or empty.
  const struct {
    // The number member depends on the kind. For '\300', kDecimalNotOctal gets the octal literal
    // 0300, which is 192 and prints as 0xC0, while kDecimalOverflow gets decimal 300, which wraps
    // to 300 - 256 = 44, or 0x2C. Dropping the leading 0 from an octal literal in a row would
    // change the value expected in the brackets.
    CheckFinding finding;
    // The row with 18446744073709551615 holds the largest 64-bit value. It needs a count member of
    // that width, since brace initialization rejects a constant that does not fit, and it needs a
    // formatter that prints the number as unsigned.
    std::string line;
  } kCases[] = {
      {{1, 2, K::kZeroByte, 0, 0, "\\768", 0, 5},
       "S:1:2: error: nul: '\\768' gives a 0x00 byte: string 5 reads back from the table as two "
       "strings, and every later string moves up one"},
      {{1, 1, K::kHexThirdDigit, 'F', 0x41, "\\x41", 0, 0},
       "S:1:1: warning: hex-escape: '\\x41' takes two hex digits only: the 'F' after it is a "
       "character of "
       "its own"},
      {{1, 1, K::kHexWithoutDigit, 0, 0, "", 0, 0},
       "S:1:1: warning: hex-escape: '\\x' without a hex digit: the compiler keeps the letter x"},
      {{1, 7, K::kDecimalNotOctal, 0, 0, "\\256", 0256, 0},
       "S:1:7: warning: decimal-escape: '\\256' is decimal: it gives 0x00, not octal 256 (0xAE)"},
      {{1, 1, K::kDecimalNotOctal, 0, 0x2C, "\\300", 0300, 0},
       "S:1:1: warning: decimal-escape: '\\300' is decimal: it gives 0x2C, not octal 300 (0xC0)"},
      {{1, 1, K::kDecimalOverflow, 0, 0x2C, "\\300", 300, 0},
       "S:1:1: warning: decimal-escape: '\\300' is over 255: it wraps to 0x2C (300 modulo 256)"},
      {{1, 6, K::kDecimalFourthDigit, '9', 65, "\\065", 0, 0},
       "S:1:6: warning: decimal-escape: '\\065' takes three digits only: the '9' after it is a "
       "character of "
       "its own"},
      {{1, 1, K::kUpperCaseLetter, 'X', 0, "", 0, 0},
       "S:1:1: warning: backslash: '\\X' is no escape, escape letters are lower case: the compiler "
       "keeps "
       "the letter X"},
      {{1, 8, K::kMeaninglessChar, 'v', 0, "", 0, 0},
       "S:1:8: warning: backslash: '\\v' has no meaning: the compiler keeps the v"},
      {{1, 1, K::kMeaninglessByte, 0x01, 0, "", 0, 0},
       "S:1:1: warning: backslash: backslash before byte 0x01 has no meaning: the compiler keeps "
       "the byte"},
      // The figures at the ends of their ranges, where a digit more or less would show.
      {{1, 1, K::kMeaninglessByte, 0xE9, 0, "", 0, 0},
       "S:1:1: warning: backslash: backslash before byte 0xE9 has no meaning: the compiler keeps "
       "the byte"},
      {{1, 1, K::kDecimalOverflow, 0, 0xFF, "\\767", 767, 0},
       "S:1:1: warning: decimal-escape: '\\767' is over 255: it wraps to 0xFF (767 modulo 256)"},
      {{1, 1, K::kDecimalNotOctal, 0, 0x0A, "\\010", 010, 0},
       "S:1:1: warning: decimal-escape: '\\010' is decimal: it gives 0x0A, not octal 010 (0x08)"},
      {{1, 2, K::kZeroByte, 0, 0, "\\0", 0, 18446744073709551615u},
       "S:1:2: error: nul: '\\0' gives a 0x00 byte: string 18446744073709551615 reads back from "
       "the table as two strings, and every later string moves up one"},
      {{1, 8191, K::kTrailingBackslash, 0, 0, "", 0, 0},
       "S:1:8191: warning: backslash: backslash at the end of the line: the compiler keeps it as a "
       "backslash"},
      {{2, 2, K::kLoneCr, 0, 0, "", 0, 0},
       "S:2:2: warning: lone-cr: CR without LF: the compiler keeps it in the string as 0x0D"},
      {{1, 2, K::kEarlyEndMarker, 0, 0, "", 0, 0},
       "S:1:2: warning: end-marker: 0x1A (Ctrl-Z) before the end of the file: the compiler keeps "
       "it as "
       "data; only the file's last byte is dropped"},
      {{1, 1, K::kNotUtf8, 0xE9, 0, "", 0, 2},
       "S:1:1: note: not-utf8: 2 bytes are not UTF-8, the first 0xE9: the compiler passes bytes "
       "through "
       "as they are"},
      {{1, 1, K::kNotUtf8, 0xFF, 0, "", 0, 1},
       "S:1:1: note: not-utf8: 1 byte is not UTF-8, the first 0xFF: the compiler passes bytes "
       "through "
       "as "
       "they are"},
      {{1, 8192, K::kLineSplit, 0, 0, "", 0, 1},
       "S:1:8192: warning: line-length: line longer than 8191 bytes: the compiler splits it here, "
       "the rest "
       "is string 1, and every later string moves up one"},
      {{1, 2, K::kNulCut, 0, 0, "", 0, 2},
       "S:1:2: warning: nul-byte: NUL byte: the compiler ends the string here and drops the other "
       "2 "
       "bytes of the line"},
      {{1, 2, K::kNulCut, 0, 0, "", 0, 1},
       "S:1:2: warning: nul-byte: NUL byte: the compiler ends the string here and drops the other "
       "1 "
       "byte of the line"},
      {{0, 0, K::kTooFewStrings, 0, 0, "", 0, 991},
       "S:1:1: warning: string-count: 991 strings, fewer than the 992 of version 3.4: the compiler "
       "refuses the "
       "file"},
      {{0, 0, K::kTooFewStrings, 0, 0, "", 0, 1},
       "S:1:1: warning: string-count: 1 string, fewer than the 992 of version 3.4: the compiler "
       "refuses the file"},
      {{0, 0, K::kTooManyStrings, 0, 0, "", 0, 993},
       "S:1:1: warning: string-count: 993 strings, more than the 992 of version 3.4: the compiler "
       "warns and "
       "writes them all"},
  };
  // All rows go through the same public formatter, so a new kind of finding is covered by adding a
  // row here. A kind without a row is not noticed by the loop.
  for (const auto& c : kCases) {
    EXPECT_EQ(format_check_finding("S", c.finding), c.line);
  }
}

// Strings, errors and warnings each switch between singular and plural on their own count, while
// "untranslated" has one form for every number.
TEST(FormatCompareSummary, CountsInSingularAndPlural) {
  // The braces hold strings compared, errors, warnings and untranslated strings, in that order.
  // All four figures differ, so two members swapped in the formatter would show.
  EXPECT_EQ(format_compare_summary("de/VLDDLL.STR", {992, 2, 1, 37}),
            "de/VLDDLL.STR: 992 strings compared, 2 errors, 1 warning, 37 untranslated");
  EXPECT_EQ(format_compare_summary("T", {1, 1, 0, 0}),
            "T: 1 string compared, 1 error, 0 warnings, 0 untranslated");
}

// The count finding names the counts, and which side's last strings have no partner when no
// run is shifted.
TEST(FormatCountFinding, SaysWhichStringsHaveNoPartner) {
  // The rows cover equal treatment of both sides: surplus strings in the translation, surplus
  // strings in the reference, a translation with no strings at all, and a bare count difference.
  const struct {
    // The count of the translation comes first and that of the reference second. Zero is worded as
    // "no string", not as "0 strings".
    size_t have;
    size_t want;
    // The members are whether the strings belong to the translation, the index of the first, and
    // how many there are. With 5 against 7 strings, {false, 5, 2} stands for the reference's
    // strings 5 and 6. A count of 0 leaves out everything after the two totals, as the first row
    // shows.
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
  // Both ends of a run are inclusive, and strings are numbered from 0. An end is therefore first +
  // count - 1: in the second row the reference runs from 101 to 101 + 891 - 1 = 991, the
  // translation from 99 to 99 + 891 - 1 = 989.
  const struct {
    // The first braces give the run as reference start, translation start and length. The next two
    // give the strings left over before and after it, each with its side, first index and count. A
    // leftover with count 0 adds no clause, and a run or leftover of one string is named by a
    // single number in the singular.
    ShiftedRun shifted;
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

// Each damage in the words list, stats, decompile and verify print behind "damaged: ".
TEST(DescribeTableDamage, SaysWhatIsWrongWithItsNumbers) {
  // The members are the string count, the size of the string area in bytes, and the two parts of
  // the version. It is a header without fault, so rows that use it take their damage from the file
  // size or the count of zero bytes alone.
  const StringTableHeader header{992, 100, 3, 4};
  // One kind of damage can have more than one wording, chosen by the numbers. kSizeMismatch says
  // "truncated" only when the file is too short, and kNoFinalNul speaks of an empty area when the
  // header gives 0 bytes, since there is no last byte to talk about then.
  const struct {
    TableDamage damage;
    // The row for a file shorter than the header passes an empty header, because one byte of file
    // cannot supply any of these fields. The text must come from the file size alone.
    StringTableHeader header;
    // The 12 bytes of the header are part of this size, and the message subtracts them: a file of
    // 12 + 99 = 111 bytes is said to hold 99 bytes of strings against the 100 in the header.
    uint64_t file_size;
    // Only the row for too few zero bytes prints this number, 991 ends for 992 strings. The other
    // rows pass 0 and their texts do not mention it.
    uint64_t nuls;
    std::string text;
  } kCases[] = {
      {TableDamage::kShorterThanHeader,
       {},
       1,
       0,
       "truncated: 1 byte, shorter than the 12-byte header"},
      {TableDamage::kSizeMismatch, header, 12 + 99, 0,
       "truncated: the header gives 100 bytes of strings, the file holds 99"},
      {TableDamage::kSizeMismatch, header, 12 + 101, 0,
       "the header gives 100 bytes of strings, the file holds 101"},
      {TableDamage::kWrongVersion, {992, 100, 4, 4}, 112, 0, "version 4.4 in the header, not 3.4"},
      {TableDamage::kTooFewStrings,
       {1, 100, 3, 4},
       112,
       0,
       "the header counts 1 string, fewer than the 992 a table holds"},
      {TableDamage::kNoFinalNul, {992, 0, 3, 4}, 12, 0, "the string area is empty"},
      {TableDamage::kNoFinalNul, header, 112, 0,
       "the last byte is not 0x00: the last string has no end"},
      {TableDamage::kTooFewNuls, header, 112, 991,
       "the header counts 992 strings, the string area ends only 991"},
  };
  for (const auto& c : kCases) {
    // The expected text is also streamed as the message, which tells the rows apart when several
    // share the same kind of damage.
    EXPECT_EQ(describe_table_damage(c.damage, c.header, c.file_size, c.nuls), c.text) << c.text;
  }
}

// The findings of `checks`, worded, on a pair whose translation is spelled as a source line spells
// it and decoded as the compiler decodes it, each as "check@offset: message" (offset "-" for the
// whole string).
std::vector<std::string> findings_of(const std::string& reference, const std::string& translation,
                                     CheckSet checks = kAllChecks, uint8_t accelerator = '&') {
  // The parameters are plain strings, so a test can write a reference with a 0x00 byte in it. The
  // reference is taken as decoded bytes and is not run through the escape decoder, unlike the
  // translation.
  const std::vector<uint8_t> want = bytes_of(reference);
  const std::vector<uint8_t> spelling = bytes_of(translation);
  // The copy is decoded in place while the spelling stays as it was, because check_pair needs
  // both: the spelling for escapes and offsets, the decoded bytes for the text itself.
  std::vector<uint8_t> have(spelling);
  // decode_escapes is given a pointer and no length, so the end of the text has to be marked in
  // the buffer. Without this zero it would read beyond the vector.
  have.push_back(0);
  // The returned length, not a search for the first zero, sets the size, which also drops the
  // terminator. The spelling 'a', backslash, '0' becomes the two bytes 'a' and 0x00, and that zero
  // must survive for the nul check to see it.
  have.resize(static_cast<size_t>(decode_escapes(have.data())));
  const CompareSettings settings{checks, accelerator};
  std::vector<std::string> texts;
  // The 7 is the number of the string and reappears in the expected texts as "string 7 reads
  // back". The last member is false because the line was not cut at a NUL byte. The order of the
  // findings is kept, so the tests also fix the order in which check_pair reports.
  for (const TranslationFinding& finding : check_pair({7, want, have, spelling, false}, settings)) {
    // kWholeString is a marker and no position, so it is turned into "-" before a number is
    // printed. Other offsets count bytes in the spelling, not in the decoded text.
    const std::string offset =
        finding.spelling_offset == kWholeString ? "-" : std::to_string(finding.spelling_offset);
    texts.push_back(std::string(translation_check_name(finding.check)) + "@" + offset + ": " +
                    describe_translation_finding(finding));
  }
  return texts;
}

// The mark is passed in the settings, not fixed as '&'. With '~' as the mark, '&' and '&&' are
// ordinary text and must not give a finding, whether or not both sides spell them alike.
TEST(DescribeTranslationFinding, NamesTheAcceleratorMarkOfTheSettings) {
  // A set with this single bit keeps the other checks quiet, so the expected lists hold
  // accelerator findings or nothing.
  const CheckSet only = check_bit(TranslationCheck::kAccelerator);
  EXPECT_EQ(findings_of("~Open && Close", "Öffnen && Schließen", only, '~'),
            std::vector<std::string>{"accelerator@-: no '~' where the reference has one: the "
                                     "item loses its accelerator"});
  // The reference and the translation each have one '~', at different places and before different
  // letters. Only its presence is compared, so no finding is expected.
  EXPECT_EQ(findings_of("~Open & Close", "Ö~ffnen & Schließen", only, '~'),
            std::vector<std::string>{});
}

// What each check finds, in its words, with the places that are easy to get wrong, beside what
// the golden files show.
TEST(DescribeTranslationFinding, WordsWhatEachCheckFinds) {
  // Each row runs with all checks and the mark '&', so the list must name everything that is
  // found, not only the check the row is about. A finding that appears in addition fails the row.
  const struct {
    const char* comment;
    // A tab or newline here is the real byte, since C++ has already translated it. References with
    // a 0x00 byte are built with an explicit length, because the constructor from a plain literal
    // would stop at the zero and leave just "a".
    std::string reference;
    // Escapes of the source line are written with a doubled backslash, so that decoding is left to
    // findings_of. Literals are broken after bytes such as \xBC when a letter from a to f follows,
    // because C++ would read that letter as one more hex digit.
    std::string translation;
    // Offsets can be counted in the spelling: in "Speichern unter:" the colon has 15 bytes before
    // it, hence punctuation@15. A nul finding stands before an escapes finding even if it lies
    // further back, as in "&Hilfe \v2\0", where nul@10 precedes escapes@7. For length, 10
    // characters are over 3 * 3 = 9, while nine characters in twelve bytes pass.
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
  // The comment of the row is printed on failure, since many of the translations are too short or
  // too alike to identify a row.
  for (const auto& c : kCases) {
    EXPECT_EQ(findings_of(c.reference, c.translation), c.findings) << c.comment;
  }
}

// The escapes findings that come from the line rather than its constructs.
TEST(DescribeTranslationFinding, WordsTheSplitAndTheCutLine) {
  // The spelling has a construct of its own, the '\v', to show how it is counted together with the
  // faults of the line.
  const std::vector<uint8_t> text = bytes_of("a\\vb");
  // This is what the spelling decodes to, the v kept without its backslash. It serves as both
  // reference and translation, so the two texts do not differ and the findings come from the line
  // alone.
  const std::vector<uint8_t> decoded = bytes_of("avb");
  const CompareSettings settings{check_bit(TranslationCheck::kEscapes), '&'};
  // The first flag says that the line was cut at a NUL byte, the second that it was too long and
  // was split. With both set and the '\v' in the text there are three things to report, and they
  // are merged into one finding.
  const auto split = check_pair({12, decoded, decoded, text, true, true}, settings);
  // A failed ASSERT leaves the test here, so the element access that follows cannot run on an
  // empty vector.
  ASSERT_EQ(split.size(), 1u);
  // The split is named first and the other two, the cut and the '\v', are only counted as "2 more
  // constructs". The 12 given as the number of the pair appears in the text as the number of the
  // rest.
  EXPECT_EQ(describe_translation_finding(split[0]),
            "line longer than 8191 bytes: the compiler splits it here, the rest is string 12, and "
            "every later string moves up one (and 2 more constructs in this line that vldstr "
            "check warns about)");
  const std::vector<uint8_t> plain = bytes_of("ab");
  // Only the cut flag is set and the spelling has no escapes, so the text ends without a count of
  // further constructs.
  const auto cut = check_pair({3, plain, plain, plain, true}, settings);
  ASSERT_EQ(cut.size(), 1u);
  // Unlike the wording of format_check_finding for the same fault, this one does not say how many
  // bytes are dropped.
  EXPECT_EQ(describe_translation_finding(cut[0]),
            "NUL byte: the compiler ends the string here and drops the rest of the line");
}

// A finding of po import names the PO file and line, the string and the check.
TEST(FormatPoMessage, WordsAnImportFinding) {
  // The strings are taken as decoded bytes, which is why they go to check_imported_strings
  // directly and not through findings_of.
  const std::vector<uint8_t> reference = bytes_of("&Open");
  const std::vector<uint8_t> translation = bytes_of("Offen");
  // The three lists run in parallel: reference, translation, and the line of the message in the PO
  // file. The 41 becomes the line of the place, and the position 0 in the lists becomes "string
  // 0". No settings are passed, so the mark looked for is '&'.
  const auto findings = check_imported_strings({reference}, {translation}, {41});
  ASSERT_EQ(findings.size(), 1u);
  PoMessage message{};
  message.kind = PoMessageKind::kImportFinding;
  message.file = "de.po";
  message.finding = findings[0];
  EXPECT_EQ(format_po_message(message),
            "de.po:41:1: error: accelerator: string 0: no '&' where the reference has one: the "
            "item loses its accelerator");
  // A source that cannot be read has no place and no severity, so the text is only the sentence
  // with the file name.
  PoMessage unreadable{};
  unreadable.kind = PoMessageKind::kUnreadableSource;
  unreadable.file = "VLDDLL.STR";
  EXPECT_EQ(format_po_message(unreadable), "cannot read VLDDLL.STR");
}

// What a malformed directive is told; bytes that are not ASCII
// are spelled as escapes, a UTF-8 character whole.
TEST(DescribePrintfError, SaysWhyADirectiveIsMalformed) {
  // The rows cover directives that are cut off, not known, or numbered in a way that leaves it
  // unclear which argument is read.
  const struct {
    // A std::string carries its length, so the row with a 0x00 byte behind the '%' reaches the
    // parser with all 3 bytes and is reported as '%\x00'. The byte 0xFC alone is spelled as an
    // escape, whereas 0xC3 0xBC form one UTF-8 character and are shown as it.
    std::string text;
    size_t offset;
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
    // The parser takes unsigned bytes and a length, hence the cast and size(). Measuring with
    // strlen would end the text "%\0d" after its first byte and produce a different fault.
    const PrintfSignature signature =
        parse_printf(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    // The error is only worth reading when the signature is not valid, so this is checked beside
    // the text. Being an EXPECT, it lets the comparison below run and show the wording as well.
    EXPECT_FALSE(signature.valid) << c.text;
    EXPECT_EQ(describe_printf_error(signature.error), c.error) << c.text;
  }
}

// What a translator reads: the argument, its directive and type on both sides.
TEST(DescribePrintfComparison, NamesTheFirstArgumentThatDiffers) {
  // When the two sides disagree, the message is about the first argument that differs. A '*' takes
  // an argument of its own: in "%*d" argument 1 is the int for the width, so "%s" as a translation
  // clashes with the '*', not with the 'd'.
  const struct {
    // A plain C string will do here, since none of the formats holds a 0x00 byte and the loop may
    // measure them with strlen.
    const char* reference;
    const char* translation;
    size_t offset;
    // In "100% fertig" the blank counts as a flag, so "% f" is a valid directive that reads a
    // double. The fault is found only by comparison with a reference without arguments, and the
    // advice to write '%%' is added for that reason.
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
    // Both sides are parsed first and compared afterwards. A translation that mixes numbered and
    // plain directives is not valid in itself, and the comparison then passes on the parser's own
    // error text.
    const PrintfComparison comparison = compare_printf(
        parse_printf(reinterpret_cast<const uint8_t*>(c.reference), std::strlen(c.reference)),
        parse_printf(reinterpret_cast<const uint8_t*>(c.translation), std::strlen(c.translation)));
    EXPECT_EQ(describe_printf_comparison(comparison), c.message) << c.translation;
  }
}

// Every pair of the table is told its fault, and only a pair that agrees is told nothing.
TEST(DescribePrintfComparison, WordsEveryVerdictButTheSame) {
  // The pairs come from the shared table in translation_pairs.h, so pairs added there are tested
  // here without further work.
  for (const PrintfPair& pair : kPrintfPairs) {
    const PrintfComparison comparison = compare_printf(
        parse_printf(reinterpret_cast<const uint8_t*>(pair.reference), std::strlen(pair.reference)),
        parse_printf(reinterpret_cast<const uint8_t*>(pair.translation),
                     std::strlen(pair.translation)));
    // The equality works in both directions: a pair with the verdict kSame must give an empty
    // text, and a pair with a different verdict must not. Callers can therefore take an empty text
    // for agreement.
    EXPECT_EQ(describe_printf_comparison(comparison).empty(),
              comparison.verdict == PrintfVerdict::kSame)
        << pair.reference << " / " << pair.translation;
  }
  // Here the reference is the malformed side, and the text says so before the parser's error, so
  // that the fault is not looked for in the translation. The lengths 3 and 2 are counted by hand
  // and must follow the literals if these change.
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
  // The name follows from kind and size together: kInt with kSize is "ssize_t", and kUnsigned with
  // kPtrdiff is "unsigned ptrdiff_t". For kCount the size describes the object pointed to, so
  // kShort gives "pointer to short".
  const struct {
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

// Why a file is no PO file, in the words behind its place, for every fault.
TEST(DescribePoError, WordsEveryFault) {
  // Each text is the smallest file that leads to one fault, and parsing has to reach that fault
  // before any other. An entry left without its msgstr, for instance, is reported only at the end
  // of the file, after the faults inside the lines.
  const struct {
    // The row with the 0x00 byte gives its length of 10 explicitly: msgid, a blank, the two quotes
    // with the zero between them and the newline. Without it the string would end before the zero
    // and fail for want of a closing quote instead.
    std::string text;
    const char* message;
  } kCases[] = {
      {"msgid \"a\\", "the line ends in an escape"},
      {"msgid \"\\xg\"\n", "'\\x' without a hex digit"},
      {"msgid \"a\\qb\"\n", "invalid escape '\\q'"},
      {"msgid \"\\\xC3\xA4\"\n", "invalid escape: byte 0xC3 behind a backslash"},
      {"msgid \"\\777\"\n", "the escape gives a value over 0xFF"},
      {"msgid \"\\0\"\n", "the escape gives 0x00, which ends a string in a compiled catalog"},
      {"msgid\n", "a string in double quotes expected"},
      {"msgid \"abc\n", "the string has no closing quote"},
      {"msgid \"a\" x\n", "text behind the closing quote"},
      {"msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"x\"\n",
       "a second header entry; the first is at line 1"},
      {"msgid \"a\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"x\"\n",
       "the same msgctxt and msgid as the message at line 1"},
      {"msgid \"a\"\n# note\n", "a comment between the keywords of an entry"},
      {"msgid \"a\"\nmsgid_plural \"b\"\n",
       "msgid_plural: plural forms are not supported, the strings have none"},
      {"msgid \"a\"\nmsgstr[0] \"x\"\n",
       "msgstr[N]: plural forms are not supported, the strings have none"},
      {"  = \"x\"\n", "a keyword or a comment expected"},
      {"msgstring \"x\"\n", "unknown keyword 'msgstring'"},
      {"msgstr \"x\"\n", "msgstr without msgid"},
      {"msgid \"a\"\nmsgctxt \"b\"\n", "msgctxt behind a msgid that has no msgstr"},
      {"msgctxt \"a\"\nmsgctxt \"b\"\n", "a second msgctxt in the entry"},
      {"\"abc\"\n", "a string that continues no msgctxt, msgid or msgstr"},
      {std::string("msgid \"\0\"\n", 10), "a 0x00 byte"},
      {"msgid \"a\rb\"\n", "a CR that does not end a line"},
      {"\nmsgctxt \"a\"\nmsgid \"b\"\n",
       "the file ends in an entry without msgstr (its msgid or msgctxt is at line 3)"},
  };
  for (const auto& c : kCases) {
    // File and error are new for every row, so nothing from an earlier parse can make a later one
    // pass.
    PoFile file;
    PoError error;
    // The return value decides whether the error is meaningful; the description is compared only
    // as that of a failed parse.
    EXPECT_FALSE(
        parse_po(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &file, &error))
        << c.message;
    EXPECT_EQ(describe_po_error(error), c.message);
  }
  // An error with the fault kNone stands for no error and has an empty description, not a general
  // phrase.
  PoError none{{0, 0}, PoFault::kNone, 0, 0, ""};
  EXPECT_EQ(describe_po_error(none), "");
  // The first braces are line and column. describe_po_error leaves the place out, and
  // format_po_message puts it in front, so the same fault is worded once and used with 3:9 added
  // below.
  const PoError cr{{3, 9}, PoFault::kLoneCr, 0, 0, ""};
  PoMessage message{};
  message.kind = PoMessageKind::kPoSyntax;
  message.file = "de.po";
  message.syntax = cr;
  EXPECT_EQ(format_po_message(message),
            "de.po:3:9: error: po-syntax: a CR that does not end a line");
}

// What a failed conversion is told, behind its place.
TEST(DescribeConversionFault, SaysWhatIsWrongAtTheOffset) {
  // The function returns the reason why the needed encodings are not available, or an empty string
  // when they are.
  const std::string encodings_gap = encodings_missing_under_emulation();
  // GTEST_SKIP leaves the test at this point, so the conversions below and also the three checks
  // after the loop are not run when encodings are absent.
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  // A byte that cannot be read is named by its value, and a character that cannot be written by
  // its code point and itself. The bytes E2 80 A6 give 0x2000 + 0x00 + 0x26 = U+2026.
  const struct {
    const char* comment;
    // The direction decides what can go wrong: input in the named encoding may be invalid, while
    // text in UTF-8 may hold characters that the named encoding lacks.
    bool to_utf8;
    // This is always the side that is not fixed; the other side of the conversion is UTF-8. One
    // row names UTF-8 here as well, which turns the conversion into a check of the input.
    const char* encoding;
    std::string input;
    const char* description;
  } kCases[] = {
      {"a Latin-1 byte read as UTF-8", true, "UTF-8", "ab\xD7", "byte 0xD7 is not valid UTF-8"},
      {"a sequence cut short at the end", true, "UTF-8", "ab\xC3", "byte 0xC3 is not valid UTF-8"},
      {"a byte CP1252 leaves undefined", true, "CP1252", "ab\x81", "byte 0x81 is not valid CP1252"},
      {"an ellipsis in CP850", false, "CP850", "Weiter\xE2\x80\xA6",
       "U+2026 '\xE2\x80\xA6' has no form in CP850"},
      {"the euro sign in Latin-1", false, "ISO-8859-1", "\xC3\xA4 \xE2\x82\xAC",
       "U+20AC '\xE2\x82\xAC' has no form in ISO-8859-1"},
      {"an unknown encoding", true, "NO-SUCH-CHARSET", "x",
       "there is no conversion between NO-SUCH-CHARSET and UTF-8"},
  };
  for (const auto& c : kCases) {
    // The pointer refers to the string in the table, which outlives the loop, so it is still valid
    // when the fault is worked out after the conversion.
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.input.data());
    const ConversionResult result = c.to_utf8
                                        ? convert_to_utf8(c.encoding, bytes, c.input.size())
                                        : convert_from_utf8(c.encoding, bytes, c.input.size());
    // conversion_fault is given the same input as the conversion, because it has to look up the
    // offending byte or character there. The result and these bytes must belong together.
    EXPECT_EQ(
        describe_conversion_fault(conversion_fault(result, bytes, c.input.size()), c.encoding),
        c.description)
        << c.comment;
  }
  // These three faults are built by hand and have no byte or character to name. Here the flag says
  // that the input ended too early, and the text speaks of the end without giving a byte value.
  EXPECT_EQ(describe_conversion_fault({ConversionError::kInvalidInput, true, 0, "", 0}, "CP850"),
            "the text ends inside a character of CP850");
  // With an empty character text the message falls back to "a character", so no empty quotes or
  // code point appear.
  EXPECT_EQ(
      describe_conversion_fault({ConversionError::kUnrepresentable, false, 0, "", 0}, "CP850"),
      "a character has no form in CP850");
  // A system failure says nothing about the input, so only the two encodings are named.
  EXPECT_EQ(describe_conversion_fault({ConversionError::kSystem, false, 0, "", 0}, "CP850"),
            "the conversion between CP850 and UTF-8 failed");
}

// A message of `kind` about `file`, at 4:2, about string 9, with VLDDLL.STR as the reference.
PoMessage po_message(PoMessageKind kind, const std::string& file) {
  // The message starts with zeroed and empty members, and the facts common to the rows are set
  // below. Tests then add what their kind needs.
  PoMessage message{};
  message.kind = kind;
  message.file = file;
  // The place is set for every kind, even for those that do not print it. The rows thereby show
  // which kinds use 4:2, which always say 1:1, and which name no place at all.
  message.place = {4, 2};
  // This flag decides whether "string 9: " stands before the text. The index alone could not tell,
  // since 0 is a valid string number.
  message.names_string = true;
  message.string_index = 9;
  message.other_file = "VLDDLL.STR";
  return message;
}

// Every message of po export and import that the other tests do not word, from its facts.
TEST(FormatPoMessage, WordsEachKindFromItsFacts) {
  using K = PoMessageKind;
  // A count mismatch concerns the whole file, so the text has 1:1 in spite of the 4:2 in the
  // message. The 1 also checks the singular.
  PoMessage count = po_message(K::kCountMismatch, "de.STR");
  count.have = 1;
  count.want = 992;
  // The two encodings differ on purpose: header_value is what the file says and encoding is what
  // is used instead. Swapping them in the formatter would turn the sentence round.
  PoMessage overridden = po_message(K::kEncodingOverridden, "de.po");
  overridden.header_value = "CP1252";
  overridden.encoding = "CP850";
  // The field names the part of the header the encoding was read from, here its charset, and is
  // printed as it stands.
  PoMessage unknown = po_message(K::kUnknownHeaderName, "de.po");
  unknown.field = "charset";
  unknown.encoding = "KOI-9";
  // The field is left empty here, and the expected text names X-Veldra-Encoding. The reason for
  // the refusal comes from the check member set below.
  PoMessage unusable = po_message(K::kUnusableHeaderEncoding, "de.po");
  unusable.encoding = "UTF-16";
  unusable.check = EncodingCheck::kNotAsciiCompatible;
  // With has_context set, the text speaks of msgctxt and msgid together. The string number is not
  // printed although the flag is set, since the message fits no string.
  PoMessage no_string = po_message(K::kNoSuchString, "de.po");
  no_string.has_context = true;
  // The counts are translated, fuzzy among the translated, untranslated, fuzzy, missing and empty.
  // They are all different, so each figure in the text can be traced to its member.
  PoMessage summary = po_message(K::kImportSummary, "de.po");
  summary.counts = ImportCounts{5, 2, 3, 1, 4, 6};
  // Turning off names_string takes "string 9: " out of the line, while the place 4:2 remains.
  PoMessage unconvertible = po_message(K::kUnconvertible, "de.po");
  unconvertible.names_string = false;
  unconvertible.encoding = "CP850";
  // The fault has the same form as those in the conversion test, here with 0xFE as the byte to
  // name. The message adds the file, the place and the check name to its description.
  unconvertible.conversion = {ConversionError::kInvalidInput, false, 0xFE, "", 0};
  const struct {
    PoMessage message;
    const char* text;
  } kCases[] = {
      {po_message(K::kOutOfMemory, ""), "out of memory"},
      {po_message(K::kZeroByteString, "VLDDLL.STR"),
       "VLDDLL.STR:4:2: error: nul: string 9: an escape gives a 0x00 byte, which ends the string "
       "in "
       "the table and cannot stand in a PO file"},
      {po_message(K::kEncodingHint, "VLDDLL.STR"),
       "VLDDLL.STR: --encoding NAME names the strings' encoding when it is not UTF-8 "
       "(ISO-8859-1, CP1252, ...)"},
      {count,
       "de.STR:1:1: error: count: 1 string, VLDDLL.STR has 992: strings are matched by their "
       "number"},
      {po_message(K::kEmptyInReference, "de.STR"),
       "de.STR:4:2: warning: empty-reference: string 9: the string is empty in VLDDLL.STR and has "
       "no message; import keeps it "
       "empty"},
      {po_message(K::kEmptyTranslation, "de.STR"),
       "de.STR:4:2: warning: empty: string 9: the translation is empty: a PO file cannot tell an "
       "empty translation from "
       "none, so import gives it the text of VLDDLL.STR"},
      {overridden,
       "de.po:1:1: warning: header-encoding: the header's X-Veldra-Encoding is CP1252; --encoding "
       "CP850 is used"},
      {unknown,
       "de.po:1:1: error: header-encoding: the header's charset names 'KOI-9', which iconv does "
       "not know"},
      {unusable,
       "de.po:1:1: error: header-encoding: the header's X-Veldra-Encoding: encoding 'UTF-16' does "
       "not keep every "
       "ASCII character as a byte of its own, and the compiler, the product's printf and the "
       "checks read the strings as bytes; name one that does, such as UTF-8 or ISO-8859-1"},
      {po_message(K::kTooLong, "de.po"),
       "de.po:4:2: error: line-length: string 9: the translation is too long for a source line, "
       "which holds "
       "8190 bytes with its line end"},
      {no_string,
       "de.po:4:2: warning: unmatched: no string of VLDDLL.STR has this msgctxt and msgid; the "
       "message is "
       "ignored"},
      {summary,
       "de.po: 5 translated (2 of them fuzzy), 3 untranslated, 1 fuzzy, 4 missing, 6 empty: all "
       "but the translated keep the text of VLDDLL.STR"},
      {unconvertible, "de.po:4:2: error: encoding: byte 0xFE is not valid CP850"},
  };
  // The expected text is the whole line, so a missing file name, a wrong severity or a place
  // printed where none belongs fails the row just as a wrong word does.
  for (const auto& c : kCases) EXPECT_EQ(format_po_message(c.message), c.text);
  // An encoding not taken from a PO header has no file to point to, so the text starts with the
  // fault itself. Compare the kUnknownHeaderName row above, where the same name is reported with
  // file, place and header field.
  PoMessage unknown_option = po_message(K::kUnusableEncoding, "");
  unknown_option.encoding = "KOI-9";
  unknown_option.check = EncodingCheck::kUnknown;
  EXPECT_EQ(format_po_message(unknown_option),
            "unknown encoding 'KOI-9': iconv has no conversion between it and UTF-8");
}

}  // namespace
