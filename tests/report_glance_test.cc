// The view at a glance of a report: the constructs marked in a pair's strings, the tally of the
// findings (its bounded histogram, its blocks and clusters, what it keeps), the statistics
// text, and the page built from them on a large hostile report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "construct_marks.h"
#include "finding_tally.h"
#include "report_page.h"
#include "utf8.h"

namespace {

ByteView view_of(const std::string& text) {
  return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The decoded `text` as the page shows it for `check`.
std::string marked(const std::string& check, const std::string& text) {
  std::string html;
  append_marked_spelling(view_of(text), construct_marks(check, view_of(text), '&'), 1000, &html);
  return html;
}

// Whether every byte of `text` is part of well-formed UTF-8.
bool is_utf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const size_t length = utf8_sequence_length(bytes + at, text.size() - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(ConstructMarks, EachCheckMarksWhatItCompares) {
  const struct {
    const char* check;
    std::string text;  // decoded
    const char* html;
  } kCases[] = {
      {"accelerator", "&Open", "<mark>&amp;O</mark>pen"},
      // "&&" is a literal ampersand, and the mark takes a whole character behind it.
      {"accelerator",
       "Save && &\xC3\x96"
       "ffnen",
       "Save &amp;&amp; <mark>&amp;\xC3\x96</mark>ffnen"},
      {"accelerator", "Black &", "Black <mark>&amp;</mark>"},
      {"printf", "%-5d of %s, 100%%", "<mark>%-5d</mark> of <mark>%s</mark>, 100%%"},
      // A malformed directive is marked from its '%' to the end.
      {"printf", "Zoom 100% fertig", "Zoom 100<mark>% f</mark>ertig"},
      // A line break of the page follows each newline, inside its mark.
      {"newlines", "one\ntwo\n", "one<mark>\\n\n</mark>two<mark>\\n\n</mark>"},
      {"shortcut", "&Undo\tCtrl+Z", "&amp;Undo<mark>\\tCtrl+Z</mark>"},
      {"whitespace", "  Name ", "<mark>  </mark>Name<mark> </mark>"},
      {"punctuation", "Saved.\tF2", "Saved<mark>.</mark>\\tF2"},
      {"punctuation", "Replace?", "Replace<mark>?</mark>"},
      {"spacing", "one  two   three", "one<mark>  </mark>two<mark>   </mark>three"},
      {"numbers", "Page 10 of 200", "Page <mark>10</mark> of <mark>200</mark>"},
      {"numbers", "1,000 files, version 2.5.",
       "<mark>1,000</mark> files, version <mark>2.5</mark>."},
      {"urls", "See https://example.org/a.", "See <mark>https://example.org/a</mark>."},
      {"doubled-word", "the the end", "the <mark>the</mark> end"},
      {"utf8",
       "Gr\xC3\xB6\xC3\x9F"
       "e",
       "Gr<mark>\xC3\xB6\xC3\x9F</mark>e"},
      {"length", "no marks", "no marks"},
      // Markup in a catalog is text; quotes and backslashes come out in the source spelling.
      {"length", "<b>&\"'\\", "&lt;b&gt;&amp;\\&quot;&#39;\\\\"},
      // A hex digit behind a \xHH is spelled \xHH too, though a mark ends between them.
      {"nul", std::string("\0A", 2), "<mark>\\x00</mark>\\x41"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(marked(c.check, c.text), c.html) << c.check << " on '" << c.text << "'";
  }
}

TEST(ConstructMarks, ALongTextIsCutAtACharacterBehindAnEllipsis) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xC3\xA4";  // 600 bytes of a two-byte letter
  std::string html;
  append_marked_spelling(view_of(text), construct_marks("utf8", view_of(text), '&'), 201, &html);
  EXPECT_TRUE(is_utf8(html));
  // 201 bytes of HTML hold the mark's tags and 94 letters; the ellipsis follows.
  EXPECT_EQ(html, "<mark>" + text.substr(0, 188) + "</mark>\xE2\x80\xA6");
  // Escapes that grow the text count as the HTML they make.
  std::string quotes;
  append_marked_spelling(view_of(std::string(100, '"')), {}, 21, &quotes);
  EXPECT_EQ(quotes, "\\&quot;\\&quot;\xE2\x80\xA6");
}

TEST(ConstructMarks, TheConstructOfALineIsTheWholeEscapeAtTheColumn) {
  const struct {
    const char* line;
    size_t offset;
    std::vector<MarkedRange> marks;
  } kCases[] = {
      {"ab\\x41Bc", 2, {{2, 7}}},  // \x and up to three hex digits
      {"\\21555", 0, {{0, 5}}},    // a backslash and up to four digits
      {"x\\v", 1, {{1, 3}}},       // a backslash and one character
      {"&\xC3\x96"
       "ffnen",
       0,
       {{0, 3}}},                 // an ampersand and the character it marks
      {"end\\", 3, {{3, 4}}},     // a backslash at the end
      {"\xC3\x96", 0, {{0, 2}}},  // one character
      {"short", 9, {}},           // a column past the line marks nothing
  };
  for (const auto& c : kCases) {
    const std::vector<MarkedRange> marks = line_marks(view_of(c.line), c.offset);
    ASSERT_EQ(marks.size(), c.marks.size()) << c.line;
    for (size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].begin, c.marks[i].begin) << c.line;
      EXPECT_EQ(marks[i].end, c.marks[i].end) << c.line;
    }
  }
}

TEST(ConstructMarks, ALineShowsItsBytesThatAreNoTextAsHexAndDropsItsLineEnd) {
  const std::string line = std::string("a\x01<\xFF\xC3\x96\tb\r\n");
  std::string html;
  append_marked_line(view_of(line), line_marks(view_of(line), 2), 100, &html);
  EXPECT_EQ(html,
            "a<span class=\"raw\">\\x01</span><mark>&lt;</mark><span class=\"raw\">\\xFF</span>"
            "\xC3\x96\tb");
}

TEST(ConstructMarks, HtmlEscapingReplacesWhatIsNoText) {
  std::string html;
  append_html_escaped(std::string("n\xFFm\x1B"
                                  "e\x7F<\xE2\x82",
                                  9),
                      &html);
  EXPECT_EQ(html,
            "n\xEF\xBF\xBDm\xEF\xBF\xBD"
            "e\xEF\xBF\xBD&lt;\xEF\xBF\xBD\xEF\xBF\xBD");
}

ReportFinding finding_of(const char* check, Severity severity, uint64_t string,
                         const std::string& message = "found") {
  return ReportFinding{"T.STR", 1, 1, severity, check, string, message};
}

// The findings of all blocks, for sums.
uint64_t total_of(const std::vector<StringBlock>& blocks) {
  uint64_t total = 0;
  for (const StringBlock& block : blocks) total += block.errors + block.others;
  return total;
}

TEST(FindingTally, TheHistogramWidensWithoutLosingACount) {
  FindingTally tally;
  for (const uint64_t string : {0u, 9u, 10u, 99999u}) {
    tally_finding(&tally, finding_of("printf", Severity::kError, string), FindingSubject{});
  }
  tally_finding(&tally, finding_of("spacing", Severity::kWarning, 123456789), FindingSubject{});
  tally_finding(&tally, finding_of("count", Severity::kError, kNoString), FindingSubject{});
  EXPECT_EQ(tally.histogram.width, 100000u);
  EXPECT_EQ(tally.about_no_string, 1u);
  // 123,456,790 strings in at most 50 blocks: blocks of 5,000,000, whole bins of 100,000.
  const std::vector<StringBlock> blocks = string_blocks(tally.histogram, 1000, 50);
  ASSERT_EQ(blocks.size(), 25u);
  EXPECT_EQ(blocks[0].size, 5000000u);
  EXPECT_EQ(blocks[0].errors, 4u);
  EXPECT_EQ(blocks[24].others, 1u);
  EXPECT_EQ(blocks[24].size, 123456790u - 24 * 5000000u);
  EXPECT_EQ(total_of(blocks), 5u);
}

TEST(FindingTally, BlockWidthsFollowOneTwoFive) {
  const struct {
    uint64_t strings;
    size_t max_blocks;
    uint64_t width;
    size_t blocks;
  } kCases[] = {
      {12, 50, 1, 12},          {992, 50, 20, 50},        {1001, 50, 50, 21},
      {200000, 200, 1000, 200}, {200001, 200, 2000, 101}, {1, 5, 1, 1},
  };
  for (const auto& c : kCases) {
    FindingTally tally;
    tally_finding(&tally, finding_of("printf", Severity::kError, 0), FindingSubject{});
    const std::vector<StringBlock> blocks = string_blocks(tally.histogram, c.strings, c.max_blocks);
    ASSERT_EQ(blocks.size(), c.blocks) << c.strings;
    EXPECT_EQ(blocks[0].size, c.width) << c.strings;
    EXPECT_EQ(blocks.back().begin + blocks.back().size, c.strings);
  }
}

TEST(FindingTally, ClustersAreTheRangesThatStandOut) {
  const auto blocks_of = [](const std::vector<uint64_t>& counts) {
    std::vector<StringBlock> blocks;
    for (size_t i = 0; i < counts.size(); ++i) blocks.push_back({i * 10, 10, 0, counts[i]});
    return blocks;
  };
  const struct {
    const char* comment;
    std::vector<uint64_t> counts;
    std::vector<StringBlock> clusters;
  } kCases[] = {
      {"none at all", {0, 0, 0}, {}},
      {"spread evenly", {5, 6, 5, 4, 6, 5}, {}},
      {"one hot block", {1, 0, 9, 1, 0, 1}, {{20, 10, 0, 9}}},
      {"a band of three blocks joins", {0, 8, 9, 7, 0, 1, 0, 0, 0, 0}, {{10, 30, 0, 24}}},
      // The denser run first, though it holds fewer findings.
      {"two runs", {9, 9, 9, 0, 0, 0, 12, 0, 0, 0, 0, 0}, {{60, 10, 0, 12}, {0, 30, 0, 27}}},
  };
  for (const auto& c : kCases) {
    const std::vector<StringBlock> clusters = finding_clusters(blocks_of(c.counts), 5);
    ASSERT_EQ(clusters.size(), c.clusters.size()) << c.comment;
    for (size_t i = 0; i < clusters.size(); ++i) {
      EXPECT_EQ(clusters[i].begin, c.clusters[i].begin) << c.comment;
      EXPECT_EQ(clusters[i].size, c.clusters[i].size) << c.comment;
      EXPECT_EQ(clusters[i].others, c.clusters[i].others) << c.comment;
    }
  }
}

TEST(FindingTally, StatisticsPutErrorsFirstThenTheMostFindings) {
  FindingTally tally;
  const auto add = [&tally](const char* check, Severity severity, uint64_t string, int times) {
    for (int i = 0; i < times; ++i) {
      tally_finding(&tally, finding_of(check, severity, string), FindingSubject{});
    }
  };
  add("spacing", Severity::kWarning, 5, 7);
  add("printf", Severity::kError, 400, 2);
  add("accelerator", Severity::kError, 410, 2);
  add("identical", Severity::kNote, 3, 9);
  add("newlines", Severity::kError, 420, 3);
  add("count", Severity::kError, kNoString, 1);
  EXPECT_EQ(format_statistics(tally, 1000),
            "findings by check, errors first:\n"
            "       3  error    newlines\n"
            "       2  error    accelerator\n"
            "       2  error    printf\n"
            "       1  error    count\n"
            "       7  warning  spacing\n"
            "       9  note     identical\n"
            "where they cluster, in blocks of 20 strings, the densest first:\n"
            "      16  strings 0 to 19: 66% of the findings, no errors\n"
            "       4  strings 400 to 419: 16% of the findings, 4 errors\n"
            "       1  about no one string\n");
  EXPECT_EQ(format_statistics(FindingTally{}, 10), "findings by check, errors first:\n  none\n");
}

TEST(FindingTally, KeepsAFewOfEachCheckWholeAndListsTheRest) {
  FindingTally tally;
  const std::string reference = "&Open";
  const std::string translation = "Offnen";
  FindingSubject subject;
  subject.is_pair = true;
  subject.reference = view_of(reference);
  subject.translation = view_of(translation);
  const std::string tail = ": \"Offnen\" (reference \"&Open\")";
  for (uint64_t i = 0; i < kKeptPerCheck + kListedPerCheck + 7; ++i) {
    tally_finding(&tally, finding_of("accelerator", Severity::kError, i, "no '&'" + tail), subject);
  }
  // A message that does not end in its own pair keeps its words.
  tally_finding(&tally, finding_of("printf", Severity::kError, 1, "odd: \"x\""), subject);
  ASSERT_EQ(tally.checks.size(), 2u);
  const CheckTally& group = tally.checks[0];
  EXPECT_EQ(group.count, kKeptPerCheck + kListedPerCheck + 7);
  ASSERT_EQ(group.kept.size(), kKeptPerCheck);
  EXPECT_EQ(group.more_strings.size(), kListedPerCheck);
  EXPECT_EQ(group.more_strings[0], kKeptPerCheck);
  EXPECT_EQ(group.kept[0].message, "no '&'");
  // The kept findings own their texts, whole after the list of them has grown.
  for (const KeptFinding& kept : group.kept) {
    ASSERT_EQ(kept.translation, "Offnen");
    ASSERT_EQ(kept.reference, "&Open");
  }
  EXPECT_EQ(tally.checks[1].kept[0].message, "odd: \"x\"");
  const std::string page =
      render_report_page(tally, PageHead{"compare", {"R", "T"}, "", 6000, {}, '&'});
  // Every row shows its pair: the last of the rows kept as well as the first.
  const std::string row = "<td class=\"t\"><mark>&amp;O</mark>pen</td><td class=\"t\">Offnen</td>";
  size_t rows = 0;
  for (size_t at = page.find(row); at != std::string::npos; at = page.find(row, at + 1)) ++rows;
  EXPECT_EQ(rows, kKeptPerCheck);
  EXPECT_NE(page.find(std::to_string(kListedPerCheck + 7) + " more findings of this check"),
            std::string::npos);
  EXPECT_NE(page.find("7 more not listed here"), std::string::npos);
}

// Ten thousand findings of hostile catalogs, long texts full of markup: the page stays under
// 2 MiB, is UTF-8, and none of the markup comes out as markup.
TEST(ReportPage, TenThousandHostileFindingsMakeASmallSafePage) {
  const char* const kChecks[] = {"printf",      "accelerator", "shortcut", "newlines",
                                 "punctuation", "spacing",     "numbers",  "whitespace",
                                 "urls",        "length",      "escapes",  "empty"};
  std::string hostile;
  while (hostile.size() < 600) hostile += "</td><script>alert('&amp;')</script>\xFF\n %s & ";
  FindingTally tally;
  FindingSubject subject;
  subject.is_pair = true;
  subject.reference = view_of(hostile);
  subject.translation = view_of(hostile);
  for (uint64_t i = 0; i < 10000; ++i) {
    const char* check = kChecks[i % 12];
    tally_finding(&tally,
                  finding_of(check, i % 3 == 0 ? Severity::kError : Severity::kWarning, i * 20,
                             "<img src=x onerror=alert(1)> " + hostile.substr(0, 150)),
                  subject);
  }
  const std::string page = render_report_page(
      tally, PageHead{"compare", {"<ref>.STR", "\"tr\".STR"}, "<summary>", 200000, {}, '&'});
  EXPECT_LT(page.size(), 2u * 1024 * 1024);
  EXPECT_TRUE(is_utf8(page));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<ref>"), std::string::npos);
  EXPECT_EQ(page.find("http", page.find("</svg>")), std::string::npos)
      << "nothing behind the strip names a network address";
  EXPECT_NE(page.find("&lt;ref&gt;.STR"), std::string::npos);
}

// The worst a page can be given: twenty checks of thousands of findings each, every string and
// message thousands of bytes that each grow in HTML, runs shifted, string numbers of ten
// digits. What the page caps keeps it under 2 MiB.
TEST(ReportPage, TheCapsHoldThePageUnderTwoMebibytesWhateverTheFindings) {
  std::string costly;
  while (costly.size() < 8000) costly += "\"<&\x01\xFF\t";
  FindingSubject pair;
  pair.is_pair = true;
  pair.reference = view_of(costly);
  pair.translation = view_of(costly);
  pair.span = 5;
  FindingSubject line;
  line.is_line = true;
  line.line = view_of(costly);
  FindingTally tally;
  const Severity kSeverities[] = {Severity::kError, Severity::kWarning};
  for (int check = 0; check < 20; ++check) {
    const std::string name = "check-" + std::to_string(check);
    for (uint64_t i = 0; i < 3000; ++i) {
      tally_finding(&tally,
                    finding_of(name.c_str(), kSeverities[check % 2], 4000000000u + i * 17, costly),
                    check % 4 == 3 ? line : pair);
    }
  }
  const std::string page = render_report_page(
      tally, PageHead{"compare", {costly, costly}, costly, 4100000000u, {}, '&'});
  EXPECT_LT(page.size(), 2u * 1024 * 1024);
  EXPECT_TRUE(is_utf8(page));
}

}  // namespace
