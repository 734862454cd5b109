// The wording of check's findings and summary, and of damaged tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_text.h"

namespace {

// A name of any length reaches the output whole, with the finding behind it.
TEST(FormatCheckFinding, FormatsLinesOfAnyLength) {
  const std::string name = std::string(600, 'd') + "/VLDDLL.STR";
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
  EXPECT_EQ(format_check_summary(name.c_str(), CheckProgress{992, 0, 1, 0, false}),
            name + ": 992 strings, 0 errors, 1 warning, 0 notes");
}

// Every kind of finding in its words, with the figures it names (one string too few is pinned
// as check prints it, in vldstr_cli_test).
TEST(FormatCheckFinding, WordsEveryKind) {
  using K = CheckKind;
  const struct {
    CheckFinding finding;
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
      {{0, 0, K::kTooManyStrings, 0, 0, "", 0, 993},
       "S:1:1: warning: string-count: 993 strings, more than the 992 of version 3.4: the compiler "
       "warns and "
       "writes them all"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(format_check_finding("S", c.finding), c.line);
  }
}

// Each damage in the words list, stats, decompile and verify print behind "damaged: ", at
// figures where a digit or a plural would show. Every damage is also worded, behind the
// programs' own words, in vldstr_cli_test, which alone pins the damages whose words it gives
// at the same figures: a table shorter than its header, too few strings, an empty string area
// and a last byte that is no 0x00.
TEST(DescribeTableDamage, SaysWhatIsWrongWithItsNumbers) {
  const StringTableHeader header{992, 100, 3, 4};
  const struct {
    TableDamage damage;
    StringTableHeader header;
    uint64_t file_size;
    uint64_t nuls;
    std::string text;
  } kCases[] = {
      {TableDamage::kSizeMismatch, header, 12 + 99, 0,
       "truncated: the header gives 100 bytes of strings, the file holds 99"},
      {TableDamage::kSizeMismatch, header, 12 + 101, 0,
       "the header gives 100 bytes of strings, the file holds 101"},
      {TableDamage::kWrongVersion, {992, 100, 4, 4}, 112, 0, "version 4.4 in the header, not 3.4"},
      {TableDamage::kTooFewNuls, header, 112, 991,
       "the header counts 992 strings, the string area ends only 991"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(describe_table_damage(c.damage, c.header, c.file_size, c.nuls), c.text) << c.text;
  }
}

}  // namespace
