// The checks of one pair of strings, the marks the alignment lines strings up by, the check
// lists of --only and --skip, and the summary.
#include "translation_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escapes.h"
#include "po_bridge.h"
#include "run_program.h"
#include "translation_pairs.h"

namespace {

// The copy runs over the string's own length, so a zero inside survives where the string was built
// with one: std::string("a\0b", 3) gives three bytes. A plain literal passed here ends at its
// first zero. No terminator is added, so a caller that decodes the bytes has to append one itself.
std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The findings of `checks` on a pair whose translation is spelled as a source line spells it
// and decoded as the compiler decodes it.
std::vector<TranslationFinding> check_spelled(const std::string& reference,
                                              const std::string& translation,
                                              CheckSet checks = kAllChecks,
                                              uint8_t accelerator = '&') {
  // The reference is handed on as it stands and only the translation is decoded. A row that means
  // a real zero or newline in the reference therefore writes the byte itself, while an escape of
  // the translation is written with a doubled backslash.
  const std::vector<uint8_t> want = bytes_of(reference);
  const std::vector<uint8_t> spelling = bytes_of(translation);
  std::vector<uint8_t> have(spelling);
  // decode_escapes gets a pointer and no length, so the text needs a closing zero before the call.
  // It decodes in place, and its result becomes the new size, which also drops the zero: the three
  // characters of a\t end as the two bytes 'a' and 0x09. Without the resize, the leftover bytes
  // and the zero would be checked as text.
  have.push_back(0);
  have.resize(static_cast<size_t>(decode_escapes(have.data())));
  // The 7 is the string's number and has no meaning beyond being recognisable:
  // GivesTheFiguresOfEachKind expects it back in each finding. The pair only views the three local
  // vectors, so they have to live until check_pair returns. The last field says that the text was
  // cut by a zero, which is not the case here.
  return check_pair({7, want, have, spelling, false}, CompareSettings{checks, accelerator});
}

// check_spelled's findings, each as "check@offset kind have/want +more" (offset "-" for the
// whole string).
std::vector<std::string> findings_of(const std::string& reference, const std::string& translation,
                                     CheckSet checks = kAllChecks, uint8_t accelerator = '&') {
  std::vector<std::string> texts;
  for (const TranslationFinding& f : check_spelled(reference, translation, checks, accelerator)) {
    // A finding on the whole string has no place in the spelling, so its constant is shown as a
    // dash and not as a number. For "&Open" and "&O&pen" the line reads accelerator@2, then the
    // kind's number, then 2/1 +0: two marks where one is wanted, the second at offset 2.
    const std::string offset =
        f.spelling_offset == kWholeString ? "-" : std::to_string(f.spelling_offset);
    texts.push_back(std::string(translation_check_name(f.check)) + "@" + offset + " " +
                    std::to_string(static_cast<int>(f.kind)) + " " + std::to_string(f.have) + "/" +
                    std::to_string(f.want) + " +" + std::to_string(f.more));
  }
  return texts;
}

TEST(CheckPair, AcceleratorRulesOfTheTable) {
  // The table says only whether a pair is an error, so the test asks just whether the accelerator
  // check finds something. Which kind it finds is left to the tests with rows of their own, where
  // a wrong kind would show.
  for (const AcceleratorPair& pair : kAcceleratorPairs) {
    const auto findings =
        findings_of(pair.reference, pair.translation, check_bit(TranslationCheck::kAccelerator));
    EXPECT_EQ(!findings.empty(), pair.error) << pair.reference << " / " << pair.translation;
  }
}

// What each check finds, as kinds with their figures; the words are report_text's.
TEST(CheckPair, GivesTheFiguresOfEachKind) {
  using K = TranslationKind;
  // Offsets count bytes of the translation's spelling. In "a   " the run of spaces starts at 1 and
  // holds 3 where the reference has 1. "\nab" has as many newlines as "a\nb", one, yet is found
  // because it starts with 1 where 0 are wanted. In the last row the first of three escape
  // warnings is at 1, and the other two are only counted, in more.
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
  // Each row runs its own check alone, because many of these pairs would draw findings from other
  // checks too: "ab" against "abcdefg" is there for its length and nothing else.
  for (const auto& c : kCases) {
    const auto findings = check_spelled(c.reference, c.translation, check_bit(c.check));
    // ASSERT and not EXPECT, since findings[0] is read right after it and must not be touched when
    // the list is empty. A failure ends the whole test, so the rows behind it do not run.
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

// Which differences are errors and which warnings: newlines inside texts that begin and end
// alike, keys named as the keyboards of the language print them, a '%' where the reference is
// no format. Each case runs only the check of its kinds.
TEST(CheckPair, TellsErrorsFromWarningsByWhatTheProductShows) {
  using K = TranslationKind;
  // Names for the two values of translation_finding_is_error, so that a row of the table reads as
  // a verdict and not as a bare true or false.
  constexpr bool kError = true;
  constexpr bool kWarning = false;
  const struct {
    const char* comment;
    const char* language;
    std::string reference;
    // Where a non-ASCII letter is followed by a character that is also a hex digit, the literal is
    // split in two. A hex escape in C++ takes as many hex digits as follow it, so "\xBC" and "ckg"
    // written together would make one escape, \xBCc, which does not fit a byte.
    std::string translation;
    TranslationCheck check;
    // The expected findings in the order check_pair gives them, each with its severity. An empty
    // list means that the check must stay silent. The row whose both ends differ needs the start
    // before the end, since the vectors are compared element by element.
    std::vector<std::pair<K, bool>> found;
  } kCases[] = {
      {"an accelerator added",
       "",
       "Repeat processing",
       "Wiederholte &Verarbeitung",
       TranslationCheck::kAccelerator,
       {{K::kAcceleratorAdded, kWarning}}},
      {"a literal '&' written single",
       "",
       "Tom && Jerry",
       "Tom & Jerry",
       TranslationCheck::kAccelerator,
       {{K::kAcceleratorAddedLiteral, kError}}},
      {"an accelerator lost",
       "",
       "&Undo",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig",
       TranslationCheck::kAccelerator,
       {{K::kAcceleratorLost, kError}}},
      {"the tabs of columns lost",
       "",
       "\t\t\tgenerate code",
       "   Code erzeugen",
       TranslationCheck::kShortcut,
       {{K::kColumnTabs, kError}}},
      {"a message rewrapped",
       "",
       "Preset already exists.\n\nReplace?",
       "Voreinstellung existiert bereits. Ersetzen?",
       TranslationCheck::kNewlines,
       {{K::kNewlineCount, kWarning}}},
      {"a newline moved to the start",
       "",
       "a\nb",
       "\nab",
       TranslationCheck::kNewlines,
       {{K::kNewlinesAtStart, kError}}},
      {"the final newline lost",
       "",
       "Done.\n",
       "Fertig.",
       TranslationCheck::kNewlines,
       {{K::kNewlinesAtEnd, kError}}},
      {"both ends differ",
       "",
       "\nIndented",
       "Einger\xC3\xBC"
       "ckt\n",
       TranslationCheck::kNewlines,
       {{K::kNewlinesAtStart, kError}, {K::kNewlinesAtEnd, kError}}},
      {"a text of newlines alone, one more",
       "",
       "\n",
       "\n\n",
       TranslationCheck::kNewlines,
       {{K::kNewlinesAtStart, kError}}},
      {"'% o' is no conversion a programmer writes",
       "",
       "% of Original",
       "% des Originals",
       TranslationCheck::kPrintf,
       {}},
      {"the reference's own '%I' is no conversion",
       "",
       "Error.~%Invalid selection",
       "Fehler.~%Ung\xC3\xBCltige Auswahl",
       TranslationCheck::kPrintf,
       {}},
      {"'% m' before a word",
       "",
       "80% make-up gain",
       "80 % Aufholverst\xC3\xA4rkung",
       TranslationCheck::kPrintf,
       {}},
      {"a conversion where the reference has no '%'",
       "",
       "Done",
       "%s erledigt",
       TranslationCheck::kPrintf,
       {{K::kPrintfWithoutFormat, kWarning}}},
      {"a percent sign where the reference has none",
       "",
       "Done",
       "100% fertig",
       TranslationCheck::kPrintf,
       {}},
      {"a format: another type",
       "",
       "%d files",
       "%s Dateien",
       TranslationCheck::kPrintf,
       {{K::kPrintf, kError}}},
      {"a format: '% f' reads a double",
       "",
       "%d%% done",
       "%d% fertig",
       TranslationCheck::kPrintf,
       {{K::kPrintf, kError}}},
      {"a format whose space flag has a width",
       "",
       "% 5d items",
       "%5s Eintr\xC3\xA4ge",
       TranslationCheck::kPrintf,
       {{K::kPrintf, kError}}},
      {"Strg for Ctrl in German",
       "de",
       "&Undo\tCtrl+Z",
       "&R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Z",
       TranslationCheck::kShortcut,
       {}},
      {"the modifiers in another order",
       "de",
       "Redo\tCtrl+Shift+Z",
       "Wiederholen\tUmschalt+Strg+Z",
       TranslationCheck::kShortcut,
       {}},
      {"named keys in German",
       "de",
       "Delete\tShift+Del",
       "L\xC3\xB6schen\tUmschalt+Entf",
       TranslationCheck::kShortcut,
       {}},
      {"a key name with a space",
       "de",
       "Next page\tCtrl+PgDn",
       "N\xC3\xA4"
       "chste Seite\tStrg+Bild ab",
       TranslationCheck::kShortcut,
       {}},
      {"another key",
       "de",
       "Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Y",
       TranslationCheck::kShortcut,
       {{K::kShortcutChanged, kError}}},
      {"another modifier",
       "de",
       "Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tAlt+Z",
       TranslationCheck::kShortcut,
       {{K::kShortcutChanged, kError}}},
      {"a modifier more",
       "de",
       "Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Umschalt+Z",
       TranslationCheck::kShortcut,
       {{K::kShortcutChanged, kError}}},
      {"another named key",
       "de",
       "Delete\tDel",
       "L\xC3\xB6schen\tEinfg",
       TranslationCheck::kShortcut,
       {{K::kShortcutChanged, kError}}},
      {"a modifier word no table knows",
       "de",
       "Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tKontrolle+Z",
       TranslationCheck::kShortcut,
       {{K::kShortcutModifier, kWarning}}},
      {"the tab lost",
       "de",
       "&Previous S-expr\tF11",
       "&Vorherige S-exprF11",
       TranslationCheck::kShortcut,
       {{K::kShortcutLost, kError}}},
      {"French names",
       "fr",
       "Select all\tCtrl+Shift+A",
       "Tout s\xC3\xA9lectionner\tCtrl+Maj+A",
       TranslationCheck::kShortcut,
       {}},
      {"French Escape",
       "fr",
       "Close\tEsc",
       "Fermer\t\xC3\x89"
       "chap",
       TranslationCheck::kShortcut,
       {}},
      {"German names in French",
       "fr",
       "Undo\tCtrl+Z",
       "Annuler\tStrg+Z",
       TranslationCheck::kShortcut,
       {{K::kShortcutModifier, kWarning}}},
      {"Spanish names",
       "es",
       "Cut\tShift+Del",
       "Cortar\tMay\xC3\xBAs+Supr",
       TranslationCheck::kShortcut,
       {}},
      {"Italian names",
       "it_IT",
       "Cut\tShift+Del",
       "Taglia\tMaiusc+Canc",
       TranslationCheck::kShortcut,
       {}},
      {"no language: any table's names",
       "",
       "Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Z",
       TranslationCheck::kShortcut,
       {}},
      {"letters without case",
       "",
       "Undo\tCtrl+Z",
       "Annuler\tctrl+z",
       TranslationCheck::kShortcut,
       {}},
      {"a key of the keypad as written",
       "de",
       "Zoom in\tCtrl+Num +",
       "Vergr\xC3\xB6\xC3\x9F"
       "ern\tStrg+Num +",
       TranslationCheck::kShortcut,
       {}},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> want = bytes_of(c.reference);
    // The same bytes serve as decoded text and as spelling, so nothing is decoded here: the tabs
    // and newlines of the table are real bytes already.
    const std::vector<uint8_t> have = bytes_of(c.translation);
    CompareSettings settings;
    settings.checks = check_bit(c.check);
    // The language is set as such and also chooses the key names. With "de", Strg+Z equals Ctrl+Z,
    // while under "fr" the same Strg is an unknown modifier and only a warning. With an empty
    // language the names of any table are taken, so Strg passes there as well.
    settings.language = c.language;
    settings.keyboard = keyboard_names(c.language, nullptr);
    std::vector<std::pair<K, bool>> found;
    for (const TranslationFinding& f : check_pair({3, want, have, have, false}, settings)) {
      found.emplace_back(f.kind, translation_finding_is_error(f));
    }
    EXPECT_EQ(found, c.found) << c.comment;
  }
}

// The texts a finding quotes: the shortcuts from their tab on, the final punctuation marks, the
// accelerator mark, the construct of check behind an escapes finding.
TEST(CheckPair, KeepsTheTextsAFindingQuotes) {
  // All checks run on these pairs, so the size of one also shows that no other check has something
  // to say about them. A pair changed here has to keep everything else alike, such as the length,
  // the case and the closing marks.
  const auto shortcut = check_spelled("Go\tCtrl+G", "Los\tCtrl+L");
  ASSERT_EQ(shortcut.size(), 1u);
  EXPECT_EQ(shortcut[0].kind, TranslationKind::kShortcutChanged);
  EXPECT_EQ(shortcut[0].have_text, bytes_of("\tCtrl+L"));
  EXPECT_EQ(shortcut[0].want_text, bytes_of("\tCtrl+G"));
  // The translation ends in the full-width colon U+FF1A, three bytes in UTF-8, and the finding
  // quotes it as the plain ASCII ":". What is kept is the mark's meaning for the comparison and
  // not the bytes of the text.
  const auto punctuation = check_spelled("Save as...", "Speichern unter\xEF\xBC\x9A");
  ASSERT_EQ(punctuation.size(), 1u);
  EXPECT_EQ(punctuation[0].have_text, bytes_of(":"));
  EXPECT_EQ(punctuation[0].want_text, bytes_of("..."));
  // The mark is a setting, not a fixed '&', so the finding carries the one that was in force.
  // Whoever words the finding can then quote '~' without having the settings at hand.
  const auto mark = check_spelled("Open", "O~pen", kAllChecks, '~');
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_EQ(mark[0].accelerator, '~');
  const auto escape = check_spelled("a", "a\\v");
  ASSERT_EQ(escape.size(), 1u);
  EXPECT_EQ(escape[0].line.kind, CheckKind::kMeaninglessChar);
  // The column counts from 1 while spelling_offset counts from 0. The backslash of a\v is the
  // second character, so it has column 2 here, and an escape at the same place has offset 1 in the
  // table of GivesTheFiguresOfEachKind.
  EXPECT_EQ(escape[0].line.column, 2u);
}

// Behind the tab stands either a shortcut, which stays byte for byte, or a second column,
// which is translated and keeps only its tabs.
TEST(CheckPair, TellsAShortcutFromASecondColumn) {
  const CheckSet only = check_bit(TranslationCheck::kShortcut);
  // The probe adds one '!' to the translation. Behind a shortcut, which must stay as it is, that
  // is a finding; behind a column, which may be translated freely, it is none. The same change
  // thus tells how the text behind the tab was read.
  for (const char* shortcut : {"Ctrl+O", "Alt+Shift+F7", "Ctrl+Num +", "Num /", "Del", "F12",
                               "Ctrl+\\", "Shift+Numpad5", "x", "ctrl+pgup"}) {
    const std::string reference = std::string("Item\t") + shortcut;
    EXPECT_EQ(findings_of(reference, reference + "!", only).size(), 1u) << shortcut;
  }
  // These come close to shortcuts without being any. F12 above is a key, but F0 and F25 are
  // outside the function keys that are known, and "Ctrl+click a file" begins like a shortcut and
  // then goes on as prose.
  for (const char* column : {"Back", "Quit", "%s", "Unix (\\n)", "F25", "F0", "Ctrl+click a file",
                             "Reread the file list"}) {
    const std::string reference = std::string("Item\t") + column;
    EXPECT_EQ(findings_of(reference, reference + "!", only), std::vector<std::string>{}) << column;
  }
  // The 'e' is written as \x65 because a plain e behind \x9F would be read as a further hex digit
  // of that escape. The reference has two tabs and this text has one, the second being replaced by
  // a space, hence have 1 and want 2.
  const auto columns =
      check_spelled("Name:\t%s\nSize:\t%s", "Name:\t%s\nGr\xC3\xB6\xC3\x9F\x65: %s", only);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].kind, TranslationKind::kColumnTabs);
  EXPECT_EQ(columns[0].have, 1u);
  EXPECT_EQ(columns[0].want, 2u);
}

// Each finding of a pair as one line: every field a report reads.
std::vector<std::string> described(const std::vector<TranslationFinding>& findings) {
  // The lines are compared as text, so a failed comparison prints both sides in readable form. A
  // field that is not written into the line cannot make the scratch test below fail, so a new
  // field of a finding has to be added here to be covered.
  std::vector<std::string> lines;
  for (const TranslationFinding& f : findings) {
    lines.push_back(std::string(translation_check_name(f.check)) + " " +
                    std::to_string(static_cast<int>(f.kind)) + " @" +
                    std::to_string(f.spelling_offset) + " " + std::to_string(f.have) + "/" +
                    std::to_string(f.want) + " [" +
                    std::string(f.have_text.begin(), f.have_text.end()) + "|" +
                    std::string(f.want_text.begin(), f.want_text.end()) + "] +" +
                    std::to_string(f.more) + " line " + std::to_string(f.line.column) + " " +
                    std::to_string(static_cast<int>(f.comparison.verdict)));
  }
  return lines;
}

// One scratch carried from pair to pair, each pair after every other, finds what each pair finds
// alone: no parse, blanked text, word, number or line finding of one pair reaches the next.
TEST(CheckPair, OneScratchAcrossPairsFindsWhatEachPairFindsAlone) {
  // The pairs are mixed so that what one leaves behind would show in another: directives, numbers,
  // doubled words, addresses, shortcuts, line warnings, a text with nothing to find and an empty
  // translation. A pair added here must have a finding, or the count at the end of the test no
  // longer holds.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Copy %s to %d places", "Kopieren %d nach %s"},
      {"Small icons (16 x 16)", "Kleine Symbole Symbole (16 x 61)"},
      {"&Save the file.", "&Sichern s&ichern\\q"},
      {"Page 12 of %d", "Seite von %d %d"},
      {"See https://veldra.example/help", "Siehe https://veldra.example/hilfe"},
      {"Plain text", "Schlichter Text"},
      {"%s of 100%%", "%d von 100%%"},
      {"Open\tCtrl+O", "Offnen\\tStrg+Umschalt+O"},
      {"Move 3 files", ""},
  };
  std::vector<std::vector<std::string>> alone;
  std::vector<std::vector<uint8_t>> decoded;
  for (const auto& pair : pairs) {
    // Decoded once and kept, because each pair is checked many times over. For the empty
    // translation the vector holds just the closing zero during the call, so data() points at a
    // readable byte, and the size goes back to 0 afterwards.
    std::vector<uint8_t> have(pair.second.begin(), pair.second.end());
    have.push_back(0);
    have.resize(static_cast<size_t>(decode_escapes(have.data())));
    decoded.push_back(have);
  }
  CompareSettings settings;
  settings.language = "de";
  settings.punctuation = punctuation_rules("de", nullptr);
  // The views of a StringPair need the bytes to stay: each pair's are kept here.
  std::vector<std::vector<uint8_t>> references;
  std::vector<std::vector<uint8_t>> spellings;
  for (const auto& pair : pairs) {
    references.push_back(bytes_of(pair.first));
    spellings.push_back(bytes_of(pair.second));
  }
  // Builds the pair anew for each call from views into the three vectors, which are complete by
  // now and must not change while the lambda is in use. The index serves as the string's number;
  // the cast is needed because braces refuse to narrow a size_t to 32 bits.
  const auto kept_pair = [&](size_t i) {
    return StringPair{static_cast<uint32_t>(i), references[i], decoded[i], spellings[i], false};
  };
  // No scratch is passed here, so these results cannot depend on an earlier pair. They are the
  // measure for everything the shared scratch gives below.
  for (size_t i = 0; i < pairs.size(); ++i)
    alone.push_back(described(check_pair(kept_pair(i), settings)));
  PairScratch shared;
  for (size_t i = 0; i < pairs.size(); ++i) {
    // With 9 pairs this makes 81 rounds and 162 calls on the one scratch. Each pair comes directly
    // after each other one, and also after itself when i equals j. Both results are compared, so a
    // leftover shows whichever of the two calls reads it.
    for (size_t j = 0; j < pairs.size(); ++j) {
      EXPECT_EQ(described(check_pair(kept_pair(i), settings, &shared)), alone[i]) << i << "," << j;
      EXPECT_EQ(described(check_pair(kept_pair(j), settings, &shared)), alone[j])
          << j << " after " << i;
    }
  }
  // Every pair but the plain text finds something, so that the comparison above is not of
  // nothing.
  size_t with_findings = 0;
  for (const auto& findings : alone) with_findings += findings.empty() ? 0 : 1;
  EXPECT_EQ(with_findings, pairs.size() - 1);
}

// "&Open %s." against "Offen %d" differs in three ways: the accelerator is lost, the directive has
// another type and the full stop is missing. The full set gives three findings, the punctuation
// check alone gives one, and the empty set gives none, so an empty set does not stand for all
// checks.
TEST(CheckPair, RunsOnlyTheChecksOfTheSet) {
  const std::string reference = "&Open %s.";
  const std::string translation = "Offen %d";
  EXPECT_EQ(findings_of(reference, translation).size(), 3u);
  const auto punctuation =
      check_spelled(reference, translation, check_bit(TranslationCheck::kPunctuation));
  ASSERT_EQ(punctuation.size(), 1u);
  EXPECT_EQ(punctuation[0].kind, TranslationKind::kPunctuation);
  EXPECT_EQ(punctuation[0].spelling_offset, 8u);  // no punctuation: the end of the text
  EXPECT_TRUE(punctuation[0].have_text.empty());
  EXPECT_EQ(punctuation[0].want_text, bytes_of("."));
  EXPECT_EQ(findings_of(reference, translation, 0), std::vector<std::string>{});
}

TEST(CheckPair, TracesFindingsToTheColumnsOfTheSpelling) {
  const std::vector<uint8_t> reference = bytes_of("%s\tF1");
  const std::vector<uint8_t> spelling = bytes_of("\\x41\\\\%u\\tF2");
  // Written out by hand and not made by decode_escapes, so that the test depends on the tracing
  // alone.
  const std::vector<uint8_t> decoded = bytes_of("A\\%u\tF2");
  const CompareSettings settings;
  const auto findings = check_pair({0, reference, decoded, spelling, false}, settings);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].check, TranslationCheck::kPrintf);
  EXPECT_EQ(findings[0].spelling_offset, 6u);  // the '%' behind the two escapes
  EXPECT_EQ(findings[1].check, TranslationCheck::kShortcut);
  EXPECT_EQ(findings[1].spelling_offset, 8u);  // the \t
  // All three texts are the same bytes, so only the last field, which says that the string was cut
  // by a zero, can cause a finding. It is placed at the end of what is left: "%s", a tab and "F1"
  // are 5 bytes.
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
  // Index 9 is one past the last decoded byte. Such an index, the whole-string value itself and an
  // empty spelling all give kWholeString, so a caller can pass on an offset without a place and
  // get the same answer back.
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
      {"&Undo\tCtrl+Z",
       "&R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Z",
       true},  // the keyboard's names
      {"Redo\tCtrl+Shift+Z", "Wiederholen\tUmschalt+Strg+Z", true},
      {"Delete\tDel", "L\xC3\xB6schen\tEntf", true},
      {"Undo\tCtrl+Z",
       "R\xC3\xBC"
       "ckg\xC3\xA4ngig\tStrg+Y",
       false},
      {"F2\tReread the list", "F2\tListe neu lesen", true},  // columns: only their tabs count
      {"Line\nline", "Zeile Zeile", true},  // newlines are a trait of the alignment's own
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> reference = bytes_of(c.reference);
    std::vector<uint8_t> translation = bytes_of(c.translation);
    // The loop goes over pointers because both texts are changed in place; a loop over copies
    // would leave the originals with neither zero nor decoding.
    for (std::vector<uint8_t>* text : {&reference, &translation}) {
      text->push_back(0);
      text->resize(static_cast<size_t>(decode_escapes(text->data())));
    }
    // Only the equality of the two keys is tested, not what they contain. The form of a key may
    // therefore change freely as long as texts with the same marks agree and texts with different
    // marks do not.
    EXPECT_EQ(kept_marks(reference, '&') == kept_marks(translation, '&'), c.equal)
        << c.reference << " / " << c.translation;
  }
  // One parse room carried through every text, as the alignment keeps one for all the strings,
  // gives each text its own key.
  PrintfSignature shared;
  for (const char* text : {"%d files", "&Open %s", "Plain", "%1$s of %2$lu", "%s\tCtrl+O"}) {
    for (const auto& c : kCases) {
      EXPECT_EQ(kept_marks(bytes_of(c.reference), '&', &shared),
                kept_marks(bytes_of(c.reference), '&'))
          << c.reference << " after " << text;
      // The result is dropped on purpose. The call is there to fill the shared room with the parse
      // of another text, so that the next row's key is made in a room that is not empty.
      kept_marks(bytes_of(text), '&', &shared);
    }
  }
  // A key is empty only when there is nothing to match by, so the alignment can tell such a string
  // from one with marks. The last line shows that the mark passed in decides: "~Open" has a key
  // under '~'.
  EXPECT_EQ(kept_marks(bytes_of("Plain text."), '&'), "");
  EXPECT_EQ(kept_marks(bytes_of(""), '&'), "");
  EXPECT_NE(kept_marks(bytes_of("~Open"), '~'), "");
}

// Each name from translation_check_name has to parse back to the single bit of its check, and all
// the bits together have to make kAllChecks. A check that is added without a name or without its
// bit in the full set fails here.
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
  // A name given twice sets the same bit again and is no mistake, and the order of the names has
  // no effect on the set.
  EXPECT_TRUE(parse_check_list("printf,accelerator,printf", &two, &bad_name));
  EXPECT_EQ(two, check_bit(TranslationCheck::kPrintf) | check_bit(TranslationCheck::kAccelerator));
  // The second column is the item that was refused, not the whole list. An empty item counts as a
  // bad name, so a trailing comma or two commas in a row are refused with "". Names are compared
  // exactly: a capital letter is refused, and the space in "printf, count" stays part of the name.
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

// Identical text alone is not enough: there has to be a letter for a translator to work on. A
// non-ASCII one such as \xC3\xA9 counts, but the s and d of "%s: %d" belong to directives and do
// not, so a pure format string is not reported.
TEST(IsUntranslated, CountsOnlyIdenticalTextWithALetter) {
  EXPECT_TRUE(is_untranslated(bytes_of("&Open"), bytes_of("&Open")));
  EXPECT_TRUE(is_untranslated(bytes_of("\xC3\xA9"), bytes_of("\xC3\xA9")));
  EXPECT_FALSE(is_untranslated(bytes_of("&Open"), bytes_of("Ö&ffnen")));
  EXPECT_FALSE(is_untranslated(bytes_of("%s: %d"), bytes_of("%s: %d")));
  EXPECT_FALSE(is_untranslated(bytes_of(""), bytes_of("")));
}

}  // namespace

namespace {

// One pair for one check: the kind it finds, or none (kNoFinding), and where.
constexpr auto kNoFinding = static_cast<TranslationKind>(255);

// The language stands last and has a default, so the many rows that do not depend on it can leave
// it out. The offset of a row with kNoFinding is not looked at; such rows write kWholeString there
// as a filler.
struct TextCase {
  const char* comment;
  std::string reference;
  std::string translation;
  TranslationCheck check;
  TranslationKind kind;
  size_t offset;
  std::string language = "";
};

void expect_cases(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    const std::vector<uint8_t> want = bytes_of(c.reference);
    // The text is passed as its own spelling, so the offsets of the table are byte offsets in the
    // translation as written, with real tabs and without escapes.
    const std::vector<uint8_t> have = bytes_of(c.translation);
    CompareSettings settings{check_bit(c.check), '&'};
    settings.punctuation = punctuation_rules(c.language, nullptr);
    settings.language = c.language;
    const auto findings = check_pair({3, want, have, have, false}, settings);
    // The sentinel is a value cast to the enum and not a kind that check_pair is expected to give,
    // so it is handled before the comparison of kinds. These rows guard against false alarms.
    if (c.kind == kNoFinding) {
      EXPECT_TRUE(findings.empty()) << c.comment;
      continue;
    }
    // In a helper, ASSERT returns from the helper only. The rows left in this list are skipped,
    // but the test that called it goes on with its next statement.
    ASSERT_EQ(findings.size(), 1u) << c.comment;
    EXPECT_EQ(findings[0].kind, c.kind) << c.comment;
    EXPECT_EQ(findings[0].spelling_offset, c.offset) << c.comment;
  }
}

}  // namespace

TEST(CheckPair, ReadsPunctuationAtTheRealEndAndByTheLanguage) {
  using K = TranslationKind;
  const TranslationCheck p = TranslationCheck::kPunctuation;
  const size_t whole = kWholeString;
  // Where no known mark ends the text, the offset is the end of the part that counts. "F2", a tab
  // and "Neu lesen" give 3 + 9 = 12; the label before the shortcut ends at 8, where the tab
  // stands. The German text ending in ';' has its semicolon at 8 but is reported at 9, because
  // there ';' is no final mark at all.
  expect_cases({
      {"a tab between two columns: the end of the text counts", "Files,\tfolders.",
       "Dateien:\tOrdner.", p, kNoFinding, whole},
      {"the second column lost its full stop", "F2\tReread the list.", "F2\tNeu lesen", p,
       K::kPunctuation, 12},
      {"a shortcut behind the tab: the label counts", "&Open...\tCtrl+O", "\xC3\x96&ffnen\tCtrl+O",
       p, K::kPunctuation, 8},
      {"no punctuation points at the end of the text, before its spaces", "Done.", "Fertig  ", p,
       K::kPunctuation, 6},
      {"Greek ';' is a question mark", "Delete?", "\xCE\x94\xCE\xB9\xCE\xB1\xCE\xB3\xCF\x81;", p,
       kNoFinding, whole, "el"},
      {"but not in German", "Delete?", "L\xC3\xB6schen;", p, K::kPunctuation, 9, "de"},
      {"Arabic question mark", "Delete?", "\xD8\xAD\xD8\xB0\xD9\x81\xD8\x9F", p, kNoFinding, whole,
       "ar"},
      {"Armenian full stop", "Done.",
       "\xD5\x8A\xD5\xA1\xD5\xBF\xD6\x80\xD5\xA1\xD5\xBD\xD5\xBF\xD6\x89", p, kNoFinding, whole,
       "hy_AM"},
      {"Armenian question mark on the word", "Delete?",
       "\xD5\x8B\xD5\xB6\xD5\xBB\xD5\xA5\xD5\x9E\xD5\xAC", p, kNoFinding, whole, "hy"},
      {"Hindi danda", "Done.",
       "\xE0\xA4\xB9\xE0\xA5\x8B \xE0\xA4\x97\xE0\xA4\xAF\xE0\xA4\xBE\xE0\xA5\xA4", p, kNoFinding,
       whole, "hi"},
      {"a danda without the language is no full stop", "Done.",
       "\xE0\xA4\xB9\xE0\xA5\x8B\xE0\xA5\xA4", p, K::kPunctuation, 9},
      {"full-width marks count everywhere", "Name:", "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBC\x9A", p,
       kNoFinding, whole},
      {"Thai ends a sentence in no mark", "Done.",
       "\xE0\xB9\x80\xE0\xB8\xAA\xE0\xB8\xA3\xE0\xB9\x87\xE0\xB8\x88", p, kNoFinding, whole, "th"},
  });
  // The language's marks are written in the encoding given: CP1256 has the Arabic question mark
  // as 0xBF.
  const std::string encodings_gap = encodings_missing_under_emulation();
  // The skip comes this late so that the rows above, which need no conversion between encodings,
  // still run where iconv's tables are absent.
  if (!encodings_gap.empty()) GTEST_SKIP() << "CP1256: " << encodings_gap;
  const TextEncoding arabic = describe_text_encoding("CP1256");
  const PunctuationRules rules = punctuation_rules("ar", &arabic);
  size_t offset = 0;
  // The text is two bytes, a letter and the mark. The 2 is the end to look back from, the answer
  // is the plain "?" that the reference would have, and the offset is that of the byte 0xBF, which
  // is 1.
  EXPECT_EQ(final_punctuation(bytes_of("\xC8\xBF"), 2, rules, &offset), "?");
  EXPECT_EQ(offset, 1u);
}

TEST(CheckPair, FindsDoubledWordsNumbersAndAddresses) {
  using K = TranslationKind;
  const TranslationCheck w = TranslationCheck::kDoubledWord;
  const TranslationCheck n = TranslationCheck::kNumbers;
  const TranslationCheck u = TranslationCheck::kUrls;
  const size_t whole = kWholeString;
  // Offsets point into the translation: at the second of two equal words, 10 for "Die Datei
  // Datei", and at the number that does not fit, 21 for the 61 in "(16 x 61)". A number or address
  // that is gone has no place there, so it is reported on the whole string. Most of the silent
  // rows are repetitions or changes that a correct translation may contain.
  expect_cases({
      {"a word twice", "Delete the file", "Die Datei Datei l\xC3\xB6schen", w, K::kDoubledWord, 10},
      {"Georgian", "and", "\xE1\x83\x93\xE1\x83\x90 \xE1\x83\x93\xE1\x83\x90", w, K::kDoubledWord,
       7},
      {"case does not matter", "The file", "Le le fichier", w, K::kDoubledWord, 3},
      {"an accelerator inside the word", "&Save", "&Sichern s&ichern", w, K::kDoubledWord, 9},
      {"the reference doubles it too", "bye bye", "tsch\xC3\xBCss tsch\xC3\xBCss", w, kNoFinding,
       whole},
      {"directives between them", "%s of %s", "de %s de %s", w, kNoFinding, whole},
      {"numbers are no words", "16 16", "16 16", w, kNoFinding, whole},
      {"columns of a help text", "FILE  FILE is read", "DATEI   DATEI wird gelesen", w, kNoFinding,
       whole},
      {"a word glued to a hyphen", "device and inode", "i i-w\xC4\x99z\xC5\x82", w, kNoFinding,
       whole},
      {"grammar doubles it", "to which the link points", "auf die die Verkn\xC3\xBCpfung", w,
       kNoFinding, whole},
      {"a word and its placeholder", "from FROM to TO", "von VON bis BIS", w, kNoFinding, whole},
      {"a pronoun of courtesy", "you mark it", "dass Sie sie markieren", w, kNoFinding, whole},
      {"a Vietnamese word of two syllables", "in parallel", "in song song", w, kNoFinding, whole,
       "vi"},
      {"the same without the language", "in parallel", "in song song", w, K::kDoubledWord, 8},
      {"a number changed", "Small icons (16 x 16)", "Kleine Symbole (16 x 61)", n,
       K::kNumberChanged, 21},
      {"a number lost", "Page 12 of %d", "Seite von %d", n, K::kNumberLost, whole},
      {"regrouped digits", "1000 files", "1.000 Dateien", n, kNoFinding, whole},
      {"another order", "10 of 20", "20 \xE4\xB8\xAD 10", n, kNoFinding, whole},
      {"Arabic-Indic digits", "16 bits", "\xD9\xA1\xD9\xA6 \xD8\xA8\xD8\xAA", n, kNoFinding, whole},
      {"a digit written as a word", "1 control message", "eine Steuernachricht", n, kNoFinding,
       whole},
      {"a number in a name", "x86 and Z85", "x86-64 und Z-85", n, kNoFinding, whole},
      {"digits of a directive", "%2d files", "%2d Dateien", n, kNoFinding, whole},
      // Both texts blanked, as long as each other: the reference's numbers are read in its own
      // blanked bytes, not in the translation's made after them.
      {"a number changed beside a directive", "%s has 12 items", "%s hat 13 Dinge", n,
       K::kNumberChanged, 7},
      {"a number kept beside a directive", "%s has 12 items", "%s: 12 Elemente", n, kNoFinding,
       whole},
      {"a URL changed", "See https://veldra.example/help.", "Siehe https://veldra.example/hilfe.",
       u, K::kAddressChanged, 6},
      {"an address lost", "Write to bugs@veldra.example", "Schreiben Sie uns", u, K::kAddressLost,
       whole},
      {"a page of the translation's own below it", "https://veldra.example/team/",
       "https://veldra.example/team/de.html", u, kNoFinding, whole},
      {"the sentence's full stop is no part of it", "Visit www.veldra.example.",
       "Besuchen Sie www.veldra.example", u, kNoFinding, whole},
      {"a team's own e-mail address for the URL", "Report to <https://veldra.example/team/>",
       "Melden an <team-de@veldra.example>", u, kNoFinding, whole},
      {"an e-mail address changed", "Mail bugs@veldra.example", "Mail bug@veldra.example", u,
       K::kAddressChanged, 5},
      {"a URL built by a directive names no host to check", "See http://%s/help",
       "Siehe http://%s/hilfe", u, kNoFinding, whole},
  });
}

// The passes that skip eight bytes at a time find a doubled space, a number and the marks at
// every place of a text, also in its last bytes and behind non-ASCII ones.
TEST(CheckPair, FindsWhatItLooksForAtEveryPlace) {
  // One filler is plain ASCII, eight bytes long; the other mixes a two-byte character with ASCII
  // and is four bytes long. The split in its literal keeps "bc" from being read as more digits of
  // \xA4.
  for (const std::string& filler : {std::string("abcdefgh"), std::string("\xC3\xA4"
                                                                         "bc")}) {
    // From 1 to 19 the place looked for falls on each remainder modulo 8 at least twice, so it is
    // met at the start, inside and across the border of an eight-byte step.
    for (size_t at = 1; at < 20; ++at) {
      std::string before;
      while (before.size() < at) before += filler;
      // Cutting at exactly this length fixes where the searched bytes start. With the second
      // filler the cut can fall inside the character: at 5 the text is \xC3\xA4, "bc" and a lone
      // \xC3.
      before.resize(at);
      // The byte left where a character was cut is no letter of the words around it.
      const std::string tail = "xyzuvwqrs" + std::string(at % 9, 'k');
      const std::string spaced = before + "  " + tail;
      const std::string single = before + " " + tail;
      EXPECT_EQ(findings_of(single, spaced, check_bit(TranslationCheck::kSpacing)).size(), 1u)
          << spaced;
      const std::string number = before + " 42 " + tail;
      // The number stands in the reference and is missing from the translation, which finds out
      // whether it was read there at all. The pair of equal texts after it makes sure that the
      // number is read alike on both sides.
      EXPECT_EQ(findings_of(number, single, check_bit(TranslationCheck::kNumbers)).size(), 1u)
          << number;
      EXPECT_TRUE(findings_of(number, number, check_bit(TranslationCheck::kNumbers)).empty())
          << number;
      const std::string marked = before + " &" + tail;
      EXPECT_EQ(findings_of(marked, single, check_bit(TranslationCheck::kAccelerator)).size(), 1u)
          << marked;
    }
  }
}

TEST(CheckPair, NamesTheLiteralAmpersandAndTheBlankTranslation) {
  using K = TranslationKind;
  const size_t whole = kWholeString;
  // What follows the mark in the reference decides the kind. Before a space or at the end of the
  // text it can mark no letter, so its loss is reported as that of a literal ampersand; before a
  // letter it is a lost accelerator. Spaces for a real text are a blank translation, but not where
  // the reference is blank itself.
  expect_cases({
      {"a mark before a space", "Black & White", "Noir et blanc", TranslationCheck::kAccelerator,
       K::kAcceleratorLostLiteral, whole},
      {"a mark at the end", "Save &", "Sichern", TranslationCheck::kAccelerator,
       K::kAcceleratorLostLiteral, whole},
      {"a mark before a letter", "&Black", "Noir", TranslationCheck::kAccelerator,
       K::kAcceleratorLost, whole},
      {"spaces alone", "Open", "   ", TranslationCheck::kEmpty, K::kBlank, whole},
      {"spaces of spaces", "  ", " ", TranslationCheck::kEmpty, kNoFinding, whole},
  });
  // A blank translation gets no whitespace finding besides.
  EXPECT_EQ(
      findings_of("Open", "  "),
      std::vector<std::string>{
          "empty@- " + std::to_string(static_cast<int>(TranslationKind::kBlank)) + " 0/0 +0"});
}

// The encoding given: bytes that are no text in it, UTF-8 in a single-byte one where the
// reference is ASCII, and a byte-order mark whatever the encoding.
TEST(CheckPair, JudgesTheBytesByTheEncoding) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  using K = TranslationKind;
  // The descriptions are kept in variables because the rows and the settings hold pointers to
  // them, and a null pointer there stands for no encoding given.
  const TextEncoding latin1 = describe_text_encoding("ISO-8859-1");
  const TextEncoding cp1252 = describe_text_encoding("CP1252");
  const TextEncoding cp932 = describe_text_encoding("CP932");
  // The same bytes are judged differently by encoding. \xC3\x97 is two characters in a single-byte
  // encoding: in Latin-1 the 0x97 is a C1 control and so no text, while CP1252 has a printable
  // character there. In the CP932 row 0x5C is the second byte of a character, yet has the value of
  // a backslash.
  const struct {
    const char* comment;
    const TextEncoding* encoding;
    std::string reference;
    std::string translation;
    uint32_t number;
    std::vector<K> kinds;
  } kCases[] = {
      {"a byte-order mark, with no encoding given",
       nullptr,
       "Veldra",
       "\xEF\xBB\xBFVeldra",
       0,
       {K::kByteOrderMark}},
      {"one in the reference",
       nullptr,
       "\xEF\xBB\xBFVeldra",
       "Veldra",
       0,
       {K::kReferenceByteOrderMark}},
      {"only string 0 starts a source", nullptr, "x", "\xEF\xBB\xBFx", 1, {}},
      {"UTF-8 in Latin-1",
       &latin1,
       "&Close",
       "&Schlie\xC3\x9F"
       "en",
       2,
       {K::kUtf8InEightBit}},
      {"UTF-8 where the reference is no ASCII either: judged as Latin-1",
       &latin1,
       "16 \xD7 16",
       "16 \xC3\x97 16",
       2,
       {K::kNotInEncoding}},
      {"the same under CP1252, where the bytes are letters",
       &cp1252,
       "16 \xD7 16",
       "16 \xC3\x97 16",
       2,
       {}},
      {"CP1252 quotes under CP1252", &cp1252, "\"Yes\"", "\x84Ja\x93", 2, {}},
      {"CP1252 quotes under Latin-1: C1 controls",
       &latin1,
       "\"Yes\"",
       "\x84Ja\x93",
       2,
       {K::kNotInEncoding}},
      {"a byte CP1252 lacks", &cp1252, "x", "\x81x", 2, {K::kNotInEncoding}},
      {"Latin-1 text",
       &latin1,
       "Size",
       "Gr\xF6\xDF"
       "e",
       2,
       {}},
      {"CP932: a character whose second byte is a backslash",
       &cp932,
       "Soft",
       "\x83\x5C\x83t\x83g",
       2,
       {K::kBackslashTrail}},
      {"the same with the backslash written \\\\", &cp932, "Soft", "\x83\\\\\x83t", 2, {}},
  };
  for (const auto& c : kCases) {
    // musl's iconv has no CP932.
    if (c.encoding != nullptr && !encoding_is_known(c.encoding->name)) continue;
    const std::vector<uint8_t> want = bytes_of(c.reference);
    const std::vector<uint8_t> have = bytes_of(c.translation);
    CompareSettings settings;
    settings.encoding = c.encoding;
    std::vector<K> kinds;
    for (const TranslationFinding& f : check_pair({c.number, want, have, have, false}, settings)) {
      // All checks run here, and these short made-up pairs may differ in other ways as well. Only
      // the findings of the three checks on bytes are kept, so the table need not list the rest.
      if (f.check == TranslationCheck::kEncoding || f.check == TranslationCheck::kUtf8 ||
          f.check == TranslationCheck::kBom) {
        kinds.push_back(f.kind);
      }
    }
    EXPECT_EQ(kinds, c.kinds) << c.comment;
  }
}

// po import reads the PO header's Language for the marks, spelled in the strings' encoding.
TEST(CheckImportedStrings, ReadsTheMarksOfTheLanguage) {
  const std::vector<uint8_t> delete_text = bytes_of("Delete?");
  const std::vector<uint8_t> greek_text =
      bytes_of("\xCE\x94\xCE\xB9\xCE\xB1\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE;");
  const std::vector<uint8_t> arabic_text = bytes_of("\xC8\xBF");  // CP1256
  // The lists hold views and not copies, so the bytes stay in named vectors until the last call.
  // The three lists run side by side: one reference, one translation and one number, 9, for the
  // pair.
  const std::vector<ByteView> reference = {delete_text};
  const std::vector<ByteView> greek = {greek_text};
  // Each text is checked twice, and only the last arguments differ. The Greek ';' passes as a
  // question mark once "el" is given. For the Arabic one the language is not enough: 0xBF is the
  // question mark only when the strings are known to be in CP1256.
  EXPECT_EQ(check_imported_strings(reference, greek, {9}).size(), 1u);
  EXPECT_EQ(check_imported_strings(reference, greek, {9}, "el").size(), 0u);
  const std::vector<ByteView> arabic = {arabic_text};
  EXPECT_EQ(check_imported_strings(reference, arabic, {9}, "ar", "CP1256").size(), 0u);
  EXPECT_EQ(check_imported_strings(reference, arabic, {9}, "ar").size(), 1u);
}
