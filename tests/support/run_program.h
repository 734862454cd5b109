// Running a built program for end-to-end tests: in a given directory, under a file size limit,
// with its standard input from a file or bytes and its standard output and standard error caught
// whole. The POSIX side (run_program.cc) and the Win32 side (run_program_win32.cc) start and
// finish a program; what they share is in run_program_common.cc. The programs under test are
// VLDSTRC_PROGRAM and VLDSTR_PROGRAM. A program that could not be started is told apart from one
// that ran: its run has no exit status, and is a test failure unless the caller expects it.
#ifndef VLDSTRC_TESTS_RUN_PROGRAM_H_
#define VLDSTRC_TESTS_RUN_PROGRAM_H_

#ifdef _WIN32
#include <cstdint>
#else
#include <sys/resource.h>
#include <sys/types.h>
#endif

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
// Windows has no resource limits of this kind: a run that asks for one fails to start.
using rlim_t = uint64_t;
constexpr rlim_t kNoLimit = UINT64_MAX;
// The process handle, as an integer.
using ProgramId = intptr_t;
#else
constexpr rlim_t kNoLimit = RLIM_INFINITY;
using ProgramId = pid_t;
#endif

struct RunOptions {
  rlim_t file_size_limit = kNoLimit;  // RLIMIT_FSIZE of the program
  std::vector<std::string> args;
  std::string program = VLDSTRC_PROGRAM;
  // Where standard output goes: a pipe whose bytes come back in RunResult::out, or, when
  // `stdout_path` is set, that file, created or emptied; or nowhere, descriptor 1 closed.
  std::string stdout_path;
  bool stdout_closed = false;
  // Where standard input comes from: an empty pipe, or, when `stdin_path` is set, that file, or,
  // when `stdin_bytes` is, a pipe that gives those bytes and then ends.
  std::string stdin_path;
  std::optional<std::string> stdin_bytes;
  // Run as the unprivileged user "nobody" when the tests run as root, whom file permissions do
  // not stop. Nobody may be unable to reach the program or `dir`: see prepare_unprivileged_run.
  bool unprivileged = false;
  rlim_t address_space_limit = kNoLimit;  // RLIMIT_AS of the program
  // A start that fails (the directory, a limit, the change of user or the exec) is a test
  // failure unless this is set.
  bool start_may_fail = false;
  // NAME=VALUE settings of the program's environment, over those of the tests' own.
  std::vector<std::string> environment;
  // The output as the program wrote it. Otherwise, on Windows, the CR LF that a text stream
  // writes for each newline comes back as LF, so that the tests compare the same texts there.
  bool raw_output = false;
  // A run that has not ended by then is taken as hung, killed and reported as a test failure;
  // it is no time limit on speed.
  std::chrono::milliseconds timeout = std::chrono::minutes(2);
  // Windows: the program shares a console of the tests' own, in their process group, and
  // interrupt_program sends that console a Ctrl-C (which the tests ignore), in place of a
  // Ctrl-Break to a process group of the program's own, which wine cannot send. No change on
  // POSIX.
  bool console_interrupt = false;
  // POSIX: signals the program starts with ignored, as a shell's background job starts with
  // SIGINT and SIGQUIT. Windows has no such signals: a run that asks for them fails to start.
  std::vector<int> ignored_signals;
};

// The default options but for the file size limit, or for the arguments.
RunOptions with_file_size_limit(rlim_t limit);
RunOptions with_args(std::vector<std::string> args);

struct RunResult {
  // False when the program never ran: its start failed, `start_failure` says at which step and
  // why, and there is no output or status of the program's below.
  bool started = false;
  std::string start_failure;
  int exit_status = -1;  // -1 unless the program exited by itself
  int signal = 0;        // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// A started program and the read ends of the pipes its output goes to; a pid of -1 and the
// reason in `start_failure` when it could not be started.
struct StartedProgram {
  ProgramId pid = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  std::string start_failure;
  bool raw_output = false;               // RunOptions::raw_output
  std::chrono::milliseconds timeout{0};  // RunOptions::timeout
  // The write end of standard input's pipe, and what is still to be written to it, for
  // RunOptions::stdin_bytes; finish_program writes it while it reads the output.
  int stdin_fd = -1;
  std::string stdin_bytes;
  // Windows: the process id, for the console's control events (`pid` holds the handle), and
  // RunOptions::console_interrupt.
  unsigned long process_id = 0;
  bool console_interrupt = false;
};

// Starts the program in `dir` with stdin on an empty pipe (unless the options say otherwise) and
// the default action for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGXFSZ; on Windows in a
// process group of its own, so that a Ctrl-Break can be sent to it alone. A step of the start
// that fails in the new process is reported back before the exec, so the program's own exit
// status is never taken for it.
StartedProgram start_program(const std::string& dir, const RunOptions& options = {});

// Why the program of `options` could not be started in `dir`, or "" when it could: every step
// of a start is taken (a `stdout_path` is created), but in place of the exec the program is
// only checked to be executable, so it does not run.
std::string start_failure_of(const std::string& dir, const RunOptions& options);

// Makes `options` a run as "nobody" of their program in `dir`, whose permissions the test has
// set. Where nobody may not execute the program as built (a parent directory of the build
// closed to others), a copy of it in `bin_dir`, a directory of the test's own, opened to
// others, takes its place. Returns "" when nobody can then start it in `dir`, or else why not,
// for the test to skip with.
std::string prepare_unprivileged_run(const std::string& bin_dir, const std::string& dir,
                                     RunOptions* options);

// Whether the program has ended, without waiting for it or collecting its status.
bool program_ended(const StartedProgram& program);

// Interrupts the program as a user at its console would: SIGINT, or on Windows a Ctrl-Break (a
// Ctrl-C with RunOptions::console_interrupt).
// False, with the reason in `why`, when the interrupt could not be sent.
bool interrupt_program(const StartedProgram& program, std::string* why);

// The exit status of a program that an interrupt ended: on Windows STATUS_CONTROL_C_EXIT; on
// POSIX the program ends by the signal itself, with no exit status.
#ifdef _WIN32
constexpr int kInterruptedExitStatus = static_cast<int>(0xC000013Au);
#endif

// Reads the program's output to its end, writes it its standard input's bytes, and waits for it.
// A program that has not ended by its RunOptions::timeout is taken as hung, killed and reported
// as a test failure.
RunResult finish_program(StartedProgram* program);

// start_program and finish_program in one.
RunResult run_program(const std::string& dir, const RunOptions& options = {});

// Empty where the program can be run under RunOptions' resource limits, or else the reason for a
// test that needs them to skip: Windows has none of that kind.
std::string resource_limits_missing();

// Whether this build's programs, and the tests themselves, run under an emulator: a cross
// build's, through its CMAKE_CROSSCOMPILING_EMULATOR.
bool programs_run_emulated();

// Empty where iconv converts the single-byte encodings the tests use, or else the reason for
// those tests to skip: a cross build's C library run under an emulator may find no conversion
// modules for its own processor. A build that runs by itself never skips for it.
std::string encodings_missing_under_emulation();

// vldstr run in this process with the arguments behind its name, in the current directory as
// it is, its output on `out`, which it closes, and its standard error caught in RunResult::err.
RunResult run_vldstr_on_stream(const std::vector<std::string>& args, FILE* out);

// run_vldstr_on_stream on an in-memory stream, whose bytes come back in RunResult::out.
RunResult run_vldstr_in_process(const std::vector<std::string>& args);

#endif  // VLDSTRC_TESTS_RUN_PROGRAM_H_
