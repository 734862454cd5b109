// The report formats' pieces (the text line, JSON strings of any bytes, artifact URIs) and the
// accept file: how it is read, what it accepts and what it reports as stale.
#include "report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accept_list.h"
#include "json_reader.h"
#include "source_check.h"
#include "text_encoding.h"
#include "translation_check.h"

namespace {

// The line reads file:line:column, severity, check, string number, message, so the first finding
// gives "de/TR.STR:3:7: error: printf: string 2: text". A finding about the file as a whole
// carries kNoString, and then the "string N: " part is left out altogether.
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
  // A malformed sequence costs one U+FFFD for each of its bytes: the overlong C0 AF gives two, the
  // surrogate ED A0 80 three. Literals are split before an "e" because a \x escape takes in every
  // hex digit that follows it, so "\x9Fe" would be read as one escape.
  const struct {
    const char* comment;
    // The input is a std::string so that it can hold a 0x00 byte. Inputs with one must be built
    // with their length, or they would end at that byte.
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
    // Here only the reader's acceptance is checked. The value can't be compared with the input in
    // every case, since a replaced byte does not come back.
    JsonValue value;
    std::string error;
    EXPECT_TRUE(read_json("\"" + json_escape(c.bytes) + "\"", &value, &error))
        << c.comment << ": " << error;
  }
  // What is valid comes back as it was.
  JsonValue value;
  std::string error;
  // The length 8 counts x, the quote, the backslash, the tab, 0x01, 0x00 and the two bytes of one
  // UTF-8 character. Without it the string would stop after five bytes and the 0x00 would go
  // untested.
  const std::string text = std::string("x\"\\\t\x01\0\xC3\xA4", 8);
  ASSERT_TRUE(read_json("\"" + json_escape(text) + "\"", &value, &error)) << error;
  EXPECT_EQ(value.text, text);
}

// The encoding works on bytes, not characters, so a byte that is not UTF-8, such as 0xFF, simply
// becomes %FF. Backslash and colon are encoded too: turning Windows separators into '/' and
// keeping the colon of a drive, as the ArtifactUri cases expect, is not done by this function.
TEST(UriPathOf, PercentEncodesAllButUnreservedBytesAndSlashes) {
  EXPECT_EQ(uri_path_of("de/VLDDLL.STR"), "de/VLDDLL.STR");
  EXPECT_EQ(uri_path_of("a b%#?.STR"), "a%20b%25%23%3F.STR");
  EXPECT_EQ(uri_path_of("<stdin>"), "%3Cstdin%3E");
  EXPECT_EQ(uri_path_of("Gr\xC3\xB6\xFF"), "Gr%C3%B6%FF");
  EXPECT_EQ(uri_path_of("nl\nname\\x:y"), "nl%0Aname%5Cx%3Ay");
}

// The system's path rules are chosen by an argument, so the Windows cases run on every host. A
// ".." that would climb above the root stops there: "../../../X.STR" in /src gives /X.STR, and on
// a network path the server and share count as the root.
TEST(AbsolutePath, JoinsAndNormalizesLexically) {
  const struct {
    const char* name;
    // A name with a drive but no separator after it is taken from this directory, and the drive
    // letter's case does not matter: "c:X.STR" in C:/src gives C:/src/X.STR.
    const char* cwd;
    bool windows;
    // A directory's path ends in exactly one '/', so "/" stays "/" and is not doubled.
    bool directory;
    const char* absolute;
  } kCases[] = {
      {"de/X.STR", "/src", false, false, "/src/de/X.STR"},
      {"./de//X.STR", "/src/", false, false, "/src/de/X.STR"},
      {"../X.STR", "/src/de", false, false, "/src/X.STR"},
      {"../../../X.STR", "/src", false, false, "/X.STR"},
      {"/abs/X.STR", "/src", false, false, "/abs/X.STR"},
      {".", "/src", false, true, "/src/"},
      {"/", "/src", false, true, "/"},
      {"de\\X.STR", "/src", false, false, "/src/de\\X.STR"},  // a name's byte on POSIX
      {"de\\X.STR", "C:/src", true, false, "C:/src/de/X.STR"},
      {"Z:\\build\\X.STR", "C:/src", true, false, "Z:/build/X.STR"},
      {"\\X.STR", "C:/src", true, false, "C:/X.STR"},
      {"c:X.STR", "C:/src", true, false, "C:/src/X.STR"},
      {"\\\\server\\share\\..\\X.STR", "C:/src", true, false, "//server/share/X.STR"},
      {".", "C:/src", true, true, "C:/src/"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(absolute_path(c.name, c.cwd, c.windows, c.directory), c.absolute) << c.name;
  }
}

// SARIF names a file relative to the source root with the base SRCROOT, and one outside it
// by a file:// URI, '/' between names on every system and each other byte as it stands in
// the name, percent-encoded.
TEST(ArtifactUri, IsRelativeToTheRootOrAFileUri) {
  const struct {
    const char* name;
    const char* cwd;
    // The root ends in '/', which keeps a sibling with the same beginning outside: /srcx/X.STR
    // does not start with /src/.
    const char* root;
    bool windows;
    // The name is made absolute before the root is taken off: "../de/X.STR" in /src/tools becomes
    // /src/de/X.STR and then de/X.STR. Outside the root a drive path follows three slashes, while
    // a network path's host follows two, as the URI's authority.
    const char* uri;
    // Under Windows rules the root is matched without regard to case, so c:\SRC\de\X.STR lies
    // within C:/src/.
    bool relative;
  } kCases[] = {
      {"de/BROKEN.STR", "/src", "/src/", false, "de/BROKEN.STR", true},
      {"/src/de/BROKEN.STR", "/build", "/src/", false, "de/BROKEN.STR", true},
      {"../de/X.STR", "/src/tools", "/src/", false, "de/X.STR", true},
      {"/srcx/X.STR", "/src", "/src/", false, "file:///srcx/X.STR", false},
      {"/tmp/a b/X.STR", "/src", "/src/", false, "file:///tmp/a%20b/X.STR", false},
      {"nl\nname.STR", "/src", "/src/", false, "nl%0Aname.STR", true},
      {"de\\BROKEN.STR", "/src", "/src/", false, "de%5CBROKEN.STR", true},
      {"de\\BROKEN.STR", "C:/src", "C:/src/", true, "de/BROKEN.STR", true},
      {"c:\\SRC\\de\\X.STR", "D:/", "C:/src/", true, "de/X.STR", true},
      {"Z:\\build\\X.STR", "C:/src", "C:/src/", true, "file:///Z:/build/X.STR", false},
      {"\\\\host\\share\\X.STR", "C:/src", "C:/src/", true, "file://host/share/X.STR", false},
  };
  for (const auto& c : kCases) {
    const ArtifactUri uri = artifact_uri(c.name, c.cwd, c.root, c.windows);
    EXPECT_EQ(uri.uri, c.uri) << c.name;
    EXPECT_EQ(uri.relative, c.relative) << c.name;
  }
}

// The flag marks a property value, where ':' and ',' are separators and must be encoded as well;
// in a message they stay. '%' itself becomes %25 in both, so that text already holding "%0A" is
// not taken for a line break.
TEST(GithubEscape, KeepsAnnotationsOnOneLineAndPropertiesApart) {
  EXPECT_EQ(github_escape("100% a:b,c\r\nd", false), "100%25 a:b,c%0D%0Ad");
  EXPECT_EQ(github_escape("de/a:b,c%.STR", true), "de/a%3Ab%2Cc%25.STR");
  EXPECT_EQ(github_escape("a\x1B[31mred\x7F", true), "a%1B[31mred%7F");
}

// The offset counts bytes from 0, the column characters from 1. With no encoding given the line is
// read as UTF-8: the 7 bytes before offset 7 form 5 characters, which makes column 6.
TEST(CodePointColumn, CountsCharactersNotBytes) {
  const std::string utf8 =
      "Gr\xC3\xB6\xC3\x9F"
      "e %s";
  const ByteView line(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  EXPECT_EQ(code_point_column(line, 0, nullptr), 1u);
  EXPECT_EQ(code_point_column(line, 2, nullptr), 3u);
  EXPECT_EQ(code_point_column(line, 7, nullptr), 6u);  // the '%'
  const std::string latin1 =
      "Gr\xF6\xDF"
      "e %s";
  const ByteView bytes(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size());
  EXPECT_EQ(code_point_column(bytes, 5, nullptr), 6u);  // each stray byte one
  // A cross build's C library under an emulator may have no conversion modules at all.
  if (encoding_is_known("CP1252")) {
    // The same UTF-8 bytes are now read in a single-byte encoding, so the two-byte letters count
    // twice and offset 7 gives column 8.
    const TextEncoding cp1252 = describe_text_encoding("CP1252");
    EXPECT_EQ(code_point_column(line, 7, &cp1252), 8u);  // each byte a character there
  }
  if (encoding_is_known("CP932")) {
    // The second bytes of these characters are in the ASCII range (a backslash, 't' and 'g'), so
    // only a reader that knows the encoding pairs them rightly. Before offset 7 stand three
    // two-byte characters and a space, hence column 5.
    const std::string sjis = "\x83\x5C\x83t\x83g %d";  // katakana so-fu-to
    const TextEncoding cp932 = describe_text_encoding("CP932");
    const ByteView japanese(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size());
    EXPECT_EQ(code_point_column(japanese, 7, &cp932), 5u);
  }
}

// Each command's rules come from the table of checks: each id once, described and helped,
// and at the severity the core gives its findings.
TEST(ReportRules, ComeFromTheTableAtTheCoresSeverities) {
  for (const uint8_t command : {kForCheck, kForCompare, kForImport, kForUpdate}) {
    const std::vector<const CheckRule*> rules = command_rules(command);
    ASSERT_FALSE(rules.empty());
    for (size_t i = 0; i < rules.size(); ++i) {
      EXPECT_NE(std::string(rules[i]->description), "") << rules[i]->id;
      EXPECT_NE(std::string(rules[i]->help), "") << rules[i]->id;
      EXPECT_EQ(std::string(rules[i]->description).back() == '.', false) << rules[i]->id;
      // Each id is compared with those before it, which covers every pair once.
      for (size_t j = 0; j < i; ++j) EXPECT_NE(std::string(rules[i]->id), rules[j]->id);
    }
  }
  // A translation check needs a row for each of the three commands. Only error or not error is
  // compared, so a warning and a note are not told apart here.
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const auto check = static_cast<TranslationCheck>(i);
    for (const uint8_t command : {kForCompare, kForImport, kForUpdate}) {
      const CheckRule* rule = find_check_rule(translation_check_name(check), command);
      ASSERT_NE(rule, nullptr) << translation_check_name(check);
      EXPECT_EQ(rule->severity == Severity::kError, translation_check_is_error(check)) << rule->id;
    }
  }
  for (size_t kind = 0; kind < kCheckKindCount; ++kind) {
    const CheckRule* rule =
        find_check_rule(check_kind_name(static_cast<CheckKind>(kind)), kForCheck);
    ASSERT_NE(rule, nullptr) << kind;
  }
  // Every check of check finds something: no row without a kind.
  for (const CheckRule* rule : selectable_rules(kForCheck)) {
    // This is the reverse of the loop above: there each kind must have a rule, here each
    // selectable rule must have a kind of the same id.
    bool found = false;
    for (size_t kind = 0; kind < kCheckKindCount; ++kind) {
      found = found || std::string(check_kind_name(static_cast<CheckKind>(kind))) == rule->id;
    }
    EXPECT_TRUE(found) << rule->id;
  }
}

// The text is parsed under the rules of compare, so its check names must be ones that compare
// knows. A failure is recorded with EXPECT_TRUE because ASSERT_TRUE can't be used in a function
// that returns a value.
AcceptList read_list(const std::string& text) {
  AcceptList list;
  list.name = "de.accept";
  list.shown = "de.accept";
  AcceptFault fault{AcceptFaultKind::kNotTwoWords, 0, ""};
  EXPECT_TRUE(parse_accept_list(text, kForCompare, &list, &fault))
      << describe_accept_fault(list.shown, fault);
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
  // A byte-order mark, as Notepad saves one, is no part of the first line.
  const AcceptList marked = read_list(
      "\xEF\xBB\xBF"
      "12 punctuation\n");
  ASSERT_EQ(marked.entries.size(), 1u);
  EXPECT_EQ(marked.entries[0].string_number, 12u);
}

// 4294967296 is 2^32, one more than 32 bits hold, and is refused rather than wrapped to string 0.
// A check's name must belong to the command at hand.
TEST(AcceptList, RefusesALineThatAcceptsNothing) {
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
    AcceptFault fault{AcceptFaultKind::kNotTwoWords, 0, ""};
    EXPECT_FALSE(parse_accept_list(c.text, kForCompare, &list, &fault)) << c.text;
    EXPECT_EQ(describe_accept_fault(list.shown, fault), c.error);
  }
}

// An entry matches on string number and check together, and a match marks it as used without using
// it up. Stale entries are those no finding has matched, so they can be asked for only after all
// findings have gone through accept_finding.
TEST(AcceptList, AcceptsOneCheckOfOneStringAndReportsTheRestAsStale) {
  AcceptList list = read_list("3 printf\n5 punctuation\n");
  const auto finding = [](uint64_t number, const char* check) {
    return ReportFinding{"TR.STR", 4, 1, Severity::kError, check, number, "text"};
  };
  EXPECT_TRUE(accept_finding(&list, finding(3, "printf")));
  EXPECT_TRUE(accept_finding(&list, finding(3, "printf")));  // a second finding of that check
  EXPECT_FALSE(accept_finding(&list, finding(3, "accelerator")));
  EXPECT_FALSE(accept_finding(&list, finding(4, "printf")));
  // A finding about the whole file has no string number and is not accepted by an entry for the
  // same check.
  EXPECT_FALSE(accept_finding(&list, finding(kNoString, "printf")));
  // String 3's entry was matched and string 5's was not, so one remains. It is reported as a
  // finding of its own, placed at its line in the accept file.
  const std::vector<ReportFinding> stale = stale_acceptances(list);
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_EQ(format_finding_line(stale[0]),
            "de.accept:2:1: warning: accept: string 5: the punctuation finding accepted here no "
            "longer occurs; remove the line");
}

}  // namespace
