// Running the built program for end-to-end tests: in a temporary directory of the test's own,
// under a file size limit, with its standard output and standard error caught.
#ifndef VLDSTRC_TESTS_RUN_PROGRAM_H_
#define VLDSTRC_TESTS_RUN_PROGRAM_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

// A new, empty directory under the system's temporary directory; empty on failure.
std::string make_temp_dir();

// Removes `path` and everything below it.
void remove_tree(const std::string& path);

// The whole content of a file, and whether it could be read.
bool read_file(const std::string& path, std::string* bytes);

// Creates or replaces a file with `bytes`.
bool write_file(const std::string& path, const std::string& bytes);

// Whether anything, even a dangling link, stands at `path`.
bool path_exists(const std::string& path);

// A started program and the read ends of the pipes its output goes to.
struct StartedProgram {
  pid_t pid = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// How a program ended and what it printed.
struct ProgramRun {
  bool exited = false;  // ended by returning or exit(), not by a signal
  int exit_status = -1;
  int signal = 0;  // the signal that ended it, when it did not exit
  std::string out;
  std::string err;
};

// Starts the program (VLDSTRC_PROGRAM) in `dir` with SIGXFSZ ignored, so that passing
// `file_size_limit` fails the write instead of ending the process, and with the default action
// for every other signal.
StartedProgram start_program(const std::string& dir, rlim_t file_size_limit = RLIM_INFINITY);

// Whether the program has ended, without waiting for it or collecting its status.
bool program_ended(const StartedProgram& program);

// Reads the program's output to its end and waits for it.
ProgramRun finish_program(StartedProgram* program);

// start_program and finish_program in one.
ProgramRun run_program(const std::string& dir, rlim_t file_size_limit = RLIM_INFINITY);

#endif  // VLDSTRC_TESTS_RUN_PROGRAM_H_
