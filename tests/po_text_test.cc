// The wording of PO syntax errors, of failed conversions and of the po commands' messages.
#include "po_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run_program.h"

namespace {

// Copies by length and not up to a terminator, so a 0x00 inside the text would be kept.
std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A finding of po import names the PO file and line, the string and the check.
TEST(FormatPoMessage, WordsAnImportFinding) {
  const std::vector<uint8_t> reference = bytes_of("&Open");
  const std::vector<uint8_t> translation = bytes_of("Offen");
  const auto findings = check_imported_strings({reference}, {translation}, {41});
  ASSERT_EQ(findings.size(), 1u);
  // The finding knows its line but no column, so the place gets column 1. The index and the line
  // come from the finding itself, which also tests that check_imported_strings carries both
  // through to the printed "de.po:41:1" and "string 0".
  const PoMessage message =
      make_po_message(PoMessageKind::kImportFinding, "de.po", {findings[0].po_line, 1},
                      findings[0].string_index, check_finding_facts(findings[0].finding));
  EXPECT_EQ(format_po_message(message),
            "de.po:41:1: error: accelerator: string 0: no '&' where the reference has one: the "
            "item loses its accelerator");
  // An unreadable source is no finding: the line has neither place, severity nor check name, and
  // the message is made without place, index or facts.
  const PoMessage unreadable = make_po_message(PoMessageKind::kUnreadableSource, "VLDDLL.STR");
  EXPECT_EQ(format_po_message(unreadable), "cannot read VLDDLL.STR");
}

// Why a file is no PO file, in the words behind its place, for every fault (msgid_plural as po
// import prints it, in cmd_po_test).
TEST(DescribePoError, WordsEveryFault) {
  const struct {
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
  // Each case parses into a fresh PoFile and PoError, so that no entry or fault of one case can
  // reach the next.
  for (const auto& c : kCases) {
    PoFile file;
    PoError error;
    EXPECT_FALSE(
        parse_po(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &file, &error))
        << c.message;
    EXPECT_EQ(describe_po_error(error), c.message);
  }
  // An error that holds no fault gives an empty text, not some default wording.
  PoError none{{0, 0}, PoFault::kNone, 0, 0, ""};
  EXPECT_EQ(describe_po_error(none), "");
  // The error serves twice: its place goes into the common part of the message, and the whole of
  // it is the facts. describe_po_error words only the fault; format_po_message puts file, place,
  // severity and check before it. With kNoStringIndex the "string N" part is left out.
  const PoError cr{{3, 9}, PoFault::kLoneCr, 0, 0, ""};
  const PoMessage message =
      make_po_message(PoMessageKind::kPoSyntax, "de.po", cr.place, kNoStringIndex, cr);
  EXPECT_EQ(format_po_message(message),
            "de.po:3:9: error: po-syntax: a CR that does not end a line");
}

// What a failed conversion is told, behind its place (a character CP850 lacks as po import
// prints it, in cmd_po_test).
TEST(DescribeConversionFault, SaysWhatIsWrongAtTheOffset) {
  // The returned text doubles as the reason for the skip; it is empty when the encodings can be
  // tested.
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  // `encoding` is the side that is not fixed to UTF-8: the source when to_utf8 is set, else the
  // target. UTF-8 to UTF-8 thus tests validity alone. In the euro case the first character, C3 A4,
  // has a form in ISO-8859-1, so the fault lies at offset 3, where E2 82 AC decodes to U+20AC.
  const struct {
    const char* comment;
    bool to_utf8;
    const char* encoding;
    std::string input;
    const char* description;
  } kCases[] = {
      {"a Latin-1 byte read as UTF-8", true, "UTF-8", "ab\xD7", "byte 0xD7 is not valid UTF-8"},
      {"a sequence cut short at the end", true, "UTF-8", "ab\xC3", "byte 0xC3 is not valid UTF-8"},
      {"a byte CP1252 leaves undefined", true, "CP1252", "ab\x81", "byte 0x81 is not valid CP1252"},
      {"the euro sign in Latin-1", false, "ISO-8859-1", "\xC3\xA4 \xE2\x82\xAC",
       "U+20AC '\xE2\x82\xAC' has no form in ISO-8859-1"},
      {"an unknown encoding", true, "NO-SUCH-CHARSET", "x",
       "there is no conversion between NO-SUCH-CHARSET and UTF-8"},
  };
  for (const auto& c : kCases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.input.data());
    // The conversion and conversion_fault must get the same bytes, as the fault names a byte or
    // character of that input.
    const ConversionResult result = c.to_utf8
                                        ? convert_to_utf8(c.encoding, bytes, c.input.size())
                                        : convert_from_utf8(c.encoding, bytes, c.input.size());
    EXPECT_EQ(
        describe_conversion_fault(conversion_fault(result, bytes, c.input.size()), c.encoding),
        c.description)
        << c.comment;
  }
  // These faults are built by hand, to reach wordings that name no byte or character. The flag
  // after the error decides between the two texts of kInvalidInput: true means the text ended
  // inside a character, false names the byte, as with 0xFE in the next test.
  EXPECT_EQ(describe_conversion_fault({ConversionError::kInvalidInput, true, 0, "", 0}, "CP850"),
            "the text ends inside a character of CP850");
  EXPECT_EQ(
      describe_conversion_fault({ConversionError::kUnrepresentable, false, 0, "", 0}, "CP850"),
      "a character has no form in CP850");
  EXPECT_EQ(describe_conversion_fault({ConversionError::kSystem, false, 0, "", 0}, "CP850"),
            "the conversion between CP850 and UTF-8 failed");
}

// A message of `kind` about `file` with `facts`, at 4:2 and about string 9.
PoMessage po_message(PoMessageKind kind, const std::string& file, PoFacts facts = {}) {
  // Kinds whose wording has no place or string, such as kOutOfMemory and kEncodingHint, print
  // neither, though both are set here.
  return make_po_message(kind, file, {4, 2}, 9, std::move(facts));
}

// A message of `kind` about `file` as a whole, with `facts`.
PoMessage file_message(PoMessageKind kind, const std::string& file, PoFacts facts = {}) {
  // A finding at place {0, 0} is printed at 1:1, as the count and header-encoding cases below
  // expect.
  return make_po_message(kind, file, {0, 0}, kNoStringIndex, std::move(facts));
}

// Every message of po export and import that the other tests do not word, from its facts.
TEST(FormatPoMessage, WordsEachKindFromItsFacts) {
  using K = PoMessageKind;
  const PoReferenceName reference{"VLDDLL.STR"};
  // The translation's count comes first, then the reference's. The 1 also tests the singular, "1
  // string".
  const PoMessage count =
      file_message(K::kCountMismatch, "de.STR", PoCountMismatch{"VLDDLL.STR", 1, 992});
  // The header's encoding comes first, then the one --encoding gives, which is the one used.
  const PoMessage overridden =
      file_message(K::kEncodingOverridden, "de.po", PoEncodingOverride{"CP1252", "CP850"});
  const PoMessage unknown =
      file_message(K::kUnknownHeaderName, "de.po", PoUnknownEncodingName{"charset", "KOI-9"});
  const PoMessage unusable =
      file_message(K::kUnusableHeaderEncoding, "de.po",
                   PoEncodingRefused{"UTF-16", EncodingCheck::kNotAsciiCompatible});
  // The message matches no string, so it has a place but no index. The last flag is false, as for
  // a message without a translation, which makes this a warning; with a translation to lose, the
  // same kind is an error.
  const PoMessage no_string = make_po_message(K::kNoSuchString, "de.po", {4, 2}, kNoStringIndex,
                                              PoUnmatched{"VLDDLL.STR", true, false});
  // The six counts all differ, so that two swapped in the text would show: 5 translated, 2 of
  // those fuzzy, 3 untranslated, 1 fuzzy, 4 missing, 6 empty.
  const PoMessage summary = file_message(
      K::kImportSummary, "de.po", PoImportSummary{"VLDDLL.STR", ImportCounts{5, 2, 3, 1, 4, 6}});
  // The fault is given as a fact and no conversion runs, so this case needs no skip for missing
  // encodings.
  const PoMessage unconvertible =
      make_po_message(K::kUnconvertible, "de.po", {4, 2}, kNoStringIndex,
                      PoUnconverted{"CP850", {ConversionError::kInvalidInput, false, 0xFE, "", 0}});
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
      {po_message(K::kEmptyInReference, "de.STR", reference),
       "de.STR:4:2: warning: empty-reference: string 9: the string is empty in VLDDLL.STR and has "
       "no message; import keeps it "
       "empty"},
      {po_message(K::kEmptyTranslation, "de.STR", reference),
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
  for (const auto& c : kCases) EXPECT_EQ(format_po_message(c.message), c.text);
  // The name comes from an option and not from a file, so the file is empty and the line starts
  // with the words themselves. The facts have the same type as for the unusable header encoding
  // above, but the kind drops place and check, and kUnknown selects another reason.
  const PoMessage unknown_option =
      file_message(K::kUnusableEncoding, "", PoEncodingRefused{"KOI-9", EncodingCheck::kUnknown});
  EXPECT_EQ(format_po_message(unknown_option),
            "unknown encoding 'KOI-9': iconv has no conversion between it and UTF-8");
}

}  // namespace
