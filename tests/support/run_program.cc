// The POSIX side of run_program.h: vfork and exec with the standard streams on pipes, the
// limits, the user, the environment and the directory of the run.
#include "run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "run_program_side.h"
#include "test_emulator.h"
#include "text_encoding.h"

namespace {

void close_if_open(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Writes what the pipe at `fd` takes of `bytes` from `*fed` on; false once the reader is gone.
// SIGPIPE is held off meanwhile, and one that the write raised is taken back, so that a program
// which ends without reading all its input does not end the tests too.
bool write_some_input(int fd, const std::string& bytes, size_t* fed) {
  sigset_t pipe_signal;
  sigset_t previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const ssize_t written = ::write(fd, bytes.data() + *fed, bytes.size() - *fed);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec now = {0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (written > 0) *fed += static_cast<size_t>(written);
  return written >= 0 || error == EAGAIN || error == EINTR;
}

// The tests' environment with the NAME=VALUE settings of `settings` in place of their names'
// entries, made before the fork, since the child shares the tests' memory.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& setting : settings) {
      const size_t name_end = setting.find('=') + 1;  // behind the name's '='
      if (text.compare(0, name_end, setting, 0, name_end) == 0) replaced = true;
    }
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), settings.begin(), settings.end());
  return entries;
}

// The command that runs `program`: the program itself, or in a cross build, where the tests run
// under an emulator, the emulator's command in front of the programs under test (or a copy of
// one, which keeps its name). Other programs, /bin/sh for one, are the machine's own.
std::vector<std::string> command_of(const std::string& program) {
  const std::string name = std::filesystem::path(program).filename().string();
  const bool under_test = name == std::filesystem::path(VLDSTRC_PROGRAM).filename().string() ||
                          name == std::filesystem::path(VLDSTR_PROGRAM).filename().string();
  std::vector<std::string> command;
  if (under_test) command.assign(std::begin(kTestEmulator), std::end(kTestEmulator) - 1);
  command.push_back(program);
  return command;
}

// Whether the run changes to the user nobody: only root can, and only root needs to.
bool runs_as_nobody(const RunOptions& options) { return options.unprivileged && ::geteuid() == 0; }

// The steps of a start in the new process, in their order; the one that fails is reported back.
enum class StartStep : int {
  kRedirect,           // standard input, output and error onto the pipes
  kBecomeNobody,       // RunOptions::unprivileged
  kOpenStdout,         // RunOptions::stdout_path
  kOpenStdin,          // RunOptions::stdin_path
  kChangeDirectory,    // into the run's directory
  kLimitFileSize,      // RunOptions::file_size_limit
  kLimitAddressSpace,  // RunOptions::address_space_limit
  kExec,               // the program itself
};

// What the new process writes to its report pipe when a step fails; an exec that succeeds
// closes the pipe unwritten.
struct StartReport {
  StartStep step;
  int error;
};

// Reports the failed `step` with the current errno and ends the new process.
[[noreturn]] void fail_start(int report_fd, StartStep step) {
  const StartReport report = {step, errno};
  const ssize_t written = ::write(report_fd, &report, sizeof report);
  static_cast<void>(written);
  ::_exit(127);
}

std::string describe_start_failure(const StartReport& report, const std::string& dir,
                                   const RunOptions& options) {
  const std::string as_whom = runs_as_nobody(options) ? " as nobody" : "";
  const std::string cause = std::strerror(report.error);
  switch (report.step) {
    case StartStep::kRedirect:
      return "cannot redirect the standard streams: " + cause;
    case StartStep::kBecomeNobody:
      return "cannot become the user nobody: " + cause;
    case StartStep::kOpenStdout:
      return "cannot open " + options.stdout_path + " for standard output" + as_whom + ": " + cause;
    case StartStep::kOpenStdin:
      return "cannot open " + options.stdin_path + " for standard input" + as_whom + ": " + cause;
    case StartStep::kChangeDirectory:
      return "cannot change to the directory " + dir + as_whom + ": " + cause;
    case StartStep::kLimitFileSize:
      return "cannot set the file size limit: " + cause;
    case StartStep::kLimitAddressSpace:
      return "cannot set the address-space limit: " + cause;
    case StartStep::kExec:
      break;
  }
  return "cannot execute " + options.program + as_whom + ": " + cause;
}

// Makes `count` pipes, every end closed on exec; when one fails, none stays open.
bool make_pipes(int (*pipes)[2], int count) {
  for (int i = 0; i < count; ++i) {
    if (::pipe2(pipes[i], O_CLOEXEC) == 0) continue;
    const int error = errno;
    for (int j = 0; j < i; ++j) {
      ::close(pipes[j][0]);
      ::close(pipes[j][1]);
    }
    errno = error;
    return false;
  }
  return true;
}

// The new process between vfork and exec. It changes only what is its own (descriptors, working
// directory, signal actions, limits, user) and execs the program; with `trial` it only checks
// that the exec would be allowed, and exits. argv[0] is the program, or an emulator that runs it.
[[noreturn]] void become_program(const std::string& dir, const RunOptions& options,
                                 char* const* argv, char* const* envp, const int (&std_fds)[3],
                                 int report_fd, bool trial) {
  const bool emulated = options.program != argv[0];
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(std_fds[fd], fd) < 0) fail_start(report_fd, StartStep::kRedirect);
  }
  // Nobody from here on, as if it had opened the output file and changed to the directory
  // itself.
  if (runs_as_nobody(options)) {
    // Raw system calls: the C library's wrappers would try to change every thread of the
    // parent, whose memory this process shares.
    constexpr long kNobody = 65534;
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
        ::syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
        ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) {
      fail_start(report_fd, StartStep::kBecomeNobody);
    }
  }
  if (!options.stdin_path.empty() && !options.stdin_bytes) {
    const int in = ::open(options.stdin_path.c_str(), O_RDONLY);
    if (in < 0) fail_start(report_fd, StartStep::kOpenStdin);
    if (::dup2(in, 0) < 0) fail_start(report_fd, StartStep::kRedirect);
    ::close(in);
  }
  if (options.stdout_closed) {
    ::close(1);
  } else if (!options.stdout_path.empty()) {
    const int out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) fail_start(report_fd, StartStep::kOpenStdout);
    if (::dup2(out, 1) < 0) fail_start(report_fd, StartStep::kRedirect);
    ::close(out);
  }
  if (::chdir(dir.c_str()) != 0) fail_start(report_fd, StartStep::kChangeDirectory);
  // The default actions a user's shell leaves the program, whatever the test runner set:
  // a file size limit that is passed ends a program that does not see to it itself.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    ::sigaction(signal_number, &action, nullptr);
  }
  ::sigaction(SIGXFSZ, &action, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (const int signal_number : options.ignored_signals) {
    ::sigaction(signal_number, &ignore, nullptr);
  }
  if (options.file_size_limit != RLIM_INFINITY) {
    const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail_start(report_fd, StartStep::kLimitFileSize);
  }
  if (options.address_space_limit != RLIM_INFINITY) {
    const struct rlimit limit = {options.address_space_limit, options.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
      fail_start(report_fd, StartStep::kLimitAddressSpace);
    }
  }
  // access() asks as the real user, which is now the one the program would run as. An emulator
  // would start whatever the program is, so it is asked first, as an exec of its own would.
  if (trial || emulated) {
    if (::access(options.program.c_str(), X_OK) != 0) fail_start(report_fd, StartStep::kExec);
  }
  if (trial) ::_exit(0);
  ::execve(argv[0], argv, envp);
  fail_start(report_fd, StartStep::kExec);
}

// Reads what the new process reported; false when its report pipe closed unwritten, at an exec
// (or at the end of a trial) that went through.
bool read_start_report(int fd, StartReport* report) {
  ssize_t got;
  do {
    got = ::read(fd, report, sizeof *report);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof *report);
}

}  // namespace

// With `trial`, the new process takes the steps of a start but the exec and is collected at once.
StartedProgram spawn_program(const std::string& dir, const RunOptions& options, bool trial) {
  std::vector<std::string> arg_strings = command_of(options.program);
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = environment_with(options.environment);
  std::vector<char*> envp;
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  StartedProgram program;
  enum { kIn, kOut, kErr, kReport, kPipes };
  int pipes[kPipes][2];
  if (!make_pipes(pipes, kPipes)) {
    program.start_failure = std::string("cannot make a pipe: ") + std::strerror(errno);
    return program;
  }
  const int std_fds[3] = {pipes[kIn][0], pipes[kOut][1], pipes[kErr][1]};
  // vfork, since copying the address space of a sanitized test binary makes a fault sweep of
  // thousands of runs slow. The parent goes on once the new process has execed or exited, so
  // its report, if any, is in the pipe by then.
  const pid_t pid = ::vfork();
  if (pid == 0) {
    become_program(dir, options, argv.data(), envp.data(), std_fds, pipes[kReport][1], trial);
  }
  const int fork_error = errno;
  ::close(pipes[kIn][0]);
  // Standard input's bytes are written as the program reads them; otherwise it ends at once.
  const bool feeds_input = options.stdin_bytes && pid > 0 && !trial;
  if (feeds_input) {
    ::fcntl(pipes[kIn][1], F_SETFL, ::fcntl(pipes[kIn][1], F_GETFL) | O_NONBLOCK);
  } else {
    ::close(pipes[kIn][1]);
  }
  ::close(pipes[kOut][1]);
  ::close(pipes[kErr][1]);
  ::close(pipes[kReport][1]);
  StartReport report = {};
  const bool failed = pid > 0 && read_start_report(pipes[kReport][0], &report);
  ::close(pipes[kReport][0]);
  if (pid > 0 && (failed || trial)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pid < 0 || failed || trial) {
    if (feeds_input) ::close(pipes[kIn][1]);
    ::close(pipes[kOut][0]);
    ::close(pipes[kErr][0]);
    if (pid < 0) program.start_failure = std::string("cannot fork: ") + std::strerror(fork_error);
    if (failed) program.start_failure = describe_start_failure(report, dir, options);
    return program;
  }
  program.pid = pid;
  program.stdout_fd = pipes[kOut][0];
  program.stderr_fd = pipes[kErr][0];
  program.timeout = options.timeout;
  if (feeds_input) {
    program.stdin_fd = pipes[kIn][1];
    program.stdin_bytes = *options.stdin_bytes;
  }
  return program;
}

std::string prepare_unprivileged_run(const std::string& bin_dir, const std::string& dir,
                                     RunOptions* options) {
  options->unprivileged = true;
  const std::string as_built = start_failure_of(dir, *options);
  if (as_built.empty()) return "";
  const std::string copy =
      bin_dir + "/" + std::filesystem::path(options->program).filename().string();
  std::error_code error;
  std::filesystem::copy_file(options->program, copy,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return as_built + "; nor can it be copied to " + bin_dir + ": " + error.message();
  if (::chmod(bin_dir.c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0) {
    return as_built + "; nor can its copy be opened to others: " + std::strerror(errno);
  }
  RunOptions copied = *options;
  copied.program = copy;
  const std::string as_copied = start_failure_of(dir, copied);
  // A directory that nobody cannot enter fails the copy the same way.
  if (as_copied == as_built) return as_built;
  if (!as_copied.empty()) return as_built + "; nor from a copy: " + as_copied;
  options->program = copy;
  return "";
}

bool program_ended(const StartedProgram& program) {
  if (program.pid < 0) return true;
  siginfo_t info = {};
  // WNOWAIT leaves the ended program for finish_program to collect.
  if (::waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return true;
  }
  return info.si_pid == program.pid;
}

RunResult finish_program(StartedProgram* program) {
  RunResult result;
  result.started = program->pid >= 0;
  result.start_failure = program->start_failure;
  enum { kOut, kErr, kIn };
  pollfd fds[3] = {{program->stdout_fd, POLLIN, 0},
                   {program->stderr_fd, POLLIN, 0},
                   {program->stdin_fd, POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  size_t fed = 0;
  if (fds[kIn].fd >= 0 && program->stdin_bytes.empty()) close_if_open(&fds[kIn].fd);
  const auto deadline = std::chrono::steady_clock::now() + program->timeout;
  bool killed = false;
  while (program->pid >= 0 && (fds[kOut].fd >= 0 || fds[kErr].fd >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(program->pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll failed";
      break;
    }
    for (int i = kOut; i <= kErr; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
    if (fds[kIn].fd >= 0 && fds[kIn].revents != 0) {
      // A program that stops reading ends its input.
      if (!write_some_input(fds[kIn].fd, program->stdin_bytes, &fed) ||
          fed == program->stdin_bytes.size()) {
        close_if_open(&fds[kIn].fd);
      }
    }
  }
  close_if_open(&fds[kIn].fd);
  program->stdin_fd = -1;
  close_if_open(&program->stdout_fd);
  close_if_open(&program->stderr_fd);
  if (program->pid < 0) return result;
  int status = 0;
  while (::waitpid(program->pid, &status, 0) < 0 && errno == EINTR) {
  }
  program->pid = -1;
  if (killed) {
    ADD_FAILURE() << "the program did not end in " << program->timeout.count()
                  << " ms and was killed";
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool interrupt_program(const StartedProgram& program, std::string* why) {
  if (program.pid > 0 && ::kill(program.pid, SIGINT) == 0) return true;
  *why = std::string("cannot send SIGINT: ") + std::strerror(errno);
  return false;
}

std::string resource_limits_missing() { return ""; }

bool programs_run_emulated() { return kTestEmulator[0] != nullptr; }

std::string encodings_missing_under_emulation() {
  if (!programs_run_emulated() || encoding_is_known("CP1252")) return "";
  return "iconv cannot convert CP1252 under the emulator: the C library of this cross build finds "
         "no conversion modules for its processor";
}

bool open_captured_stream(CapturedStream* captured) {
  captured->stream = ::open_memstream(&captured->text, &captured->size);
  return captured->stream != nullptr;
}

std::string take_captured_stream(CapturedStream* captured) {
  std::string bytes(captured->text == nullptr ? "" : captured->text, captured->size);
  std::free(captured->text);
  captured->text = nullptr;
  captured->stream = nullptr;
  return bytes;
}
