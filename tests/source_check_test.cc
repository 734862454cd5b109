// check must read lines and escapes exactly as the compiler does, and place each finding at
// the line and column an editor shows.
#include "source_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escapes.h"
#include "in_memory.h"
#include "product.h"
#include "report_text.h"
#include "round_trip.h"
#include "source_lines.h"
#include "source_reader.h"
#include "table_compiler.h"

namespace {

// The summary line of a check of `string_count` strings that found `findings`.
std::string summary_of(const char* name, uint64_t string_count,
                       const std::vector<CheckFinding>& findings) {
  CheckProgress progress;
  progress.strings = string_count;
  for (const CheckFinding& finding : findings) {
    ++(finding.severity == Severity::kError     ? progress.errors
       : finding.severity == Severity::kWarning ? progress.warnings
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

std::vector<std::string> findings_for(const std::string& source) {
  std::vector<SourceLine> lines;
  EXPECT_TRUE(split_source_lines(bytes_of(source), &lines));
  std::vector<std::string> texts;
  for (const CheckFinding& finding : check_source(lines)) {
    if (finding.line != 0) texts.push_back(format_check_finding("S", finding));
  }
  return texts;
}

// Constructs beside those of the golden file, and places that are easy to get wrong.
TEST(CheckSource, WarnsAtTheRightPlace) {
  const struct {
    const char* comment;
    std::string source;
    std::vector<std::string> findings;
  } kCases[] = {
      {"one escape, two surprises",
       "\\300\n",
       {"S:1:1: warning: '\\300' is decimal: it gives 0x2C, not octal 300 (0xC0)",
        "S:1:1: warning: '\\300' is over 255: it wraps to 0x2C (300 modulo 256)"}},
      {"wrapping to zero",
       "x\\768\n",
       {"S:1:2: warning: '\\768' is over 255: it wraps to 0x00 (768 modulo 256)",
        "S:1:2: error: '\\768' gives a 0x00 byte: string 0 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"a hex zero on the second line",
       "\n\\x00\n",
       {"S:2:1: error: '\\x00' gives a 0x00 byte: string 1 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"a zero behind a meaningless escape, each on its own",
       "&Hilfe \\v2\\0\n",
       {"S:1:8: warning: '\\v' has no meaning: the compiler keeps the v",
        "S:1:11: error: '\\0' gives a 0x00 byte: string 0 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"every zero of a line",
       "\\0\\x00\\256\n",
       {"S:1:1: error: '\\0' gives a 0x00 byte: string 0 reads back from the table as two "
        "strings, and every later string moves up one",
        "S:1:3: error: '\\x00' gives a 0x00 byte: string 0 reads back from the table as two "
        "strings, and every later string moves up one",
        "S:1:7: warning: '\\256' is decimal: it gives 0x00, not octal 256 (0xAE)",
        "S:1:7: warning: '\\256' is over 255: it wraps to 0x00 (256 modulo 256)",
        "S:1:7: error: '\\256' gives a 0x00 byte: string 0 reads back from the table as two "
        "strings, and every later string moves up one"}},
      {"upper-case X",
       "\\X41\n",
       {"S:1:1: warning: '\\X' is no escape, escape letters are lower case: the compiler keeps "
        "the letter X"}},
      {"a control byte escaped",
       "\\\x01\n",
       {"S:1:1: warning: backslash before byte 0x01 has no meaning: the compiler keeps the byte"}},
      {"what C means too", "\\?\\'\\\"\\\\\\a\\b\\f\\n\\r\\t\\x4\\7\\8\\9\xC3\xA9\n", {}},
      {"columns count on across a split",
       std::string(kMaxLineLength, 'a') + "b\\v\n",
       {"S:1:8192: warning: line longer than 8191 bytes: the compiler splits it here, the rest "
        "is string 1, and every later string moves up one",
        "S:1:8193: warning: '\\v' has no meaning: the compiler keeps the v"}},
      {"an escape cut by the split",
       std::string(kMaxLineLength - 1, 'a') + "\\n\n",
       {"S:1:8191: warning: backslash at the end of the line: the compiler keeps it as a "
        "backslash",
        "S:1:8192: warning: line longer than 8191 bytes: the compiler splits it here, the rest "
        "is string 1, and every later string moves up one"}},
      {"CR of CR CR LF, and a final CR",
       "a\r\r\nb\r",
       {"S:1:2: warning: CR without LF: the compiler keeps it in the string as 0x0D",
        "S:2:2: warning: CR without LF: the compiler keeps it in the string as 0x0D"}},
      {"nothing is looked at behind a NUL",
       std::string("a\0\\v\r\n", 6),
       {"S:1:2: warning: NUL byte: the compiler ends the string here and drops the other 2 "
        "bytes of the line"}},
      {"0x1A only at the very end is fine",
       "a\x1A\n\x1A",
       {"S:1:2: warning: 0x1A (Ctrl-Z) before the end of the file: the compiler keeps it as "
        "data; only the file's last byte is dropped"}},
      {"bytes not UTF-8, one note a line",
       "\xE9t\xE9 \xC3\xA9\n",
       {"S:1:1: note: 2 bytes are not UTF-8, the first 0xE9: the compiler passes bytes through "
        "as they are"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(findings_for(c.source), c.findings) << c.comment;
  }
}

TEST(CheckSource, ComparesTheStringCountWith992) {
  const struct {
    size_t lines;
    std::string finding;  // "" for none
  } kCases[] = {
      {991,
       "S: warning: 991 strings, fewer than the 992 of version 3.4: the compiler refuses the "
       "file"},
      {992, ""},
      {993,
       "S: warning: 993 strings, more than the 992 of version 3.4: the compiler warns and "
       "writes them all"},
  };
  for (const auto& c : kCases) {
    std::vector<SourceLine> lines;
    ASSERT_TRUE(split_source_lines(std::vector<uint8_t>(c.lines, '\n'), &lines));
    const std::vector<CheckFinding> findings = check_source(lines);
    ASSERT_EQ(findings.size(), c.finding.empty() ? 0u : 1u) << c.lines;
    if (!c.finding.empty()) {
      EXPECT_EQ(format_check_finding("S", findings[0]), c.finding);
    }
    EXPECT_EQ(summary_of("S", c.lines, findings),
              "S: " + std::to_string(c.lines) + " strings, 0 errors, " +
                  (c.finding.empty() ? "0 warnings" : "1 warning") + ", 0 notes");
  }
}

}  // namespace
