// The wording of check's findings and summary, of damaged tables and of compare's summary.
#include "report_text.h"

#include <gtest/gtest.h>

#include <string>

#include "product.h"

namespace {

// A name of any length reaches the output whole, with the finding behind it.
TEST(FormatCheckFinding, FormatsLinesOfAnyLength) {
  const std::string name = std::string(600, 'd') + "/VLDDLL.STR";
  const CheckFinding finding{3, 7, Severity::kWarning,
                             "CR without LF: the compiler keeps it as 0x0D"};
  EXPECT_EQ(format_check_finding(name.c_str(), finding),
            name + ":3:7: warning: CR without LF: the compiler keeps it as 0x0D");
  const CheckFinding whole_file{0, 0, Severity::kWarning, std::string(700, 'w')};
  EXPECT_EQ(format_check_finding(name.c_str(), whole_file),
            name + ": warning: " + std::string(700, 'w'));
  EXPECT_EQ(format_check_summary(name.c_str(), CheckProgress{992, 0, 1, 0, false}),
            name + ": 992 strings, 0 errors, 1 warning, 0 notes");
}

TEST(FormatCompareSummary, CountsInSingularAndPlural) {
  EXPECT_EQ(format_compare_summary("de/VLDDLL.STR", {992, 2, 1, 37}),
            "de/VLDDLL.STR: 992 strings compared, 2 errors, 1 warning, 37 untranslated");
  EXPECT_EQ(format_compare_summary("T", {1, 1, 0, 0}),
            "T: 1 string compared, 1 error, 0 warnings, 0 untranslated");
}

// Each damage in the words list, stats, decompile and verify print behind "damaged: ".
TEST(DescribeTableDamage, SaysWhatIsWrongWithItsNumbers) {
  const StringTableHeader header{992, 100, 3, 4};
  const struct {
    TableDamage damage;
    StringTableHeader header;
    uint64_t file_size;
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
    EXPECT_EQ(describe_table_damage(c.damage, c.header, c.file_size, c.nuls), c.text) << c.text;
  }
}

}  // namespace
