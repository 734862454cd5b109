// vldstr in constant memory: every command runs under an address-space limit far below the
// size of its input, on the inputs that would make a command hold the whole file or an object
// per line or finding, and says that it ran out of memory rather than abort when the limit is
// too tight even for that. The built program runs by its path, since a limit applies to a whole
// process; the sanitizer build skips these tests, as its shadow memory needs the address space.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "escape_encoder.h"
#include "output_file.h"
#include "product.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "string_table.h"

namespace {

// Far below every input here, well above the 6 MiB the program needs to start.
constexpr rlim_t kAddressSpace = 16u << 20;
constexpr size_t kMiB = 1u << 20;

// A source of at least `size` bytes, one string a line with CR LF, and the number of its
// lines. One line in 64 holds a '\v', which check warns about; the others hold escapes that
// it does not, and end in a byte that list spells \xE9, before a hex digit on the next line.
std::string generated_source(size_t size, uint32_t* lines) {
  std::string source;
  source.reserve(size + 100);
  *lines = 0;
  while (source.size() < size) {
    const std::string number = std::to_string(*lines);
    source += *lines % 64 == 0 ? "Bell\\v " + number + "\r\n"
                               : "Delete\\t\\\"file " + number + "\\\"? \xC3\xA9 Caf\\xE9\r\n";
    ++*lines;
  }
  return source;
}

class VldstrMemory : public testing::Test {
 protected:
  void SetUp() override {
#ifdef VLDSTRC_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
#endif
    const std::string no_limits = resource_limits_missing();
    if (!no_limits.empty()) GTEST_SKIP() << no_limits;
  }

  // Runs vldstr with `args` in the scratch directory, within `address_space` bytes.
  RunResult run(const std::vector<std::string>& args, rlim_t address_space = kAddressSpace) {
    RunOptions options;
    options.program = VLDSTR_PROGRAM;
    options.args = args;
    options.address_space_limit = address_space;
    return run_program(scratch_.dir(), options);
  }

  // Compiles the scratch directory's source with vldstrc, which has no limit.
  void compile() {
    const RunResult compiled = run_program(scratch_.dir(), RunOptions{});
    ASSERT_EQ(compiled.exit_status, 0) << compiled.out;
  }

  // Writes the pair REF.STR and TR.STR of `lines` strings each; within `address_space`,
  // compare finds them clean, and the PO file that po export makes of them, tr.po, imports back
  // to `translation`. Returns the export's and the import's runs, for what else a test asks.
  std::pair<RunResult, RunResult> expect_clean_round_trip(const std::string& reference,
                                                          const std::string& translation,
                                                          uint32_t lines, rlim_t address_space) {
    write_file(scratch_.path("REF.STR"), reference);
    write_file(scratch_.path("TR.STR"), translation);
    const RunResult compare = run({"compare", "REF.STR", "TR.STR"}, address_space);
    EXPECT_EQ(compare.exit_status, 0) << compare.err;
    EXPECT_EQ(compare.err, "");
    EXPECT_EQ(compare.out, "TR.STR: " + std::to_string(lines) +
                               " strings compared, 0 errors, 0 warnings, 0 untranslated\n");

    const RunResult exported =
        run({"po", "export", "--translation", "TR.STR", "REF.STR"}, address_space);
    EXPECT_EQ(exported.exit_status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    write_file(scratch_.path("tr.po"), exported.out);

    const RunResult imported = run({"po", "import", "REF.STR", "tr.po"}, address_space);
    EXPECT_EQ(imported.exit_status, 0) << imported.err;
    EXPECT_TRUE(imported.out == translation)
        << imported.out.size() << " bytes, not " << translation.size();
    return {exported, imported};
  }

  ScratchDir scratch_;
};

// A SARIF log numbers its fingerprints by a fixed table of counters: check holds nothing per
// finding there either, though a million lines each give a finding about a text of its own.
TEST_F(VldstrMemory, CheckHoldsNothingPerFindingInSarifEither) {
  std::string source;
  for (uint32_t i = 0; i < 1000000; ++i) source += "String " + std::to_string(i) + " \\q\n";
  write_file(scratch_.path(kSourceName), source);
  RunOptions options;
  options.program = VLDSTR_PROGRAM;
  options.args = {"check", "--format=sarif"};
  options.address_space_limit = kAddressSpace;
  options.stdout_path = "/dev/null";  // 370 MB of log
  const RunResult sarif = run_program(scratch_.dir(), options);
  EXPECT_EQ(sarif.exit_status, 0) << sarif.err;
  EXPECT_EQ(sarif.err, "");
}

// A source and table of 64 MiB: four times the address space the commands get.
TEST_F(VldstrMemory, EveryCommandRunsOnAGeneratedSourceFarLargerThanItsAddressSpace) {
  uint32_t lines = 0;
  write_file(scratch_.path(kSourceName), generated_source(64 * kMiB, &lines));
  compile();
  const std::string count = std::to_string(lines);
  const std::string warnings = std::to_string((lines + 63) / 64 + 1);  // and the string count

  const RunResult check = run({"check"});
  EXPECT_EQ(check.exit_status, 0);  // warnings alone
  EXPECT_EQ(check.err, "");
  const std::string summary =
      "VLDDLL.STR: " + count + " strings, 0 errors, " + warnings + " warnings, 0 notes\n";
  ASSERT_GE(check.out.size(), summary.size());
  EXPECT_EQ(check.out.substr(check.out.size() - summary.size()), summary);
  EXPECT_EQ(check.out.find("VLDDLL.STR:1:5: warning: backslash: string 0: '\\v' has no meaning"),
            0u);

  const RunResult verify = run({"verify"});
  EXPECT_EQ(verify.exit_status, 0);
  EXPECT_EQ(verify.err, "");
  EXPECT_EQ(verify.out, "VLDRES.STR matches VLDDLL.STR (" + count + " strings)\n");

  const RunResult list = run({"list"});
  EXPECT_EQ(list.exit_status, 0);
  EXPECT_EQ(list.err, "");
  const std::string last_line = "\n" + std::to_string(lines - 1) + " ";
  EXPECT_NE(list.out.find(last_line, list.out.size() - 100), std::string::npos);
  const std::string around_64 =
      " \"Delete\\t\\\"file 63\\\"? \xC3\xA9 Caf\\xE9\"\n  64    1649     8 \"Bellv 64\"\n";
  EXPECT_NE(list.out.find(around_64), std::string::npos);

  const RunResult stats = run({"stats"});
  EXPECT_EQ(stats.exit_status, 0);
  EXPECT_EQ(stats.err, "");
  EXPECT_NE(stats.out.find("\nstring_count    " + count + "\n"), std::string::npos);

  // The decompiled source, verified against the table under the same limit.
  const RunResult decompile = run({"decompile"});
  EXPECT_EQ(decompile.exit_status, 0);
  EXPECT_EQ(decompile.err, "");
  write_file(scratch_.path("REBUILT.STR"), decompile.out);
  const RunResult rebuilt = run({"verify", "REBUILT.STR"});
  EXPECT_EQ(rebuilt.exit_status, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "VLDRES.STR matches REBUILT.STR (" + count + " strings)\n");
}

// The inputs that made the commands grow: a line object per empty line, a finding object per
// escape, a file read whole only to find its header wrong, a device that never ends, strings
// longer than the address space.
TEST_F(VldstrMemory, InputsThatOnceTookGigabytesRunWithinTheLimit) {
  if (programs_run_emulated()) {
    GTEST_SKIP() << "an address-space limit bounds the emulator with the program, not the "
                    "program alone";
  }
  write_file(scratch_.path("EMPTY.STR"), std::string(8 * kMiB, '\n'));
  std::string escapes;
  for (size_t i = 0; i < kMiB / 2; ++i) escapes += "\\v";
  write_file(scratch_.path("ESCAPES.STR"), escapes);
  // A sparse file of 3 GiB, all zero: its header gives no strings.
  write_file(scratch_.path("HUGE.STR"), "");
  std::error_code error;
  std::filesystem::resize_file(scratch_.path("HUGE.STR"), uintmax_t{3} << 30, error);
  ASSERT_FALSE(error) << error.message();

  // An empty line compiles to a 0x00 alone.
  std::string empty_table(kHeaderSize, '\0');
  encode_header({8 * kMiB, 8 * kMiB, 3, 4}, reinterpret_cast<uint8_t*>(&empty_table[0]));
  empty_table.append(8 * kMiB, '\0');
  write_file(scratch_.path("EMPTY.TAB"), empty_table);

  const struct {
    std::vector<std::string> args;
    int status;
    std::string out_end;  // the end of standard output
    std::string err;
  } kCases[] = {
      {{"check", "EMPTY.STR"},
       0,
       "EMPTY.STR:993:1: warning: string-count: 8388608 strings, more than the 992 of version 3.4: "
       "the compiler warns "
       "and writes them all\nEMPTY.STR: 8388608 strings, 0 errors, 1 warning, 0 notes\n",
       ""},
      {{"verify", "EMPTY.STR", "EMPTY.TAB"},
       0,
       "EMPTY.TAB matches EMPTY.STR (8388608 strings)\n",
       ""},
      {{"stats", "EMPTY.TAB"}, 0, "empty strings   8388608\n", ""},
      {{"check", "ESCAPES.STR"},
       0,
       "ESCAPES.STR:1:1048575: warning: backslash: string 128: '\\v' has no meaning: the compiler "
       "keeps the v\n"
       "ESCAPES.STR:1:1: warning: string-count: 129 strings, fewer than the 992 of version 3.4: "
       "the compiler "
       "refuses the file\n"
       "ESCAPES.STR: 129 strings, 0 errors, 524417 warnings, 0 notes\n",
       ""},
      {{"list", "/dev/zero"},
       2,
       "",
       "vldstr: cannot read /dev/zero as a table: not a regular file, so its size cannot be "
       "checked against its header\n"},
      // compare and po hold what they read, of any size: an endless input, or the millions of
      // strings of EMPTY.STR, read first, grow them until memory runs out, which is said.
      // compare's strings of /dev/zero are empty, one for each 8191 bytes read.
      {{"compare", "/dev/zero", "EMPTY.STR"}, 2, "", "vldstr: out of memory\n"},
      {{"compare", "EMPTY.STR", "/dev/zero"}, 2, "", "vldstr: out of memory\n"},
      {{"po", "export", "/dev/zero"}, 2, "", "vldstr: out of memory\n"},
      {{"po", "export", "--translation", "/dev/zero", "EMPTY.STR"},
       2,
       "",
       "vldstr: out of memory\n"},
      {{"po", "import", "EMPTY.STR", "/dev/zero"}, 2, "", "vldstr: out of memory\n"},
  };
  for (const auto& c : kCases) {
    const RunResult result = run(c.args);
    const std::string where = c.args[0] + " " + c.args[1] + " " + c.args.back();
    EXPECT_EQ(result.signal, 0) << where;
    EXPECT_EQ(result.exit_status, c.status) << where;
    EXPECT_EQ(result.err, c.err) << where;
    ASSERT_GE(result.out.size(), c.out_end.size()) << where;
    EXPECT_EQ(result.out.substr(result.out.size() - c.out_end.size()), c.out_end) << where;
  }
  // Running out while -o's file is written leaves the old file as it was, and nothing beside it.
  write_file(scratch_.path("old.po"), "old\n");
  const RunResult into_file = run({"po", "export", "-o", "old.po", "/dev/zero"});
  EXPECT_EQ(into_file.exit_status, 2);
  EXPECT_EQ(into_file.err, "vldstr: out of memory\n");
  EXPECT_EQ(read_file(scratch_.path("old.po")), "old\n");
  EXPECT_FALSE(std::filesystem::exists(scratch_.path("old.po") + kOutputTempSuffix));
  // An endless standard input, as `yes | vldstr compare REF.STR -` gives one, grows compare's
  // strings until memory runs out.
  write_file(scratch_.path("REF.STR"), "Yes\r\n");
  RunOptions endless;
  endless.program = VLDSTR_PROGRAM;
  endless.args = {"compare", "REF.STR", "-"};
  endless.stdin_path = "/dev/zero";
  endless.address_space_limit = kAddressSpace;
  const RunResult from_stdin = run_program(scratch_.dir(), endless);
  EXPECT_EQ(from_stdin.signal, 0);
  EXPECT_EQ(from_stdin.exit_status, 2);
  EXPECT_EQ(from_stdin.err, "vldstr: out of memory\n");
  EXPECT_EQ(from_stdin.out, "");
  for (const char* command : {"list", "stats", "decompile"}) {
    const RunResult result = run({command, "HUGE.STR"});
    EXPECT_EQ(result.exit_status, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.err,
              "vldstr: HUGE.STR: damaged: the header gives 0 bytes of strings, the file holds "
              "3221225460\n")
        << command;
  }
}

// compare and po hold a source's strings in memory, in memory that grows with them: a pair
// far larger than the 2 MiB they once refused compares clean and goes through po and back to
// the same translation, within an address space a hundred times the pair's size.
TEST_F(VldstrMemory, ComparesAndRoundTripsThroughPoAPairOfAnySize) {
  std::string reference;
  std::string translation;
  uint32_t lines = 0;
  while (reference.size() < 3 * kMiB) {
    const std::string number = std::to_string(lines);
    reference += "&Delete %d files of folder " + number + "?\\tCtrl+D\r\n";
    translation += "&L\xC3\xB6sche %d Dateien aus Ordner " + number + "?\\tCtrl+D\r\n";
    ++lines;
  }
  const auto [exported, imported] =
      expect_clean_round_trip(reference, translation, lines, 100 * 4 * kMiB);
  EXPECT_NE(exported.out.find("#. string " + std::to_string(lines - 1) + "\n"), std::string::npos);
  EXPECT_EQ(imported.err.find("vldstr: tr.po: " + std::to_string(lines) + " translated, "), 0u)
      << imported.err;
}

// Inputs past the 32 MiB that compare and po once refused, read in memory that grows with
// them: a pair of long strings compares clean, and the PO file made of it, read whole and more
// than twice that size, imports back to the same translation.
TEST_F(VldstrMemory, ReadsInputsPastTheSizeOnceRefused) {
  std::string filler;
  for (size_t i = 0; i < 4000; ++i) filler += static_cast<char>('a' + i % 26);
  std::string reference;
  std::string translation;
  uint32_t lines = 0;
  while (reference.size() <= 34 * kMiB) {
    const std::string number = std::to_string(lines);
    reference += "Line " + number + ": " + filler + "\r\n";
    translation += "Zeile " + number + ": " + filler + "\r\n";
    ++lines;
  }
  const auto [exported, imported] =
      expect_clean_round_trip(reference, translation, lines, rlim_t{1} << 30);
  EXPECT_GT(exported.out.size(), 2 * translation.size());
}

// A table whose first string and whose last, which takes the extra pieces of a string that
// held 0x00 bytes, are each longer than the address space: list and decompile spell them a
// block at a time.
TEST_F(VldstrMemory, StringsLongerThanTheLimitAreSpelledAPartAtATime) {
  const std::string first(24 * kMiB, 'a');
  std::string last;
  for (size_t i = 0; i < 8 * kMiB; ++i) last += std::string("b\\\0", 3);
  last.pop_back();  // the final 0x00 ends the string
  std::string table(kHeaderSize, '\0');
  table += first + '\0' + std::string(kExpectedStringCount - 2, '\0') + last + '\0';
  encode_header({kExpectedStringCount, static_cast<uint32_t>(table.size() - kHeaderSize), 3, 4},
                reinterpret_cast<uint8_t*>(&table[0]));
  write_file(scratch_.path(kTableName), table);

  const RunResult list = run({"list"});
  EXPECT_EQ(list.exit_status, 0);
  const std::string first_line = "   0      12 25165824 \"" + first + "\"\n";
  EXPECT_EQ(list.out.substr(0, first_line.size()), first_line);
  const std::string last_line = "\n 991 25166827     2 \"b\\\\\"\n";
  ASSERT_GE(list.out.size(), last_line.size());
  EXPECT_EQ(list.out.substr(list.out.size() - last_line.size()), last_line);
  EXPECT_EQ(list.err.find("vldstr: VLDRES.STR: 8388607 more 0x00 bytes than the header's 992 "
                          "strings"),
            0u);

  const RunResult decompile = run({"decompile"});
  EXPECT_EQ(decompile.exit_status, 1);
  // Both in their shortest spelling, which for the first is the string itself.
  std::string source = first + "\r\n";
  for (uint32_t i = 1; i + 1 < kExpectedStringCount; ++i) source += "\r\n";
  source += encode_escapes_compact(reinterpret_cast<const uint8_t*>(last.data()), last.size());
  source += "\r\n";
  EXPECT_TRUE(decompile.out == source) << decompile.out.size() << " bytes, not " << source.size();
  EXPECT_EQ(decompile.err,
            "vldstr: VLDRES.STR: 8388607 more 0x00 bytes than the header's 992 strings: some "
            "string held a 0x00 byte and the table cannot tell which; the last line joins the "
            "last 8388608 pieces with \\x00, which compiles to the same bytes\n"
            "vldstr: VLDRES.STR: 2 strings, the first string 0, are too long for any source "
            "line: the compiler cannot have written them, and their lines will be split\n");
}

// From a limit too tight to start the program to one it runs in: every run ends by itself,
// with the command's own outcome or with exit status 2 and the reason, never by a signal.
TEST_F(VldstrMemory, RunningOutOfMemoryIsSaidNeverThrown) {
  if (programs_run_emulated()) {
    GTEST_SKIP() << "an address-space limit bounds the emulator with the program, not the "
                    "program alone";
  }
  std::string source;
  for (uint32_t i = 0; i < kExpectedStringCount; ++i)
    source += "String " + std::to_string(i) + "\r\n";
  write_file(scratch_.path(kSourceName), source);
  compile();
  // po export opens iconv, whose tables may not load for want of memory: that is no unknown
  // encoding.
  const RunResult exported = run({"po", "export", "--encoding", "ISO-8859-1"}, kNoLimit);
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  write_file(scratch_.path("strings.po"), exported.out);
  const std::vector<std::vector<std::string>> kCommands = {
      {"check"},
      {"verify"},
      {"list"},
      {"stats"},
      {"decompile"},
      {"po", "export", "--encoding", "ISO-8859-1"},
      {"compare", kSourceName, kSourceName},
      {"po", "import", kSourceName, "strings.po"},
  };
  for (const std::vector<std::string>& command : kCommands) {
    std::string name;
    for (const std::string& word : command) name += (name.empty() ? "" : " ") + word;
    const RunResult unlimited = run(command, kNoLimit);
    ASSERT_EQ(unlimited.exit_status, 0) << name;
    for (rlim_t limit = 4 * kMiB; limit < kAddressSpace; limit += 128 * 1024) {
      const RunResult result = run(command, limit);
      const std::string where = name + " in " + std::to_string(limit) + " bytes";
      EXPECT_EQ(result.signal, 0) << where << "\n" << result.err;
      if (result.exit_status == 127) continue;  // the dynamic loader could not map a library
      if (result.exit_status == 0) {
        EXPECT_EQ(result.out, unlimited.out) << where;
        EXPECT_EQ(result.err, unlimited.err) << where;
        continue;
      }
      EXPECT_EQ(result.exit_status, 2) << where;
      EXPECT_EQ(result.err.find("vldstr: "), 0u) << where;
      EXPECT_EQ(result.err, "vldstr: out of memory\n") << where;
    }
    EXPECT_EQ(run(command).exit_status, 0) << name;
  }
}

}  // namespace
