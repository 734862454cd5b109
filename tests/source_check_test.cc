// check must read lines and escapes exactly as the compiler does, and place each finding at
// the line and column an editor shows.
#include "source_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escapes.h"
#include "in_memory.h"
#include "product.h"
#include "round_trip.h"
#include "run_program.h"
#include "source_lines.h"
#include "source_reader.h"
#include "table_compiler.h"
#include "table_text.h"

namespace {

// The summary line of a check of `string_count` strings that found `findings`.
std::string summary_of(const char* name, uint64_t string_count,
                       const std::vector<CheckFinding>& findings) {
  CheckProgress progress;
  progress.strings = string_count;
  for (const CheckFinding& finding : findings) {
    const Severity severity = check_severity(finding.kind);
    ++(severity == Severity::kError     ? progress.errors
       : severity == Severity::kWarning ? progress.warnings
                                        : progress.notes);
  }
  return format_check_summary(name, progress);
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> compiler_decoding(const std::vector<uint8_t>& text) {
  std::vector<uint8_t> line(text);
  line.push_back(0);
  const int32_t length = decode_escapes(line.data());
  return std::vector<uint8_t>(line.begin(), line.begin() + length);
}

std::vector<uint8_t> check_decoding(const std::vector<uint8_t>& text) {
  std::vector<CheckFinding> findings;
  std::vector<uint8_t> decoded;
  scan_string_text(text, 1, 1, 0, &findings, &decoded);
  return decoded;
}

TEST(ScanStringText, DecodesLikeTheCompiler) {
  static const char kAlphabet[] = "\\x0189aAfFgnNrtvX\"'?\r\x1A\xE9";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        for (char d : std::string("\\0x9a", 5)) {
          const std::vector<uint8_t> text = bytes_of(std::string{a, b, c, d});
          ASSERT_EQ(check_decoding(text), compiler_decoding(text)) << std::string{a, b, c, d};
        }
      }
    }
  }
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::vector<SourceLine> lines;
    ASSERT_TRUE(split_source_lines(random_source(seed), &lines));
    for (const SourceLine& line : lines) {
      const std::vector<uint8_t> text = string_text(line_view(line));
      ASSERT_EQ(check_decoding(text), compiler_decoding(text)) << "seed " << seed;
    }
  }
}

// The names of the kinds, in the order of CheckKind, for the facts of a finding.
const char* const kKindNames[] = {
    "zero byte",        "hex third digit",    "hex without digit", "decimal not octal",
    "decimal overflow", "decimal 4th digit",  "upper-case letter", "meaningless char",
    "meaningless byte", "trailing backslash", "lone CR",           "early end marker",
    "not UTF-8",        "line split",         "NUL cut",           "too few strings",
    "too many strings", "byte-order mark",    "not in encoding",   "UTF-8 in 8-bit",
    "lone ampersand",   "backslash trail",
};

// A finding's place, kind and figures in one line, so that a table of them reads and compares
// easily.
std::string facts_of(const CheckFinding& f) {
  return std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
         kKindNames[static_cast<size_t>(f.kind)] + " escape '" + f.escape + "' byte " +
         std::to_string(f.byte) + " value " + std::to_string(f.value) + " number " +
         std::to_string(f.number) + " count " + std::to_string(f.count);
}

std::vector<std::string> facts_of(const std::vector<CheckFinding>& findings) {
  std::vector<std::string> facts;
  for (const CheckFinding& finding : findings) facts.push_back(facts_of(finding));
  return facts;
}

std::vector<std::string> findings_for(const std::string& source,
                                      const TextEncoding* encoding = nullptr) {
  std::vector<SourceLine> lines;
  EXPECT_TRUE(split_source_lines(bytes_of(source), &lines));
  std::vector<CheckFinding> findings;
  SourceCheckSettings settings;
  settings.encoding = encoding;
  for (const CheckFinding& finding : check_source(lines, settings)) {
    if (finding.line != 0) findings.push_back(finding);
  }
  return facts_of(findings);
}

// Constructs beside those of the golden file, and places that are easy to get wrong.
TEST(CheckSource, FindsAtTheRightPlace) {
  using K = CheckKind;
  const struct {
    const char* comment;
    std::string source;
    std::vector<CheckFinding> findings;
  } kCases[] = {
      {"one escape, two surprises",
       "\\300\n",
       {{1, 1, K::kDecimalNotOctal, 0, 0x2C, "\\300", 0300, 0},
        {1, 1, K::kDecimalOverflow, 0, 0x2C, "\\300", 300, 0}}},
      {"wrapping to zero",
       "x\\768\n",
       {{1, 2, K::kDecimalOverflow, 0, 0x00, "\\768", 768, 0},
        {1, 2, K::kZeroByte, 0, 0x00, "\\768", 0, 0}}},
      {"a hex zero on the second line", "\n\\x00\n", {{2, 1, K::kZeroByte, 0, 0, "\\x00", 0, 1}}},
      {"a zero behind a meaningless escape, each on its own",
       "&Hilfe \\v2\\0\n",
       {{1, 8, K::kMeaninglessChar, 'v', 0, "", 0, 0}, {1, 11, K::kZeroByte, 0, 0, "\\0", 0, 0}}},
      {"every zero of a line",
       "\\0\\x00\\256\n",
       {{1, 1, K::kZeroByte, 0, 0, "\\0", 0, 0},
        {1, 3, K::kZeroByte, 0, 0, "\\x00", 0, 0},
        {1, 7, K::kDecimalNotOctal, 0, 0, "\\256", 0256, 0},
        {1, 7, K::kDecimalOverflow, 0, 0, "\\256", 256, 0},
        {1, 7, K::kZeroByte, 0, 0, "\\256", 0, 0}}},
      {"a zero in a later string", "a\nb\n\\0\n", {{3, 1, K::kZeroByte, 0, 0, "\\0", 0, 2}}},
      {"digits behind the escape",
       "\\x41F\\0659\n",
       {{1, 1, K::kHexThirdDigit, 'F', 0x41, "\\x41", 0, 0},
        {1, 6, K::kDecimalNotOctal, 0, 65, "\\065", 065, 0},
        {1, 6, K::kDecimalFourthDigit, '9', 65, "\\065", 0, 0}}},
      {"\\x without a digit", "\\xg\n", {{1, 1, K::kHexWithoutDigit, 0, 0, "", 0, 0}}},
      {"upper-case X", "\\X41\n", {{1, 1, K::kUpperCaseLetter, 'X', 0, "", 0, 0}}},
      {"a control byte escaped", "\\\x01\n", {{1, 1, K::kMeaninglessByte, 0x01, 0, "", 0, 0}}},
      {"what C means too", "\\?\\'\\\"\\\\\\a\\b\\f\\n\\r\\t\\x4\\7\\8\\9\xC3\xA9\n", {}},
      {"columns count on across a split",
       std::string(kMaxLineLength, 'a') + "b\\v\n",
       {{1, 8192, K::kLineSplit, 0, 0, "", 0, 1},
        {1, 8193, K::kMeaninglessChar, 'v', 0, "", 0, 0}}},
      {"an escape cut by the split",
       std::string(kMaxLineLength - 1, 'a') + "\\n\n",
       {{1, 8191, K::kTrailingBackslash, 0, 0, "", 0, 0},
        {1, 8192, K::kLineSplit, 0, 0, "", 0, 1}}},
      {"CR of CR CR LF, and a final CR",
       "a\r\r\nb\r",
       {{1, 2, K::kLoneCr, 0, 0, "", 0, 0}, {2, 2, K::kLoneCr, 0, 0, "", 0, 0}}},
      {"nothing is looked at behind a NUL",
       std::string("a\0\\v\r\n", 6),
       {{1, 2, K::kNulCut, 0, 0, "", 0, 2}}},
      {"0x1A only at the very end is fine",
       "a\x1A\n\x1A",
       {{1, 2, K::kEarlyEndMarker, 0, 0, "", 0, 0}}},
      {"bytes not UTF-8, one note a line",
       "\xE9t\xE9 \xC3\xA9\n",
       {{1, 1, K::kNotUtf8, 0xE9, 0, "", 0, 2}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(findings_for(c.source), facts_of(c.findings)) << c.comment;
  }
}

// Each kind has one severity: a 0x00 byte, a byte that is no text in the encoding given and a
// backslash that is the second byte of a character are the errors, bytes that are not UTF-8 the
// one note.
TEST(CheckSource, GivesEachKindItsSeverity) {
  for (size_t i = 0; i < sizeof kKindNames / sizeof kKindNames[0]; ++i) {
    const auto kind = static_cast<CheckKind>(i);
    const bool error = kind == CheckKind::kZeroByte || kind == CheckKind::kNotInEncoding ||
                       kind == CheckKind::kBackslashTrail;
    const Severity want = error                         ? Severity::kError
                          : kind == CheckKind::kNotUtf8 ? Severity::kNote
                                                        : Severity::kWarning;
    EXPECT_EQ(check_severity(kind), want) << kKindNames[i];
  }
}

TEST(CheckSource, ComparesTheStringCountWith992) {
  const struct {
    size_t lines;
    std::vector<CheckFinding> findings;
  } kCases[] = {
      {991, {{0, 0, CheckKind::kTooFewStrings, 0, 0, "", 0, 991}}},
      {992, {}},
      {993, {{0, 0, CheckKind::kTooManyStrings, 0, 0, "", 0, 993}}},
  };
  for (const auto& c : kCases) {
    std::vector<SourceLine> lines;
    ASSERT_TRUE(split_source_lines(std::vector<uint8_t>(c.lines, '\n'), &lines));
    const std::vector<CheckFinding> findings = check_source(lines);
    EXPECT_EQ(facts_of(findings), facts_of(c.findings)) << c.lines;
    EXPECT_EQ(summary_of("S", c.lines, findings),
              "S: " + std::to_string(c.lines) + " strings, 0 errors, " +
                  (c.findings.empty() ? "0 warnings" : "1 warning") + ", 0 notes");
  }
}

}  // namespace

// A byte-order mark and a lone '&' whatever the encoding; with one given, the first byte of a
// string's decoded bytes that is no text in it, or UTF-8 in a single-byte encoding, in place of
// the note about bytes that are not UTF-8.
TEST(CheckSource, JudgesTheBytesOfTheEncodingGiven) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  using K = CheckKind;
  const TextEncoding latin1 = describe_text_encoding("ISO-8859-1");
  const TextEncoding cp1252 = describe_text_encoding("CP1252");
  const TextEncoding utf8 = describe_text_encoding("UTF-8");
  const struct {
    const char* comment;
    const TextEncoding* encoding;
    std::string source;
    std::vector<CheckFinding> findings;
  } kCases[] = {
      {"a byte-order mark", nullptr, "\xEF\xBB\xBFVeldra\n", {{1, 1, K::kByteOrderMark}}},
      {"three such bytes further on are text", nullptr, "a\n\xEF\xBB\xBF\n", {}},
      {"an '&' before a space", nullptr, "Black & White\n", {{1, 7, K::kLoneAmpersand}}},
      {"an '&' at the end, behind an escape", nullptr, "\\x41 &\n", {{1, 6, K::kLoneAmpersand}}},
      {"a literal '&&' and a mark", nullptr, "Black && &White\n", {}},
      {"UTF-8 in Latin-1",
       &latin1,
       "&Schlie\xC3\x9F"
       "en\n",
       {{1, 8, K::kUtf8InEightBit, 0, 0, "\xC3\x9F", 0xDF, 2}}},
      {"CP1252 quotes under CP1252", &cp1252, "\x84Ja\x93\n", {}},
      {"CP1252 quotes under Latin-1",
       &latin1,
       "\x84Ja\x93\n",
       {{1, 1, K::kNotInEncoding, 0x84, 0, "", 0x84, 0}}},
      {"an invalid byte, given by an escape",
       &cp1252,
       "ab\\x81\n",
       {{1, 3, K::kNotInEncoding, 0x81, 0, "", 0, 0}}},
      {"Latin-1 that is no UTF-8 in UTF-8",
       &utf8,
       "Gr\xF6\xDF"
       "e\n",
       {{1, 3, K::kNotInEncoding, 0xF6, 0, "", 0, 0}}},
      {"no encoding: a note",
       nullptr,
       "Gr\xF6\xDF"
       "e\n",
       {{1, 3, K::kNotUtf8, 0xF6, 0, "", 0, 2}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(findings_for(c.source, c.encoding), facts_of(c.findings)) << c.comment;
  }
}

// In the double-byte code pages the second byte of a character may be 0x5C, the backslash,
// which the compiler takes for the start of an escape: an error at the character, in place of
// the warning about the escape. Written \\ it compiles to the character's bytes.
TEST(CheckSource, FindsTheBackslashThatEndsACharacterOfTwoBytes) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  using K = CheckKind;
  const TextEncoding cp932 = describe_text_encoding("CP932");
  const TextEncoding cp936 = describe_text_encoding("CP936");
  const TextEncoding cp949 = describe_text_encoding("CP949");
  const TextEncoding cp950 = describe_text_encoding("CP950");
  const struct {
    const char* comment;
    const TextEncoding* encoding;
    std::string source;
    std::vector<CheckFinding> findings;
  } kCases[] = {
      {"CP932 \xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88 typed as it is",
       &cp932,
       "\x83\x5C\x83t\x83g\n",
       {{1, 1, K::kBackslashTrail, 0x83, 0x83, "\\\x83", 0, 0}}},
      {"two of them, the second before a letter escape",
       &cp932,
       "ab\x83\\\x95\x5Cn\n",
       {{1, 3, K::kBackslashTrail, 0x83, 0x95, "\\\x95", 0, 0},
        {1, 5, K::kBackslashTrail, 0x95, 0x0A, "\\n", 0, 0}}},
      {"the second byte written \\\\, as the shortest spelling does",
       &cp932,
       "\x83\\\\\x83t\n",
       {}},
      {"written as decompile writes it", &cp932, "\\x83\\\\\\x83t\n", {}},
      {"a second byte that could be a first, then an escape", &cp932, "\x81\x83\\n\n", {}},
      {"an escaped first byte starts no character",
       &cp932,
       "\\\x83\\\\x\n",
       {{1, 1, K::kMeaninglessByte, 0x83, 0, "", 0, 0}}},
      {"CP936", &cp936, "\x81\x5Cx\n", {{1, 1, K::kBackslashTrail, 0x81, 'x', "\\x", 0, 0}}},
      {"CP950",
       &cp950,
       "\xA4\x5C"
       "A\n",
       {{1, 1, K::kBackslashTrail, 0xA4, 'A', "\\A", 0, 0}}},
      {"CP949 has no such character", &cp949, "\xB0\xA1\\n\n", {}},
  };
  for (const auto& c : kCases) {
    // musl's iconv has none of these code pages.
    if (!encoding_is_known(c.encoding->name)) continue;
    EXPECT_EQ(findings_for(c.source, c.encoding), facts_of(c.findings)) << c.comment;
  }
}

namespace {

// The findings of the one line `text` (its LF included) as check_line gives them.
std::vector<CheckFinding> findings_of_line(const std::string& text) {
  const LineView line{reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1, 1, 0, true};
  CheckProgress progress;
  progress.strings = 1;
  std::vector<CheckFinding> findings;
  check_line(line, &progress, &findings, SourceCheckSettings{});
  return findings;
}

// A line is passed over sixteen and eight bytes at a time where it holds nothing to look at:
// each byte that check looks at, at every offset of a long line, is found as in a line of three
// bytes, which is looked at a byte at a time.
TEST(CheckLine, FindsEachByteItLooksAtAtEveryOffset) {
  const char kBytes[] = {'\\', '\r', 0x1A, '&', 0x00, static_cast<char>(0x80),
                         static_cast<char>(0xC3), static_cast<char>(0xFF), 0x7F, 'a'};
  for (const char byte : kBytes) {
    const std::vector<CheckFinding> alone = findings_of_line(std::string(1, byte) + " \n");
    for (size_t offset = 0; offset <= 40; ++offset) {
      const std::vector<CheckFinding> found =
          findings_of_line(std::string(offset, 'z') + byte + " \n");
      ASSERT_EQ(found.size(), alone.size()) << "byte " << int(byte) << " at " << offset;
      for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, alone[i].kind) << "byte " << int(byte) << " at " << offset;
        EXPECT_EQ(found[i].column, alone[i].column + offset) << "byte " << int(byte);
      }
    }
  }
}

}  // namespace
