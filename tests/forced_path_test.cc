// VLDSTRC_FORCE_PATH on the built programs: every path the processor has gives the same output
// and the same table, and a path that a run cannot take is refused before any file is touched.
// When the tests themselves run with the variable set, as ctest runs the tests of the built
// programs once for each path, a path this processor lacks skips every test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "expected_output.h"
#include "run_program.h"
#include "scan_paths.h"
#include "scratch_dir.h"
#include "string_table.h"
#include "table_writer.h"

namespace {

// Skips every test when the force variable of the tests' own environment, which the programs
// they start inherit, names a path that this processor lacks: each run would be refused.
class ForcedPathEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const PathSelection& selection = scan_path_selection();
    if (selection.force == PathForce::kUnavailable) {
      GTEST_SKIP() << kForcePathVariable << " names " << selection.forced_name
                   << ", which this processor lacks";
    }
    ASSERT_NE(selection.force, PathForce::kUnknownName)
        << kForcePathVariable << " names " << selection.forced_name << ", which is no path";
  }
};

[[maybe_unused]] testing::Environment* const kForcedPathEnvironment =
    testing::AddGlobalTestEnvironment(new ForcedPathEnvironment);

constexpr char kTableName[] = "VLDRES.STR";
constexpr char kOldTable[] = "an older table";

// A source for every decoder: the example's lines and lines with escapes of every kind at
// every offset of a word, some ending in CR LF, and a final 0x1A.
std::string varied_source() {
  const char* const kEscapes[] = {"\\n", "\\\\",  "\\x41", "\\x4",   "\\xg", "\\101",
                                  "\\0", "\\256", "\\q",   "\\\\\\", "\\t",  "\\"};
  std::string source = read_file(VLDSTRC_EXAMPLE);
  for (size_t i = 0; i < 200; ++i) {
    source += std::string(i % 70, 'a') + kEscapes[i % std::size(kEscapes)] + "b";
    if (i % 17 == 0) source += std::string(1, '\0') + "after a NUL";
    source += i % 3 == 0 ? "\r\n" : "\n";
  }
  return source + "\x1A";
}

// The environment setting that forces `name`.
std::string forcing(const std::string& name) {
  return std::string(kForcePathVariable) + "=" + name;
}

// What a run printed and left behind.
struct Outcome {
  RunResult run;
  std::string table;
};

// vldstrc in `scratch` with the environment settings `environment`.
Outcome compile_with(const ScratchDir& scratch, const std::vector<std::string>& environment) {
  RunOptions options;
  options.environment = environment;
  Outcome outcome{run_program(scratch.dir(), options), ""};
  try_read_file(scratch.path(kTableName), &outcome.table);
  return outcome;
}

// vldstr COMMAND... in `scratch` with the environment settings `environment`.
RunResult vldstr_with(const ScratchDir& scratch, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  RunOptions options;
  options.program = VLDSTR_PROGRAM;
  options.args = args;
  options.environment = environment;
  return run_program(scratch.dir(), options);
}

TEST(ForcedPath, EveryPathTheProcessorHasPrintsAndWritesTheSame) {
  ScratchDir scratch;
  write_file(scratch.path("VLDDLL.STR"), varied_source());
  // An empty value is no force: the fastest path, as with none.
  const Outcome fastest = compile_with(scratch, {forcing("")});
  EXPECT_TRUE(fastest.table == compile_with(scratch, {}).table);
  ASSERT_EQ(fastest.run.exit_status, 0) << fastest.run.out;
  const char* const kCommands[] = {"check", "verify"};
  std::vector<RunResult> commands;
  for (const char* command : kCommands) commands.push_back(vldstr_with(scratch, {command}, {}));
  ASSERT_EQ(commands[1].exit_status, 0) << commands[1].err;
  for (const ScanPath path : kScanPaths) {
    if (!scan_path_available(path)) continue;
    const std::vector<std::string> environment = {forcing(scan_path_name(path))};
    const Outcome forced = compile_with(scratch, environment);
    EXPECT_EQ(forced.run.exit_status, 0) << scan_path_name(path);
    EXPECT_EQ(forced.run.out, fastest.run.out) << scan_path_name(path);
    EXPECT_EQ(forced.run.err, "") << scan_path_name(path);
    EXPECT_TRUE(forced.table == fastest.table) << scan_path_name(path);
    for (size_t i = 0; i < std::size(kCommands); ++i) {
      const RunResult run = vldstr_with(scratch, {kCommands[i]}, environment);
      const std::string where = std::string(kCommands[i]) + ", " + scan_path_name(path);
      EXPECT_EQ(run.exit_status, commands[i].exit_status) << where;
      EXPECT_EQ(run.out, commands[i].out) << where;
      EXPECT_EQ(run.err, commands[i].err) << where;
    }
  }
}

// Runs both programs with `environment`, which they must refuse with `reason`, the end of the
// message after the value: vldstrc after its banner, with nothing else done, vldstr on standard
// error before any command.
void expect_refused(const std::vector<std::string>& environment, const std::string& value,
                    const std::string& reason) {
  ScratchDir scratch;
  write_file(scratch.path("VLDDLL.STR"), read_file(VLDSTRC_EXAMPLE));
  write_file(scratch.path(kTableName), kOldTable);
  const Outcome compiled = compile_with(scratch, environment);
  EXPECT_EQ(compiled.run.exit_status, 1) << value;
  EXPECT_EQ(compiled.run.out, std::string(kBanner) + "\n **VLDSTRC_FORCE_PATH names " + value +
                                  ", " + reason + "!\n");
  EXPECT_EQ(compiled.run.err, "") << value;
  EXPECT_EQ(compiled.table, kOldTable) << value;
  EXPECT_FALSE(path_exists(scratch.path("VLDRES.STR.tmp"))) << value;
  const RunResult checked = vldstr_with(scratch, {"check"}, environment);
  EXPECT_EQ(checked.exit_status, 2) << value;
  EXPECT_EQ(checked.out, "") << value;
  EXPECT_EQ(checked.err, "vldstr: VLDSTRC_FORCE_PATH names " + value + ", " + reason + "\n");
}

TEST(ForcedPath, ANameOfNoPathIsRefused) {
  for (const char* value : {"bogus", "AVX2", "sse2 ", "avx512,avx2"}) {
    expect_refused({forcing(value)}, value, "which is none of plain, sse2, avx2 and avx512");
  }
}

TEST(ForcedPath, APathTheProcessorLacksIsRefused) {
  struct Case {
    ScanPath path;
    std::vector<std::string> environment;  // besides the force
  };
  std::vector<Case> cases;
  for (const ScanPath path : kScanPaths) {
    if (!scan_path_available(path)) cases.push_back(Case{path, {}});
  }
  // The C library's tunables take a feature away from the programs, where they read its record.
  if (paths_follow_glibc_tunables() && scan_path_available(ScanPath::kAvx2)) {
    cases.push_back(Case{ScanPath::kAvx2, {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX512BW"}});
  }
  if (paths_follow_glibc_tunables() && scan_path_available(ScanPath::kAvx512)) {
    cases.push_back(Case{ScanPath::kAvx512, {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512BW"}});
  }
  if (cases.empty()) GTEST_SKIP() << "this processor has every path, and no tunable takes one";
  for (Case& c : cases) {
    c.environment.push_back(forcing(scan_path_name(c.path)));
    expect_refused(c.environment, scan_path_name(c.path), "which this processor lacks");
  }
}

// VLDSTRC_FORCE_WRITE keeps only the table writer's fast calls it names: each choice writes the
// same table with the same messages, and a table whose source shrinks much in decoding keeps no
// room reserved past its end.
TEST(ForcedWrite, EveryChoiceWritesTheSameTable) {
  ScratchDir scratch;
  // Four source bytes to one table byte.
  std::string source;
  for (size_t i = 0; i < kRequiredStrings; ++i) {
    for (size_t j = 0; j < 1000; ++j) source += "\\x41";
    source += "\n";
  }
  write_file(scratch.path("VLDDLL.STR"), source);
  const Outcome fastest = compile_with(scratch, {});
  ASSERT_EQ(fastest.run.exit_status, 0) << fastest.run.out;
  EXPECT_EQ(fastest.run.out, std::string(kBanner) + success_message(kRequiredStrings));
  EXPECT_EQ(fastest.table.size(), kHeaderSize + kRequiredStrings * 1001);
  // An empty value is no force, as for the processor path.
  for (const char* value : {"", "plain", "thread", "uncached", "reserve", "sync",
                            "reserve,uncached,thread", "sync,thread"}) {
    const Outcome forced = compile_with(scratch, {std::string(kForceWriteVariable) + "=" + value});
    EXPECT_EQ(forced.run.exit_status, 0) << value;
    EXPECT_EQ(forced.run.out, fastest.run.out) << value;
    EXPECT_EQ(forced.run.err, "") << value;
    EXPECT_TRUE(forced.table == fastest.table) << value;
#ifndef _WIN32
    struct stat status;
    ASSERT_EQ(::stat(scratch.path(kTableName).c_str(), &status), 0);
    EXPECT_LT(static_cast<uint64_t>(status.st_blocks) * 512, source.size() / 2)
        << value << ": room reserved for the source is kept past the table";
#endif
  }
}

// A table of more than two steps of the early syncs, which a table of the example never
// reaches: written the same with them and without, with the writer's other calls or none.
TEST(ForcedWrite, ATableOfSeveralSyncStepsIsTheSameWithEveryChoice) {
  ScratchDir scratch;
  std::string source;
  const std::string line = std::string(999, 'x') + "\n";
  while (source.size() < 2 * kTableSyncStep + (kTableSyncStep / 2)) source += line;
  write_file(scratch.path("VLDDLL.STR"), source);
  const Outcome plain = compile_with(scratch, {std::string(kForceWriteVariable) + "=plain"});
  ASSERT_EQ(plain.run.exit_status, 0) << plain.run.out;
  EXPECT_EQ(plain.table.size(), kHeaderSize + source.size());
  for (const char* value : {"", "sync", "thread,sync", "uncached,sync", "reserve,sync"}) {
    const Outcome forced = compile_with(scratch, {std::string(kForceWriteVariable) + "=" + value});
    EXPECT_EQ(forced.run.exit_status, 0) << value;
    EXPECT_EQ(forced.run.out, plain.run.out) << value;
    EXPECT_TRUE(forced.table == plain.table) << value;
  }
}

TEST(ForcedWrite, ANameOfNoFeatureIsRefusedBeforeAnyFileIsTouched) {
  for (const char* value : {"bogus", "Plain", "thread,,reserve", "thread,thread", ","}) {
    ScratchDir scratch;
    write_file(scratch.path("VLDDLL.STR"), read_file(VLDSTRC_EXAMPLE));
    write_file(scratch.path(kTableName), kOldTable);
    const Outcome compiled =
        compile_with(scratch, {std::string(kForceWriteVariable) + "=" + value});
    EXPECT_EQ(compiled.run.exit_status, 1) << value;
    EXPECT_EQ(compiled.run.out, std::string(kBanner) + "\n **VLDSTRC_FORCE_WRITE names " + value +
                                    ", which is neither plain nor a list of thread, uncached, "
                                    "reserve and sync!\n");
    EXPECT_EQ(compiled.run.err, "") << value;
    EXPECT_EQ(compiled.table, kOldTable) << value;
    EXPECT_FALSE(path_exists(scratch.path("VLDRES.STR.tmp"))) << value;
  }
}

TEST(ForcedPath, TheTunablesTakeAwayOnlyThePathsTheyName) {
  if (!paths_follow_glibc_tunables() || !scan_path_available(ScanPath::kAvx2)) {
    GTEST_SKIP() << "no tunable takes a path away in this build on this processor";
  }
  ScratchDir scratch;
  write_file(scratch.path("VLDDLL.STR"), read_file(VLDSTRC_EXAMPLE));
  const Outcome compiled =
      compile_with(scratch, {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX512BW", forcing("sse2")});
  EXPECT_EQ(compiled.run.exit_status, 0);
  EXPECT_EQ(compiled.run.out, std::string(kBanner) + success_message(kRequiredStrings));
}

}  // namespace
