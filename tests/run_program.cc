#include "run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vldstr.h"

namespace {

// A run that has not ended by then is taken as hung and killed; it is no time limit on speed.
constexpr std::chrono::seconds kHangGuard{120};

void close_if_open(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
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

}  // namespace

RunOptions with_file_size_limit(rlim_t limit) {
  RunOptions options;
  options.file_size_limit = limit;
  return options;
}

RunOptions with_args(std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return options;
}

StartedProgram start_program(const std::string& dir, const RunOptions& options) {
  std::vector<std::string> arg_strings{options.program};
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = environment_with(options.environment);
  std::vector<char*> envp;
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  StartedProgram program;
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return program;
  }
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return program;
  }
  // vfork, since copying the address space of a sanitized test binary makes a fault sweep of
  // thousands of runs slow. The child changes only what is its own (signal actions, limits,
  // working directory, descriptors) and then execs or exits.
  const pid_t pid = ::vfork();
  if (pid == 0) {
    if (::dup2(in_pipe[0], 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(124);
    }
    if (options.stdout_closed) {
      ::close(1);
    } else if (!options.stdout_path.empty()) {
      const int out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0 || ::dup2(out, 1) < 0) ::_exit(124);
      ::close(out);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(125);
    // The default actions a user's shell leaves the program, whatever the test runner set:
    // a file size limit that is passed ends a program that does not see to it itself.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
      ::sigaction(signal_number, &action, nullptr);
    }
    ::sigaction(SIGXFSZ, &action, nullptr);
    if (options.file_size_limit != RLIM_INFINITY) {
      const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.address_space_limit != RLIM_INFINITY) {
      const struct rlimit limit = {options.address_space_limit, options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.unprivileged && ::geteuid() == 0) {
      // Raw system calls: the C library's wrappers would try to change every thread of the
      // parent, whose memory this child shares.
      constexpr long kNobody = 65534;
      if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
          ::syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
          ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) {
        ::_exit(123);
      }
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(in_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "vfork failed";
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return program;
  }
  program.pid = pid;
  program.stdout_fd = out_pipe[0];
  program.stderr_fd = err_pipe[0];
  return program;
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
  pollfd fds[2] = {{program->stdout_fd, POLLIN, 0}, {program->stderr_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  bool killed = false;
  while (program->pid >= 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(program->pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll failed";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
  }
  close_if_open(&program->stdout_fd);
  close_if_open(&program->stderr_fd);
  if (program->pid < 0) return result;
  int status = 0;
  while (::waitpid(program->pid, &status, 0) < 0 && errno == EINTR) {
  }
  program->pid = -1;
  if (killed) ADD_FAILURE() << "the program did not end and was killed";
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult run_program(const std::string& dir, const RunOptions& options) {
  StartedProgram program = start_program(dir, options);
  return finish_program(&program);
}

RunResult run_vldstr_on_stream(const std::vector<std::string>& args, FILE* out) {
  std::vector<std::string> words{"vldstr"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* err_text = nullptr;
  size_t err_size = 0;
  FILE* err = ::open_memstream(&err_text, &err_size);
  RunResult result;
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "cannot open the streams for vldstr";
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
    std::free(err_text);
    return result;
  }
  result.exit_status = run_vldstr_and_close(static_cast<int>(words.size()), argv.data(), out, err);
  std::fclose(err);
  result.err.assign(err_text, err_size);
  std::free(err_text);
  return result;
}

RunResult run_vldstr_in_process(const std::vector<std::string>& args) {
  char* out_text = nullptr;
  size_t out_size = 0;
  FILE* out = ::open_memstream(&out_text, &out_size);
  RunResult result = run_vldstr_on_stream(args, out);
  // vldstr has closed the stream, which leaves its bytes in out_text.
  if (out != nullptr) result.out.assign(out_text, out_size);
  std::free(out_text);
  return result;
}
