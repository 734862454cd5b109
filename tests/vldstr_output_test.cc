// The files vldstr writes: -o FILE written beside the file and renamed into place, so that a
// failed run leaves the old file whole; standard output that is one of a command's own inputs
// refused before anything is written; the empty inputs that would otherwise write a file that
// loses everything.
#include <gtest/gtest.h>
#include <stdio.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_output.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string source_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The names in `dir`, to tell that no temporary file was left behind.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class VldstrOutput : public testing::Test {
 protected:
  void SetUp() override {
    write("REF.STR", source_of({"Open", "&Files", "Delete %s?"}));
    write("DE.STR", source_of({"Oeffnen", "&Dateien", "%s entfernen?"}));
    write("NEW.STR", source_of({"Open", "&Files", "Delete %s?", "Close"}));
    write("de.po",
          "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
          "msgid \"Open\"\nmsgstr \"Oeffnen\"\n");
  }
  void write(const std::string& name, const std::string& text) {
    write_file(scratch_.path(name), text);
  }
  std::string read(const std::string& name) { return read_file(scratch_.path(name)); }
  RunResult run(std::vector<std::string> args, RunOptions options = {}) {
    options.program = VLDSTR_PROGRAM;
    options.args = std::move(args);
    return run_program(scratch_.dir(), options);
  }
  // The same with standard output as the program wrote it, to compare with a file's bytes.
  RunResult run_raw(std::vector<std::string> args) {
    RunOptions options;
    options.raw_output = true;
    return run(std::move(args), options);
  }
  // A whole table, of as many strings as the product's, for decompile and list.
  void compile_table() {
    std::vector<std::string> strings;
    for (int i = 0; i < 992; ++i) strings.push_back("String " + std::to_string(i));
    write("VLDRES.STR", table_of(strings));
  }

  ScratchDir scratch_;
};

// Each command that writes a file writes with -o what it writes to standard output, and
// nothing to standard output; no temporary file is left beside it.
TEST_F(VldstrOutput, EachCommandWritesToTheFileThatDashONames) {
  compile_table();
  const std::vector<std::vector<std::string>> kCommands = {
      {"po", "export", "REF.STR"},
      {"po", "export", "--translation", "DE.STR", "REF.STR"},
      {"po", "import", "REF.STR", "de.po"},
      {"po", "update", "REF.STR", "DE.STR", "NEW.STR"},
      {"decompile", "VLDRES.STR"},
  };
  for (const std::vector<std::string>& command : kCommands) {
    const std::string shown = command[0] + " " + command[1];
    const RunResult to_stdout = run_raw(command);
    ASSERT_LE(to_stdout.exit_status, 1) << shown << to_stdout.err;
    std::vector<std::string> with_o = command;
    with_o.insert(with_o.begin() + (command[0] == "po" ? 2 : 1), {"-o", "out.file"});
    write("out.file", "old contents");
    const RunResult to_file = run_raw(with_o);
    EXPECT_EQ(to_file.exit_status, to_stdout.exit_status) << shown << to_file.err;
    EXPECT_EQ(to_file.out, "") << shown;
    EXPECT_EQ(to_file.err, to_stdout.err) << shown;
    EXPECT_EQ(read("out.file"), to_stdout.out) << shown;
    for (const std::string& name : names_in(scratch_.dir())) {
      EXPECT_EQ(name.find(".vldstr-tmp"), std::string::npos) << shown << ": " << name;
    }
  }
}

// A run that fails leaves the file -o names as it was, and no temporary file: findings that
// withhold the output, a file size limit that stops the write, an input that cannot be read.
TEST_F(VldstrOutput, AFailedRunLeavesTheOldFileWhole) {
  write("bad.po", "msgid \"Delete %s?\"\nmsgstr \"%d entfernen?\"\n");
  struct Case {
    std::vector<std::string> args;
    rlim_t file_size_limit;
    int status;
  };
  std::vector<Case> cases = {
      {{"po", "import", "-o", "DE.STR", "REF.STR", "bad.po"}, kNoLimit, 1},
      {{"po", "import", "-o", "DE.STR", "REF.STR", "missing.po"}, kNoLimit, 2},
      {{"po", "export", "-o", "DE.STR", "--translation", "NEW.STR", "REF.STR"}, kNoLimit, 1},
  };
  if (resource_limits_missing().empty()) {
    cases.push_back({{"po", "export", "-o", "DE.STR", "NEW.STR"}, 40, 2});
  }
  const std::string old = read("DE.STR");
  const std::vector<std::string> names = names_in(scratch_.dir());
  for (const Case& c : cases) {
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const RunResult result = run(c.args, options);
    EXPECT_EQ(result.exit_status, c.status) << c.args[3] << " " << result.err;
    EXPECT_EQ(read("DE.STR"), old) << c.args[3];
    EXPECT_EQ(names_in(scratch_.dir()), names) << c.args[3];
  }
}

// Why -o's file cannot be written: it cannot be opened, or its write stopped once it was
// begun under the temporary name, when the old file is said to be as it was.
TEST_F(VldstrOutput, SaysWhyTheFileCannotBeWritten) {
  fs::create_directory(scratch_.path("dir"));
  struct Case {
    std::vector<std::string> args;
    rlim_t file_size_limit;
    std::string err;
  };
  std::vector<Case> cases = {
      {{"po", "export", "-o", "dir", "REF.STR"},
       kNoLimit,
       "vldstr: cannot write dir: Is a directory\n"},
      {{"po", "export", "-o", "no-dir/x.po", "REF.STR"},
       kNoLimit,
       "vldstr: cannot write no-dir/x.po: No such file or directory\n"},
  };
  if (resource_limits_missing().empty()) {
    cases.push_back({{"po", "export", "-o", "DE.STR", "NEW.STR"},
                     40,
                     "vldstr: cannot write DE.STR: File too large (the old file is as it was)\n"});
  }
  for (const Case& c : cases) {
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const RunResult result = run(c.args, options);
    EXPECT_EQ(result.exit_status, 2) << c.args[3];
    EXPECT_EQ(result.err, c.err) << c.args[3];
  }
}

// With -o, standard output has nothing to carry: one closed from the start is no failure.
TEST_F(VldstrOutput, AClosedStandardOutputIsNoFailureWithDashO) {
  RunOptions options;
  options.stdout_closed = true;
  const RunResult result = run({"po", "export", "-o", "out.pot", "REF.STR"}, options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read("out.pot"), run_raw({"po", "export", "REF.STR"}).out);
}

// -o may name one of the command's inputs: it is read whole before the new file replaces it,
// as a translator updates the PO file of the last release in place.
TEST_F(VldstrOutput, DashOMayNameAnInput) {
  const RunResult exported = run({"po", "export", "--translation", "DE.STR", "REF.STR"});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  const RunResult in_place = run({"po", "import", "-o", "DE.STR", "REF.STR", "de.po"});
  ASSERT_EQ(in_place.exit_status, 0) << in_place.err;
  EXPECT_EQ(read("DE.STR"), source_of({"Oeffnen", "&Files", "Delete %s?"}));
}

#ifndef _WIN32
// The file keeps its permissions; a symbolic link stays a link, its target replaced.
TEST_F(VldstrOutput, TheNewFileKeepsTheOldOnesModeAndLinks) {
  ASSERT_EQ(::chmod(scratch_.path("DE.STR").c_str(), 0640), 0);
  const std::string why = make_symlink("DE.STR", scratch_.path("link.STR"));
  if (!why.empty()) GTEST_SKIP() << why;
  const RunResult result = run({"po", "import", "-o", "link.STR", "REF.STR", "de.po"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(scratch_.path("link.STR")));
  EXPECT_EQ(read("DE.STR"), source_of({"Oeffnen", "&Files", "Delete %s?"}));
  struct stat status;
  ASSERT_EQ(::stat(scratch_.path("DE.STR").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}
#endif

// Standard output that is one of the command's inputs is refused before a byte is written, as
// cat refuses it: the shell has emptied the file already, and the command would write a file
// that loses everything (an import from an empty reference "succeeds" with no string).
TEST_F(VldstrOutput, StandardOutputOntoAnInputIsRefused) {
  compile_table();
  const std::vector<std::pair<std::vector<std::string>, std::string>> kCases = {
      {{"po", "import", "REF.STR", "de.po"}, "REF.STR"},
      {{"po", "import", "REF.STR", "de.po"}, "de.po"},
      {{"po", "export", "REF.STR"}, "REF.STR"},
      {{"po", "export", "--translation", "DE.STR", "REF.STR"}, "DE.STR"},
      {{"po", "update", "REF.STR", "DE.STR", "NEW.STR"}, "NEW.STR"},
      {{"check", "REF.STR"}, "REF.STR"},
      {{"compare", "REF.STR", "DE.STR"}, "DE.STR"},
      {{"decompile", "VLDRES.STR"}, "VLDRES.STR"},
      {{"list", "VLDRES.STR"}, "VLDRES.STR"},
  };
  for (const auto& c : kCases) {
    SetUp();
    compile_table();
    RunOptions options;
    options.stdout_path = scratch_.path(c.second);
    const RunResult result = run(c.first, options);
    EXPECT_EQ(result.exit_status, 2) << c.first[0] << " > " << c.second;
    EXPECT_EQ(result.err, "vldstr: " + c.second +
                              ": input file is output file: the command would read what it "
                              "writes\n")
        << c.first[0] << " > " << c.second;
    EXPECT_EQ(read(c.second), "") << c.first[0] << " > " << c.second;
  }
}

// The same with the output appended to the input (`check L.STR >> L.STR`), which would read
// its own findings until the disk filled: refused, the input as it was. Standard input that
// is the output is refused too.
TEST_F(VldstrOutput, AppendingOntoAnInputIsRefused) {
  const std::string old = read("REF.STR");
  FILE* out = std::fopen(scratch_.path("REF.STR").c_str(), "ab");
  ASSERT_NE(out, nullptr);
  const CurrentDirectory current(scratch_.dir());
  const RunResult result = run_vldstr_on_stream({"check", "REF.STR"}, out);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err,
            "vldstr: REF.STR: input file is output file: the command would read what it writes\n");
  EXPECT_EQ(read("REF.STR"), old);
  RunOptions options;
  options.stdin_path = scratch_.path("de.po");
  options.stdout_path = scratch_.path("de.po");
  EXPECT_EQ(run({"po", "import", "REF.STR", "-"}, options).exit_status, 2);
}

// A reference of no strings and an empty PO file are errors: each is most often a file that
// the shell emptied for the output of an earlier run, and would give a file that loses every
// translation.
TEST_F(VldstrOutput, EmptyReferencesAndCatalogsAreErrors) {
  write("EMPTY.STR", "");
  write("empty.po", "");
  // Comments and blank lines alone make no catalog either; anything else is a message or a
  // fault the reader names, however few comments stand before it.
  write("notes.po", "# just a note\r\n\r\n  \t\n#~ msgid \"Old\"\n#~ msgstr \"Alt\"\n");
  write("unended.po", "\n\n# a note without a line end");
  write("msgstr.po", "# note\n\nmsgstr \"x\"\n");
  // Not "nul.po": Windows opens a name of its NUL device, whatever its extension, as that device.
  write("zero-byte.po", std::string("# no\0te\n", 8));
  const std::string kEmptyCatalog =
      ":1:1: error: header: an empty PO file: no header entry (msgid \"\") and no message\n";
  const std::string kNoStrings =
      "EMPTY.STR:1:1: error: string-count: 0 strings: there is nothing to translate, and the "
      "compiler refuses the file\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> kCases = {
      {{"po", "export", "EMPTY.STR"}, kNoStrings},
      {{"po", "import", "EMPTY.STR", "de.po"}, kNoStrings},
      {{"po", "update", "EMPTY.STR", "DE.STR", "NEW.STR"}, kNoStrings},
      {{"po", "update", "REF.STR", "DE.STR", "EMPTY.STR"}, kNoStrings},
      {{"po", "import", "REF.STR", "empty.po"}, "empty.po" + kEmptyCatalog},
      {{"po", "import", "REF.STR", "notes.po"}, "notes.po" + kEmptyCatalog},
      {{"po", "import", "REF.STR", "unended.po"}, "unended.po" + kEmptyCatalog},
      {{"po", "import", "REF.STR", "msgstr.po"},
       "msgstr.po:3:1: error: po-syntax: msgstr without msgid\n"},
      {{"po", "import", "REF.STR", "zero-byte.po"},
       "zero-byte.po:1:5: error: po-syntax: a 0x00 byte\n"},
  };
  for (const auto& c : kCases) {
    const RunResult result = run(c.first);
    EXPECT_EQ(result.exit_status, 1) << c.first[1] << " " << c.first[2];
    EXPECT_EQ(result.out, "") << c.first[1] << " " << c.first[2];
    EXPECT_EQ(result.err, c.second) << c.first[1] << " " << c.first[2];
  }
}

}  // namespace
