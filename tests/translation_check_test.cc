// The checks of one pair of strings, the count check's alignment hint, the check lists of
// --only and --skip, and the summary.
#include "translation_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escapes.h"
#include "translation_pairs.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The findings of `checks` on a pair whose translation is spelled as a source line spells it
// and decoded as the compiler decodes it, each as "check@offset: message" (offset "-" for the
// whole string).
std::vector<std::string> findings_of(const std::string& reference, const std::string& translation,
                                     CheckSet checks = kAllChecks, uint8_t accelerator = '&') {
  const std::vector<uint8_t> want = bytes_of(reference);
  const std::vector<uint8_t> spelling = bytes_of(translation);
  std::vector<uint8_t> have(spelling);
  have.push_back(0);
  have.resize(static_cast<size_t>(decode_escapes(have.data())));
  const CompareSettings settings{checks, accelerator};
  std::vector<std::string> texts;
  for (const TranslationFinding& finding : check_pair({7, want, have, spelling, false}, settings)) {
    const std::string offset =
        finding.spelling_offset == kWholeString ? "-" : std::to_string(finding.spelling_offset);
    texts.push_back(std::string(translation_check_name(finding.check)) + "@" + offset + ": " +
                    finding.message);
  }
  return texts;
}

TEST(CheckPair, AcceleratorRulesOfTheTable) {
  for (const AcceleratorPair& pair : kAcceleratorPairs) {
    const auto findings =
        findings_of(pair.reference, pair.translation, check_bit(TranslationCheck::kAccelerator));
    EXPECT_EQ(!findings.empty(), pair.error) << pair.reference << " / " << pair.translation;
  }
}

TEST(CheckPair, AnotherAcceleratorMarkLeavesTheAmpersandAlone) {
  const CheckSet only = check_bit(TranslationCheck::kAccelerator);
  EXPECT_EQ(findings_of("~Open && Close", "Öffnen && Schließen", only, '~'),
            std::vector<std::string>{"accelerator@-: no '~' where the reference has one: the "
                                     "item loses its accelerator"});
  EXPECT_EQ(findings_of("~Open & Close", "Ö~ffnen & Schließen", only, '~'),
            std::vector<std::string>{});
}

// The places that are easy to get wrong, beside what the golden files show.
TEST(CheckPair, FindsWhatEachCheckLooksFor) {
  const struct {
    const char* comment;
    std::string reference;
    std::string translation;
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
    EXPECT_EQ(findings_of(c.reference, c.translation), c.findings) << c.comment;
  }
}

// Behind the tab stands either a shortcut, which stays byte for byte, or a second column,
// which is translated and keeps only its tabs.
TEST(CheckPair, TellsAShortcutFromASecondColumn) {
  const CheckSet only = check_bit(TranslationCheck::kShortcut);
  for (const char* shortcut : {"Ctrl+O", "Alt+Shift+F7", "Ctrl+Num +", "Num /", "Del", "F12",
                               "Ctrl+\\", "Shift+Numpad5", "x", "ctrl+pgup"}) {
    const std::string reference = std::string("Item\t") + shortcut;
    EXPECT_EQ(findings_of(reference, reference + "!", only).size(), 1u) << shortcut;
  }
  for (const char* column : {"Back", "Quit", "%s", "Unix (\\n)", "F25", "F0", "Ctrl+click a file",
                             "Reread the file list"}) {
    const std::string reference = std::string("Item\t") + column;
    EXPECT_EQ(findings_of(reference, reference + "!", only), std::vector<std::string>{}) << column;
  }
  EXPECT_EQ(findings_of("Name:\t%s\nSize:\t%s", "Name:\t%s\nGr\xC3\xB6\xC3\x9F\x65: %s", only),
            std::vector<std::string>{
                "shortcut@-: 1 tab where the reference has 2 tabs: its columns no longer line up"});
}

TEST(CheckPair, RunsOnlyTheChecksOfTheSet) {
  const std::string reference = "&Open %s.";
  const std::string translation = "Offen %d";
  EXPECT_EQ(findings_of(reference, translation).size(), 3u);
  EXPECT_EQ(findings_of(reference, translation, check_bit(TranslationCheck::kPunctuation)),
            std::vector<std::string>{
                "punctuation@-: ends in no punctuation where the reference ends in '.'"});
  EXPECT_EQ(findings_of(reference, translation, 0), std::vector<std::string>{});
}

TEST(CheckPair, TracesFindingsToTheColumnsOfTheSpelling) {
  const std::vector<uint8_t> reference = bytes_of("%s\tF1");
  const std::vector<uint8_t> spelling = bytes_of("\\x41\\\\%u\\tF2");
  const std::vector<uint8_t> decoded = bytes_of("A\\%u\tF2");
  const CompareSettings settings;
  const auto findings = check_pair({0, reference, decoded, spelling, false}, settings);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].check, TranslationCheck::kPrintf);
  EXPECT_EQ(findings[0].spelling_offset, 6u);  // the '%' behind the two escapes
  EXPECT_EQ(findings[1].check, TranslationCheck::kShortcut);
  EXPECT_EQ(findings[1].spelling_offset, 8u);  // the \t
  const auto cut = check_pair({0, reference, reference, reference, true}, settings);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].spelling_offset, 5u);
  EXPECT_EQ(cut[0].message,
            "NUL byte: the compiler ends the string here and drops the rest of the line");
}

TEST(SpellingOffsetOf, FindsTheConstructOfEachDecodedByte) {
  // Decoded: 'a' 0x09 'A' '4' '\' 'b' 0x0C 'x' '\'
  const std::vector<uint8_t> spelling = bytes_of("a\\t\\x414\\\\b\\012\\x\\");
  const size_t kExpected[] = {0, 1, 3, 7, 8, 10, 11, 15, 17};
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_EQ(spelling_offset_of(spelling, i), kExpected[i]) << "decoded byte " << i;
  }
  EXPECT_EQ(spelling_offset_of(spelling, std::size(kExpected)), kWholeString);
  EXPECT_EQ(spelling_offset_of(spelling, kWholeString), kWholeString);
  EXPECT_EQ(spelling_offset_of({}, 0), kWholeString);
}

std::vector<std::vector<uint8_t>> strings_of(const std::vector<std::string>& texts) {
  std::vector<std::vector<uint8_t>> strings;
  for (const std::string& text : texts) strings.push_back(bytes_of(text));
  return strings;
}

TEST(CheckCount, NamesTheFirstStringFromWhichTheSourcesLineUpShifted) {
  const std::vector<std::string> reference = {"Veldra",   "&File", "&Open...\tCtrl+O", "Open %s",
                                              "%d files", "&Save", "Size: %lu"};
  const struct {
    const char* comment;
    std::vector<std::string> translation;
    bool differs;
    size_t misaligned;
  } kCases[] = {
      {"the same count",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu"},
       false,
       SIZE_MAX},
      {"a string added in the middle",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "Neu", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu"},
       true,
       3},
      {"two strings lost, and a fault before them that does not move the split",
       {"Veldra", "Datei", "Ö&ffnen...\tCtrl+O", "&Speichern", "Größe: %lu"},
       true,
       3},
      {"a string added at the end",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu", "Mehr"},
       true,
       SIZE_MAX},
      {"the last two lost",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien"},
       true,
       SIZE_MAX},
  };
  for (const auto& c : kCases) {
    const CountFinding finding = check_count(strings_of(reference), strings_of(c.translation), '&');
    EXPECT_EQ(finding.differs, c.differs) << c.comment;
    EXPECT_EQ(finding.misaligned, c.misaligned) << c.comment;
    EXPECT_EQ(finding.have, c.translation.size()) << c.comment;
    EXPECT_EQ(finding.want, reference.size()) << c.comment;
  }
}

TEST(ParseCheckList, NamesEveryCheckAndRefusesOthers) {
  CheckSet all = 0;
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const auto check = static_cast<TranslationCheck>(i);
    CheckSet checks = 0;
    std::string bad_name;
    EXPECT_TRUE(parse_check_list(translation_check_name(check), &checks, &bad_name))
        << translation_check_name(check);
    EXPECT_EQ(checks, check_bit(check));
    all |= checks;
  }
  EXPECT_EQ(all, kAllChecks);
  CheckSet two = 0;
  std::string bad_name;
  EXPECT_TRUE(parse_check_list("printf,accelerator,printf", &two, &bad_name));
  EXPECT_EQ(two, check_bit(TranslationCheck::kPrintf) | check_bit(TranslationCheck::kAccelerator));
  const struct {
    const char* list;
    const char* bad_name;
  } kBad[] = {
      {"", ""},
      {"printf,", ""},
      {"printf,,count", ""},
      {"Printf", "Printf"},
      {"printf, count", " count"},
  };
  for (const auto& c : kBad) {
    CheckSet checks = 0;
    std::string bad;
    EXPECT_FALSE(parse_check_list(c.list, &checks, &bad)) << c.list;
    EXPECT_EQ(bad, c.bad_name) << c.list;
  }
}

TEST(IsUntranslated, CountsOnlyIdenticalTextWithALetter) {
  EXPECT_TRUE(is_untranslated(bytes_of("&Open"), bytes_of("&Open")));
  EXPECT_TRUE(is_untranslated(bytes_of("\xC3\xA9"), bytes_of("\xC3\xA9")));
  EXPECT_FALSE(is_untranslated(bytes_of("&Open"), bytes_of("Ö&ffnen")));
  EXPECT_FALSE(is_untranslated(bytes_of("%s: %d"), bytes_of("%s: %d")));
  EXPECT_FALSE(is_untranslated(bytes_of(""), bytes_of("")));
}

}  // namespace
