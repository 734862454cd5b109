// The messages of the po commands as the core judges them: each kind's check, as the table of
// checks names it, and the severity of its findings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "check_table.h"
#include "po_bridge.h"

namespace {

using K = PoMessageKind;

// The facts of a finding of the checks of a pair, of `check` and `kind`.
PoCheckFinding pair_finding(TranslationCheck check, TranslationKind kind) {
  TranslationFinding finding{};
  finding.check = check;
  finding.kind = kind;
  finding.spelling_offset = kWholeString;
  return check_finding_facts(finding);
}

// Each kind with the facts that decide its check and severity; nullptr for the program's own
// lines, which are no findings.
TEST(MakePoMessage, JudgesEachKindFromItsFacts) {
  const struct {
    const char* comment;
    K kind;
    PoFacts facts;
    const char* check;
    Severity severity;
  } kCases[] = {
      {"an escape that gives 0x00", K::kZeroByteString, {}, "nul", Severity::kError},
      {"counts that differ", K::kCountMismatch, PoCountMismatch{"VLDDLL.STR", 1, 2}, "count",
       Severity::kError},
      {"a string empty in the reference", K::kEmptyInReference, PoReferenceName{"VLDDLL.STR"},
       "empty-reference", Severity::kWarning},
      {"an empty translation", K::kEmptyTranslation, PoReferenceName{"VLDDLL.STR"}, "empty",
       Severity::kWarning},
      {"a text that does not convert", K::kUnconvertible, PoUnconverted{"CP850", {}}, "encoding",
       Severity::kError},
      {"a header field that --encoding overrides is only worth a warning", K::kEncodingOverridden,
       PoEncodingOverride{"CP1252", "CP850"}, "header-encoding", Severity::kWarning},
      {"a header field that names no encoding iconv knows", K::kUnknownHeaderName,
       PoUnknownEncodingName{"charset", "KOI-9"}, "header-encoding", Severity::kError},
      {"a header encoding that cannot hold the strings", K::kUnusableHeaderEncoding,
       PoEncodingRefused{"UTF-16", EncodingCheck::kNotAsciiCompatible}, "header-encoding",
       Severity::kError},
      {"a translation too long for a line", K::kTooLong, {}, "line-length", Severity::kError},
      {"an untranslated message that matches nothing loses nothing", K::kNoSuchString,
       PoUnmatched{"VLDDLL.STR", false, false}, "unmatched", Severity::kWarning},
      {"a translation that matches nothing would be lost", K::kNoSuchString,
       PoUnmatched{"VLDDLL.STR", true, true}, "unmatched", Severity::kError},
      {"update keeps an unmatched translation as obsolete", K::kCarriedUnmatched,
       PoUnmatched{"VLDDLL.STR", false, true}, "unmatched", Severity::kWarning},
      {"a PO syntax error", K::kPoSyntax, PoError{{3, 9}, PoFault::kLoneCr, 0, 0, ""}, "po-syntax",
       Severity::kError},
      {"an error of a pair check", K::kImportFinding,
       pair_finding(TranslationCheck::kAccelerator, TranslationKind::kAcceleratorLost),
       "accelerator", Severity::kError},
      {"a kind that is only a warning of an error check", K::kImportFinding,
       pair_finding(TranslationCheck::kAccelerator, TranslationKind::kAcceleratorAdded),
       "accelerator", Severity::kWarning},
      {"a warning check", K::kKeptFinding,
       pair_finding(TranslationCheck::kPunctuation, TranslationKind::kPunctuation), "punctuation",
       Severity::kWarning},
      {"a pair error of export", K::kPairFinding,
       pair_finding(TranslationCheck::kPrintf, TranslationKind::kPrintf), "printf",
       Severity::kError},
      {"an untranslated string left", K::kLeftString, PoLeftString{LeftReason::kUntranslated, {}},
       "untranslated", Severity::kNote},
      {"a fuzzy string left", K::kLeftString, PoLeftString{LeftReason::kFuzzy, {}}, "fuzzy",
       Severity::kNote},
      {"a fuzzy string used", K::kLeftString, PoLeftString{LeftReason::kFuzzyUsed, {}},
       "fuzzy-used", Severity::kNote},
      {"a string the PO file lacks", K::kLeftString, PoLeftString{LeftReason::kMissing, {}},
       "missing", Severity::kNote},
      {"a string kept for its errors", K::kLeftString, PoLeftString{LeftReason::kFailed, {}},
       "failed", Severity::kNote},
      {"a kept translation identical to its reference", K::kIdenticalString,
       PoIdenticalString{{'O', 'K'}}, "identical", Severity::kNote},
      {"memory ran out", K::kOutOfMemory, {}, nullptr, Severity::kError},
      {"an encoding option that cannot serve", K::kUnusableEncoding,
       PoEncodingRefused{"KOI-9", EncodingCheck::kUnknown}, nullptr, Severity::kError},
      {"a source that cannot be read", K::kUnreadableSource, {}, nullptr, Severity::kError},
      {"the hint to name --encoding", K::kEncodingHint, {}, nullptr, Severity::kNote},
      {"the summary of an import", K::kImportSummary, PoImportSummary{"VLDDLL.STR", {}}, nullptr,
       Severity::kNote},
      {"the summary of an update", K::kUpdateSummary, PoUpdateSummary{"VLDDLL.STR", {}}, nullptr,
       Severity::kNote},
  };
  for (const auto& c : kCases) {
    const PoMessage message = make_po_message(c.kind, "de.po", {4, 2}, 9, c.facts);
    EXPECT_EQ(is_po_finding(message), c.check != nullptr) << c.comment;
    if (c.check != nullptr && message.check != nullptr) {
      EXPECT_STREQ(message.check, c.check) << c.comment;
    }
    EXPECT_EQ(message.severity, c.severity) << c.comment;
    // The common part is kept as given.
    EXPECT_EQ(message.kind, c.kind) << c.comment;
    EXPECT_EQ(message.file, "de.po") << c.comment;
    EXPECT_EQ(message.place.line, 4u) << c.comment;
    EXPECT_EQ(message.string_index, 9u) << c.comment;
  }
}

// Every check a message names is a row of the table of checks for a po command (or, for
// identical, compare's), so that --accept, --only and the SARIF rules know it: an id spelled
// otherwise would silently be judged an error.
TEST(MakePoMessage, NamesOnlyChecksOfTheTable) {
  for (uint8_t value = 0; value <= static_cast<uint8_t>(K::kUpdateSummary); ++value) {
    const auto kind = static_cast<K>(value);
    const PoMessage message = make_po_message(kind, "de.po");
    if (!is_po_finding(message)) continue;
    const bool identical = std::strcmp(message.check, kIdenticalCheckName) == 0;
    const CheckRule* rule =
        find_check_rule(message.check, identical ? kForCompare : kForImport | kForUpdate);
    ASSERT_NE(rule, nullptr) << message.check;
  }
  for (const LeftReason reason :
       {LeftReason::kUntranslated, LeftReason::kFuzzy, LeftReason::kFuzzyUsed, LeftReason::kMissing,
        LeftReason::kFailed}) {
    const PoMessage left =
        make_po_message(K::kLeftString, "de.po", {1, 1}, 0, PoLeftString{reason, {}});
    const CheckRule* rule = find_check_rule(left.check, kForImport);
    ASSERT_NE(rule, nullptr) << left.check;
    EXPECT_EQ(left.severity, rule->severity) << left.check;
  }
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// export warns of each pair that a PO file cannot carry as it is: a string empty in the
// reference but translated, and an empty translation of a string with text; a pair empty on
// both sides, or full on both, is no finding. Each message names its string at its line in
// the translation.
TEST(ExportPo, WarnsOfEachPairWithOneSideEmpty) {
  const NamedBytes reference{"VLDDLL.STR", bytes_of("Open\r\n\r\nSave\r\n\r\nQuit\r\n")};
  const NamedBytes translation{"de.STR", bytes_of("Offen\r\nLeer\r\n\r\n\r\nBeenden\r\n")};
  const PoOutcome outcome = export_po(reference, translation, "UTF-8");
  EXPECT_EQ(outcome.status, kPoDone);
  ASSERT_EQ(outcome.messages.size(), 2u);
  const struct {
    K kind;
    uint32_t string_index;
    uint32_t line;
    const char* check;
  } kExpected[] = {
      {K::kEmptyInReference, 1, 2, "empty-reference"},
      {K::kEmptyTranslation, 2, 3, "empty"},
  };
  for (size_t i = 0; i < 2; ++i) {
    const PoMessage& message = outcome.messages[i];
    EXPECT_EQ(message.kind, kExpected[i].kind) << i;
    EXPECT_EQ(message.file, "de.STR") << i;
    EXPECT_EQ(message.string_index, kExpected[i].string_index) << i;
    EXPECT_EQ(message.place.line, kExpected[i].line) << i;
    EXPECT_STREQ(message.check, kExpected[i].check) << i;
    EXPECT_EQ(message.severity, Severity::kWarning) << i;
    const auto* facts = std::get_if<PoReferenceName>(&message.facts);
    ASSERT_NE(facts, nullptr) << i;
    EXPECT_EQ(facts->reference, "VLDDLL.STR") << i;
  }
}

}  // namespace
