// The PO reader on what the gettext tools write and on malformed files, and the writer's quoting
// and wrapping against what msgcat writes.
#include "po_file.h"
#include "po_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// What parse_po gives for a file: whether it took it, the file, the error.
struct Parsed {
  // Result of parse_po. The tests assert it before they index into file.entries, and the tests for
  // malformed input expect it to be false.
  bool ok;
  PoFile file;
  // Describes the refusal when ok is false: place and fault say where and why, while byte,
  // other_line and word carry the details checked in GivesTheFiguresOfAnError.
  PoError error;
};

// Taking a std::string lets the length travel with the bytes, so a text may contain 0x00 or stop
// without a line end. A plain literal converts up to its first NUL only, which is why a row that
// needs one builds its string with an explicit length. The fifth argument of parse_po is left at
// its default here, the setting that keeps comments.
Parsed parse(const std::string& text) {
  Parsed parsed;
  parsed.ok = parse_po(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &parsed.file,
                       &parsed.error);
  return parsed;
}

// A file as msgmerge leaves it: header with comments, every kind of comment, msgctxt,
// multi-line strings, escapes, a fuzzy message with its previous msgid, obsolete messages.
const char kCatalog[] =
    "# German translation of Veldra.\n"
    "#\n"
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: Veldra 3.4\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"X-Veldra-Encoding: CP1252\\n\"\n"
    "\n"
    "# Translator's note\n"
    "#. string 12\n"
    "#: VLDDLL.STR:13\n"
    "#, c-format\n"
    "msgid \"Delete %s?\"\n"
    "msgstr \"%s l\xC3\xB6schen?\"\n"
    "\n"
    "#. string 13\n"
    "#, fuzzy, c-format\n"
    "#| msgid \"Copy %s\"\n"
    "msgctxt \"occurrence 2\"\n"
    "msgid \"\"\n"
    "\"Copy %s\\n\"\n"
    "\"to %s\"\n"
    "msgstr \"\"\n"
    "\"%s nach\\n\"\n"
    "\"%s kopieren\"\n"
    "msgid \"Tab\\there \\\"quoted\\\" \\\\ \\a\\b\\f\\v\\r \\101\\x42\\7\"\n"
    "msgstr \"\"\n"
    "\n"
    "# an obsolete message and its comment\n"
    "#~ msgid \"Old\"\n"
    "#~ msgstr \"Alt\"\n";

TEST(PoReader, ReadsWhatTheGettextToolsWrite) {
  const Parsed result = parse(kCatalog);
  ASSERT_TRUE(result.ok) << result.error.place.line << ":" << result.error.place.column << ": "
                         << static_cast<int>(result.error.fault);
  const PoFile& file = result.file;
  ASSERT_TRUE(file.has_header);
  EXPECT_EQ(file.header.translator_comments,
            (std::vector<std::string>{"German translation of Veldra.", ""}));
  EXPECT_EQ(header_charset(file), "UTF-8");
  std::string encoding;
  EXPECT_TRUE(header_field(file, "X-Veldra-Encoding", &encoding));
  EXPECT_EQ(encoding, "CP1252");
  EXPECT_FALSE(header_field(file, "Language", &encoding));
  ASSERT_EQ(file.entries.size(), 3u);

  const PoEntry& first = file.entries[0];
  EXPECT_EQ(first.translator_comments, std::vector<std::string>{"Translator's note"});
  EXPECT_EQ(first.extracted_comments, std::vector<std::string>{"string 12"});
  EXPECT_EQ(first.references, std::vector<std::string>{"VLDDLL.STR:13"});
  EXPECT_EQ(first.flags, std::vector<std::string>{"c-format"});
  EXPECT_FALSE(first.has_context);
  EXPECT_EQ(first.msgid.text, "Delete %s?");
  EXPECT_EQ(first.msgid.line, 13u);
  EXPECT_EQ(first.msgstr.text, "%s l\xC3\xB6schen?");
  EXPECT_EQ(first.msgstr.line, 14u);
  // Each byte can be traced to where it was written: the 'l' at column 12, both bytes of the
  // o-umlaut; a place past the end is that of the last byte.
  const auto* bytes = reinterpret_cast<const uint8_t*>(kCatalog);
  const size_t size = std::strlen(kCatalog);
  const auto place = [&](const PoString& string, size_t offset) {
    return po_string_place(bytes, size, file, string, offset);
  };
  EXPECT_EQ(place(first.msgstr, 3).line, 14u);
  EXPECT_EQ(place(first.msgstr, 3).column, 12u);
  EXPECT_EQ(place(first.msgstr, 5).column, 14u);
  EXPECT_EQ(place(first.msgstr, 99).column, place(first.msgstr, 11).column);

  const PoEntry& second = file.entries[1];
  EXPECT_EQ(second.flags, (std::vector<std::string>{"fuzzy", "c-format"}));
  EXPECT_TRUE(has_flag(second, "fuzzy"));
  EXPECT_FALSE(has_flag(first, "fuzzy"));
  EXPECT_EQ(second.previous, std::vector<std::string>{"msgid \"Copy %s\""});
  EXPECT_TRUE(second.has_context);
  EXPECT_EQ(second.context.text, "occurrence 2");
  EXPECT_EQ(second.msgid.text, "Copy %s\nto %s");
  EXPECT_EQ(second.msgid.line, 20u);
  EXPECT_EQ(second.msgstr.text, "%s nach\n%s kopieren");
  EXPECT_EQ(place(second.msgstr, 7).line, 24u);  // the \n that ends the first piece
  EXPECT_EQ(place(second.msgstr, 7).column, 9u);
  EXPECT_EQ(place(second.msgstr, 8).line, 25u);  // the first byte of the second piece
  EXPECT_EQ(place(second.msgstr, 8).column, 2u);
  // A piece without text ("" behind the keyword) gives no byte.
  EXPECT_EQ(place(second.msgstr, 0).line, 24u);

  // An entry that follows the msgstr of the one before without a blank line.
  const PoEntry& third = file.entries[2];
  EXPECT_EQ(third.msgid.text, "Tab\there \"quoted\" \\ \a\b\f\v\r AB\a");
  EXPECT_EQ(third.msgstr.text, "");
  // Every escape is the place of the one byte it gives, whatever its length.
  const std::string line = "msgid \"Tab\\there \\\"quoted\\\" \\\\ \\a\\b\\f\\v\\r \\101\\x42\\7\"";
  const std::vector<std::string> escapes = {"\\t", "h",     "\\\"",  "\\\\",
                                            "\\r", "\\101", "\\x42", "\\7"};
  const std::vector<size_t> offsets = {3, 4, 9, 18, 24, 26, 27, 28};
  for (size_t i = 0; i < escapes.size(); ++i) {
    EXPECT_EQ(place(third.msgid, offsets[i]).column, line.find(escapes[i]) + 1) << escapes[i];
  }
  EXPECT_EQ(place(third.msgstr, 0).line, third.msgstr.line);  // an empty string: its keyword

  // An obsolete message keeps the comments before it, as they stand.
  EXPECT_EQ(file.obsolete_lines,
            (std::vector<std::string>{"# an obsolete message and its comment", "#~ msgid \"Old\"",
                                      "#~ msgstr \"Alt\""}));
}

// A read that keeps no comments gives the same messages, flags and obsolete lines, and the
// same faults, comments in the wrong place among them.
TEST(PoReader, ReadsTheSameWithoutKeepingComments) {
  const std::string text = kCatalog;
  PoFile lean;
  PoError error;
  ASSERT_TRUE(
      parse_po(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &lean, &error, false));
  const PoFile full = parse(kCatalog).file;
  ASSERT_EQ(lean.entries.size(), full.entries.size());
  EXPECT_TRUE(lean.header.translator_comments.empty());
  EXPECT_EQ(lean.header.msgstr.text, full.header.msgstr.text);
  for (size_t i = 0; i < lean.entries.size(); ++i) {
    const PoEntry& entry = lean.entries[i];
    EXPECT_TRUE(entry.references.empty() && entry.previous.empty() &&
                entry.translator_comments.empty())
        << i;
    // Of the extracted comments only the one that numbers the message's string stays.
    std::vector<std::string> numbers;
    for (const std::string& comment : full.entries[i].extracted_comments) {
      if (comment.rfind("string ", 0) == 0 && comment.size() > 7) numbers.push_back(comment);
    }
    EXPECT_EQ(entry.extracted_comments, numbers) << i;
    EXPECT_EQ(entry.flags, full.entries[i].flags) << i;
    EXPECT_EQ(entry.msgid.text, full.entries[i].msgid.text) << i;
    EXPECT_EQ(entry.msgstr.line, full.entries[i].msgstr.line) << i;
  }
  EXPECT_EQ(lean.obsolete_lines, full.obsolete_lines);
  const std::string misplaced = "msgid \"a\"\n#. note\nmsgstr \"\"\n";
  EXPECT_FALSE(parse_po(reinterpret_cast<const uint8_t*>(misplaced.data()), misplaced.size(), &lean,
                        &error, false));
  EXPECT_EQ(error.fault, PoFault::kCommentInEntry);
}

// A read of the strings alone gives each message's strings, places and fuzzy flag as the full
// read does, whether it reads a text in place or keeps it apart (pieces, escapes), a message
// behind a fuzzy one not fuzzy, and the same faults.
TEST(PoReader, ReadsTheSameStringsAlone) {
  const auto strings = [](const std::string& text, PoFile* file, PoError* error) {
    return parse_po_strings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), file,
                            error);
  };
  // The fuzzy message stands between two that are not.
  const std::string text = std::string(kCatalog) +
                           "\n  msgid\t\"Far \xC3\xA4\"\nmsgstr\"Weit \\\"weg\\\"\"\n"
                           "\nmsgid \"Last\"\nmsgstr \"Letzte\"\n";
  PoFile lean;
  PoError error;
  ASSERT_TRUE(strings(text, &lean, &error));
  const PoFile full = parse(text).file;
  EXPECT_TRUE(lean.entries.empty());
  EXPECT_EQ(lean.header.msgstr.text, full.header.msgstr.text);
  EXPECT_EQ(lean.obsolete_lines, full.obsolete_lines);
  ASSERT_EQ(lean.messages.size(), full.entries.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < full.entries.size(); ++i) {
    const PoMessageStrings& message = lean.messages[i];
    const PoEntry& entry = full.entries[i];
    EXPECT_EQ(message.fuzzy, has_flag(entry, "fuzzy")) << i;
    EXPECT_EQ(message.string_number, po_numbered_string(entry.extracted_comments)) << i;
    EXPECT_EQ(message.has_context, entry.has_context) << i;
    for (const auto& [at, want] : {std::make_pair(&message.context, &entry.context),
                                   std::make_pair(&message.msgid, &entry.msgid),
                                   std::make_pair(&message.msgstr, &entry.msgstr)}) {
      EXPECT_EQ(po_text(lean, *at), want->text) << i;
      PoString got{"left over", 0, {}};
      PoFile pieces{false, {}, {}, {}, {}, {PoSegment{9, 9, 9, 9}}, {}, nullptr};
      get_po_string(lean, *at, &got, &pieces.segments);
      EXPECT_EQ(got.text, want->text) << i;
      EXPECT_EQ(got.line, want->line) << i;
      EXPECT_EQ(got.segments.count, want->segments.count) << i;
      for (size_t offset = 0; offset < want->text.size(); ++offset) {
        const PoPlace a = po_string_place(bytes, text.size(), pieces, got, offset);
        const PoPlace b = po_string_place(bytes, text.size(), full, *want, offset);
        EXPECT_TRUE(a.line == b.line && a.column == b.column) << i << " " << offset;
      }
    }
  }
  // Both ways of keeping a text are read: in place and apart.
  EXPECT_TRUE(std::any_of(lean.messages.begin(), lean.messages.end(),
                          [](const PoMessageStrings& message) {
                            return (message.msgid.at & kPoTextInFile) != 0;
                          }));
  EXPECT_FALSE(lean.texts.empty());
  EXPECT_TRUE(std::any_of(lean.messages.begin(), lean.messages.end(),
                          [](const PoMessageStrings& message) { return message.fuzzy; }));
  EXPECT_FALSE(lean.messages.back().fuzzy);
  EXPECT_TRUE(std::any_of(lean.messages.begin(), lean.messages.end(),
                          [](const PoMessageStrings& message) { return message.string_number == 12; }));
  EXPECT_EQ(lean.messages.back().string_number, SIZE_MAX);
  const std::string twice = "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"\"\n";
  ASSERT_FALSE(strings(twice, &lean, &error));
  EXPECT_EQ(error.fault, PoFault::kDuplicateMessage);
  EXPECT_EQ(error.place.line, 7u);
  EXPECT_EQ(error.other_line, 1u);
}

// The read of the strings alone looks a message's msgctxt and msgid up a few messages later,
// yet finds the first fault as the full read does: a repeated message before a later fault
// (a bad line, a second header, the end inside an entry), a fault before a repeated message,
// repeats far apart and next to each other.
TEST(PoReader, FindsARepeatedMessageInTheFilesOrderAlone) {
  const auto message = [](const std::string& id) {
    return "msgid \"" + id + "\"\nmsgstr \"\"\n\n";
  };
  std::string many;
  for (int i = 0; i < 40; ++i) many += message("m" + std::to_string(i));
  const std::string header = "msgid \"\"\nmsgstr \"\"\n\n";
  const std::vector<std::string> kCases = {
      message("a") + message("a") + "bad line\n",
      message("a") + message("b") + message("a") + header + header,
      message("a") + message("a") + "msgid \"open\"\n",
      message("a") + "bad line\n" + message("a"),
      message("a") + many + message("a") + many,
      many + message("m39") + "msgid \"x\" junk\n",
      many + message("m3"),
      message("a") + "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n\n" + message("a"),
      many + header + many + header,
  };
  for (const std::string& text : kCases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    PoFile lean;
    PoFile full;
    PoError lean_error;
    PoError full_error;
    EXPECT_FALSE(parse_po_strings(bytes, text.size(), &lean, &lean_error)) << text;
    EXPECT_FALSE(parse_po(bytes, text.size(), &full, &full_error, false)) << text;
    EXPECT_EQ(lean_error.fault, full_error.fault) << text;
    EXPECT_EQ(lean_error.place.line, full_error.place.line) << text;
    EXPECT_EQ(lean_error.place.column, full_error.place.column) << text;
    EXPECT_EQ(lean_error.other_line, full_error.other_line) << text;
  }
}

// A read without the messages' locations keeps the header's "#." and "#:" lines and every other
// comment and string of the messages, and the next message starts with no location of its own.
TEST(PoReader, ReadsWithoutTheMessagesLocations) {
  const std::string text = "#. about the header\n#: header.txt:1\nmsgid \"\"\nmsgstr \"\"\n\n" +
                           std::string(kCatalog).substr(std::string(kCatalog).find("\n\n") + 2);
  PoFile file;
  PoError error;
  ASSERT_TRUE(parse_po_without_locations(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size(), &file, &error));
  const PoFile full = parse(text).file;
  EXPECT_EQ(file.header.extracted_comments, std::vector<std::string>{"about the header"});
  EXPECT_EQ(file.header.references, std::vector<std::string>{"header.txt:1"});
  EXPECT_EQ(file.obsolete_lines, full.obsolete_lines);
  ASSERT_EQ(file.entries.size(), full.entries.size());
  bool any_location = false;
  for (size_t i = 0; i < full.entries.size(); ++i) {
    const PoEntry& entry = file.entries[i];
    const PoEntry& want = full.entries[i];
    any_location = any_location || !want.references.empty() || !want.extracted_comments.empty();
    EXPECT_TRUE(entry.references.empty() && entry.extracted_comments.empty()) << i;
    EXPECT_EQ(entry.translator_comments, want.translator_comments) << i;
    EXPECT_EQ(entry.flags, want.flags) << i;
    EXPECT_EQ(entry.previous, want.previous) << i;
    EXPECT_EQ(entry.msgid.text, want.msgid.text) << i;
    EXPECT_EQ(entry.msgstr.text, want.msgstr.text) << i;
  }
  EXPECT_TRUE(any_location);
  // A message's locations are not given to a header behind it.
  const std::string late = "#: a.c:1\nmsgid \"a\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"\"\n";
  ASSERT_TRUE(parse_po_without_locations(reinterpret_cast<const uint8_t*>(late.data()),
                                         late.size(), &file, &error));
  EXPECT_TRUE(file.has_header && file.header.references.empty());
}

TEST(PoReader, ReadsCrLfFilesAsLfFiles) {
  std::string crlf;
  for (const char* c = kCatalog; *c != '\0'; ++c) {
    // Only real line ends get a CR. The \r inside the third msgid is a backslash and a letter in
    // the file's text, so it is left alone.
    if (*c == '\n') crlf += '\r';
    crlf += *c;
  }
  const Parsed lf = parse(kCatalog);
  const Parsed cr = parse(crlf);
  ASSERT_TRUE(cr.ok) << static_cast<int>(cr.error.fault);
  ASSERT_EQ(cr.file.entries.size(), lf.file.entries.size());
  for (size_t i = 0; i < lf.file.entries.size(); ++i) {
    EXPECT_EQ(cr.file.entries[i].msgid.text, lf.file.entries[i].msgid.text);
    EXPECT_EQ(cr.file.entries[i].msgstr.text, lf.file.entries[i].msgstr.text);
    // Equal line numbers show that CR LF counts as one line end, not two.
    EXPECT_EQ(cr.file.entries[i].msgstr.line, lf.file.entries[i].msgstr.line);
  }
  // Comparing the written files also covers what the loop leaves out, such as comments, flags and
  // obsolete lines, where a CR left at the end of a line would show up.
  EXPECT_EQ(write_po(cr.file), write_po(lf.file));
}

// Files without a header or with nothing in them are still PO files.
TEST(PoReader, AcceptsEmptyFilesAndFilesWithoutHeader) {
  // The last text has a complete message but no line end behind it, which must not count as an
  // unfinished entry.
  for (const char* text : {"", "\n\n", "# only a comment\n", "msgid \"a\"\nmsgstr \"b\""}) {
    const Parsed result = parse(text);
    EXPECT_TRUE(result.ok) << text << ": " << static_cast<int>(result.error.fault);
    EXPECT_FALSE(result.file.has_header) << text;
    // Without a header there is no charset to name, and the answer is an empty string rather than
    // a default such as UTF-8.
    EXPECT_EQ(header_charset(result.file), "");
  }
}

// msgfmt takes a keyword glued to its string, or behind any blanks, as the same keyword.
TEST(PoReader, TakesAKeywordWithOrWithoutBlanksBeforeItsString) {
  // The third text joins both habits: the glued string is empty and the text follows on a
  // continuation line.
  for (const char* text : {
           "msgctxt\"c\"\nmsgid\"a\"\nmsgstr\"b\"\n",
           "msgctxt \"c\"\nmsgid\t\"a\"\nmsgstr \t \"b\"\n",
           "msgctxt\"c\"\nmsgid\"\"\n\"a\"\nmsgstr\"\"\n\"b\"\n",
       }) {
    const Parsed result = parse(text);
    ASSERT_TRUE(result.ok) << text << ": " << static_cast<int>(result.error.fault);
    ASSERT_EQ(result.file.entries.size(), 1u) << text;
    const PoEntry& entry = result.file.entries[0];
    EXPECT_TRUE(entry.has_context) << text;
    EXPECT_EQ(entry.context.text, "c") << text;
    EXPECT_EQ(entry.msgid.text, "a") << text;
    EXPECT_EQ(entry.msgstr.text, "b") << text;
  }
}

// One row per defect: the file, and where and why the reader must refuse it.
TEST(PoReader, RejectsMalformedFilesNamingLineAndColumn) {
  using F = PoFault;
  const struct {
    const char* comment;
    // A std::string and not a char pointer, so that the row with a 0x00 byte can state its length;
    // a pointer would lose everything from that byte on.
    std::string text;
    uint32_t line;
    // Counted in bytes from 1, and which byte is named depends on the fault. An invalid escape is
    // placed at its backslash: in msgid "a\qb" the quote is column 7, the a 8 and the backslash 9.
    // An unclosed string is placed at its opening quote, column 7, and a missing string directly
    // behind the keyword, column 6 for msgid. A message repeated with its msgctxt is placed at the
    // second msgid line, not at the msgctxt above it.
    uint32_t column;
    PoFault fault;
  } kCases[] = {
      {"plural forms", "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\n", 2, 1, F::kPluralForms},
      {"a plural msgstr without msgid_plural", "msgid \"a\"\nmsgstr[0] \"x\"\n", 2, 1,
       F::kPluralForms},
      {"an unknown keyword", "msgid \"a\"\nmsgstring \"x\"\n", 2, 1, F::kUnknownKeyword},
      {"a line that is neither keyword nor comment", "msgid \"a\"\n  = \"x\"\n", 2, 3,
       F::kKeywordExpected},
      {"no closing quote", "msgid \"abc\nmsgstr \"\"\n", 1, 7, F::kNoClosingQuote},
      {"a quote escaped at the end leaves the string open", "msgid \"abc\\\"\nmsgstr \"\"\n", 1, 7,
       F::kNoClosingQuote},
      {"text behind the closing quote", "msgid \"a\" x\nmsgstr \"\"\n", 1, 11, F::kTextBehindQuote},
      {"two strings on one line", "msgid \"a\" \"b\"\nmsgstr \"\"\n", 1, 11, F::kTextBehindQuote},
      {"an escape C does not have", "msgid \"a\\qb\"\nmsgstr \"\"\n", 1, 9, F::kInvalidEscape},
      {"\\? is C's but msgfmt rejects it", "msgid \"a\\?\"\nmsgstr \"\"\n", 1, 9,
       F::kInvalidEscape},
      {"\\' is C's but msgfmt rejects it", "msgid \"a\\'\"\nmsgstr \"\"\n", 1, 9,
       F::kInvalidEscape},
      {"a backslash before a non-ASCII byte", "msgid \"\\\xC3\xA4\"\nmsgstr \"\"\n", 1, 8,
       F::kInvalidEscape},
      {"\\x without a digit", "msgid \"\\xg\"\nmsgstr \"\"\n", 1, 8, F::kHexWithoutDigit},
      {"a hex escape beyond a byte, which msgfmt would cut to its low byte",
       "msgid \"\\x141\"\nmsgstr \"\"\n", 1, 8, F::kEscapeOverFF},
      {"an octal escape beyond a byte", "msgid \"\\777\"\nmsgstr \"\"\n", 1, 8, F::kEscapeOverFF},
      {"\\0, where msgfmt would end the string", "msgid \"a\"\nmsgstr \"b\\0c\"\n", 2, 10,
       F::kEscapeZero},
      {"\\x00", "msgid \"a\"\nmsgstr \"\\x00\"\n", 2, 9, F::kEscapeZero},
      {"the line ends behind a backslash", "msgid \"a\\", 1, 9, F::kEscapeAtLineEnd},
      {"a comment between msgid and msgstr", "msgid \"a\"\n# note\nmsgstr \"\"\n", 2, 1,
       F::kCommentInEntry},
      {"an obsolete line between msgid and msgstr", "msgid \"a\"\n#~ msgstr \"\"\n", 2, 1,
       F::kCommentInEntry},
      {"msgstr without msgid", "# c\nmsgstr \"x\"\n", 2, 1, F::kMsgstrWithoutMsgid},
      {"msgstr behind msgctxt", "msgctxt \"c\"\nmsgstr \"x\"\n", 2, 1, F::kMsgstrWithoutMsgid},
      {"two msgstr", "msgid \"a\"\nmsgstr \"x\"\nmsgstr \"y\"\n", 3, 1, F::kMsgstrWithoutMsgid},
      {"a second msgid before the msgstr", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", 2, 1,
       F::kNoMsgstr},
      {"two msgctxt", "msgctxt \"a\"\nmsgctxt \"b\"\nmsgid \"c\"\nmsgstr \"\"\n", 2, 1,
       F::kSecondMsgctxt},
      {"the file ends behind msgid", "msgid \"a\"\n\"b\"\n", 2, 1, F::kEndsInEntry},
      {"the file ends behind msgctxt, without a line end", "\nmsgctxt \"a\"", 2, 1,
       F::kEndsInEntry},
      {"a string that continues nothing", "\"abc\"\nmsgid \"a\"\nmsgstr \"\"\n", 1, 1,
       F::kStrayString},
      {"a string behind a comment", "msgid \"a\"\nmsgstr \"\"\n# c\n\"more\"\n", 4, 1,
       F::kStrayString},
      {"the same msgid twice", "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"x\"\n", 4, 1,
       F::kDuplicateMessage},
      {"the same msgctxt and msgid twice",
       "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n", 5, 1,
       F::kDuplicateMessage},
      {"a second header", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"x\"\n", 4, 1,
       F::kSecondHeader},
      {"a CR inside a line", "msgid \"a\rb\"\nmsgstr \"\"\n", 1, 9, F::kLoneCr},
      {"a CR at the very end", "msgid \"a\"\nmsgstr \"\"\r", 2, 10, F::kLoneCr},
      {"a 0x00 byte", std::string("msgid \"a\"\nmsgstr \"b\0\"\n", 20), 2, 10, F::kNulByte},
      {"a keyword without its string", "msgid\nmsgstr \"\"\n", 1, 6, F::kQuoteExpected},
      {"a keyword glued to something else", "msgid\"a\"\nmsgstr#\n", 2, 7, F::kQuoteExpected},
      {"an error in a CR LF file names the editor's line",
       "msgid \"a\"\r\nmsgstr \"\"\r\n\r\nmsgid \"b\\z\"\r\nmsgstr \"\"\r\n", 4, 9,
       F::kInvalidEscape},
  };
  for (const auto& c : kCases) {
    const Parsed result = parse(c.text);
    // EXPECT rather than ASSERT, so one failing row does not hide the rows behind it; the row's
    // comment tells them apart in the output.
    EXPECT_FALSE(result.ok) << c.comment;
    EXPECT_EQ(result.error.place.line, c.line) << c.comment;
    EXPECT_EQ(result.error.place.column, c.column) << c.comment;
    EXPECT_EQ(result.error.fault, c.fault) << c.comment;
  }
}

// The figures an error names: the byte behind a backslash, the keyword, the other line.
TEST(PoReader, GivesTheFiguresOfAnError) {
  const struct {
    const char* comment;
    std::string text;
    // The byte behind the backslash, 0 for the rows with other faults. For a non-ASCII character
    // it is the first byte only, 0xC3 out of C3 A4.
    uint8_t byte;
    uint32_t other_line;
    // The keyword at fault, empty where none is named. A plural msgstr gives the general form
    // msgstr[N], whatever index the file has.
    std::string word;
  } kCases[] = {
      {"an escape letter", "msgid \"a\\qb\"\nmsgstr \"\"\n", 'q', 0, ""},
      {"a byte behind a backslash", "msgid \"\\\xC3\xA4\"\nmsgstr \"\"\n", 0xC3, 0, ""},
      {"an unknown keyword", "msgid \"a\"\nmsgstring \"x\"\n", 0, 0, "msgstring"},
      {"a plural msgstr", "msgid \"a\"\nmsgstr[0] \"x\"\n", 0, 0, "msgstr[N]"},
      {"msgid_plural", "msgid \"a\"\nmsgid_plural \"b\"\n", 0, 0, "msgid_plural"},
      {"a second msgid", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", 0, 0, "msgid"},
      {"the same message again",
       "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n", 0, 2,
       ""},
      {"a second header", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"x\"\n", 0, 1, ""},
      {"the file ends behind msgctxt", "\n\nmsgctxt \"a\"\n", 0, 3, ""},
  };
  for (const auto& c : kCases) {
    const Parsed result = parse(c.text);
    EXPECT_FALSE(result.ok) << c.comment;
    EXPECT_EQ(result.error.byte, c.byte) << c.comment;
    EXPECT_EQ(result.error.other_line, c.other_line) << c.comment;
    EXPECT_EQ(result.error.word, c.word) << c.comment;
  }
}

// Twins are found among many messages, also where the reader's count of msgid lines, which
// it makes room by, falls short (indented keywords); keys that differ only in having a msgctxt,
// even an empty one, are no twins.
TEST(PoReader, FindsTheTwinOfAMessageAmongMany) {
  std::string text;
  // The first 1500 messages have the ids 0 to 1499 and no msgctxt. The second 1500 repeat those
  // ids with a msgctxt, empty for even ids and equal to the id for odd ones, so no two messages
  // share both parts of the key.
  for (int i = 0; i < 3000; ++i) {
    const std::string id = std::to_string(i % 1500);
    if (i < 1500) {
      text += "  msgid \"" + id + "\"\nmsgstr \"\"\n\n";
    } else {
      text += "  msgctxt \"" + (i % 2 == 0 ? std::string() : id) + "\"\n  msgid \"" + id +
              "\"\nmsgstr \"\"\n\n";
    }
  }
  text += "  msgid \"x\"\nmsgstr \"\"\n";
  const Parsed distinct = parse(text);
  ASSERT_TRUE(distinct.ok);
  // 1500 messages without msgctxt, 1500 with one, and the "x" at the end.
  EXPECT_EQ(distinct.file.entries.size(), 3001u);
  // Again the 700th message without msgctxt, and the 1501st message, with its msgctxt "1".
  for (const auto& [twin, first_line] :
       {std::make_pair(std::string("msgid \"700\"\nmsgstr \"y\"\n"), 2101u),
        std::make_pair(std::string("msgctxt \"1\"\nmsgid \"1\"\nmsgstr \"y\"\n"), 4506u)}) {
    // The twin goes behind all the others, so the whole text before it, already accepted above, is
    // read before the duplicate turns up.
    const Parsed twice = parse(text + "\n" + twin);
    EXPECT_FALSE(twice.ok) << twin;
    EXPECT_EQ(twice.error.fault, PoFault::kDuplicateMessage) << twin;
    EXPECT_EQ(twice.error.other_line, first_line) << twin;
  }
}

// The expected lines are what msgcat of gettext 0.21 writes for the same strings, but for the
// control bytes, which msgcat writes raw: octal escapes keep them visible, and msgfmt reads both.
TEST(PoWriter, QuotesAndWrapsAsMsgcatDoes) {
  const std::string x70(70, 'x');
  // With the keyword, the blank and two quotes this makes 7 + 72 + 1 = 80 columns, one too many,
  // while 71 letters give exactly 79. Having no place to break, it stays on the keyword's line all
  // the same.
  const std::string x72(72, 'x');
  std::string aaaa;
  // 100 characters in groups of five. Fifteen groups and two quotes take 77 columns, and a
  // sixteenth would make 82, so the first line ends after fifteen and the other five follow.
  for (int i = 0; i < 20; ++i) aaaa += "aaaa ";
  const struct {
    const char* comment;
    // The decoded text. Where a hex escape is followed by a letter that is also a hex digit, the
    // literal is split in two, as "\x01" "b" would otherwise be read as one longer escape.
    std::string text;
    // The complete output, with keyword, quotes and line ends. A text that is broken, or has a
    // newline before its end, starts with an empty string on the keyword's line. Width is counted
    // in characters: eleven umlaut words of 7 characters and two quotes make 79 columns, although
    // they are 90 bytes.
    std::string lines;
  } kCases[] = {
      {"short", "Veldra", "msgid \"Veldra\"\n"},
      {"empty", "", "msgid \"\"\n"},
      {"fits the 79 columns exactly", x70 + "x", "msgid \"" + x70 + "x\"\n"},
      {"too wide but without a place to break", x72, "msgid \"" + x72 + "\"\n"},
      {"breaks behind spaces", aaaa,
       "msgid \"\"\n\"aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa "
       "\"\n\"aaaa aaaa aaaa aaaa aaaa \"\n"},
      {"a line of exactly 79 columns", std::string(75, 'x') + " y",
       "msgid \"\"\n\"" + std::string(75, 'x') + " y\"\n"},
      {"one column more breaks", std::string(76, 'x') + " y",
       "msgid \"\"\n\"" + std::string(76, 'x') + " \"\n\"y\"\n"},
      {"a newline in the middle", "first line\nsecond line",
       "msgid \"\"\n\"first line\\n\"\n\"second line\"\n"},
      {"a newline at the end only", "ends with newline\n", "msgid \"ends with newline\\n\"\n"},
      {"two newlines", "a\n\n", "msgid \"\"\n\"a\\n\"\n\"\\n\"\n"},
      {"escapes count with their backslash",
       "tab\there and \"quotes\" tab\there and \"quotes\" tab\there and \"quotes\" tab\there",
       "msgid \"\"\n\"tab\\there and \\\"quotes\\\" tab\\there and \\\"quotes\\\" tab\\there and "
       "\\\"quotes\\\" \"\n\"tab\\there\"\n"},
      {"UTF-8 counts by characters",
       "\xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut "
       "\xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut x",
       "msgid \"\"\n\"\xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut "
       "\xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut \xC3\xBCmlaut "
       "\"\n\"x\"\n"},
      {"breaks behind hyphens and slashes between letters",
       "path/to/some/file-name-with-hyphens and/more/stuff path/to/some/file-name-with-hyphens "
       "and/more/stuff path/to/some/file-name-with-hyphens and/more/stuff ",
       "msgid \"\"\n\"path/to/some/file-name-with-hyphens and/more/stuff "
       "path/to/some/file-name-\"\n\"with-hyphens and/more/stuff "
       "path/to/some/file-name-with-hyphens and/more/\"\n\"stuff \"\n"},
      {"control bytes without a letter escape are octal",
       "a\x01"
       "b\x7F",
       "msgid \"a\\001b\\177\"\n"},
      {"the letter escapes", "\a\b\f\v\r\t\\", "msgid \"\\a\\b\\f\\v\\r\\t\\\\\"\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(format_po_string("msgid", c.text), c.lines) << c.comment;
  }
}

// Where msgcat breaks beyond spaces, hyphens and slashes: between characters as the Unicode
// line breaking rules pair them, inside no escape, never before a line's \n, inside no
// conversion of a c-format message; characters as wide as they are on the page. Each expected
// text is what msgcat of gettext 0.21 writes.
TEST(PoWriter, BreaksWhereMsgcatBreaks) {
  const std::string x70(70, 'x');
  const struct {
    const char* comment;
    std::string text;
    bool c_format;
    size_t page_width;
    std::string lines;
  } kCases[] = {
      {"between two escaped backslashes, as in a network path",
       "Geben Sie den Pfad des Verzeichnisses ein, z. B. C:\\DATEN oder \\\\SERVER\\DATEN:",
       false, kPoPageWidth,
       "msgid \"\"\n\"Geben Sie den Pfad des Verzeichnisses ein, z. B. C:\\\\DATEN oder "
       "\\\\\"\n\"\\\\SERVER\\\\DATEN:\"\n"},
      {"a newline stays on the line it ends, however wide",
       "  bs=BYTES        read and write up to BYTES bytes at a time (default: 512);\n", false,
       kPoPageWidth,
       "msgid \"\"\n\"  bs=BYTES        read and write up to BYTES bytes at a time (default: \"\n"
       "\"512);\\n\"\n"},
      {"a conversion of a c-format message is never broken",
       "Audio hochladen erfordert ein kostenloser %s Konto mit Audacity verkn\xC3\xBCpft. %%Dr"
       "\xC3\xBC" "cken Sie oben",
       true, kPoPageWidth,
       "msgid \"\"\n\"Audio hochladen erfordert ein kostenloser %s Konto mit Audacity "
       "verkn\xC3\xBCpft. \"\n\"%%Dr\xC3\xBC" "cken Sie oben\"\n"},
      {"the same message without the flag breaks between the percent signs",
       "Audio hochladen erfordert ein kostenloser %s Konto mit Audacity verkn\xC3\xBCpft. %%Dr"
       "\xC3\xBC" "cken Sie oben",
       false, kPoPageWidth,
       "msgid \"\"\n\"Audio hochladen erfordert ein kostenloser %s Konto mit Audacity "
       "verkn\xC3\xBCpft. %\"\n\"%Dr\xC3\xBC" "cken Sie oben\"\n"},
      {"wide characters take two columns, and a line may break between two of them",
       x70 + "\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9\xE4\xB8\xAD\xE7\x9A\x84\xE6\x96\x87"
             "\xE4\xBB\xB6",
       false, kPoPageWidth,
       "msgid \"\"\n\"" + x70 +
           "\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9\"\n\"\xE4\xB8\xAD\xE7\x9A\x84\xE6\x96\x87"
           "\xE4\xBB\xB6\"\n"},
      {"behind the marker of a previous or obsolete message, the page is three columns less",
       "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp", false,
       kPoPageWidth - 3,
       "msgid \"\"\n\"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn "
       "\"\n\"oooo pppp\"\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(format_po_string("msgid", c.text, c.page_width, c.c_format), c.lines) << c.comment;
  }
}

// What the writer writes, the reader reads back as the same messages.
TEST(PoWriter, WritesWhatTheReaderReadsBack) {
  const Parsed first = parse(kCatalog);
  ASSERT_TRUE(first.ok);
  const std::string written = write_po(first.file);
  // Reading back can fail by itself, for instance on a wrongly escaped quote, so success is
  // asserted before anything is compared.
  const Parsed second = parse(written);
  ASSERT_TRUE(second.ok) << static_cast<int>(second.error.fault);
  ASSERT_EQ(second.file.entries.size(), first.file.entries.size());
  for (size_t i = 0; i < first.file.entries.size(); ++i) {
    const PoEntry& a = first.file.entries[i];
    const PoEntry& b = second.file.entries[i];
    EXPECT_EQ(a.translator_comments, b.translator_comments);
    EXPECT_EQ(a.extracted_comments, b.extracted_comments);
    EXPECT_EQ(a.references, b.references);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.previous, b.previous);
    // Compared apart from the text, because a missing msgctxt and an empty one have the same text
    // but make different messages.
    EXPECT_EQ(a.has_context, b.has_context);
    EXPECT_EQ(a.context.text, b.context.text);
    EXPECT_EQ(a.msgid.text, b.msgid.text);
    // Only texts are compared, not line numbers: the writer wraps strings by its own rules, so a
    // message may move to another line.
    EXPECT_EQ(a.msgstr.text, b.msgstr.text);
  }
  EXPECT_EQ(second.file.header.msgstr.text, first.file.header.msgstr.text);
  EXPECT_EQ(second.file.obsolete_lines, first.file.obsolete_lines);
  // Writing what was read back must give the same bytes again, so the output is stable. It also
  // covers fields not compared above, such as the header's comments.
  EXPECT_EQ(write_po(second.file), written);
}

}  // namespace
