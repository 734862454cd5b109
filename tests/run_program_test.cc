// The process runner of the end-to-end tests: a program that could not be started is reported
// as such, never as an exit status of its own; standard input comes from a file or from bytes,
// a run that hangs is ended, and a run as nobody reaches the program wherever it was built.
#include "run_program.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "expected_output.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";

// The step that failed, and on POSIX the C library's words for why; Windows words it its own way.
testing::AssertionResult is_start_failure(const std::string& failure, const std::string& step,
                                          const std::string& posix_cause) {
#ifdef _WIN32
  static_cast<void>(posix_cause);
  if (failure.compare(0, step.size() + 2, step + ": ") == 0 && failure.size() > step.size() + 2) {
    return testing::AssertionSuccess();
  }
#else
  if (failure == step + ": " + posix_cause) return testing::AssertionSuccess();
#endif
  return testing::AssertionFailure()
         << "\"" << failure << "\" is not \"" << step << ": " << posix_cause << "\"";
}

TEST(RunProgram, AFailedStartIsReportedAsSuchAndNotAsAnExitStatus) {
  namespace fs = std::filesystem;
  ScratchDir scratch;
  // Neither an executable on Windows nor, without its execute bit, on POSIX.
  write_file(scratch.path("not-executable"), "#!/bin/sh\nexit 0\n");
  fs::permissions(scratch.path("not-executable"), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read |
                                                      fs::perms::others_read);
  struct Case {
    const char* name;
    std::string dir;
    std::string program;
    std::string stdout_path;
    std::string stdin_path;
    std::string step;
    std::string posix_cause;
  };
  const Case cases[] = {
      {"no such program", scratch.dir(), scratch.path("missing"), "", "",
       "cannot execute " + scratch.path("missing"), "No such file or directory"},
      // Root too needs an execute bit.
      {"program without execute permission", scratch.dir(), scratch.path("not-executable"), "", "",
       "cannot execute " + scratch.path("not-executable"), "Permission denied"},
      {"no such directory", scratch.path("missing"), VLDSTRC_PROGRAM, "", "",
       "cannot change to the directory " + scratch.path("missing"), "No such file or directory"},
      {"output file in no directory", scratch.dir(), VLDSTRC_PROGRAM, scratch.path("none/out"), "",
       "cannot open " + scratch.path("none/out") + " for standard output",
       "No such file or directory"},
      {"no such input file", scratch.dir(), VLDSTRC_PROGRAM, "", scratch.path("missing"),
       "cannot open " + scratch.path("missing") + " for standard input",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.program = c.program;
    options.stdout_path = c.stdout_path;
    options.stdin_path = c.stdin_path;
    options.start_may_fail = true;

    const RunResult result = run_program(c.dir, options);

    EXPECT_FALSE(result.started);
    EXPECT_TRUE(is_start_failure(result.start_failure, c.step, c.posix_cause));
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(start_failure_of(c.dir, options), result.start_failure) << "the trial start differs";
  }
}

// 127 is what a shell reports for a command it could not execute; from a program that ran it
// is an exit status like any other.
TEST(RunProgram, AProgramThatExitsWith127HasStarted) {
  ScratchDir scratch;
  RunOptions options;
#ifdef _WIN32
  const char* shell = std::getenv("ComSpec");
  if (shell == nullptr) GTEST_SKIP() << "no command interpreter in ComSpec";
  options.program = shell;
  options.args = {"/c", "echo ran& exit 127"};
#else
  options.program = "/bin/sh";
  options.args = {"-c", "echo ran; exit 127"};
#endif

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

// Standard input from a file, or from bytes far more than a pipe holds while the program writes
// as much output: the same report either way, named <stdin>. A program that ends without
// reading its input does not stop the run, nor end the tests.
TEST(RunProgram, StandardInputComesFromAFileOrFromBytes) {
  ScratchDir scratch;
  std::string source;
  for (int i = 0; i < 10000; ++i) source += "Bell\\v " + std::to_string(i) + "\n";
  write_file(scratch.path("IN.STR"), source);
  RunOptions options;
  options.program = VLDSTR_PROGRAM;
  options.args = {"check", "-"};
  options.stdin_path = scratch.path("IN.STR");
  const RunResult from_file = run_program(scratch.dir(), options);
  options.stdin_path.clear();
  options.stdin_bytes = source;
  const RunResult from_bytes = run_program(scratch.dir(), options);

  EXPECT_EQ(from_file.out.compare(0, 8, "<stdin>:"), 0) << from_file.out.substr(0, 200);
  EXPECT_GT(from_file.out.size(), source.size());
  // Compared as a whole, not printed: a megabyte of report.
  EXPECT_TRUE(from_bytes.out == from_file.out);
  EXPECT_EQ(from_bytes.err, from_file.err);
  EXPECT_EQ(from_bytes.exit_status, from_file.exit_status);

  RunOptions unread;
  unread.stdin_bytes = source;
  const RunResult compiled = run_program(scratch.dir(), unread);
  EXPECT_EQ(compiled.out, kBanner + std::string(kCannotOpen));
  EXPECT_EQ(compiled.exit_status, 1);
}

// A run that does not end by its timeout is killed, and is a test failure: here the program
// waits for the lock of its directory, which the test holds.
TEST(RunProgram, ARunThatHangsIsKilledAtItsTimeout) {
  ScratchDir scratch;
  Directory held;
  ASSERT_TRUE(open_directory(scratch.dir().c_str(), &held));
  ASSERT_TRUE(lock_directory(&held, "VLDRES.STR.lock", nullptr));
  write_file(scratch.path(kSourceName), repeated(kRequiredStrings, "ab\n"));
  RunOptions options;
  options.timeout = std::chrono::milliseconds(500);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(run_program(scratch.dir(), options),
                          "the program did not end in 500 ms and was killed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  close_directory(&held);
  EXPECT_FALSE(path_exists(scratch.path(kTableName)));
}

// A build inside a directory that only its owner may enter, as root's home is: nobody cannot
// execute the program where it lies, and runs a copy of it instead.
TEST(RunProgram, AnUnprivilegedRunReachesAProgramBuiltInAClosedDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no user nobody to run as";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only root changes to nobody";
  ScratchDir closed;  // mode 0700, as made
  ScratchDir work;
  ScratchDir bin;
  namespace fs = std::filesystem;
  fs::permissions(work.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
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
#endif
}

// Where nobody cannot enter the run's directory, no copy helps, and the reason says so.
TEST(RunProgram, AnUnprivilegedRunIntoAClosedDirectoryIsRefusedWithTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no user nobody to run as";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only root changes to nobody";
  ScratchDir closed;  // mode 0700, as made
  ScratchDir bin;
  RunOptions options;
  const std::string reason = prepare_unprivileged_run(bin.dir(), closed.dir(), &options);
  EXPECT_EQ(reason.find("cannot change to the directory " + closed.dir() +
                        " as nobody: Permission denied"),
            0u)
      << reason;
#endif
}

}  // namespace
