// Running a built program for end-to-end tests: in a given directory, under a file size limit,
// with its standard output and standard error caught whole. The programs under test are
// VLDSTRC_PROGRAM and VLDSTR_PROGRAM.
#ifndef VLDSTRC_TESTS_RUN_PROGRAM_H_
#define VLDSTRC_TESTS_RUN_PROGRAM_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct RunOptions {
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE of the program
  std::vector<std::string> args;
  std::string program = VLDSTRC_PROGRAM;
  // Run as the unprivileged user "nobody" when the tests run as root, whom file permissions do
  // not stop.
  bool unprivileged = false;
  rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS of the program
};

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
// SIGTERM and SIGXFSZ; a failure to start is a test failure and gives a pid of -1.
StartedProgram start_program(const std::string& dir, const RunOptions& options = {});

// Whether the program has ended, without waiting for it or collecting its status.
bool program_ended(const StartedProgram& program);

// Reads the program's output to its end and waits for it. A program that has not ended after
// a generous while is taken as hung, killed and reported as a test failure.
RunResult finish_program(StartedProgram* program);

// start_program and finish_program in one.
RunResult run_program(const std::string& dir, const RunOptions& options = {});

#endif  // VLDSTRC_TESTS_RUN_PROGRAM_H_
