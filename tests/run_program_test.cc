// The process runner of the end-to-end tests: a program that could not be started is reported
// as such, never as an exit status of its own, and a run as nobody reaches the program wherever
// it was built.
#include "run_program.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "expected_output.h"
#include "scratch_dir.h"

namespace {

constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";

TEST(RunProgram, AFailedStartIsReportedAsSuchAndNotAsAnExitStatus) {
  ScratchDir scratch;
  write_file(scratch.path("not-executable"), "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(scratch.path("not-executable").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string dir;
    std::string program;
    std::string stdout_path;
    std::string start_failure;
  };
  const Case cases[] = {
      {"no such program", scratch.dir(), scratch.path("missing"), "",
       "cannot execute " + scratch.path("missing") + ": No such file or directory"},
      // Root too needs an execute bit.
      {"program without execute permission", scratch.dir(), scratch.path("not-executable"), "",
       "cannot execute " + scratch.path("not-executable") + ": Permission denied"},
      {"no such directory", scratch.path("missing"), VLDSTRC_PROGRAM, "",
       "cannot change to the directory " + scratch.path("missing") + ": No such file or directory"},
      {"output file in no directory", scratch.dir(), VLDSTRC_PROGRAM, scratch.path("none/out"),
       "cannot open " + scratch.path("none/out") +
           " for standard output: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.program = c.program;
    options.stdout_path = c.stdout_path;
    options.start_may_fail = true;

    const RunResult result = run_program(c.dir, options);

    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.start_failure, c.start_failure);
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(start_failure_of(c.dir, options), c.start_failure) << "the trial start differs";
  }
}

// 127 is what a shell reports for a command it could not execute; from a program that ran it
// is an exit status like any other.
TEST(RunProgram, AProgramThatExitsWith127HasStarted) {
  ScratchDir scratch;
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "echo ran; exit 127"};

  const RunResult result = run_program(scratch.dir(), options);

  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.start_failure, "");
  EXPECT_EQ(result.exit_status, 127);
  EXPECT_EQ(result.out, "ran\n");
}

TEST(RunProgram, AnUnexpectedFailedStartIsATestFailure) {
  ScratchDir scratch;
  RunOptions options;
  options.program = scratch.path("missing");
  EXPECT_NONFATAL_FAILURE(run_program(scratch.dir(), options),
                          "the program did not start: cannot execute " + scratch.path("missing"));
  EXPECT_NONFATAL_FAILURE(
      {
        StartedProgram program = start_program(scratch.dir(), options);
        EXPECT_EQ(program.pid, -1);
        EXPECT_FALSE(finish_program(&program).started);
      },
      "the program did not start");
}

TEST(RunProgram, ATrialStartDoesNotRunTheProgram) {
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), repeated(kRequiredStrings, "ab\n"));

  EXPECT_EQ(start_failure_of(scratch.dir(), RunOptions{}), "");
  EXPECT_FALSE(path_exists(scratch.path(kTableName))) << "the trial ran the compiler";

  const RunResult result = run_program(scratch.dir());
  EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
  EXPECT_TRUE(path_exists(scratch.path(kTableName)));
}

// A build inside a directory that only its owner may enter, as root's home is: nobody cannot
// execute the program where it lies, and runs a copy of it instead.
TEST(RunProgram, AnUnprivilegedRunReachesAProgramBuiltInAClosedDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root changes to nobody";
  ScratchDir closed;  // mode 0700, as made
  ScratchDir work;
  ScratchDir bin;
  ASSERT_EQ(::chmod(work.dir().c_str(), 0755), 0);
  const std::string built = closed.path("vldstrc");
  std::error_code error;
  ASSERT_TRUE(std::filesystem::copy_file(VLDSTRC_PROGRAM, built, error)) << error.message();
  RunOptions options;
  options.program = built;
  options.unprivileged = true;
  const std::string as_built = start_failure_of(work.dir(), options);
  if (as_built.find("cannot change to the directory") == 0) {
    GTEST_SKIP() << "nobody cannot enter the scratch directories: " << as_built;
  }
  EXPECT_EQ(as_built, "cannot execute " + built + " as nobody: Permission denied");

  options.unprivileged = false;
  EXPECT_EQ(prepare_unprivileged_run(bin.dir(), work.dir(), &options), "");
  EXPECT_TRUE(options.unprivileged);
  EXPECT_EQ(options.program, bin.path("vldstrc"));
  const RunResult result = run_program(work.dir(), options);
  EXPECT_EQ(result.out, kBanner + std::string(kCannotOpen));
  EXPECT_EQ(result.exit_status, 1);
}

// Where nobody cannot enter the run's directory, no copy helps, and the reason says so.
TEST(RunProgram, AnUnprivilegedRunIntoAClosedDirectoryIsRefusedWithTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root changes to nobody";
  ScratchDir closed;  // mode 0700, as made
  ScratchDir bin;
  RunOptions options;
  const std::string reason = prepare_unprivileged_run(bin.dir(), closed.dir(), &options);
  EXPECT_EQ(reason.find("cannot change to the directory " + closed.dir() +
                        " as nobody: Permission denied"),
            0u)
      << reason;
}

}  // namespace
