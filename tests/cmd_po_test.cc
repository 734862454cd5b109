// vldstr po export and import: golden files of a small fixture, the round trips, what import
// makes of every kind of message, the errors, and the cross-check with the gettext tools.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "escapes.h"
#include "memory_device.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_round_trip.h"
#include "po_text.h"
#include "round_trip.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "source_lines.h"
#include "table_compiler.h"
#include "text_encoding.h"
#include "vldstr.h"

namespace {

namespace fs = std::filesystem;

// Going through the string's iterators turns each char into a uint8_t of the same bit pattern, so
// a byte such as 0x96 arrives as 0x96 whether or not char is signed.
std::vector<uint8_t> read_bytes(const fs::path& path) {
  const std::string text = read_file(path.string());
  return std::vector<uint8_t>(text.begin(), text.end());
}

void write_text(const fs::path& path, const std::string& text) { write_file(path.string(), text); }

std::string read_file_at(const fs::path& path) { return read_file(path.string()); }

// What one run of the command left behind: its standard output, its messages and its exit status.
// The tests compare the three separately, because a run may fail and still write a source, as
// `import --keep-failing` does.
struct Outcome {
  std::string out;
  std::string err;
  int status;
};

// Runs `vldstr po ARGUMENTS` in this process in `directory`.
Outcome run_po_in(const fs::path& directory, const std::vector<std::string>& arguments) {
  // The subcommand's name goes in front, so callers pass only what follows `po`. An empty list of
  // arguments therefore runs a bare `vldstr po`.
  std::vector<std::string> words{"po"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The object has to live until the run is over: the arguments are relative names such as
  // "REF.STR", and the expected messages carry those bare names, not a scratch path that differs
  // from run to run.
  const CurrentDirectory current(directory.string());
  const RunResult result = run_vldstr_in_process(words);
  return Outcome{result.out, result.err, result.exit_status};
}

// A scratch directory of its own for each test.
class PoCommand : public testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& arguments) {
    return run_po_in(scratch_.dir(), arguments);
  }
  void write(const std::string& name, const std::string& text) {
    write_text(scratch_.path(name), text);
  }

  // This has to be declared before dir_. Members are initialized in the order of their
  // declaration, and dir_'s initializer calls scratch_.dir().
  ScratchDir scratch_;
  const fs::path dir_ = scratch_.dir();
};

// Import's messages with `po_name` and the PO lines behind it taken out.
std::string without_places(const std::string& messages, const std::string& po_name) {
  // Copies the messages piece by piece and puts "PO" for each occurrence of the name. With
  // "de.po", the text "de.po:20:1: warning" becomes "PO:1: warning": the line goes, the column
  // stays. The name must not be empty, or `at` would not advance.
  std::string text;
  size_t at = 0;
  while (at < messages.size()) {
    const size_t found = messages.find(po_name, at);
    if (found == std::string::npos) {
      text += messages.substr(at);
      break;
    }
    text += messages.substr(at, found - at) + "PO";
    at = found + po_name.size();
    if (at < messages.size() && messages[at] == ':') {
      size_t digits = at + 1;
      while (digits < messages.size() &&
             std::isdigit(static_cast<unsigned char>(messages[digits]))) {
        ++digits;
      }
      // Only a colon with digits behind it is a place. In "de.po: 2 translated" a space follows
      // the colon, so `digits` stays at at + 1 and the colon is copied with the text after it.
      if (digits > at + 1) at = digits;
    }
  }
  return text;
}

// Lines joined with CR LF, as the product's sources are.
std::string source_of(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, and an empty element becomes an empty line. Each element is
  // thus exactly one line, and its index is the string number that the expected messages give.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A German translation of `reference` in CP1252: a few strings in real German with the
// typographic characters CP1252 has, every other non-empty string behind a "DE " mark.
std::vector<uint8_t> german_translation(const std::vector<uint8_t>& reference) {
  // The indexes count lines from 0 and are used unchecked below, so the reference needs at least
  // five lines. In CP1252, 0x96 is the en dash, 0x84 and 0x93 are the German quotation marks and
  // 0x85 is the ellipsis, none of which Latin-1 has at those bytes.
  const std::vector<std::pair<size_t, std::string>> kGerman = {
      {1, "Veldra \x96 nicht registrierte Version"},
      {3, "&Dateien"},
      {4, "&Markieren \x84sofort\x93\x85"},
      {2, "Veldra %s \x96 registriert f\xFCr %s"},
  };
  std::vector<std::string> lines;
  size_t begin = 0;
  const std::string text(reference.begin(), reference.end());
  while (begin < text.size()) {
    const size_t end = text.find("\r\n", begin);
    lines.push_back(text.substr(begin, end - begin));
    // Without a last CR LF, `end` is npos: the substr above has then taken the rest of the text,
    // and moving `begin` to the end stops the loop. A CR LF at the very end adds no empty line
    // behind it.
    begin = end == std::string::npos ? text.size() : end + 2;
  }
  for (std::string& line : lines) {
    // The mark goes in front and leaves the rest of the spelling alone, so escapes, '&' and printf
    // conversions still match the reference. Empty lines stay empty, which keeps the number of
    // strings and their positions.
    if (!line.empty()) line = "DE " + line;
  }
  // This comes after the loop above, which would otherwise put "DE " in front of the real German
  // as well.
  for (const auto& [index, german] : kGerman) lines[index] = german;
  const std::string translated = source_of(lines);
  return std::vector<uint8_t>(translated.begin(), translated.end());
}

TEST(PoRoundTrip, ExampleAndAGermanTranslationOfIt) {
  // A non-empty text is the reason to skip. GTEST_SKIP returns from the function it stands in, so
  // the check is repeated in the test bodies and cannot move to a helper that they merely call.
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const std::vector<uint8_t> reference = read_bytes(VLDSTRC_EXAMPLE);
  // An empty result means that the round trip held. Comparing with "" rather than testing a bool
  // makes a failure print the returned text.
  EXPECT_EQ(check_po_round_trip(reference, german_translation(reference), "CP1252"), "");
  // Here the reference is its own translation, so both sides of each pair are equal.
  EXPECT_EQ(check_po_round_trip(reference, reference, "ISO-8859-1"), "");
}

// The German translation that ships with the example, in the Latin-1 the product shows.
TEST(PoRoundTrip, ShippedGermanTranslation) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  EXPECT_EQ(check_po_round_trip(read_bytes(VLDSTRC_EXAMPLE), read_bytes(VLDSTRC_EXAMPLE_DE),
                                "ISO-8859-1"),
            "");
}

// Random sources hold every byte and construct the compiler knows: read as Latin-1 every
// string is text, and control bytes, long lines and split lines all come back. Their NUL bytes
// become digits, as a NUL that cuts an escape such as \08 short to \0 gives a 0x00 byte.
TEST(PoRoundTrip, RandomSourcesThroughLatin1) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::vector<uint8_t> source = random_source(seed);
    // std::replace takes the old and the new value as one deduced type, so both are written as
    // uint8_t. The replacement is done before the call, which then gets the same bytes as
    // reference and as translation.
    std::replace(source.begin(), source.end(), uint8_t{0}, uint8_t{'1'});
    EXPECT_EQ(check_po_round_trip(source, source, "ISO-8859-1"), "") << "seed " << seed;
  }
}

// A string counts only if it has at least one conversion that takes an argument and none of its
// directives is invalid. Numbered arguments must leave no gap: "%2$s of %1$s" uses 1 and 2 and
// passes, whereas "%2$s alone" leaves argument 1 without a type.
TEST(PoFormat, FlagsStringsWithAPrintfConversion) {
  const struct {
    const char* text;
    bool c_format;
  } kCases[] = {
      {"Delete %s?", true},
      {"%d of %d files, %5.1f%%", true},
      {"%-10s|%08lX|%lld|%zu|%hhd|%p|%c|%#o|%+e|% i|%'d", true},
      {"%*d and %.*s", true},
      {"%2$s of %1$s", true},
      {"%1$s and %1$s again", true},
      {"100%% done", false},  // %% alone takes no argument
      {"no percent at all", false},
      {"100%", false},             // a '%' at the end is no directive
      {"50%, then more", false},   // ',' is no conversion
      {"%2$s alone", false},       // argument 1 is skipped
      {"%1$s and %s", false},      // numbered and unnumbered mixed
      {"%0$s", false},             // no argument 0
      {"%1 for the file", false},  // the product's own placeholders
      {"%m", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_c_format(c.text), c.c_format) << c.text;
}

// A PO file that went through XLIFF and back (Translate Toolkit's po2xliff and xliff2po) has
// lost the "after:" msgctxt, which comes back as none or as SOURCE:LINE, and has the control
// bytes XML cannot hold as C escapes, their backslash doubled; its "#. string N" comment
// survives. Import finds each such message's string by that number where the string has the
// message's text, with or without those escapes, and undoes them in the translation; where
// it has not, the message matches no string and the import fails.
TEST_F(PoCommand, ImportFindsTheStringsOfAFileThatWentThroughXliff) {
  write("REF.STR", source_of({"Open", "Open", "Bell\\aX\\fY", "One\\x01X", "Tab\\tZ", "Open"}));
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  write("back.po", header +
                       "#. string 0\nmsgctxt \"REF.STR:1\"\nmsgid \"Open\"\nmsgstr \"Offen\"\n\n"
                       "#. string 1\nmsgctxt \"REF.STR:2\"\nmsgid \"Open\"\nmsgstr \"Auf\"\n\n"
                       "#. string 2\nmsgid \"Bell\\\\aX\\\\fY\"\nmsgstr \"Glocke\\\\aX\\\\fY\"\n\n"
                       "#. string 3\nmsgid \"One\\\\001X\"\nmsgstr \"Eins\\\\001X\"\n\n"
                       "#. string 4\nmsgid \"Tab\\tZ\"\nmsgstr \"Tabulator\\tZ\"\n\n"
                       "#. string 5\nmsgctxt \"REF.STR:6\"\nmsgid \"Open\"\nmsgstr \"Oeffnen\"\n");
  const Outcome back = run({"import", "REF.STR", "back.po"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, source_of({"Offen", "Auf", "Glocke\\x07X\\x0CY", "Eins\\x01X",
                                 "Tabulator\\tZ", "Oeffnen"}));
  // A number whose string has another text, or that a message took already, finds nothing.
  write("wrong.po", header +
                        "#. string 0\nmsgctxt \"REF.STR:1\"\nmsgid \"Open\"\nmsgstr \"Offen\"\n\n"
                        "#. string 0\nmsgctxt \"REF.STR:2\"\nmsgid \"Open\"\nmsgstr \"Auf\"\n\n"
                        "#. string 4\nmsgid \"Bell\\\\aX\\\\fY\"\nmsgstr \"Glocke\"\n");
  const Outcome wrong = run({"import", "REF.STR", "wrong.po"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err,
            "wrong.po:11:1: error: unmatched: no string of REF.STR has this msgctxt and msgid; its "
            "translation would be lost\n"
            "wrong.po:15:1: error: unmatched: no string of REF.STR has this msgid; its translation "
            "would be lost\n");
}

// A message is its string by its msgctxt and msgid: a "#. string N" comment that names another
// string, a string past the last, or none at all, finds the string all the same.
TEST_F(PoCommand, ImportFindsAStringByItsKeyWhateverItsNumberSays) {
  write("REF.STR", source_of({"Open", "Save", "Close", "Copy", "Help", "Copy"}));
  write("de.po",
        "#. string 2\nmsgid \"Open\"\nmsgstr \"Offen\"\n\n"
        "#. string 0\nmsgid \"Save\"\nmsgstr \"Speichern\"\n\n"
        "msgid \"Close\"\nmsgstr \"Schliessen\"\n\n"
        "#. string 5\nmsgctxt \"after: Close\"\nmsgid \"Copy\"\nmsgstr \"Kopie\"\n\n"
        "#. string 99\nmsgid \"Help\"\nmsgstr \"Hilfe\"\n\n"
        "#. string 3\nmsgctxt \"after: Help\"\nmsgid \"Copy\"\nmsgstr \"Kopieren\"\n");
  const Outcome found = run({"import", "REF.STR", "de.po"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            source_of({"Offen", "Speichern", "Schliessen", "Kopie", "Hilfe", "Kopieren"}));
}

// A translated message that matches no string is work the import would lose (a msgctxt a
// converter rewrote, a PO file of another release): the import fails and writes nothing, or,
// with --keep-failing, writes the source and fails all the same. An untranslated one loses
// nothing and is only warned about.
TEST_F(PoCommand, ATranslationThatMatchesNoStringFailsTheImport) {
  write("REF.STR", source_of({"Open", "Save"}));
  write("de.po",
        "msgid \"Open\"\nmsgstr \"Oeffnen\"\n\n"
        "msgctxt \"VLDDLL.STR:2\"\nmsgid \"Save\"\nmsgstr \"Speichern\"\n\n"
        "msgid \"Gone\"\nmsgstr \"\"\n");
  const std::string kLost =
      "de.po:5:1: error: unmatched: no string of REF.STR has this msgctxt and msgid; its "
      "translation would be lost\n";
  const std::string kIgnored =
      "de.po:8:1: warning: unmatched: no string of REF.STR has this msgid; the message is "
      "ignored\n";
  const Outcome strict = run({"import", "REF.STR", "de.po"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err, kLost + kIgnored);
  const Outcome kept = run({"import", "--keep-failing", "REF.STR", "de.po"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.out, source_of({"Oeffnen", "Save"}));
  EXPECT_EQ(kept.err.substr(0, kLost.size() + kIgnored.size()), kLost + kIgnored);
}

// Every kind of message: translated, fuzzy, untranslated, missing, obsolete, matching no string;
// a PO file in another charset than UTF-8; the canonical spelling of what comes out.
TEST_F(PoCommand, ImportTakesTranslationsAndKeepsTheRestAsTheReference) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  write("REF.STR", source_of({"Open", "Save", "Close", "Copy", "Copy", "", "Quit", "Help"}));
  write("de.po",
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"X-Veldra-Encoding: CP1252\\n\"\n"
        "\n"
        "msgid \"Open\"\n"
        "msgstr \"\xC3\x96\x66\x66nen \xE2\x80\x9E\x61\xE2\x80\x9C\"\n"
        "\n"
        "#, fuzzy\n"
        "msgid \"Save\"\n"
        "msgstr \"Speichern\"\n"
        "\n"
        "msgid \"Close\"\n"
        "msgstr \"\"\n"
        "\n"
        "msgctxt \"occurrence 2\"\n"
        "msgid \"Copy\"\n"
        "msgstr \"Kopie\"\n"
        "\n"
        "msgid \"Gone\"\n"
        "msgstr \"\"\n"
        "\n"
        "#~ msgid \"Quit\"\n"
        "#~ msgstr \"Beenden\"\n");
  const Outcome strict = run({"import", "REF.STR", "de.po"});
  EXPECT_EQ(strict.status, 0);
  // 0xD6 is not UTF-8, so it is \xD6, and the hex digits behind it are escaped too.
  EXPECT_EQ(strict.out, source_of({"\\xD6\\x66\\x66nen \\x84\\x61\\x93", "Save", "Close", "Copy",
                                   "Kopie", "", "Quit", "Help"}));
  EXPECT_EQ(strict.err,
            "de.po:20:1: warning: unmatched: no string of REF.STR has this msgid; the message is "
            "ignored\n"
            "vldstr: de.po: 2 translated, 1 untranslated, 1 fuzzy, 3 missing, 1 empty: all but "
            "the translated keep the text of REF.STR\n");
  const Outcome fuzzy = run({"import", "--use-fuzzy", "REF.STR", "de.po"});
  EXPECT_EQ(fuzzy.status, 0);
  EXPECT_EQ(fuzzy.out, source_of({"\\xD6\\x66\\x66nen \\x84\\x61\\x93", "Speichern", "Close",
                                  "Copy", "Kopie", "", "Quit", "Help"}));
  EXPECT_NE(fuzzy.err.find("3 translated (1 of them fuzzy), 1 untranslated, 0 fuzzy,"),
            std::string::npos)
      << fuzzy.err;

  // A legacy catalog in Latin-1 reads as well; --encoding wins over the header and says so.
  write("latin1.po",
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n"
        "\"X-Veldra-Encoding: CP1252\\n\"\n\n"
        "msgid \"Quit\"\nmsgstr \"Schlie\xDF\x65n\"\n");
  const Outcome latin1 = run({"import", "--encoding", "CP850", "REF.STR", "latin1.po"});
  EXPECT_EQ(latin1.status, 0);
  EXPECT_EQ(latin1.out,
            source_of({"Open", "Save", "Close", "Copy", "Copy", "", "Schlie\\xE1\\x65n", "Help"}));
  EXPECT_EQ(latin1.err.substr(0, latin1.err.find('\n')),
            "latin1.po:1:1: warning: header-encoding: the header's X-Veldra-Encoding is CP1252; "
            "--encoding "
            "CP850 is used");
}

// --skip and --only choose the checks as compare's do; --keep-failing writes the source with
// each failing string at the reference's text and fails; --list-untranslated names every string
// left at the reference's text or still fuzzy, in the order of the strings.
TEST_F(PoCommand, ImportChoosesItsChecksKeepsFailingStringsAndListsWhatIsLeft) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  write("REF.STR", source_of({"&Open", "Line break\\n", "Delete %s?", "Close", "Help", "Quit"}));
  write("de.po",
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\n"
        "msgid \"&Open\"\n"
        "msgstr \"\xC3\x96\x66\x66nen\"\n"
        "\n"
        "msgid \"Line break\\n\"\n"
        "msgstr \"Zeile umbrochen\"\n"
        "\n"
        "msgid \"Delete %s?\"\n"
        "msgstr \"%s l\xC3\xB6schen?\"\n"
        "\n"
        "#, fuzzy\n"
        "msgid \"Close\"\n"
        "msgstr \"Schlie\xC3\x9F\x65n\"\n"
        "\n"
        "msgid \"Help\"\n"
        "msgstr \"\"\n");
  const std::string accelerator =
      "de.po:6:1: error: accelerator: string 0: no '&' where the reference has one: the "
      "item loses its accelerator\n";
  const std::string newlines =
      "de.po:9:1: error: newlines: string 1: ends with no newline where the reference ends "
      "with 1 newline\n";
  const std::string all = source_of(
      {"\xC3\x96\x66\x66nen", "Zeile umbrochen", "%s l\xC3\xB6schen?", "Close", "Help", "Quit"});
  const std::string summary =
      ", 1 untranslated, 1 fuzzy, 1 missing, 0 empty: all but the translated keep the text of "
      "REF.STR\n";
  const struct {
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err;
  } kCases[] = {
      {{}, 1, "", accelerator + newlines},
      {{"--skip", "accelerator"}, 1, "", newlines},
      {{"--skip", "accelerator,newlines"}, 0, all, "vldstr: de.po: 3 translated" + summary},
      {{"--skip", "accelerator", "--skip=newlines"},
       0,
       all,
       "vldstr: de.po: 3 translated" + summary},
      {{"--only", "printf,punctuation"}, 0, all, "vldstr: de.po: 3 translated" + summary},
      {{"--only", "printf", "--only", "newlines"}, 1, "", newlines},
      {{"--only", "newlines,accelerator", "--skip", "newlines"}, 1, "", accelerator},
      // Written, for a release that must ship, with the two failing strings in English.
      {{"--keep-failing"},
       1,
       source_of({"&Open", "Line break\\n", "%s l\xC3\xB6schen?", "Close", "Help", "Quit"}),
       accelerator + newlines + "vldstr: de.po: 1 translated, 2 failed" + summary},
      {{"--keep-failing", "--list-untranslated"},
       1,
       source_of({"&Open", "Line break\\n", "%s l\xC3\xB6schen?", "Close", "Help", "Quit"}),
       accelerator + newlines +
           "de.po:6:1: note: failed: string 0: \"&Open\"\n"
           "de.po:9:1: note: failed: string 1: \"Line break\\n\"\n"
           "de.po:16:1: note: fuzzy: string 3: \"Close\"\n"
           "de.po:19:1: note: untranslated: string 4: \"Help\"\n"
           "REF.STR:6:1: note: missing: string 5: \"Quit\"\n"
           "vldstr: de.po: 1 translated, 2 failed" +
           summary},
      {{"--skip", "accelerator,newlines", "--use-fuzzy", "--list-untranslated"},
       0,
       source_of({"\xC3\x96\x66\x66nen", "Zeile umbrochen", "%s l\xC3\xB6schen?",
                  "Schlie\xC3\x9F\x65n", "Help", "Quit"}),
       "de.po:16:1: note: fuzzy-used: string 3: \"Close\"\n"
       "de.po:19:1: note: untranslated: string 4: \"Help\"\n"
       "REF.STR:6:1: note: missing: string 5: \"Quit\"\n"
       "vldstr: de.po: 4 translated (1 of them fuzzy), 1 untranslated, 0 fuzzy, 1 missing, 0 "
       "empty: all but the translated keep the text of REF.STR\n"},
      // Errors stop the list with the rest: nothing is written.
      {{"--list-untranslated"}, 1, "", accelerator + newlines},
      {{"--skip", "accent"},
       2,
       "",
       "vldstr: --skip: unknown check 'accent'; the checks are count, printf, accelerator, "
       "shortcut, newlines, nul, encoding, utf8, bom, whitespace, punctuation, spacing, empty, "
       "length, escapes, doubled-word, numbers, urls\n"
       "Try 'vldstr po --help'.\n"},
      {{"--only="},
       2,
       "",
       "vldstr: --only: an empty check name; the checks are count, printf, accelerator, "
       "shortcut, newlines, nul, encoding, utf8, bom, whitespace, punctuation, spacing, empty, "
       "length, escapes, doubled-word, numbers, urls\n"
       "Try 'vldstr po --help'.\n"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> arguments{"import"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"REF.STR", "de.po"});
    const Outcome outcome = run(arguments);
    const std::string shown = testing::PrintToString(c.options);
    EXPECT_EQ(outcome.status, c.status) << shown;
    EXPECT_EQ(outcome.out, c.out) << shown;
    EXPECT_EQ(outcome.err, c.err) << shown;
  }

  // Faults of one translation are failures of that string alone; faults of the file are not.
  write("faults.po",
        "msgid \"\"\nmsgstr \"X-Veldra-Encoding: CP850\\n\"\n\n"
        "msgid \"Help\"\nmsgstr \"Hilfe \xE2\x80\xA6\"\n\n"
        "msgid \"Quit\"\nmsgstr \"" +
            std::string(8200, 'x') +
            "\"\n\n"
            "msgid \"Close\"\nmsgstr \"Zu\xFF\"\n\n"
            "msgid \"Delete %s?\"\nmsgstr \"%s l\xC3\xB6schen?\"\n");
  const Outcome kept =
      run({"import", "--keep-failing", "--list-untranslated", "REF.STR", "faults.po"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.out,
            source_of({"&Open", "Line break\\n", "%s l\\x94schen?", "Close", "Help", "Quit"}));
  EXPECT_EQ(
      kept.err,
      "faults.po:5:15: error: encoding: string 4: U+2026 '\xE2\x80\xA6' has no form in CP850\n"
      "faults.po:8:1: error: line-length: string 5: the translation is too long for a source "
      "line, which holds 8190 bytes with its line end\n"
      "faults.po:11:11: error: encoding: byte 0xFF is not valid UTF-8\n"
      "REF.STR:1:1: note: missing: string 0: \"&Open\"\n"
      "REF.STR:2:1: note: missing: string 1: \"Line break\\n\"\n"
      "faults.po:11:1: note: failed: string 3: \"Close\"\n"
      "faults.po:5:1: note: failed: string 4: \"Help\"\n"
      "faults.po:8:1: note: failed: string 5: \"Quit\"\n"
      "vldstr: faults.po: 1 translated, 3 failed, 0 untranslated, 0 fuzzy, 2 missing, 0 "
      "empty: all but the translated keep the text of REF.STR\n");
  write("plural.po", "msgid \"Help\"\nmsgid_plural \"Helps\"\nmsgstr[0] \"\"\n");
  const Outcome plural = run({"import", "--keep-failing", "REF.STR", "plural.po"});
  EXPECT_EQ(plural.status, 1);
  EXPECT_EQ(plural.out, "");
}

// Each run fails with its status and message, and writes nothing.
TEST_F(PoCommand, ErrorsNameTheirPlaceAndWriteNothing) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  // The reference of most rows below: "Next" is string 0, "Delete %s?" string 1 and "Copy" string
  // 2.
  write("REF.STR", source_of({"Next", "Delete %s?", "Copy"}));
  write("ZERO.STR", source_of({"Next", "bad \\0 byte"}));
  write("LATIN1.STR", source_of({"Next", "Gr\xF6\xDF\x65"}));
  write("SHORT.STR", source_of({"Weiter"}));
  const std::string header = "msgid \"\"\nmsgstr \"X-Veldra-Encoding: CP850\\n\"\n\n";
  write("ellipsis.po", header +
                           "msgid \"Copy\"\nmsgstr \"Kopie\"\n\nmsgid \"Next\"\nmsgstr \"\"\n"
                           "\"Weiter \xE2\x80\xA6\"\n");
  write("plural.po", "msgid \"Next\"\nmsgid_plural \"Nexts\"\nmsgstr[0] \"\"\n");
  write("broken-utf8.po", "msgid \"Next\"\nmsgstr \"Wei\xFF\"\n");
  write("unknown.po", "msgid \"\"\nmsgstr \"X-Veldra-Encoding: NO-SUCH\\n\"\n");
  // The 8200 bytes are over the limit of 8190 for a source line with its CR LF, whatever their
  // encoding.
  write("long.po", "msgid \"Next\"\nmsgstr \"" + std::string(8200, 'x') + "\"\n");
  // The katakana FU is "%U" in ISO-2022-JP, which printf and the checks would read as ASCII.
  write("katakana.po", "msgid \"Next\"\nmsgstr \"\xE3\x83\x95\"\n");
  // One operand of + has to be a std::string, since two string literals cannot be added.
  write("stateful.po", "msgid \"\"\nmsgstr \"X-Veldra-Encoding: ISO-2022-JP\\n\"\n\n" +
                           std::string("msgid \"Next\"\nmsgstr \"\xE3\x83\x95\"\n"));
  // Translations that would crash or garble the product: compare's checks find them.
  write("faults.po",
        "msgid \"Delete %s?\"\nmsgstr \"L\xC3\xB6schen %d?\"\n\n"
        "msgid \"Copy\"\nmsgstr \"Kopie \"\n");
  // Status 1 stands for a fault in what a file holds, status 2 for a wrong command line or a file
  // that cannot be opened. The same fault can thus give either: NO-SUCH or ISO-2022-JP is a 1 when
  // the PO header names it and a 2 when --encoding does. Some rows name files that are never
  // created, because the options are refused before a file is read.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string messages;
  } kCases[] = {
      {{"import", "REF.STR", "ellipsis.po"},
       1,
       "ellipsis.po:9:9: error: encoding: string 0: U+2026 '\xE2\x80\xA6' has no form in CP850\n"},
      {{"import", "REF.STR", "plural.po"},
       1,
       "plural.po:2:1: error: po-syntax: msgid_plural: plural forms are not supported, the "
       "strings have none\n"},
      {{"import", "REF.STR", "broken-utf8.po"},
       1,
       "broken-utf8.po:2:12: error: encoding: byte 0xFF is not valid UTF-8\n"},
      {{"import", "REF.STR", "unknown.po"},
       1,
       "unknown.po:1:1: error: header-encoding: the header's X-Veldra-Encoding names 'NO-SUCH', "
       "which iconv "
       "does not know\n"},
      {{"import", "REF.STR", "long.po"},
       1,
       "long.po:2:1: error: line-length: string 0: the translation is too long for a source line, "
       "which holds 8190 bytes with its line end\n"},
      {{"import", "REF.STR", "faults.po"},
       1,
       "faults.po:2:1: error: printf: string 1: '%d' (int) where the reference has '%s' "
       "(string) at argument 1\n"
       "faults.po:5:1: warning: whitespace: string 2: ends with 1 space where the "
       "reference ends with no space\n"},
      {{"export", "ZERO.STR"},
       1,
       "ZERO.STR:2:5: error: nul: string 1: an escape gives a 0x00 byte, which ends the "
       "string in the table and cannot stand in a PO file\n"},
      {{"export", "LATIN1.STR"},
       1,
       "LATIN1.STR:2:3: error: encoding: string 1: byte 0xF6 is not valid UTF-8\n"
       "vldstr: LATIN1.STR: --encoding NAME names the strings' encoding when it is not UTF-8 "
       "(ISO-8859-1, CP1252, ...)\n"},
      {{"export", "--translation", "SHORT.STR", "REF.STR"},
       1,
       "SHORT.STR:1:1: error: count: 1 string, REF.STR has 3: strings are matched by their "
       "number\n"},
      {{"export", "--encoding", "NO-SUCH", "REF.STR"},
       2,
       "vldstr: unknown encoding 'NO-SUCH': iconv has no conversion between it and UTF-8\n"},
      {{"export", "--encoding", "UTF-8//TRANSLIT", "REF.STR"},
       2,
       "vldstr: unknown encoding 'UTF-8//TRANSLIT': iconv has no conversion between it and "
       "UTF-8\n"},
      {{"import", "REF.STR", "missing.po"},
       2,
       "vldstr: cannot open missing.po: No such file or directory\n"},
      {{"export"}, 2, "vldstr: cannot open VLDDLL.STR: No such file or directory\n"},
      {{}, 2, "vldstr: 'po' needs 'export', 'import' or 'update'\nTry 'vldstr po --help'.\n"},
      {{"merge"}, 2, "vldstr: unknown po command 'merge'\nTry 'vldstr po --help'.\n"},
      {{"import", "REF.STR"},
       2,
       "vldstr: 'po import' takes a reference source and a PO file\nTry 'vldstr po --help'.\n"},
      {{"export", "--use-fuzzy"},
       2,
       "vldstr: unknown option '--use-fuzzy'\nTry 'vldstr po --help'.\n"},
      {{"import", "--translation", "SHORT.STR", "REF.STR", "de.po"},
       2,
       "vldstr: unknown option '--translation'\nTry 'vldstr po --help'.\n"},
      {{"export", "--encoding"},
       2,
       "vldstr: option '--encoding' needs a value\nTry 'vldstr po --help'.\n"},
      {{"export", "--encoding=", "REF.STR"},
       2,
       "vldstr: option '--encoding' needs an encoding name, such as UTF-8 or ISO-8859-1\n"
       "Try 'vldstr po --help'.\n"},
      {{"import", "--encoding", "", "REF.STR", "katakana.po"},
       2,
       "vldstr: option '--encoding' needs an encoding name, such as UTF-8 or ISO-8859-1\n"
       "Try 'vldstr po --help'.\n"},
      {{"export", "--encoding", "ISO-2022-JP", "REF.STR"},
       2,
       "vldstr: encoding 'ISO-2022-JP' is stateful: behind a shift sequence its bytes below 0x80 "
       "are "
       "parts of other characters (in ISO-2022-JP the katakana \xE3\x83\x95 is the bytes \"%U\"), "
       "which the product's printf and the checks would read as ASCII; name one without shift "
       "states, such as UTF-8 or EUC-JP\n"},
      {{"import", "--encoding", "ISO-2022-JP", "REF.STR", "katakana.po"},
       2,
       "vldstr: encoding 'ISO-2022-JP' is stateful: behind a shift sequence its bytes below 0x80 "
       "are "
       "parts of other characters (in ISO-2022-JP the katakana \xE3\x83\x95 is the bytes \"%U\"), "
       "which the product's printf and the checks would read as ASCII; name one without shift "
       "states, such as UTF-8 or EUC-JP\n"},
      {{"import", "REF.STR", "stateful.po"},
       1,
       "stateful.po:1:1: error: header-encoding: the header's X-Veldra-Encoding: encoding "
       "'ISO-2022-JP' is "
       "stateful: behind a shift sequence its bytes below 0x80 are "
       "parts of other characters (in ISO-2022-JP the katakana \xE3\x83\x95 is the bytes \"%U\"), "
       "which the product's printf and the checks would read as ASCII; name one without shift "
       "states, such as UTF-8 or EUC-JP\n"},
      {{"export", "--encoding", "UTF-16", "REF.STR"},
       2,
       "vldstr: encoding 'UTF-16' does not keep every ASCII character as a byte of its own, and "
       "the compiler, the product's printf and the checks read the strings as bytes; name one "
       "that does, such as UTF-8 or ISO-8859-1\n"},
      {{"export", "A.STR", "B.STR"},
       2,
       "vldstr: too many files for 'po export'\nTry 'vldstr po --help'.\n"},
  };
  for (const auto& c : kCases) {
    const Outcome result = run(c.arguments);
    std::string words;
    // Rebuilds the command line as one text, only to name the row in a failure.
    for (const std::string& word : c.arguments) words += " " + word;
    EXPECT_EQ(result.status, c.status) << words;
    EXPECT_EQ(result.err, c.messages) << words;
    // Holds for every row: a run that fails must leave nothing on standard output that could be
    // taken for a source or a catalog.
    EXPECT_EQ(result.out, "") << words;
  }
}

TEST_F(PoCommand, HelpAndAFailingOutput) {
  const Outcome help = run({"import", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can only match at the very start, so a result of 0 means "begins with",
  // and a miss gives npos without searching the rest of the text.
  EXPECT_EQ(help.out.rfind("Usage: vldstr po export", 0), 0u);
  EXPECT_NE(help.out.find("--use-fuzzy"), std::string::npos);
  write("REF.STR", source_of({"Next"}));
  // Opening this device succeeds and writing to it fails with "No space left on device". The
  // command therefore has to check its writes, including the one that only happens when a buffered
  // stream is flushed.
  FILE* full = std::fopen("/dev/full", "w");
  // The skip stands behind the help checks, so these have already run and still count on a system
  // without the device.
  if (full == nullptr) GTEST_SKIP() << "no /dev/full to fail a write";
  // The lambda limits the change of directory to this one call, and `current` is gone before the
  // result is examined.
  const RunResult failed = [&] {
    const CurrentDirectory current(dir_.string());
    return run_vldstr_on_stream({"po", "export", "REF.STR"}, full);
  }();
  EXPECT_EQ(failed.exit_status, 2);
  EXPECT_EQ(failed.err, "vldstr: cannot write the output: No space left on device\n");
}

// The program hands `po` its standard streams; `po --version` is the program's version line.
TEST_F(PoCommand, TheProgramRunsPoOnItsStandardStreams) {
  write("REF.STR", source_of({"Next", "Delete %s?"}));
  RunOptions into_file;
  into_file.program = VLDSTR_PROGRAM;
  into_file.args = {"po", "export", "REF.STR"};
  // Sends the program's standard output into a file, so the bytes compared below are those that
  // really went through the stream.
  into_file.stdout_path = (dir_ / "out.pot").string();
  const RunResult exported = run_program(dir_.string(), into_file);
  ASSERT_EQ(exported.exit_status, 0);
  // The in-process run is the yardstick here: the other tests check run(), and this line ties the
  // real program to it byte for byte.
  EXPECT_EQ(read_file((dir_ / "out.pot").string()), run({"export", "REF.STR"}).out);
  EXPECT_EQ(exported.err, "");
  RunOptions version;
  version.program = VLDSTR_PROGRAM;
  version.args = {"po", "--version"};
  EXPECT_EQ(run_program(dir_.string(), version).out.rfind("vldstr ", 0), 0u);
}

// export --translation reads the accelerator mark --accelerator names, as compare does: a
// translation that loses the mark of a catalog that uses '_' is written fuzzy, and one whose
// '&' is text is not.
TEST_F(PoCommand, ExportReadsTheAcceleratorMarkGiven) {
  write("REF.STR", source_of({"_Open", "Save & Quit"}));
  write("TR.STR", source_of({"Oeffnen", "Speichern & Beenden"}));
  const Outcome plain = run({"export", "--translation", "TR.STR", "REF.STR"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("#, fuzzy"), std::string::npos) << plain.out;
  const Outcome marked = run({"export", "--accelerator", "_", "--translation", "TR.STR", "REF.STR"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.out.find("#, fuzzy\nmsgid \"_Open\""), std::string::npos) << marked.out;
  EXPECT_EQ(marked.out.find("#, fuzzy\nmsgid \"Save & Quit\""), std::string::npos) << marked.out;
  EXPECT_NE(marked.err.find("TR.STR:1:1: error: accelerator: string 0:"), std::string::npos)
      << marked.err;
}

// export --translation runs compare's checks on the pairs it writes: a pair with an error is
// written fuzzy and said, so that msgfmt -c accepts the file and import keeps the reference's
// text; warnings change nothing.
TEST_F(PoCommand, ExportOfATranslationWritesPairsThatFailACheckFuzzy) {
  write("REF.STR", source_of({"Delete %s?", "&Files", "Line\\nTwo", "Fine.", "Shifted"}));
  write("TR.STR", source_of({"%d entfernen?", "Dateien", "Zeile\\nzwei\\n", "Gut", "Verschoben"}));
  const Outcome exported = run({"export", "--translation", "TR.STR", "REF.STR"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err,
            "TR.STR:1:1: error: printf: string 0: '%d' (int) where the reference has '%s' "
            "(string) at argument 1: its message is written fuzzy\n"
            "TR.STR:2:1: error: accelerator: string 1: no '&' where the reference has "
            "one: the item loses its accelerator: its message is written fuzzy\n"
            "TR.STR:3:1: error: newlines: string 2: ends with 1 newline where the reference "
            "ends with no newline: its message is written fuzzy\n");
  PoFile parsed;
  PoError error;
  ASSERT_TRUE(parse_po(reinterpret_cast<const uint8_t*>(exported.out.data()), exported.out.size(),
                       &parsed, &error));
  std::vector<bool> fuzzy;
  for (const PoEntry& entry : parsed.entries) fuzzy.push_back(has_flag(entry, "fuzzy"));
  EXPECT_EQ(fuzzy, (std::vector<bool>{true, true, true, false, false}));
  write("tr.po", exported.out);
  EXPECT_EQ(run({"import", "REF.STR", "tr.po"}).out,
            source_of({"Delete %s?", "&Files", "Line\\nTwo", "Gut", "Verschoben"}));
  if (std::system("msgfmt --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "msgfmt is not installed (Debian package gettext): cross-check skipped";
  }
  const std::string check =
      "cd '" + dir_.string() + "' && msgfmt -c -o /dev/null tr.po 2>/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// A kept translation that fails a check stays translated, its findings reported at its place in
// the old translation; import judges it as it judges any translation, --accept included.
TEST_F(PoCommand, UpdateNeverDemotesAKeptTranslation) {
  write("O.STR", source_of({"Set De&fault", "Open", "Save _As"}));
  write("OD.STR", source_of({"Als Standard", "Oeffnen", "Speichern _unter"}));
  write("N.STR", source_of({"Set De&fault", "Open", "Save _As", "Close"}));
  const Outcome updated = run({"update", "O.STR", "OD.STR", "N.STR"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.err,
            "OD.STR:1:1: error: accelerator: string 0: no '&' where the reference has one: the "
            "item loses its accelerator\n"
            "vldstr: OD.STR carried to N.STR: 3 kept (1 of them failing a check), 0 fuzzy, 1 "
            "untranslated, 0 obsolete, 0 empty\n");
  EXPECT_EQ(updated.out.find("fuzzy"), std::string::npos) << updated.out;
  write("d.po", updated.out);
  const Outcome judged = run({"import", "N.STR", "d.po"});
  EXPECT_EQ(judged.status, 1);
  EXPECT_NE(judged.err.find("error: accelerator: string 0"), std::string::npos) << judged.err;
  write("accepted.txt", "0 accelerator\n");
  const Outcome accepted = run({"import", "--accept", "accepted.txt", "N.STR", "d.po"});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_EQ(accepted.out,
            source_of({"Als Standard", "Oeffnen", "Speichern _unter", "Close"}));

  // The options of the checks: --skip and --accept leave the finding out, --accelerator reads
  // another mark, under which the '_' of string 2 is checked and the '&' of string 0 is not.
  const struct {
    std::vector<std::string> options;
    const char* findings;
  } kOptions[] = {
      {{"--skip", "accelerator"}, ""},
      {{"--accept", "accepted.txt"}, ""},
      {{"--accelerator", "_"}, ""},
  };
  for (const auto& row : kOptions) {
    std::vector<std::string> arguments{"update"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.insert(arguments.end(), {"O.STR", "OD.STR", "N.STR"});
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find("vldstr: ")), row.findings)
        << row.options[0];
    EXPECT_EQ(outcome.out, updated.out) << row.options[0];
  }
  write("OD_.STR", source_of({"Als Standard", "Oeffnen", "Speichern unter"}));
  const Outcome underscore = run({"update", "--accelerator", "_", "O.STR", "OD_.STR", "N.STR"});
  EXPECT_NE(underscore.err.find("OD_.STR:3:1: error: accelerator: string 2: no '_'"),
            std::string::npos)
      << underscore.err;
}

// The acceptances of the old release's strings carried to the new one's numbers, so that import
// of the new PO file finds them where they now are; a string gone takes its line with it.
TEST_F(PoCommand, UpdateCarriesTheAcceptFileToTheNewNumbers) {
  write("O.STR", source_of({"Set De&fault", "Open", "Gone"}));
  write("OD.STR", source_of({"Als Standard", "Oeffnen", "Weg"}));
  write("N.STR", source_of({"New first", "Set De&fault", "Open"}));
  write("old.accept", "# agreed with the team\n0 accelerator  # no room\n2 length\n");
  const Outcome updated = run({"update", "--accept", "old.accept", "--accept-out",
                               "new.accept", "O.STR", "OD.STR", "N.STR"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(read_file_at(dir_ / "new.accept"), "# agreed with the team\n1 accelerator  # no room\n");
  EXPECT_NE(updated.err.find("old.accept:3: string 2 is kept by no string of the new release: "
                             "its acceptance is left out\n"),
            std::string::npos)
      << updated.err;
  write("d.po", updated.out);
  const Outcome imported = run({"import", "--accept", "new.accept", "N.STR", "d.po"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, source_of({"New first", "Als Standard", "Oeffnen"}));
  EXPECT_EQ(run({"update", "--accept-out", "x.accept", "O.STR", "OD.STR", "N.STR"}).status, 2);
  // Where the carried file cannot be written, or not put in place, nothing is left beside it.
  std::filesystem::create_directory(dir_ / "taken.accept");
  const struct {
    const char* out;
    const char* err;
  } kUnwritable[] = {
      {"no-dir/new.accept",
       "vldstr: cannot write no-dir/new.accept.tmp: No such file or directory\n"},
#ifndef _WIN32  // where a rename over a directory fails as EACCES
      {"taken.accept", "vldstr: cannot rename taken.accept.tmp to taken.accept: Is a directory\n"},
#endif
  };
  for (const auto& c : kUnwritable) {
    const Outcome refused = run(
        {"update", "--accept", "old.accept", "--accept-out", c.out, "O.STR", "OD.STR", "N.STR"});
    EXPECT_EQ(refused.status, 2) << c.out;
    EXPECT_NE(refused.err.find(c.err), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string(c.out) + ".tmp"))) << c.out;
  }
}

// A translated source cannot tell a string left in English from one translated the same: the
// summary counts the kept strings that are their reference's very text, and --list-identical
// names them as compare does.
TEST_F(PoCommand, UpdateFromASourceCountsAndListsIdenticalStrings) {
  write("O.STR", source_of({"Open", "OK", "Quit", "%s"}));
  write("OD.STR", source_of({"Oeffnen", "OK", "Quit", "%s"}));
  write("N.STR", source_of({"Open", "OK", "Quit", "%s"}));
  const Outcome listed = run({"update", "--list-identical", "O.STR", "OD.STR", "N.STR"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err,
            "OD.STR:2:1: note: identical: string 1: identical to the reference: \"OK\"\n"
            "OD.STR:3:1: note: identical: string 2: identical to the reference: \"Quit\"\n"
            "vldstr: OD.STR carried to N.STR: 4 kept, 0 fuzzy, 0 untranslated, 0 obsolete, 0 "
            "empty; 2 kept identical to their reference, untranslated or translated the same "
            "(--list-identical names them)\n");
  // From the PO file the state is known, and nothing is counted so.
  write("od.po", run({"export", "--translation", "OD.STR", "O.STR"}).out);
  const Outcome from_po = run({"update", "O.STR", "od.po", "N.STR"});
  EXPECT_EQ(from_po.err,
            "vldstr: od.po carried to N.STR: 4 kept, 0 fuzzy, 0 untranslated, 0 obsolete, 0 "
            "empty\n");
}

// What update makes of the old PO file's messages beyond the plain translated ones: a message
// that matches no old string is kept obsolete and said; a PO file with a syntax error is one,
// at its place; a repeat whose own message was untranslated gets its text's translation fuzzy.
TEST_F(PoCommand, UpdateCarriesEveryMessageOfThePoFile) {
  write("O.STR", source_of({"Menu", "&Start", "Help", "&Start"}));
  write("N.STR", source_of({"Menu", "&Start", "Help", "&Start", "Quit!"}));
  write("old.po", run({"export", "O.STR"}).out);
  std::string po = read_file_at(dir_ / "old.po");
  // Translate all but the first "&Start", and add a message of a string that is not there.
  const auto translate = [&po](const std::string& msgid_line, const std::string& msgstr) {
    const size_t at = po.find(msgid_line);
    ASSERT_NE(at, std::string::npos) << msgid_line;
    const size_t empty = po.find("msgstr \"\"", at);
    po.replace(empty, 9, "msgstr \"" + msgstr + "\"");
  };
  translate("msgid \"Menu\"", "Menue");
  translate("msgid \"Help\"", "Hilfe");
  translate("msgctxt \"after: Help\"", "&Starten");
  po += "\nmsgid \"Quit\"\nmsgstr \"Beenden\"\n";
  // Two obsolete messages of its own, one behind the other.
  po += "\n#~ msgid \"Gone A\"\n#~ msgstr \"\"\n#~ \"Weg A\"\n\n#~ msgid \"Gone B\"\n#~ msgstr \"Weg B\"\n";
  write("old.po", po);
  const Outcome updated = run({"update", "O.STR", "old.po", "N.STR"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_NE(updated.err.find(": warning: unmatched: no string of O.STR has this msgid; it is "
                             "kept as an obsolete message\n"),
            std::string::npos)
      << updated.err;
  EXPECT_NE(updated.out.find("#, fuzzy\n#| msgctxt \"after: Help\"\n#| msgid \"&Start\"\n"
                             "msgctxt \"after: Menu\"\nmsgid \"&Start\"\nmsgstr \"&Starten\"\n"),
            std::string::npos)
      << updated.out;
  EXPECT_NE(updated.out.find("#~ msgid \"Quit\"\n#~ msgstr \"Beenden\"\n\n#~ msgid \"Gone A\"\n"
                             "#~ msgstr \"\"\n#~ \"Weg A\"\n\n#~ msgid \"Gone B\"\n#~ msgstr \"Weg B\"\n"),
            std::string::npos)
      << updated.out;

  write("broken.po", "msgid \"Menu\"\nmsgstr \"Men\\q\"\n");
  const Outcome broken = run({"update", "O.STR", "broken.po", "N.STR"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err.rfind("broken.po:2:", 0), 0u) << broken.err;
}

// update writes UTF-8: the obsolete messages of an old PO file in another charset, and the
// comments before them, are converted as its live messages are, so that msgcat takes the file,
// and one whose msgid the new release has is written once, live.
TEST_F(PoCommand, UpdateWritesTheOldFilesObsoleteMessagesInUtf8) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* charset;
    std::string obsolete;  // the old file's obsolete message, in its charset
    std::string written;   // what update writes of it
  } kCases[] = {
      {"ISO-8859-1", "# caf\xE9\n#~ msgid \"Gone\"\n#~ msgstr \"\xE9t\xE9\"\n",
       "# caf\xC3\xA9\n#~ msgid \"Gone\"\n#~ msgstr \"\xC3\xA9t\xC3\xA9\"\n"},
      // iconv reads an ASCII 0x5C and 0x7E of Shift_JIS as a yen sign and an overline.
      {"SHIFT_JIS", "# a~b\n#~ msgid \"Gone\"\n#~ msgstr \"\x95\x5C\x8E\xA6\\\"\"\n",
       "# a~b\n#~ msgid \"Gone\"\n#~ msgstr \"\xE8\xA1\xA8\xE7\xA4\xBA\\\"\"\n"},
  };
  write("O.STR", source_of({"Menu"}));
  write("N.STR", source_of({"Menu", "Zur\xC3\xBC" "ck"}));
  for (const auto& c : kCases) {
    if (!encoding_is_known(c.charset)) continue;
    write("old.po", std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=") +
                        c.charset + "\\n\"\n\nmsgid \"Menu\"\nmsgstr \"Men\"\n\n" + c.obsolete +
                        "\n#~ msgid \"Zur\xFC" "ck\"\n#~ msgstr \"Back\"\n");
    if (std::string(c.charset) != "ISO-8859-1") {
      std::string po = read_file_at(dir_ / "old.po");
      po.replace(po.find("Zur\xFC"), 4, "Zur");  // a name of one charset only
      write("old.po", po);
    }
    const Outcome updated = run({"update", "O.STR", "old.po", "N.STR"});
    ASSERT_EQ(updated.status, 0) << c.charset << updated.err;
    EXPECT_NE(updated.out.find(c.written), std::string::npos) << c.charset << updated.out;
    if (std::string(c.charset) == "ISO-8859-1") {
      EXPECT_EQ(updated.out.find("#~ msgid \"Zur"), std::string::npos) << updated.out;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(updated.out.data());
    EXPECT_EQ(first_invalid_utf8(bytes, updated.out.size()), updated.out.size()) << c.charset;
  }
}

// The old file's header is kept, its comments and fields converted to UTF-8 as the file's
// charset becomes UTF-8.
TEST_F(PoCommand, UpdateWritesTheOldFilesHeaderInUtf8) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  const struct {
    const char* charset;
    std::string name;     // the translator's name, in the charset
    std::string written;  // in UTF-8
  } kCases[] = {
      {"ISO-8859-1", "Jos\xE9", "Jos\xC3\xA9"},
      // The header is read before its charset is known, as msgfmt reads it: no 0x5C in it.
      {"SHIFT_JIS", "\x83\x65\x83\x58\x83\x67~", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88~"},
  };
  write("O.STR", source_of({"Menu"}));
  for (const auto& c : kCases) {
    if (!encoding_is_known(c.charset)) continue;
    write("old.po", "# Translation by " + c.name + "\nmsgid \"\"\nmsgstr \"\"\n" +
                        "\"Content-Type: text/plain; charset=" + c.charset + "\\n\"\n" +
                        "\"Last-Translator: " + c.name + "\\n\"\n\nmsgid \"Menu\"\nmsgstr \"M\"\n");
    const Outcome updated = run({"update", "O.STR", "old.po", "O.STR"});
    ASSERT_EQ(updated.status, 0) << c.charset << updated.err;
    EXPECT_EQ(updated.out.rfind("# Translation by " + c.written + "\n", 0), 0u)
        << c.charset << updated.out;
    EXPECT_NE(updated.out.find("\"Last-Translator: " + c.written + "\\n\"\n"), std::string::npos)
        << c.charset << updated.out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(updated.out.data());
    EXPECT_EQ(first_invalid_utf8(bytes, updated.out.size()), updated.out.size()) << c.charset;
  }
}

// A PO file holds each msgctxt and msgid once, live or obsolete: an old message that matches no
// old string, or an obsolete one of the old file, whose text the new release has is written once,
// live, and never again behind "#~" (msgfmt and msgcat refuse a file with both).
TEST_F(PoCommand, UpdateWritesNoObsoleteMessageOfALiveKey) {
  write("O.STR", source_of({"Menu", "Help"}));
  write("N.STR", source_of({"Menu", "Help", "Quit", "Back"}));
  std::string po = run({"export", "O.STR"}).out;
  // "Quit" matches no old string; "Back" was obsolete in the old file already; "Gone" stays gone.
  po += "\nmsgid \"Quit\"\nmsgstr \"Beenden\"\n";
  po += "\n# kept aside\n#~ msgid \"Back\"\n#~ msgstr \"Zurueck\"\n";
  po += "\n#~ msgid \"Gone\"\n#~ msgstr \"Weg\"\n";
  write("old.po", po);
  const Outcome updated = run({"update", "O.STR", "old.po", "N.STR"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.out.find("#~ msgid \"Quit\""), std::string::npos) << updated.out;
  EXPECT_EQ(updated.out.find("#~ msgid \"Back\""), std::string::npos) << updated.out;
  EXPECT_NE(updated.out.find("#~ msgid \"Gone\"\n#~ msgstr \"Weg\"\n"), std::string::npos)
      << updated.out;
  // Of two obsolete messages of one key, an old message that matches no string and one of the
  // old file's own, the first alone is written.
  write("twice.po", po + "\nmsgid \"Lost\"\nmsgstr \"Verloren\"\n\n#~ msgid \"Lost\"\n"
                         "#~ msgstr \"Verloren alt\"\n");
  const Outcome twice = run({"update", "O.STR", "twice.po", "N.STR"});
  ASSERT_EQ(twice.status, 0) << twice.err;
  const size_t lost = twice.out.find("#~ msgid \"Lost\"\n#~ msgstr \"Verloren\"\n");
  ASSERT_NE(lost, std::string::npos) << twice.out;
  EXPECT_EQ(twice.out.find("#~ msgid \"Lost\"", lost + 1), std::string::npos) << twice.out;
  // The same through an update of the file written, as the next release would.
  write("new.po", updated.out);
  const Outcome again = run({"update", "N.STR", "new.po", "N.STR"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("#~ msgid \"Quit\""), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("#~ msgid \"Back\""), std::string::npos) << again.out;
}

// The gettext tools as peers: msgfmt -c accepts what export writes, msgmerge of a template with
// one string more leaves only that string untranslated, and files msgcat rewrote import alike.
class PoGettextTools : public PoCommand {
 protected:
  // A skip here, after the base class has set up, also keeps the test body from running. The tests
  // of this class need no check of their own for the tools or the encodings.
  void SetUp() override {
    PoCommand::SetUp();
#ifdef _WIN32
    GTEST_SKIP() << "the gettext tools are run through a POSIX shell: cross-check skipped";
#endif
    const std::string encodings_gap = encodings_missing_under_emulation();
    if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
    for (const char* tool : {"msgfmt", "msgmerge", "msgcat"}) {
      const std::string probe = std::string(tool) + " --version >/dev/null 2>&1";
      // A shell that does not find the command returns a status other than 0, so this covers a
      // tool that is missing as well as one that does not start.
      if (std::system(probe.c_str()) != 0) {
        GTEST_SKIP() << tool << " is not installed (Debian package gettext): cross-check skipped";
      }
    }
  }

  // Runs a shell command in the scratch directory; its exit status, its messages in `output`.
  int shell(const std::string& command, std::string* output = nullptr) {
    // The parentheses make the redirection cover the whole command, pipes and lists included,
    // while a redirection inside them, such as the "> cat.po" of the sed command, still goes to
    // its own file. tool.out lands in the scratch directory because the cd comes first.
    const std::string full = "cd '" + dir_.string() + "' && (" + command + ") >tool.out 2>&1";
    const int raw = std::system(full.c_str());
    if (output != nullptr) *output = read_file_at(dir_ / "tool.out");
#ifdef _WIN32
    return raw;
#else
    // system() gives a wait status, not the exit code: on Linux an exit code of 1 arrives as 256.
    // A command ended by a signal has no exit code and gives -1, which no caller takes for
    // success.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  }

  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper: the
  // file is then not written and the calling test goes on with its next line.
  void write_outcome(const std::string& name, const Outcome& outcome) {
    ASSERT_EQ(outcome.status, 0) << name << ": " << outcome.err;
    write(name, outcome.out);
  }
};

TEST_F(PoGettextTools, MsgfmtAcceptsEveryExportedFile) {
  const fs::path golden = fs::path(VLDSTR_GOLDEN_DIR) / "po";
  // VLDDLL.STR is the name that `export` reads when it is given no source, which is why the two
  // runs below name none.
  fs::copy_file(VLDSTRC_EXAMPLE, dir_ / "VLDDLL.STR");
  write_text(dir_ / "DE.STR", [] {
    const std::vector<uint8_t> german = german_translation(read_bytes(VLDSTRC_EXAMPLE));
    return std::string(german.begin(), german.end());
  }());
  write_outcome("example.pot", run({"export", "--encoding", "ISO-8859-1"}));
  write_outcome("de.po", run({"export", "--encoding", "CP1252", "--translation", "DE.STR"}));
  // The expected outputs of the golden tests go through msgfmt too, so an expectation that gettext
  // refuses cannot stand.
  fs::copy_file(golden / "template" / "expected_output", dir_ / "small.pot");
  fs::copy_file(golden / "translated" / "expected_output", dir_ / "small.po");
  for (const char* name : {"example.pot", "de.po", "small.pot", "small.po"}) {
    std::string messages;
    EXPECT_EQ(shell(std::string("msgfmt -c -o /dev/null ") + name, &messages), 0) << name << ":\n"
                                                                                  << messages;
  }
}

// The source with `line` and its CR LF inserted before line `index` (from 0).
std::string with_line_inserted(const std::vector<uint8_t>& source, int index,
                               const std::string& line) {
  std::string text(source.begin(), source.end());
  size_t at = 0;
  for (int i = 0; i < index; ++i) at = text.find("\r\n", at) + 2;
  return text.insert(at, line + "\r\n");
}

TEST_F(PoGettextTools, MsgmergeOfATemplateWithOneStringMoreLeavesOnlyThatUntranslated) {
  const std::vector<uint8_t> reference = read_bytes(VLDSTRC_EXAMPLE);
  const std::vector<uint8_t> german = german_translation(reference);
  write("VLDDLL.STR", std::string(reference.begin(), reference.end()));
  write("DE.STR", std::string(german.begin(), german.end()));
  // Has to be exported before VLDDLL.STR is overwritten below, as this is the catalog of the old
  // release.
  write_outcome("old.po", run({"export", "--encoding", "CP1252", "--translation", "DE.STR"}));
  // The new release inserts a string in the middle, so every string behind it moves.
  const std::string next = with_line_inserted(reference, 500, "Quantum zebra crossing ahead");
  // Takes the place of the old reference under the same name, so the export on the next line is
  // the template of the new release.
  write("VLDDLL.STR", next);
  write_outcome("new.pot", run({"export", "--encoding", "CP1252"}));
  std::string messages;
  ASSERT_EQ(shell("msgmerge --quiet -o merged.po old.po new.pot", &messages), 0) << messages;

  const std::string merged = read_file_at(dir_ / "merged.po");
  PoFile parsed;
  PoError error;
  ASSERT_TRUE(
      parse_po(reinterpret_cast<const uint8_t*>(merged.data()), merged.size(), &parsed, &error))
      << describe_po_error(error);
  std::vector<std::string> untranslated;
  size_t fuzzy = 0;
  for (const PoEntry& entry : parsed.entries) {
    if (entry.msgstr.text.empty()) untranslated.push_back(entry.msgid.text);
    // msgmerge marks a message fuzzy when it fills it with the translation of a similar one. The
    // inserted text has to resemble none of the example's strings for this count to stay 0.
    if (has_flag(entry, "fuzzy")) ++fuzzy;
  }
  EXPECT_EQ(untranslated, std::vector<std::string>{"Quantum zebra crossing ahead"});
  EXPECT_EQ(fuzzy, 0u);

  // The merged file imports into the translation with the new string in the reference's text.
  const Outcome imported = run({"import", "VLDDLL.STR", "merged.po"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // What the import should amount to: the German lines with the English text at the same index
  // 500, so all later strings are moved by one.
  const std::string expected = with_line_inserted(german, 500, "Quantum zebra crossing ahead");
  // The two sources are compared as compiled tables, because import spells strings in its own way.
  // Different spellings of the same bytes, such as a character and its \x escape, must count as
  // equal.
  std::vector<uint8_t> expected_table;
  std::vector<uint8_t> imported_table;
  ASSERT_EQ(
      compile_in_memory(std::vector<uint8_t>(expected.begin(), expected.end()), &expected_table)
          .status,
      CompileStatus::kOk);
  ASSERT_EQ(compile_in_memory(std::vector<uint8_t>(imported.out.begin(), imported.out.end()),
                              &imported_table)
                .status,
            CompileStatus::kOk);
  // A plain comparison in EXPECT_TRUE, because EXPECT_EQ would print both vectors when they
  // differ.
  EXPECT_TRUE(imported_table == expected_table);
  // The old file against the new reference lacks just that string.
  const Outcome old = run({"import", "VLDDLL.STR", "old.po"});
  // The space before the 0 keeps a count such as "10 untranslated" from matching. The inserted
  // string is missing rather than untranslated, since old.po has no message for it at all.
  EXPECT_NE(old.err.find(" 0 untranslated, 0 fuzzy, 1 missing,"), std::string::npos) << old.err;
}

TEST_F(PoGettextTools, FilesMsgcatRewroteImportAlike) {
  const std::vector<uint8_t> reference = read_bytes(VLDSTRC_EXAMPLE);
  const std::vector<uint8_t> german = german_translation(reference);
  write("VLDDLL.STR", std::string(reference.begin(), reference.end()));
  write("DE.STR", std::string(german.begin(), german.end()));
  write_outcome("de.po", run({"export", "--encoding", "CP1252", "--translation", "DE.STR"}));
  write_outcome("veldra.pot", run({"export", "--encoding", "ISO-8859-1"}));
  // Each command writes cat.po anew from the same de.po: wrapped as msgcat does by default, not
  // wrapped, wrapped at 40 columns, converted to CP1252, and with CR LF line ends. The meaning
  // stays the same in all five, so the imports have to agree.
  for (const char* command :
       {"msgcat -o cat.po de.po", "msgcat --no-wrap -o cat.po de.po",
        "msgcat --width=40 -o cat.po de.po", "msgconv --to-code=CP1252 -o cat.po de.po",
        "sed 's/$/\\r/' de.po > cat.po"}) {
    std::string messages;
    ASSERT_EQ(shell(command, &messages), 0) << command << ": " << messages;
    const Outcome original = run({"import", "VLDDLL.STR", "de.po"});
    const Outcome rewritten = run({"import", "VLDDLL.STR", "cat.po"});
    // Only the rewritten file's status is checked here; its output and messages are held against
    // those of de.po below.
    EXPECT_EQ(rewritten.status, 0) << command << ": " << rewritten.err;
    EXPECT_TRUE(rewritten.out == original.out) << command;
    // The same messages, but for the file's name and the lines, which wrapping moves.
    EXPECT_EQ(without_places(rewritten.err, "cat.po"), without_places(original.err, "de.po"))
        << command;
  }
  // msgcat's wrapping and quoting are the writer's: it changes nothing in what export wrote.
  for (const char* name : {"de.po", "veldra.pot"}) {
    std::string messages;
    ASSERT_EQ(shell(std::string("msgcat -o cat.po ") + name, &messages), 0) << messages;
    // Byte for byte, so a change to how export wraps or quotes its lines shows up here even if the
    // import would not notice it.
    EXPECT_EQ(read_file_at(dir_ / "cat.po"), read_file_at(dir_ / name)) << name;
  }
}

// The way to XLIFF and back is Translate Toolkit's: po2xliff and xliff2po. On the shipped
// German translation, whose repeated texts have msgctxts and whose strings hold \\f and \\a,
// the file that comes back imports to the very source the file that went imports to, every
// one of its 985 translations kept.
TEST_F(PoCommand, TheShippedTranslationGoesThroughXliffAndBackWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Translate Toolkit is run through a POSIX shell, which Windows lacks";
#else
  if (std::system("po2xliff --version >/dev/null 2>&1 && xliff2po --version >/dev/null 2>&1") !=
      0) {
    GTEST_SKIP() << "po2xliff and xliff2po are not installed (Debian package translate-toolkit)";
  }
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  fs::copy_file(VLDSTRC_EXAMPLE, dir_ / "VLDDLL.STR");
  fs::copy_file(VLDSTRC_EXAMPLE_DE, dir_ / "DE.STR");
  const Outcome exported = run({"export", "--encoding", "CP1252", "--translation", "DE.STR"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  write("de.po", exported.out);
  const std::string command = "cd '" + dir_.string() +
                              "' && po2xliff --progress=none de.po de.xlf >/dev/null 2>&1 && "
                              "xliff2po --progress=none de.xlf back.po >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Outcome direct = run({"import", "VLDDLL.STR", "de.po"});
  const Outcome back = run({"import", "VLDDLL.STR", "back.po"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(back.out == direct.out);
  EXPECT_TRUE(back.out == read_file_at(dir_ / "DE.STR"));
  EXPECT_NE(back.err.find(": 985 translated, 0 untranslated, 0 fuzzy, 0 missing, 7 empty"),
            std::string::npos)
      << back.err;
#endif
}

// With --language, export and update fill the header fields msgfmt -c asks of a translation,
// as msginit fills them, the date from SOURCE_DATE_EPOCH where it is set: msgfmt -c then
// warns about none of them.
TEST_F(PoGettextTools, ALanguageFillsTheHeaderFieldsMsgfmtAsksFor) {
  write("REF.STR", source_of({"Open", "&Files"}));
  write("DE.STR", source_of({"Oeffnen", "&Dateien"}));
  write("NEW.STR", source_of({"Open", "&Files", "Close"}));
#ifndef _WIN32
  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
#endif
  const Outcome exported = run({"export", "--language", "de_AT", "--translation", "DE.STR",
                                "REF.STR"});
  const Outcome updated = run({"update", "--language=de", "REF.STR", "DE.STR", "NEW.STR"});
  const Outcome plain = run({"export", "REF.STR"});
#ifndef _WIN32
  ::unsetenv("SOURCE_DATE_EPOCH");
#endif
  write_outcome("export.po", exported);
  write_outcome("update.po", updated);
  EXPECT_NE(exported.out.find("\"Project-Id-Version: Veldra 3.4\\n\"\n"
                              "\"PO-Revision-Date: 2026-01-01 00:00+0000\\n\"\n"
                              "\"Last-Translator: Automatically generated\\n\"\n"
                              "\"Language-Team: German\\n\"\n"
                              "\"Language: de_AT\\n\"\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(updated.out.find("\"Language: de\\n\""), std::string::npos) << updated.out;
  // A template names no language, and so none of the translation's fields.
  EXPECT_EQ(plain.out.find("Language"), std::string::npos) << plain.out;
  for (const char* name : {"export.po", "update.po"}) {
    std::string messages;
    EXPECT_EQ(shell(std::string("msgfmt -c -o /dev/null ") + name, &messages), 0) << messages;
    EXPECT_EQ(messages, "") << name;
  }
  const Outcome unknown = run({"export", "--language", "zz_ZZ@bogus", "REF.STR"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
}

// Every file the po commands write is one msgcat leaves as it is, so that it does not churn
// in version control between the tools: the shipped German translation (whose network path
// msgcat breaks between two backslashes), an update with fuzzy messages whose previous msgids
// are wrapped behind "#| " and obsolete ones behind "#~ ", and strings of the kinds its
// line breaking treats apart.
TEST_F(PoGettextTools, EveryWrittenFileIsAFixedPointOfMsgcat) {
  fs::copy_file(VLDSTRC_EXAMPLE, dir_ / "VLDDLL.STR");
  fs::copy_file(VLDSTRC_EXAMPLE_DE, dir_ / "DE.STR");
  write_outcome("de.po", run({"export", "--encoding", "CP1252", "--translation", "DE.STR"}));
  // The next release rewords every tenth string and drops every 97th.
  const std::string reference = read_file_at(dir_ / "VLDDLL.STR");
  std::string next;
  size_t line = 0;
  for (size_t at = 0; at < reference.size(); ++line) {
    const size_t end = reference.find("\r\n", at);
    const std::string text = reference.substr(at, end - at);
    at = end + 2;
    if (line % 97 == 50) continue;
    next += text + (line % 10 == 3 && text.size() > 3 ? " (revised edition)" : "") + "\r\n";
  }
  write("NEW.STR", next);
  const Outcome updated =
      run({"update", "--encoding", "CP1252", "VLDDLL.STR", "DE.STR", "NEW.STR"});
  write_outcome("update.po", updated);
  ASSERT_NE(updated.out.find("\n#| msgid \"\"\n#| \""), std::string::npos);
  ASSERT_NE(updated.out.find("\n#~ msgid \""), std::string::npos);
  write("KINDS.STR",
        source_of({std::string(70, 'x') + " \xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9\xE4\xB8\xAD"
                                          "\xE7\x9A\x84\xE6\x96\x87\xE4\xBB\xB6",
                   "Audio hochladen erfordert ein kostenloser %s Konto mit Audacity verkn\xC3\xBCpft. "
                   "%%Dr\xC3\xBC" "cken Sie oben",
                   "Audio hochladen erfordert ein kostenloser Konto mit Audacity verkn\xC3\xBCpft. "
                   "100%%Dr\xC3\xBC" "cken Sie oben",
                   "  bs=BYTES        read and write up to BYTES bytes at a time (default: 512);\\n",
                   "Pfad (z. B. C:\\\\DATEN oder \\\\\\\\SERVER\\\\DATEN), [Optionen] {mehr} "
                   "\"zitiert\" 'so' - und \xE2\x80\x94 so\xE2\x80\xA6 \xC2\xBB" "da\xC2\xAB!?",
                   "\xD0\x9E\xD1\x82\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C \xD1\x84\xD0\xB0"
                   "\xD0\xB9\xD0\xBB: %s \xE2\x80\x93 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B "
                   "\xD0\xBD\xD0\xB5 \xD0\xBD\xD0\xB0\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8B "
                   "(\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 %d)"}));
  write_outcome("kinds.pot", run({"export", "KINDS.STR"}));
  for (const char* name : {"de.po", "update.po", "kinds.pot"}) {
    std::string messages;
    ASSERT_EQ(shell(std::string("msgcat -o cat.po ") + name, &messages), 0) << messages;
    EXPECT_EQ(read_file_at(dir_ / "cat.po"), read_file_at(dir_ / name)) << name;
  }
}

// Release edits on the German example, each carried through both ways a translator takes
// across a release: po update, and export, msgmerge and import. Whatever the edit, every
// string the edit left alone keeps its own translation or, fuzzy, the reference's text; no
// string ever gets the translation of another.

// A line of an edited reference: its spelling, and the example's line it is (from 0), or
// kChangedLine for one the edit inserted or changed.
struct EditedLine {
  std::string spelling;
  int origin;
};
using EditedLines = std::vector<EditedLine>;
// Negative, so it can never be the index of a line. Code that uses an origin as an index has to
// test for this value first.
constexpr int kChangedLine = -1;

// `at` counts in the list as it is at that moment, so it has to allow for earlier edits that moved
// the lines behind them. The same holds for the functions below.
void delete_line(EditedLines* lines, int at) { lines->erase(lines->begin() + at); }

void insert_line(EditedLines* lines, int at, const std::string& spelling) {
  lines->insert(lines->begin() + at, EditedLine{spelling, kChangedLine});
}

void change_line(EditedLines* lines, int at, const std::string& spelling) {
  (*lines)[at] = EditedLine{spelling, kChangedLine};
}

// Moves line `from` to stand before line `to` of the lines as they were: the text deleted in
// one place and added again in another, still the example's line it was.
void move_line(EditedLines* lines, int from, int to) {
  const EditedLine line = (*lines)[from];
  lines->insert(lines->begin() + to, line);
  lines->erase(lines->begin() + (from < to ? from : from + 1));
}

// Splits line `at` behind its first "\n" into two lines.
void split_line(EditedLines* lines, int at) {
  // A copy, as change_line below overwrites the line that both halves are cut from.
  const std::string spelling = (*lines)[at].spelling;
  // Looks for the two characters backslash and n, the escape as spelled in the source, not for a
  // line feed. The line has to contain it.
  const size_t cut = spelling.find("\\n");
  change_line(lines, at, spelling.substr(0, cut));
  // Skips the two characters of the escape: "A\nB" has cut = 1 and gives "A" and "B". Both halves
  // count as changed, so neither may come back with the translation of the whole.
  insert_line(lines, at + 1, spelling.substr(cut + 2));
}

const struct {
  const char* what;
  void (*edit)(EditedLines*);
} kReleaseEdits[] = {
    // The commonest release first: strings appended behind the last, far past the place of
    // any old string.
    {"append strings at the end",
     [](EditedLines* l) {
       for (int k = 1; k <= 100; ++k) {
         insert_line(l, static_cast<int>(l->size()), "Item " + std::to_string(k));
       }
     }},
    {"prepend strings",
     [](EditedLines* l) {
       for (int k = 0; k < 12; ++k) insert_line(l, 0, "Opening item " + std::to_string(k));
     }},
    {"delete a text and add it again elsewhere",
     [](EditedLines* l) { move_line(l, 232, 800); }},
    {"delete one string and insert one elsewhere",
     [](EditedLines* l) {
       delete_line(l, 479);  // "Newer on the left"
       insert_line(l, 482, "Compare the folders once more");
     }},
    {"insert a text that already occurs, before its first occurrence",
     [](EditedLines* l) { insert_line(l, 5, "&Start"); }},
    {"insert a text that already occurs, after its first occurrence",
     [](EditedLines* l) { insert_line(l, 50, "&Start"); }},
    {"insert a second string of a text that occurred once",
     [](EditedLines* l) { insert_line(l, 700, "&Files"); }},
    {"delete the first occurrence of a repeated text",
     [](EditedLines* l) { delete_line(l, 9); }},  // the menu's "&Start"; the button's stays
    {"reword a string",
     [](EditedLines* l) {
       // The line loses its origin, so the import must give the new English text. A translation of
       // the old wording, which a merge may offer as fuzzy, would fail the test.
       change_line(l, 232, "Delete the %d files that exist only on the right?");
     }},
    {"split one string into two",
     [](EditedLines* l) { split_line(l, 202); }},  // "The target file is read-only!\nOverwrite..."
    {"two deletions and one insertion far apart",
     [](EditedLines* l) {
       delete_line(l, 100);
       delete_line(l, 600);
       insert_line(l, 850, "Quantum zebra crossing ahead");
     }},
};

// The lines of a source whose lines end in CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  // Keeps the lines as spelled, escapes included, because the edits work on spellings and
  // source_of has to be able to put them together again.
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find("\r\n", begin);
    lines.push_back(text.substr(begin, end - begin));
    begin = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

std::vector<std::vector<uint8_t>> decoded_strings(const std::string& source) {
  SourceStrings strings;
  // Only an EXPECT: if the source cannot be read, the failure is recorded and the caller still
  // gets a vector, whose size it has to check.
  EXPECT_TRUE(read_source_strings(std::vector<uint8_t>(source.begin(), source.end()), &strings));
  std::vector<std::vector<uint8_t>> decoded;
  for (size_t i = 0; i < string_count(strings); ++i) {
    // The decoded bytes, so that two spellings of one string compare equal. The shipped
    // translation and the output of import need not escape the same characters.
    decoded.push_back(bytes_of(string_at(strings, i).decoded));
  }
  return decoded;
}

// Runs a shell command in `directory`; its exit status, its messages in `output`.
int run_shell(const fs::path& directory, const std::string& command, std::string* output) {
  // The same scheme as PoGettextTools::shell, for a test class that is not derived from that one.
  // The output is always stored, so the pointer must not be null.
  const std::string full = "cd '" + directory.string() + "' && (" + command + ") >tool.out 2>&1";
  const int raw = std::system(full.c_str());
  *output = read_file_at(directory / "tool.out");
#ifdef _WIN32
  return raw;
#else
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

class PoReleaseEdits : public PoCommand {
 protected:
  void SetUp() override {
    PoCommand::SetUp();
    // The reference is kept as spelled lines and the German as decoded strings. Both are indexed
    // by the example's line number, which works because each line of a source is one string.
    reference_ = lines_of(read_file(VLDSTRC_EXAMPLE));
    german_ = decoded_strings(read_file(VLDSTRC_EXAMPLE_DE));
    write("OLD.STR", read_file(VLDSTRC_EXAMPLE));
    write("DE.STR", read_file(VLDSTRC_EXAMPLE_DE));
    // Only remembered and not a reason to skip here, as the `po update` half of the test needs no
    // gettext tool.
    gettext_ = std::system("msgmerge --version >/dev/null 2>&1") == 0 &&
               std::system("msgfmt --version >/dev/null 2>&1") == 0;
  }

  // Checks the source `imported` against the edited reference `edited`: each unchanged string
  // holds its own German translation or the reference's text, each changed one the
  // reference's text. Returns how many unchanged strings with a German translation of their
  // own lost it.
  size_t check_imported(const std::string& how, const EditedLines& edited, const std::string& next,
                        const std::string& imported) {
    const std::vector<std::vector<uint8_t>> strings = decoded_strings(imported);
    const std::vector<std::vector<uint8_t>> reference = decoded_strings(next);
    EXPECT_EQ(strings.size(), edited.size()) << how;
    size_t lost = 0;
    // Stops at the shorter of the two, because the size check above does not end the function when
    // it fails.
    for (size_t j = 0; j < strings.size() && j < edited.size(); ++j) {
      const int origin = edited[j].origin;
      // The test of the origin has to come first: german_ must not be indexed with kChangedLine.
      const bool own = origin != kChangedLine && strings[j] == german_[origin];
      // The heart of the test: falling back to the reference is allowed, while the translation of
      // any other string is a failure, whatever the edit was.
      EXPECT_TRUE(own || strings[j] == reference[j])
          << how << ": string " << j << " (example's " << origin << ") got \""
          << std::string(strings[j].begin(), strings[j].end()) << "\"";
      // Counts translations that gave way to the reference's text. A string whose German equals
      // the reference is already its own translation by the test above, so it is not counted.
      if (origin != kChangedLine && !own && german_[origin] != reference[j]) ++lost;
    }
    return lost;
  }

  std::vector<std::string> reference_;
  std::vector<std::vector<uint8_t>> german_;
  bool gettext_ = false;
};

TEST_F(PoReleaseEdits, NoStringGetsAnotherStringsTranslation) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  for (const auto& row : kReleaseEdits) {
    EditedLines edited;
    for (size_t i = 0; i < reference_.size(); ++i) {
      edited.push_back(EditedLine{reference_[i], static_cast<int>(i)});
    }
    row.edit(&edited);
    std::vector<std::string> lines;
    for (const EditedLine& line : edited) lines.push_back(line.spelling);
    const std::string next = source_of(lines);
    write("NEW.STR", next);

    // po update, then import.
    const Outcome updated =
        run({"update", "--encoding", "ISO-8859-1", "OLD.STR", "DE.STR", "NEW.STR"});
    ASSERT_EQ(updated.status, 0) << row.what << ": " << updated.err;
    write("updated.po", updated.out);
    const Outcome from_update = run({"import", "NEW.STR", "updated.po"});
    ASSERT_EQ(from_update.status, 0) << row.what << ": " << from_update.err;
    EXPECT_EQ(check_imported(std::string(row.what) + ", po update", edited, next, from_update.out),
              0u)
        << row.what;

    // po update of the PO file, then import.
    write("old.po",
          run({"export", "--encoding", "ISO-8859-1", "--translation", "DE.STR", "OLD.STR"}).out);
    const Outcome carried = run({"update", "OLD.STR", "old.po", "NEW.STR"});
    ASSERT_EQ(carried.status, 0) << row.what << ": " << carried.err;
    write("carried.po", carried.out);
    const Outcome from_carried = run({"import", "NEW.STR", "carried.po"});
    ASSERT_EQ(from_carried.status, 0) << row.what << ": " << from_carried.err;
    EXPECT_EQ(check_imported(std::string(row.what) + ", po update of the PO file", edited, next,
                             from_carried.out),
              0u)
        << row.what;
    if (!gettext_) continue;
    std::string messages;
    EXPECT_EQ(run_shell(dir_, "msgfmt -c -o /dev/null updated.po", &messages), 0)
        << row.what << ": " << messages;

    // export, msgmerge, then import.
    write("new.pot", run({"export", "--encoding", "ISO-8859-1", "NEW.STR"}).out);
    ASSERT_EQ(run_shell(dir_, "msgmerge --quiet -o merged.po old.po new.pot", &messages), 0)
        << messages;
    const Outcome from_merge = run({"import", "NEW.STR", "merged.po"});
    ASSERT_EQ(from_merge.status, 0) << row.what << ": " << from_merge.err;
    EXPECT_LE(check_imported(std::string(row.what) + ", msgmerge", edited, next, from_merge.out),
              2u)
        << row.what;
  }
  if (!gettext_)
    GTEST_SKIP() << "msgmerge or msgfmt is not installed (Debian package gettext): "
                    "the msgmerge half of each edit was skipped";
}

}  // namespace

namespace {

// A PO file in Shift_JIS, as msgfmt takes it: "ソフト" and "表示" end a character in 0x5C.
TEST_F(PoCommand, ImportReadsAPoFileInShiftJis) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  if (!encoding_is_known("SHIFT_JIS")) GTEST_SKIP() << "iconv has no SHIFT_JIS here";
  write("REF.STR", source_of({"Software", "Display"}));
  write("ja.po",
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=SHIFT_JIS\\n\"\n\n"
        "msgid \"Software\"\nmsgstr \"\x83\x5C\x83\x74\x83\x67\"\n\n"
        "msgid \"Display\"\nmsgstr \"\x95\x5C\x8E\xA6\"\n");
  const Outcome imported = run({"import", "REF.STR", "ja.po"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\r\n\xE8\xA1\xA8\xE7\xA4\xBA\r\n");
}

// po import into CP932 spells the second byte 0x5C of a character so that the compiler reads it
// back, and check and compare find nothing wrong in what it writes; the same text typed into a
// source as it is is an error of both.
TEST_F(PoCommand, ImportSpellsABackslashThatEndsACharacterSoThatItCompilesBack) {
  const std::string encodings_gap = encodings_missing_under_emulation();
  if (!encodings_gap.empty()) GTEST_SKIP() << encodings_gap;
  if (!encoding_is_known("CP932")) GTEST_SKIP() << "iconv has no CP932 here (musl's has none)";
  write("REF.STR", source_of({"Software", "Display"}));
  write("ja.po",
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"Software\"\nmsgstr \"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\"\n\n"
        "msgid \"Display\"\nmsgstr \"\xE8\xA1\xA8\xE7\xA4\xBA\"\n");
  const Outcome imported = run({"import", "--encoding", "CP932", "REF.STR", "ja.po"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::vector<std::vector<uint8_t>> want = {{0x83, 0x5C, 0x83, 0x74, 0x83, 0x67},
                                                  {0x95, 0x5C, 0x8E, 0xA6}};
  std::vector<std::vector<uint8_t>> decoded;
  size_t begin = 0;
  for (size_t end = imported.out.find("\r\n"); end != std::string::npos;
       begin = end + 2, end = imported.out.find("\r\n", begin)) {
    std::vector<uint8_t> line(imported.out.begin() + static_cast<std::ptrdiff_t>(begin),
                              imported.out.begin() + static_cast<std::ptrdiff_t>(end));
    line.push_back(0);
    line.resize(static_cast<size_t>(decode_escapes(line.data())));
    decoded.push_back(line);
  }
  EXPECT_EQ(decoded, want);
  write("ja.STR", imported.out);
  std::string typed;
  for (const auto& bytes : want) typed += std::string(bytes.begin(), bytes.end()) + "\r\n";
  write("typed.STR", typed);
  const struct {
    std::vector<std::string> arguments;
    int status;                    // -1: not looked at (check warns that two strings are few)
    std::string backslash_errors;  // the lines of the errors about such a backslash
  } kRuns[] = {
      {{"check", "--encoding", "CP932", "ja.STR"}, -1, ""},
      {{"compare", "--encoding", "CP932", "REF.STR", "ja.STR"}, 0, ""},
      {{"check", "--encoding", "CP932", "typed.STR"}, 1, "1:1 2:1 "},  // errors
      {{"compare", "--encoding", "CP932", "REF.STR", "typed.STR"}, 1, "1:1 2:1 "},
  };
  for (const auto& run_case : kRuns) {
    RunOptions options;
    options.program = VLDSTR_PROGRAM;
    options.args = run_case.arguments;
    const RunResult result = run_program(dir_.string(), options);
    if (run_case.status >= 0) {
      EXPECT_EQ(result.exit_status, run_case.status) << run_case.arguments[0] << result.out;
    }
    std::string places;
    for (size_t at = result.out.find(".STR:"); at != std::string::npos;
         at = result.out.find(".STR:", at + 1)) {
      const size_t end = result.out.find('\n', at);
      const std::string line = result.out.substr(at + 5, end - at - 5);
      if (line.find("is 0x") == std::string::npos ||
          line.find("0x5C in CP932") == std::string::npos) {
        continue;
      }
      places += line.substr(0, line.find(": ")) + " ";
    }
    EXPECT_EQ(places, run_case.backslash_errors)
        << testing::PrintToString(run_case.arguments) << "\n"
        << result.out;
  }
}

}  // namespace
