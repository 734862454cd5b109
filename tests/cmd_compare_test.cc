// vldstr compare as a command: its golden files, its options, usage and I/O errors, and the
// shipped example.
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
#include <sstream>
#include <string>
#include <vector>

#include "product.h"
#include "round_trip.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "source_reader.h"
#include "table_compiler.h"
#include "translation_check.h"
#include "vldstr.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) { return read_file(path.string()); }

void write_text(const fs::path& path, const std::string& text) { write_file(path.string(), text); }

// What a run left behind, whichever way it was made: in-process runs and runs of the built program
// are both reduced to these three fields, so the tests can assert on either in the same way.
struct Outcome {
  std::string out;
  std::string err;
  int status;
};

Outcome outcome_of(const RunResult& result) {
  return Outcome{result.out, result.err, result.exit_status};
}

// Runs compare in this process, its output and messages caught in memory.
Outcome run_compare_in_memory(const std::vector<std::string>& arguments) {
  // The command's name goes first, so the tests list only what follows it; an empty list therefore
  // runs a bare "compare".
  std::vector<std::string> words{"compare"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return outcome_of(run_vldstr_in_process(words));
}

// Every check has a directory of golden files of its own, golden/compare/CHECK, with a
// README that says what each of its lines shows; the golden runner runs them all.
TEST(CompareGolden, EveryCheckHasItsCase) {
  const fs::path golden = fs::path(VLDSTR_GOLDEN_DIR) / "compare";
  // The cases are looked up by the names of the checks themselves, so a check added to the
  // enumeration fails here until a directory of the same name with an "args" file exists.
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const char* name = translation_check_name(static_cast<TranslationCheck>(i));
    EXPECT_TRUE(fs::exists(golden / name / "args")) << "no golden case for the check " << name;
  }
  // The other direction: whatever lies in golden/compare must hold a README, also a directory that
  // is named after no check. A loose file at this level fails too, because nothing can exist below
  // it.
  for (const fs::directory_entry& entry : fs::directory_iterator(golden)) {
    EXPECT_TRUE(fs::exists(entry.path() / "README")) << entry.path();
  }
}

// Gives each test a scratch directory with a one-string reference and translation that differ in
// exactly two ways that count as errors: '%s' became '%d', and the '&' is gone. Tests that need
// other text overwrite the files.
class CompareCommand : public testing::Test {
 protected:
  void SetUp() override {
    // In-process runs are given these paths with the directory in them, and their messages repeat
    // the paths. The built program is started inside the directory, so there the bare names
    // REF.STR and TR.STR do.
    reference_ = (dir_ / "REF.STR").string();
    translation_ = (dir_ / "TR.STR").string();
    write_text(reference_, "&Open %s\n");
    write_text(translation_, "Offen %d\n");
  }

  // Runs the built program in the scratch directory with `arguments`.
  Outcome run_program(const std::vector<std::string>& arguments, RunOptions options = {}) {
    // Program and arguments are filled in here whatever the caller put there; `options` is for the
    // rest, such as a redirected standard output. It is taken by value, so the caller's copy stays
    // as it was.
    options.program = VLDSTR_PROGRAM;
    options.args = arguments;
    // The leading :: is needed: without it the name would find this member function, which hides
    // the helper of the same name.
    return outcome_of(::run_program(dir_.string(), options));
  }

  // Must stay declared before dir_: members are initialized in the order of their declaration, and
  // dir_ is read from scratch_.
  ScratchDir scratch_;
  const fs::path dir_ = scratch_.dir();
  std::string reference_;
  std::string translation_;
};

TEST_F(CompareCommand, IsACommandOfVldstrWithHelpAndVersion) {
  const Outcome usage = run_program({"--help"});
  EXPECT_NE(usage.out.find("\n  compare [OPTIONS] REFERENCE TRANSLATION\n"), std::string::npos);
  const Outcome help = run_program({"compare", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.find("Usage: vldstr compare [OPTIONS] REFERENCE TRANSLATION\n"), 0u);
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const std::string name = translation_check_name(static_cast<TranslationCheck>(i));
    // Each check needs a help line of its own, indented by two spaces. The blank behind the name
    // keeps a name from passing merely because a longer one starts with it.
    EXPECT_NE(help.out.find("\n  " + name + " "), std::string::npos) << name;
  }
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  EXPECT_EQ(run_program({"compare", "--version"}).out, run_program({"--version"}).out);
  const Outcome run = run_program({"compare", "REF.STR", "TR.STR"});
  EXPECT_EQ(run.status, 1);
  // The whole output is pinned, order included. The printf finding points at the conversion:
  // "Offen " takes columns 1 to 6, so '%d' is at 7. A missing '&' has no place of its own and is
  // reported at column 1. The places count lines and columns from 1, the strings from 0.
  EXPECT_EQ(run.out,
            "TR.STR:1:7: error: printf: string 0: '%d' (int) where the reference has '%s' "
            "(string) at argument 1: \"Offen %d\" (reference \"&Open %s\")\n"
            "TR.STR:1:1: error: accelerator: string 0: no '&' where the reference has one: the "
            "item loses its accelerator: \"Offen %d\" (reference \"&Open %s\")\n"
            "TR.STR: 1 string compared, 2 errors, 0 warnings, 0 untranslated\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CompareCommand, TakesOptionsAnywhereBeforeTheirEnd) {
  const std::string summary = translation_ + ": 1 string compared, ";
  // Each case narrows the fixture's two errors, printf and accelerator, by its options and states
  // what is left. The options stand before, between and in front of the files, with their value as
  // a separate word or behind '='. With '~' as the accelerator mark neither string has one, so the
  // '&' missing from the translation no longer counts.
  const struct {
    std::vector<std::string> arguments;
    std::string counts;  // behind the summary's start
    int status;
  } kCases[] = {
      {{reference_, "--only", "printf", translation_}, "1 error, 0 warnings", 1},
      {{"--only=accelerator", reference_, translation_}, "1 error, 0 warnings", 1},
      {{"--only", "printf", "--only", "accelerator", reference_, translation_},
       "2 errors, 0 warnings",
       1},
      {{"--skip", "printf,accelerator", reference_, translation_}, "0 errors, 0 warnings", 0},
      {{"--accelerator", "~", "--skip", "printf", reference_, translation_},
       "0 errors, 0 warnings",
       0},
  };
  for (const auto& c : kCases) {
    const Outcome run = run_compare_in_memory(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    // The counts are searched for together with the start of the summary, so a number elsewhere in
    // the output cannot satisfy the test.
    EXPECT_NE(run.out.find(summary + c.counts + ", 0 untranslated\n"), std::string::npos)
        << c.arguments[0] << "\n"
        << run.out;
    EXPECT_EQ(run.err, "");
  }
  // Behind -- a name that starts with a dash is a file.
  write_text(dir_ / "-TR.STR", "&Offen %s.\n");
  // This translation keeps both the '&' and the '%s', so the fixture's two errors are gone; only
  // its final period, which the reference lacks, is left to report. A warning alone leaves the
  // status at 0.
  const Outcome dashed = run_compare_in_memory({"--", reference_, (dir_ / "-TR.STR").string()});
  EXPECT_EQ(dashed.status, 0);
  EXPECT_NE(dashed.out.find("warning: punctuation: string 0: "), std::string::npos);
  // The same pair once more: the option may change the exit status only, so the output has to
  // match the earlier run byte for byte.
  const Outcome strict = run_compare_in_memory(
      {"--warnings-are-errors", "--", reference_, (dir_ / "-TR.STR").string()});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, dashed.out);
}

TEST_F(CompareCommand, UsageAndInputErrorsExitWithTwo) {
  // Written out by hand instead of being built from the enumeration, so that the names and their
  // order in the message are pinned; adding, renaming or moving a check means changing this text.
  const std::string checks =
      "; the checks are count, printf, accelerator, shortcut, newlines, nul, encoding, utf8, "
      "bom, whitespace, punctuation, spacing, empty, length, escapes, doubled-word, numbers, "
      "urls";
  const std::string try_help = "\nTry 'vldstr compare --help'.\n";
  const std::string missing = (dir_ / "MISSING.STR").string();
  // All check names joined by commas, with none in front of the first. Passed to --skip it leaves
  // nothing to run, and being built from the enumeration it still does so when a check is added.
  std::string every_check;
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    every_check +=
        std::string(i == 0 ? "" : ",") + translation_check_name(static_cast<TranslationCheck>(i));
  }
  // `err` is the complete text expected on standard error. A mistake in the command line ends with
  // the pointer to the help; a file that cannot be opened or read gives the system's reason and no
  // such pointer.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } kCases[] = {
      {{}, "vldstr: compare needs a REFERENCE and a TRANSLATION" + try_help},
      {{reference_}, "vldstr: compare needs a REFERENCE and a TRANSLATION" + try_help},
      {{reference_, translation_, translation_}, "vldstr: too many files for 'compare'" + try_help},
      {{"--frobnicate", reference_, translation_},
       "vldstr: unknown option '--frobnicate'" + try_help},
      {{"-x", reference_, translation_}, "vldstr: unknown option '-x'" + try_help},
      {{"--only", "printf,prinf", reference_, translation_},
       "vldstr: --only: unknown check 'prinf'" + checks + try_help},
      {{"--skip=", reference_, translation_},
       "vldstr: --skip: an empty check name" + checks + try_help},
      {{reference_, translation_, "--only"}, "vldstr: --only needs a value" + try_help},
      {{"--accelerator", "&&", reference_, translation_},
       "vldstr: --accelerator takes one character" + try_help},
      {{"--accelerator=", reference_, translation_},
       "vldstr: --accelerator takes one character" + try_help},
      {{"--warnings-are-errors=yes", reference_, translation_},
       "vldstr: --warnings-are-errors takes no value" + try_help},
      // A set of checks that runs nothing.
      {{"--only", "printf", "--skip=printf", reference_, translation_},
       "vldstr: --only and --skip leave no check to run" + try_help},
      {{"--skip", every_check, reference_, translation_},
       "vldstr: --only and --skip leave no check to run" + try_help},
      {{"-", "-"},
       "vldstr: only one of REFERENCE and TRANSLATION can be standard input (-)" + try_help},
      {{"--format=xml", reference_, translation_},
       "vldstr: --format: unknown format 'xml'; the formats are text, json, sarif, github and "
       "html" +
           try_help},
      {{"-q", "--format", "sarif", reference_, translation_},
       "vldstr: -q prints the summary of the text format, which json, sarif and github have "
       "none of" +
           try_help},
      {{"--accept", "-", reference_, "-"},
       "vldstr: --accept and a file cannot both be standard input (-)" + try_help},
      {{"--accept", missing, reference_, translation_},
       "vldstr: cannot open " + missing + ": No such file or directory\n"},
      {{"--accept", dir_.string(), reference_, translation_},
       "vldstr: cannot read " + dir_.string() + ": Is a directory\n"},
      {{"--encoding=", reference_, translation_},
       "vldstr: option '--encoding' needs an encoding name, such as UTF-8 or ISO-8859-1" +
           try_help},
      {{"--encoding", "NO-SUCH-CODE", reference_, translation_},
       "vldstr: unknown encoding 'NO-SUCH-CODE': iconv has no conversion between it and UTF-8" +
           try_help},
      {{"--encoding", "UTF-16", reference_, translation_},
       "vldstr: encoding 'UTF-16' does not keep every ASCII character as a byte of its own, and "
       "the compiler, the product's printf and the checks read the strings as bytes; name one "
       "that does, such as UTF-8 or ISO-8859-1" +
           try_help},
      {{"--language", "armenian", reference_, translation_},
       "vldstr: --language takes a language code such as hy, el or pt_BR" + try_help},
      {{"--language=", reference_, translation_},
       "vldstr: --language takes a language code such as hy, el or pt_BR" + try_help},
      {{"--language", "zz_ZZ@bogus", reference_, translation_},
       "vldstr: --language: 'zz_ZZ@bogus' names no language of ISO 639 (such as hy, el or pt_BR)" +
           try_help},
      {{missing, translation_}, "vldstr: cannot open " + missing + ": No such file or directory\n"},
      {{reference_, dir_.string()}, "vldstr: cannot read " + dir_.string() + ": Is a directory\n"},
  };
  // UTF-16 is told apart from an unknown name only where iconv converts it.
  const bool iconv_converts = encodings_missing_under_emulation().empty();
  for (const auto& c : kCases) {
    // The size is tested first because some cases have fewer than two arguments, and arguments[1]
    // would then lie outside the vector.
    if (!iconv_converts && c.arguments.size() > 1 && c.arguments[1] == "UTF-16") continue;
    const Outcome run = run_compare_in_memory(c.arguments);
    // Status 2 keeps these failures apart from 1, which stands for findings. Standard output has
    // to stay empty, so that nothing reading it takes a failed run for a report.
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(CompareCommand, AWriteErrorOnTheOutputExitsWithTwo) {
  RunOptions full_device;
  // On Linux every write to /dev/full fails with ENOSPC. The pair has errors that would give
  // status 1, so the expected 2 shows that a lost report outranks its findings.
  full_device.stdout_path = "/dev/full";
  const Outcome run = run_program({"compare", "REF.STR", "TR.STR"}, full_device);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vldstr: cannot write the output: No space left on device\n");
}

// The example against itself has only the warnings check gives it, and a fault planted in a
// copy is found where it is.
TEST_F(CompareCommand, FindsAFaultPlantedInACopyOfTheExample) {
  const std::string example = VLDSTRC_EXAMPLE;
  const Outcome same = run_compare_in_memory({example, example});
  EXPECT_EQ(same.status, 0);
  // The line break in front ties the match to the start of a line and also requires at least one
  // line before the summary, where the warnings stand.
  EXPECT_NE(same.out.find("\n" + example + ": 992 strings compared, 0 errors, 3 warnings, "),
            std::string::npos)
      << same.out;
  std::string source = read_text(example);
  const std::string original = "Veldra %s - Registered to %s";
  // Has to be an ASSERT: if the text were absent, find would return npos and the replace below
  // would throw instead of failing with a clear message.
  ASSERT_NE(source.find(original), std::string::npos);
  source.replace(source.find(original), original.size(), "Veldra %d - Registered to %s");
  write_text(translation_, source);
  const Outcome planted = run_compare_in_memory({example, translation_});
  EXPECT_EQ(planted.status, 1);
  EXPECT_EQ(planted.out.substr(0, planted.out.find('\n') + 1),
            translation_ +
                ":3:8: error: printf: string 2: '%d' (int) where the reference has '%s' (string) "
                "at argument 1: \"Veldra %d - Registered to %s\" (reference \"Veldra %s - "
                "Registered to %s\")\n");
}

// Sources with every construct the compiler knows: compared with itself a source has no error,
// whatever its bytes, and compared with another one every finding names a place in its line.
TEST_F(CompareCommand, ASourceAgainstItselfHasNoError) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<uint8_t> source = random_source(seed);
    // The offset keeps the two seeds apart: the references use 1 to 4, the translations 101 to
    // 104. The seed is printed with a failure so that the same pair can be generated again.
    const std::vector<uint8_t> other = random_source(seed + 100);
    write_text(reference_, std::string(source.begin(), source.end()));
    write_text(translation_, std::string(other.begin(), other.end()));
    const Outcome same = run_compare_in_memory({reference_, reference_});
    EXPECT_EQ(same.status, 0) << "seed " << seed;
    EXPECT_EQ(same.out.find(": error: "), std::string::npos) << "seed " << seed;
    const Outcome different = run_compare_in_memory({reference_, translation_});
    EXPECT_EQ(different.status, 1) << "seed " << seed;
    EXPECT_EQ(different.err, "");
    std::istringstream lines(different.out);
    for (std::string line; std::getline(lines, line);) {
      // Findings about the number of strings are left out of the check on places.
      if (line.find(": error: count: ") != std::string::npos) continue;
      const size_t place = translation_.size() + 1;
      if (line.compare(0, place, translation_ + ":") != 0) continue;
      const std::string rest = line.substr(place);
      // Behind the path and its colon a finding goes on with a line number, the summary with a
      // blank, so the first character tells them apart.
      if (!std::isdigit(static_cast<unsigned char>(rest[0]))) continue;  // the summary
      // stoul stops at the first character that is no digit: from "12:7: error" it reads 12, and
      // from what follows the first colon, 7.
      const unsigned long number = std::stoul(rest);
      const unsigned long column = std::stoul(rest.substr(rest.find(':') + 1));
      EXPECT_GE(number, 1u) << line;
      EXPECT_GE(column, 1u) << line;
      EXPECT_LE(column, 3 * kMaxLineLength) << line;
    }
  }
}

// The German translation beside the example passes every check.
TEST(CompareExample, TheGermanTranslationPassesClean) {
  const fs::path example = VLDSTRC_EXAMPLE;
  const fs::path german = example.parent_path() / "de" / "VLDDLL.STR";
  // A tree without the translation skips the test instead of failing it.
  if (!fs::exists(german)) GTEST_SKIP() << german << " is not in the tree";
  const Outcome run = run_compare_in_memory({example.string(), german.string()});
  EXPECT_EQ(run.status, 0);
  // The first line break is also the last character, so there is exactly one line. An empty output
  // would pass this comparison too, since npos equals size() - 1 when the size is 0; the search
  // for the summary below catches it.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;  // the summary alone
  EXPECT_NE(run.out.find(": 992 strings compared, 0 errors, 0 warnings, "), std::string::npos);
}

// The example's lines, each with its CR LF, and the lines put back together.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  // Each piece keeps its line ending, so text_of gives back the same bytes. A last line without a
  // line break is kept as it is, and a text that ends in one yields no empty line behind it:
  // "a\r\nb" gives "a\r\n" and "b".
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end == std::string::npos ? end : end + 1 - begin));
    begin = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The lines of a run's output that hold `part`.
std::vector<std::string> lines_with(const std::string& out, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// Removes line `index`.
void erase_line(std::vector<std::string>* lines, size_t index) {
  // Every later line moves down by one, so a second edit of the same list has to count with the
  // new indices.
  lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(index));
}

// Puts `text` in as line `index`, with a CR LF.
void insert_line(std::vector<std::string>* lines, size_t index, const char* text) {
  lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(index), std::string(text) + "\r\n");
}

// Splits line `index` in two at its first \\n escape, in place of which the first half gets
// the CR LF.
void split_line(std::vector<std::string>* lines, size_t index) {
  // A copy, not a reference, because the element is overwritten before its second half is taken.
  // The line must contain the escape.
  const std::string line = (*lines)[index];
  const size_t newline = line.find("\\n");
  (*lines)[index] = line.substr(0, newline) + "\r\n";
  // The + 2 steps over the backslash and the 'n', which are two characters in the file. The second
  // half keeps the line's old ending: AB\nCD becomes AB and CD, each with a CR LF.
  lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(index) + 1, line.substr(newline + 2));
}

// A release's edits of the example's English source, compared with the German translation that
// was made for the source before them: every shifted run is named with both ends, and the
// strings are checked as they line up, so the edits give no other error. Where the strings of
// a run show nothing that tells the two pairings apart (plain texts of like lengths), nothing
// can be found.
TEST(CompareExample, NamesEveryShiftedRunOfAReleasesEdits) {
  const fs::path example = VLDSTRC_EXAMPLE;
  const fs::path german = example.parent_path() / "de" / "VLDDLL.STR";
  if (!fs::exists(german)) GTEST_SKIP() << german << " is not in the tree";
  const std::vector<std::string> english = lines_of(read_text(example));
  const std::vector<std::string> translated = lines_of(read_text(german));
  // The indices in the edits and the ranges in the expected findings are worked out for exactly
  // 992 strings, so another count ends the test here instead of failing every case.
  ASSERT_EQ(english.size(), 992u);
  ASSERT_EQ(translated.size(), 992u);
  using Edit =
      void (*)(std::vector<std::string> * reference, std::vector<std::string> * translation);
  const struct {
    const char* comment;
    Edit edit;
    std::vector<std::string> count_findings;  // behind "count: ", up to the quoted text
    size_t other_errors;
  } kCases[] = {
      {"unedited", [](std::vector<std::string>*, std::vector<std::string>*) {}, {}, 0},
      {"string 49 lost, a new one after 52 (in the menus, whose strings show marks)",
       [](std::vector<std::string>* r, std::vector<std::string>*) {
         erase_line(r, 49);
         // The index counts after the removal: old strings 50 to 52 are now 49 to 51, the new one
         // becomes 52, and from 53 on both files line up again. The totals stay equal, so only the
         // shifted run is reported and no difference in count.
         insert_line(r, 52, "New item");
       },
       {"strings 50 to 52 of the translation fit the reference's 49 to 51: string 49 of the "
        "translation fits no string of the reference; the reference's string 52 has no "
        "translation"},
       0},
      {"string 479 lost, a new one after 482: four plain texts of like lengths, nothing to "
       "tell them apart",
       [](std::vector<std::string>* r, std::vector<std::string>*) {
         erase_line(r, 479);
         insert_line(r, 482, "New string");
       },
       {},
       0},
      {"string 100 lost, a new one after 400",
       [](std::vector<std::string>* r, std::vector<std::string>*) {
         erase_line(r, 100);
         insert_line(r, 400, "&Inserted item");
       },
       {"strings 101 to 400 of the translation fit the reference's 100 to 399: string 100 of "
        "the translation fits no string of the reference; the reference's string 400 has no "
        "translation"},
       0},
      {"strings 150 and 700 lost, one added after 420",
       [](std::vector<std::string>* r, std::vector<std::string>*) {
         // The higher index goes first, so that 700 and 150 both mean the strings of the unedited
         // file. With both gone old string 421 is at 420; the insertion there moves it back to
         // 421, which ends the first shift, and from old string 701 on the second one begins. The
         // total is 992 - 2 + 1 = 991.
         erase_line(r, 700);
         erase_line(r, 150);
         insert_line(r, 420, "A new message: %d");
       },
       {"992 strings where the reference has 991 strings",
        "strings 160 to 420 of the translation fit the reference's 159 to 419: string 159 of "
        "the translation fits no string of the reference; the reference's string 420 has no "
        "translation",
        "strings 701 to 991 of the translation fit the reference's 700 to 990: string 700 of "
        "the translation fits no string of the reference"},
       0},
      {"a text that already occurs (string 9, \"&Start\") added before string 50",
       [](std::vector<std::string>* r, std::vector<std::string>*) { insert_line(r, 50, "&Start"); },
       {"992 strings where the reference has 993 strings",
        "strings 50 to 991 of the translation fit the reference's 51 to 992: the reference's "
        "string 50 has no translation"},
       0},
      {"string 201 split in two at its newline",
       [](std::vector<std::string>* r, std::vector<std::string>*) { split_line(r, 201); },
       {"992 strings where the reference has 993 strings",
        "strings 201 to 991 of the translation fit the reference's 202 to 992: the reference's "
        "string 201 has no translation"},
       0},  // the translation's newline, which the second half lacks, is a warning: inside
      {"a translated string with its \\n typed as a line break",
       [](std::vector<std::string>*, std::vector<std::string>* t) { split_line(t, 198); },
       {"993 strings where the reference has 992 strings",
        "strings 200 to 992 of the translation fit the reference's 199 to 991: string 199 of "
        "the translation fits no string of the reference"},
       0},  // the newline lost inside string 198 is a warning
  };
  ScratchDir scratch;
  const std::string reference_name = (fs::path(scratch.dir()) / "NEW.STR").string();
  const std::string translation_name = (fs::path(scratch.dir()) / "DE.STR").string();
  for (const auto& c : kCases) {
    // Fresh copies for every case, so that no edit carries over into the next.
    std::vector<std::string> reference = english;
    std::vector<std::string> translation = translated;
    c.edit(&reference, &translation);
    write_text(reference_name, text_of(reference));
    write_text(translation_name, text_of(translation));
    const Outcome run = run_compare_in_memory({reference_name, translation_name});
    std::vector<std::string> found;
    for (const std::string& line : lines_with(run.out, ": count: ")) {
      // 9 is the length of ": count: ", so `begin` is at the first character of the finding's own
      // text.
      size_t begin = line.find(": count: ") + 9;
      // A finding about one string names it first.
      if (line.compare(begin, 7, "string ") == 0) begin = line.find(": ", begin) + 2;
      // A quoted string may follow the finding and is cut off; without one npos takes the rest of
      // the line. Searching for the quote as well as the colon matters, because the findings
      // contain plain colons themselves.
      const size_t end = line.find(": \"", begin);
      found.push_back(line.substr(begin, end == std::string::npos ? end : end - begin));
    }
    // The vectors are compared whole, so the order of the findings counts as well as their text.
    EXPECT_EQ(found, c.count_findings) << c.comment;
    const size_t errors = lines_with(run.out, ": error: ").size();
    // Each count finding is an error, so the total must be their number plus other_errors. This is
    // what shows that the strings were checked in their shifted pairing: matched by index alone,
    // the edits would bring up further errors.
    EXPECT_EQ(errors, c.count_findings.size() + c.other_errors) << c.comment << "\n" << run.out;
    EXPECT_EQ(run.status, errors > 0 ? 1 : 0) << c.comment;
  }
}

}  // namespace
