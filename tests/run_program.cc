#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

ProgramRun describe_status(int status) {
  ProgramRun run;
  run.exited = WIFEXITED(status);
  run.exit_status = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

// Reads both pipes to their ends together, so that neither can fill up and stall the program.
void drain(int stdout_fd, int stderr_fd, std::string* out, std::string* err) {
  pollfd fds[2] = {{stdout_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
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
        --open_count;
      }
    }
  }
}

void close_pipes(StartedProgram* program) {
  if (program->stdout_fd >= 0) ::close(program->stdout_fd);
  if (program->stderr_fd >= 0) ::close(program->stderr_fd);
  program->stdout_fd = -1;
  program->stderr_fd = -1;
}

}  // namespace

std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vldstrc_test.XXXXXX";
  return ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

void remove_tree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

bool read_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool path_exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

StartedProgram start_program(const std::string& dir, rlim_t file_size_limit) {
  StartedProgram program;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return program;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return program;
  }
  // vfork, since copying the address space of a sanitized test binary makes a fault sweep of
  // thousands of runs slow. The child changes only what is its own (signal actions, limits,
  // working directory, descriptors) and then execs or exits.
  const pid_t pid = ::vfork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    const rlimit limit{file_size_limit, file_size_limit};
    if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        ::dup2(out_pipe[1], STDOUT_FILENO) < 0 || ::dup2(err_pipe[1], STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    ::execl(VLDSTRC_PROGRAM, VLDSTRC_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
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
  siginfo_t info{};
  // WNOWAIT leaves the ended program to finish_program.
  if (::waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return true;
  }
  return info.si_pid == program.pid;
}

ProgramRun finish_program(StartedProgram* program) {
  ProgramRun run;
  if (program->pid < 0) {
    close_pipes(program);
    return run;
  }
  std::string out;
  std::string err;
  drain(program->stdout_fd, program->stderr_fd, &out, &err);
  close_pipes(program);
  int status = 0;
  while (::waitpid(program->pid, &status, 0) < 0 && errno == EINTR) {
  }
  program->pid = -1;
  run = describe_status(status);
  run.out = out;
  run.err = err;
  return run;
}

ProgramRun run_program(const std::string& dir, rlim_t file_size_limit) {
  StartedProgram program = start_program(dir, file_size_limit);
  return finish_program(&program);
}
