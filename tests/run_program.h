// Running a built program for end-to-end tests: in a given directory, under a file size limit,
// with its standard output and standard error caught whole. The programs under test are
// VLDSTRC_PROGRAM and VLDSTR_PROGRAM.
#ifndef VLDSTRC_TESTS_RUN_PROGRAM_H_
#define VLDSTRC_TESTS_RUN_PROGRAM_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

struct RunOptions {
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE of the program
  std::vector<std::string> args;
  std::string program = VLDSTRC_PROGRAM;
  // Where standard output goes: a pipe whose bytes come back in RunResult::out, or, when
  // `stdout_path` is set, that file, created or emptied; or nowhere, descriptor 1 closed.
  std::string stdout_path;
  bool stdout_closed = false;
  // Run as the unprivileged user "nobody" when the tests run as root, whom file permissions do
  // not stop.
  bool unprivileged = false;
  rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS of the program
  // NAME=VALUE settings of the program's environment, over those of the tests' own.
  std::vector<std::string> environment;
};

// The default options but for the file size limit, or for the arguments.
RunOptions with_file_size_limit(rlim_t limit);
RunOptions with_args(std::vector<std::string> args);

struct RunResult {
  int exit_status = -1;  // -1 unless the program exited by itself
  int signal = 0;        // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// A started program and the read ends of the pipes its output goes to.
struct StartedProgram {
  pid_t pid = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts the program in `dir` with stdin on an empty pipe and the default action for SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and SIGXFSZ; a failure to start is a test failure and gives a pid of -1.
StartedProgram start_program(const std::string& dir, const RunOptions& options = {});

// Whether the program has ended, without waiting for it or collecting its status.
bool program_ended(const StartedProgram& program);

// Reads the program's output to its end and waits for it. A program that has not ended after
// a generous while is taken as hung, killed and reported as a test failure.
RunResult finish_program(StartedProgram* program);

// start_program and finish_program in one.
RunResult run_program(const std::string& dir, const RunOptions& options = {});

// vldstr run in this process with the arguments behind its name, in the current directory as
// it is, its output on `out`, which it closes, and its standard error caught in RunResult::err.
RunResult run_vldstr_on_stream(const std::vector<std::string>& args, FILE* out);

// run_vldstr_on_stream on an in-memory stream, whose bytes come back in RunResult::out.
RunResult run_vldstr_in_process(const std::vector<std::string>& args);

#endif  // VLDSTRC_TESTS_RUN_PROGRAM_H_
