// The checks of one pair of strings, the marks the alignment lines strings up by, the check
// lists of --only and --skip, and the summary.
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
// and decoded as the compiler decodes it.
std::vector<TranslationFinding> check_spelled(const std::string& reference,
                                              const std::string& translation,
                                              CheckSet checks = kAllChecks,
                                              uint8_t accelerator = '&') {
  const std::vector<uint8_t> want = bytes_of(reference);
  const std::vector<uint8_t> spelling = bytes_of(translation);
  std::vector<uint8_t> have(spelling);
  have.push_back(0);
  have.resize(static_cast<size_t>(decode_escapes(have.data())));
  return check_pair({7, want, have, spelling, false}, CompareSettings{checks, accelerator});
}

// check_spelled's findings, each as "check@offset kind have/want +more" (offset "-" for the
// whole string).
std::vector<std::string> findings_of(const std::string& reference, const std::string& translation,
                                     CheckSet checks = kAllChecks, uint8_t accelerator = '&') {
  std::vector<std::string> texts;
  for (const TranslationFinding& f : check_spelled(reference, translation, checks, accelerator)) {
    const std::string offset =
        f.spelling_offset == kWholeString ? "-" : std::to_string(f.spelling_offset);
    texts.push_back(std::string(translation_check_name(f.check)) + "@" + offset + " " +
                    std::to_string(static_cast<int>(f.kind)) + " " + std::to_string(f.have) + "/" +
                    std::to_string(f.want) + " +" + std::to_string(f.more));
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

// What each check finds, as kinds with their figures; the words are report_text's.
TEST(CheckPair, GivesTheFiguresOfEachKind) {
  using K = TranslationKind;
  const struct {
    const char* comment;
    std::string reference;
    std::string translation;
    TranslationCheck check;
    K kind;
    size_t offset;
    size_t have;
    size_t want;
    size_t more;
  } kCases[] = {
      {"an accelerator lost", "&Open", "Open", TranslationCheck::kAccelerator, K::kAcceleratorLost,
       kWholeString, 0, 1, 0},
      {"a second mark", "&Open", "&O&pen", TranslationCheck::kAccelerator, K::kAcceleratorExtra, 2,
       2, 1, 0},
      {"a mark added", "Open", "O&pen", TranslationCheck::kAccelerator, K::kAcceleratorAdded, 1, 1,
       0, 0},
      {"columns lost", "a\tb\tc", "a\tb c", TranslationCheck::kShortcut, K::kColumnTabs,
       kWholeString, 1, 2, 0},
      {"a newline lost", "a\nb\nc", "a\nb c", TranslationCheck::kNewlines, K::kNewlineCount,
       kWholeString, 1, 2, 0},
      {"a newline moved to the start", "a\nb", "\nab", TranslationCheck::kNewlines,
       K::kNewlinesAtStart, kWholeString, 1, 0, 0},
      {"spaces at the end", "a ", "a   ", TranslationCheck::kWhitespace, K::kSpacesAtEnd, 1, 3, 1,
       0},
      {"a doubled space", "a b", "a  b", TranslationCheck::kSpacing, K::kDoubledSpaces, 1, 1, 0, 0},
      {"too long", "ab", "abcdefg", TranslationCheck::kLength, K::kLength, kWholeString, 7, 2, 0},
      {"fewer zeros", std::string("a\0b", 3), "ab", TranslationCheck::kNul, K::kNulsLost,
       kWholeString, 0, 1, 0},
      {"three zeros for one", std::string("a\0b", 3), "a\\0b\\0\\0", TranslationCheck::kNul,
       K::kNulEscape, 1, 3, 1, 2},
      {"three warnings in a line", "abc", "a\\v\\N\\x", TranslationCheck::kEscapes, K::kLineWarning,
       1, 0, 0, 2},
  };
  for (const auto& c : kCases) {
    const auto findings = check_spelled(c.reference, c.translation, check_bit(c.check));
    ASSERT_EQ(findings.size(), 1u) << c.comment;
    const TranslationFinding& f = findings[0];
    EXPECT_EQ(f.kind, c.kind) << c.comment;
    EXPECT_EQ(f.spelling_offset, c.offset) << c.comment;
    EXPECT_EQ(f.have, c.have) << c.comment;
    EXPECT_EQ(f.want, c.want) << c.comment;
    EXPECT_EQ(f.more, c.more) << c.comment;
    EXPECT_EQ(f.number, 7u) << c.comment;
  }
}

// The texts a finding quotes: the shortcuts from their tab on, the final punctuation marks, the
// accelerator mark, the construct of check behind an escapes finding.
TEST(CheckPair, KeepsTheTextsAFindingQuotes) {
  const auto shortcut = check_spelled("Go\tCtrl+G", "Los\tCtrl+L");
  ASSERT_EQ(shortcut.size(), 1u);
  EXPECT_EQ(shortcut[0].kind, TranslationKind::kShortcutChanged);
  EXPECT_EQ(shortcut[0].have_text, bytes_of("\tCtrl+L"));
  EXPECT_EQ(shortcut[0].want_text, bytes_of("\tCtrl+G"));
  const auto punctuation = check_spelled("Save as...", "Speichern unter\xEF\xBC\x9A");
  ASSERT_EQ(punctuation.size(), 1u);
  EXPECT_EQ(punctuation[0].have_text, bytes_of(":"));
  EXPECT_EQ(punctuation[0].want_text, bytes_of("..."));
  const auto mark = check_spelled("Open", "O~pen", kAllChecks, '~');
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_EQ(mark[0].accelerator, '~');
  const auto escape = check_spelled("a", "a\\v");
  ASSERT_EQ(escape.size(), 1u);
  EXPECT_EQ(escape[0].line.kind, CheckKind::kMeaninglessChar);
  EXPECT_EQ(escape[0].line.column, 2u);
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
  const auto columns =
      check_spelled("Name:\t%s\nSize:\t%s", "Name:\t%s\nGr\xC3\xB6\xC3\x9F\x65: %s", only);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].kind, TranslationKind::kColumnTabs);
  EXPECT_EQ(columns[0].have, 1u);
  EXPECT_EQ(columns[0].want, 2u);
}

TEST(CheckPair, RunsOnlyTheChecksOfTheSet) {
  const std::string reference = "&Open %s.";
  const std::string translation = "Offen %d";
  EXPECT_EQ(findings_of(reference, translation).size(), 3u);
  const auto punctuation =
      check_spelled(reference, translation, check_bit(TranslationCheck::kPunctuation));
  ASSERT_EQ(punctuation.size(), 1u);
  EXPECT_EQ(punctuation[0].kind, TranslationKind::kPunctuation);
  EXPECT_EQ(punctuation[0].spelling_offset, kWholeString);
  EXPECT_TRUE(punctuation[0].have_text.empty());
  EXPECT_EQ(punctuation[0].want_text, bytes_of("."));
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
  EXPECT_EQ(cut[0].kind, TranslationKind::kCutByNul);
  EXPECT_EQ(cut[0].more, 0u);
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

// Part of what the alignment lines strings up by: equal for a string and its faithful
// translation, different where a mark the checks compare differs, empty for a string without
// any.
TEST(KeptMarks, AreWhatAFaithfulTranslationKeeps) {
  const struct {
    const char* reference;
    const char* translation;
    bool equal;
  } kCases[] = {
      {"&Open %s", "Ö&ffnen %s", true},
      {"&Open %s", "Öffnen %s", false},   // the accelerator lost
      {"%d files", "%u Dateien", false},  // another type
      {"&Pack...\tAlt+F5", "&Packen...\tAlt+F5", true},
      {"&Pack...\tAlt+F5", "&Packen...\tAlt+F6", false},
      {"F2\tReread the list", "F2\tListe neu lesen", true},  // columns: only their tabs count
      {"Line\nline", "Zeile Zeile", true},  // newlines are a trait of the alignment's own
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> reference = bytes_of(c.reference);
    std::vector<uint8_t> translation = bytes_of(c.translation);
    for (std::vector<uint8_t>* text : {&reference, &translation}) {
      text->push_back(0);
      text->resize(static_cast<size_t>(decode_escapes(text->data())));
    }
    EXPECT_EQ(kept_marks(reference, '&') == kept_marks(translation, '&'), c.equal)
        << c.reference << " / " << c.translation;
  }
  EXPECT_EQ(kept_marks(bytes_of("Plain text."), '&'), "");
  EXPECT_EQ(kept_marks(bytes_of(""), '&'), "");
  EXPECT_NE(kept_marks(bytes_of("~Open"), '~'), "");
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
