// The report formats' pieces (the text line, JSON strings of any bytes, artifact URIs) and the
// accept file: how it is read, what it accepts and what it reports as stale.
#include "report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accept_list.h"
#include "json_reader.h"
#include "report_text.h"

namespace {

// The string number stands between the check and the message; kNoString drops that part
// altogether, as the second line shows.
TEST(FormatFindingLine, PutsThePlaceTheSeverityAndTheCheckFirst) {
  const ReportFinding about_string{"de/TR.STR", 3, 7, Severity::kError, "printf", 2, "text"};
  EXPECT_EQ(format_finding_line(about_string), "de/TR.STR:3:7: error: printf: string 2: text");
  const ReportFinding about_file{"S", 1, 1, Severity::kNote, "not-utf8", kNoString, "text"};
  EXPECT_EQ(format_finding_line(about_file), "S:1:1: note: not-utf8: text");
}

// Every input gives a JSON string that a strict reader takes back: quotes, backslashes and
// control bytes escaped, well-formed UTF-8 kept, every other byte replaced by U+FFFD.
TEST(JsonEscape, GivesValidJsonOfAnyBytes) {
  const std::string kFffd = "\xEF\xBF\xBD";
  // Replacement goes byte by byte, not sequence by sequence: the surrogate ED A0 80 becomes three
  // U+FFFD and the overlong C0 AF two. Lengths are given where a text holds 0x00, and literals are
  // split before an 'e', which a hex escape would otherwise take as another digit.
  const struct {
    const char* comment;
    std::string bytes;
    std::string escaped;
  } kCases[] = {
      {"plain text", "Open %s", "Open %s"},
      {"quotes and backslashes", "a \"b\" \\c", "a \\\"b\\\" \\\\c"},
      {"control bytes and DEL", std::string("\t\n\x01\x1F\x7F", 5),
       "\\u0009\\u000a\\u0001\\u001f\\u007f"},
      {"a 0x00 byte", std::string("a\0b", 3), "a\\u0000b"},
      {"well-formed UTF-8",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x80\xA6 \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x80\xA6 \xF0\x9F\x98\x80"},
      {"a Latin-1 byte",
       "Gr\xF6\xDF"
       "e",
       "Gr" + kFffd + kFffd + "e"},
      {"a lone continuation byte", "a\x80z", "a" + kFffd + "z"},
      {"a sequence cut short at the end", "ab\xC3", "ab" + kFffd},
      {"an overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"0xFF", "\xFF", kFffd},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(json_escape(c.bytes), c.escaped) << c.comment;
    // json_escape adds no quotes of its own, so they are put around its result before the strict
    // reader sees it.
    JsonValue value;
    std::string error;
    EXPECT_TRUE(read_json("\"" + json_escape(c.bytes) + "\"", &value, &error))
        << c.comment << ": " << error;
  }
  // What is valid comes back as it was.
  JsonValue value;
  std::string error;
  // Eight bytes: x, quote, backslash, tab, 0x01, 0x00 and the two of a UTF-8 character. Without
  // the length the string would end at the 0x00.
  const std::string text = std::string("x\"\\\t\x01\0\xC3\xA4", 8);
  ASSERT_TRUE(read_json("\"" + json_escape(text) + "\"", &value, &error)) << error;
  EXPECT_EQ(value.text, text);
}

// The encoding works on bytes, with upper-case hex digits, so a byte that is not UTF-8 such as
// 0xFF is encoded like the others.
TEST(UriOfFile, PercentEncodesAllButUnreservedBytesAndSlashes) {
  EXPECT_EQ(uri_of_file("de/VLDDLL.STR"), "de/VLDDLL.STR");
  EXPECT_EQ(uri_of_file("a b%#?.STR"), "a%20b%25%23%3F.STR");
  EXPECT_EQ(uri_of_file("<stdin>"), "%3Cstdin%3E");
  EXPECT_EQ(uri_of_file("Gr\xC3\xB6\xFF"), "Gr%C3%B6%FF");
}

// The rules of each command name each check once, with a description.
TEST(ReportRules, NameEachCheckOnceWithADescription) {
  // Names must be unique within one command's list; the same check may appear in several lists.
  for (const std::vector<ReportRule>& rules : {check_rules(), compare_rules(), import_rules()}) {
    for (size_t i = 0; i < rules.size(); ++i) {
      EXPECT_NE(std::string(rules[i].description), "") << rules[i].id;
      EXPECT_NE(std::string(rules[i].description), rules[i].id) << rules[i].id;
      // Comparing with the earlier rules alone covers each pair once. One side is made a
      // std::string so that the characters are compared.
      for (size_t j = 0; j < i; ++j) EXPECT_NE(std::string(rules[i].id), rules[j].id);
    }
  }
  // The cast from an index relies on the checks being numbered from 0 without gaps. A new check
  // that is not added to compare_rules() fails here by name.
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const std::string name = translation_check_name(static_cast<TranslationCheck>(i));
    bool listed = false;
    for (const ReportRule& rule : compare_rules()) listed = listed || name == rule.id;
    EXPECT_TRUE(listed) << name;
  }
}

// `shown` is set before parsing because the parser's errors begin with it, as in "de.accept:1:". A
// refused text fails the test here, but the list is still returned.
AcceptList read_list(const std::string& text) {
  AcceptList list;
  list.shown = "de.accept";
  std::string error;
  EXPECT_TRUE(parse_accept_list(text, compare_rules(), &list, &error)) << error;
  return list;
}

TEST(AcceptList, ReadsStringsAndChecksAroundCommentsAndBlankLines) {
  const AcceptList list = read_list(
      "# kept on purpose\n"
      "\n"
      "12 punctuation\r\n"
      "  7\tprintf   # the translator reorders the arguments\n"
      "0 length");
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].string_number, 12u);
  EXPECT_EQ(list.entries[0].check, "punctuation");
  EXPECT_EQ(list.entries[0].line, 3u);
  EXPECT_EQ(list.entries[1].string_number, 7u);
  EXPECT_EQ(list.entries[1].check, "printf");
  EXPECT_EQ(list.entries[2].line, 5u);
  EXPECT_TRUE(read_list("").entries.empty());
}

TEST(AcceptList, RefusesALineThatAcceptsNothing) {
  // 4294967296 is 2^32, one more than 32 bits hold, and is refused rather than wrapped to string
  // 0. 'accept' is the check that stale lines are reported under, and cannot itself be accepted.
  // 'po-syntax' is a real check, but not one of compare.
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"12\n", "de.accept:1: a line is a string number and a check, such as '12 punctuation'"},
      {"\n12 punctuation spacing\n",
       "de.accept:2: a line is a string number and a check, such as '12 punctuation'"},
      {"punctuation 12\n", "de.accept:1: 'punctuation' is no string number"},
      {"-1 printf\n", "de.accept:1: '-1' is no string number"},
      {"4294967296 printf\n", "de.accept:1: '4294967296' is no string number"},
      {"1 prinf\n", "de.accept:1: 'prinf' is no check of this command"},
      {"1 accept\n", "de.accept:1: 'accept' is no check of this command"},
      {"1 po-syntax\n", "de.accept:1: 'po-syntax' is no check of this command"},
  };
  for (const auto& c : kCases) {
    AcceptList list;
    list.shown = "de.accept";
    std::string error;
    EXPECT_FALSE(parse_accept_list(c.text, compare_rules(), &list, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(AcceptList, AcceptsOneCheckOfOneStringAndReportsTheRestAsStale) {
  AcceptList list = read_list("3 printf\n5 punctuation\n");
  const auto finding = [](uint64_t number, const char* check) {
    return ReportFinding{"TR.STR", 4, 1, Severity::kError, check, number, "text"};
  };
  // Accepting marks the entry as met without using it up, so further findings of the same check on
  // the same string are accepted too.
  EXPECT_TRUE(accept_finding(&list, finding(3, "printf")));
  EXPECT_TRUE(accept_finding(&list, finding(3, "printf")));  // a second finding of that check
  EXPECT_FALSE(accept_finding(&list, finding(3, "accelerator")));
  EXPECT_FALSE(accept_finding(&list, finding(4, "printf")));
  // A finding about a whole file has no string number and matches no entry, even when its check is
  // listed.
  EXPECT_FALSE(accept_finding(&list, finding(kNoString, "printf")));
  // The entry for string 3 was met above; the one for string 5 was not. Its warning points at its
  // line in the accept file, not at the string table.
  const std::vector<ReportFinding> stale = stale_acceptances(list);
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_EQ(format_finding_line(stale[0]),
            "de.accept:2:1: warning: accept: string 5: the punctuation finding accepted here no "
            "longer occurs; remove the line");
}

}  // namespace
