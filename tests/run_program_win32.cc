// The Win32 side of run_program.h: CreateProcessW with the standard streams on pipes, the
// environment and the directory of the run; no resource limits and no other user.
#include "run_program.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "vldstr.h"

namespace {

// A run that has not ended by then is taken as hung and killed; it is no time limit on speed.
constexpr DWORD kHangGuardMs = 120 * 1000;

std::wstring widen(const std::string& text) {
  // MultiByteToWideChar fails on a length of zero, so an empty string never reaches it.
  if (text.empty()) return std::wstring();
  // The first call only measures. Because the length is passed explicitly, `size` counts no
  // terminating zero and the second call fills the string exactly.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// `arg` quoted for the C runtime's parsing of a command line: backslashes double only before a
// quote.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument must be quoted, or it would vanish from the command line. One without blanks
  // or quotes, such as C:\dir, passes as it is, since its backslashes stand before no quote.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the character behind them is known. Before a quote, n of
    // them become 2n + 1, the last one escaping the quote: one backslash and a quote give three
    // backslashes and the quote. Before any other character they stay n.
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  // Backslashes at the end come before the closing quote, so they double without an extra one,
  // which would escape that quote.
  result.append(2 * backslashes, L'\\');
  result.push_back(L'"');
  return result;
}

// The tests' environment with the NAME=VALUE settings of `settings` in place of their names'
// entries, as an environment block.
std::wstring environment_with(const std::vector<std::string>& settings) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  // The block is a run of zero-terminated strings ended by an empty one, so each step goes one
  // past an entry's zero.
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    bool replaced = false;
    for (const std::string& setting : settings) {
      const std::wstring wide = widen(setting);
      // The compared length includes the '=', so PATH=x, with a name_end of 5, replaces PATH= but
      // not PATHEXT=. The comparison ignores case, as Windows does for variable names.
      const size_t name_end = wide.find(L'=') + 1;
      if (_wcsnicmp(text.c_str(), wide.c_str(), name_end) == 0) replaced = true;
    }
    if (!replaced) block.append(text).push_back(L'\0');
  }
  FreeEnvironmentStringsW(own);
  for (const std::string& setting : settings) block.append(widen(setting)).push_back(L'\0');
  // This zero, behind the last entry's own, marks the end of the block.
  block.push_back(L'\0');
  return block;
}

// The system's words for the calling thread's last error, without the line end they come with.
// Call it before any other API call that could replace that error.
std::string last_error_text() {
  char text[256] = {};
  // The inserts are ignored since no arguments are passed for placeholders in a message. If no
  // message is found, `text` stays zeroed and the result is empty.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, text, sizeof text, nullptr);
  std::string result = text;
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

// A pipe whose write end the program inherits and whose read end stays here.
bool make_output_pipe(HANDLE* read_end, HANDLE* write_end) {
  // CreatePipe gives both ends the same inheritance, so both start out inheritable and the read
  // end is then taken out.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read_end, write_end, &inherit, 0)) return false;
  SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// The start shared by start_program and start_failure_of. It reports a failure only in
// `start_failure`, with a pid of -1, and leaves it to the caller whether that fails the test. A
// successful trial also has a pid of -1, but no failure text.
StartedProgram spawn(const std::string& dir, const RunOptions& options, bool trial) {
  StartedProgram program;
  if (options.unprivileged) {
    program.start_failure = "cannot run as another user on Windows";
    return program;
  }
  if (options.file_size_limit != kNoLimit || options.address_space_limit != kNoLimit) {
    program.start_failure = "cannot set a resource limit on Windows";
    return program;
  }
  // The program and the directory are checked ahead of CreateProcessW, whose single error would
  // not tell which of the two was missing.
  const std::wstring application = widen(options.program);
  if (GetFileAttributesW(application.c_str()) == INVALID_FILE_ATTRIBUTES) {
    program.start_failure = "cannot execute " + options.program + ": " + last_error_text();
    return program;
  }
  if (GetFileAttributesW(widen(dir).c_str()) == INVALID_FILE_ATTRIBUTES) {
    program.start_failure = "cannot change to the directory " + dir + ": " + last_error_text();
    return program;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out_file = INVALID_HANDLE_VALUE;
  if (!options.stdout_path.empty()) {
    // Relative to the run's directory, as the program would have opened it.
    std::wstring path = widen(options.stdout_path);
    // A drive letter or a leading slash or backslash keeps the path as given. Otherwise the
    // directory goes in front: out.txt in C:\work becomes C:\work\out.txt.
    if (path.size() < 2 || (path[1] != L':' && path[0] != L'\\' && path[0] != L'/')) {
      path = widen(dir) + L"\\" + path;
    }
    // The handle is inheritable so that the program can write through it. CREATE_ALWAYS empties an
    // existing file, and this happens in a trial too.
    out_file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_file == INVALID_HANDLE_VALUE) {
      program.start_failure = "cannot open " + options.stdout_path + " for standard output: " +
                              last_error_text();
      return program;
    }
  }
  // A trial ends here, after the checks and before any pipe or process is made.
  if (trial) {
    if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
    return program;
  }
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  HANDLE err_read = nullptr;
  HANDLE err_write = nullptr;
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  if (!make_output_pipe(&out_read, &out_write) || !make_output_pipe(&err_read, &err_write) ||
      !CreatePipe(&in_read, &in_write, &inherit, 0)) {
    program.start_failure = "cannot make a pipe: " + last_error_text();
    return program;
  }
  // If the program inherited this write end, its own copy would keep the pipe open and reading
  // standard input would never reach an end.
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  // Standard input is an empty pipe: its write end closes at once.
  CloseHandle(in_write);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  // `stdout_closed` wins over `stdout_path`. With either, the output pipe still exists but is not
  // the program's standard output, so finish_program reads it like any other and finds nothing.
  startup.hStdOutput = options.stdout_closed      ? nullptr
                       : out_file != INVALID_HANDLE_VALUE ? out_file
                                                          : out_write;
  startup.hStdError = err_write;
  // The program's name is the first word, which the program sees as argv[0]. `command` is not
  // const because CreateProcessW may write into its buffer.
  std::wstring command = quoted(application);
  for (const std::string& arg : options.args) command += L" " + quoted(widen(arg));
  std::wstring environment = environment_with(options.environment);
  const std::wstring directory = widen(dir);
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), directory.c_str(), &startup,
                     &process);
  // Taken before the CloseHandle calls, which could replace the last error.
  const std::string failure = started ? "" : last_error_text();
  CloseHandle(in_read);
  // The copies of the write ends held here must go, or the readers in finish_program would never
  // see the end of the output and its joins would block.
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
  if (!started) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    program.start_failure = "cannot execute " + options.program + ": " + failure;
    return program;
  }
  CloseHandle(process.hThread);
  // `pid` holds the process handle, not a process ID. It stays open until finish_program closes
  // it.
  program.pid = reinterpret_cast<intptr_t>(process.hProcess);
  program.raw_output = options.raw_output;
  // The descriptor takes over the handle, so closing the descriptor in read_all closes the pipe
  // too.
  program.stdout_fd = _open_osfhandle(reinterpret_cast<intptr_t>(out_read), _O_RDONLY);
  program.stderr_fd = _open_osfhandle(reinterpret_cast<intptr_t>(err_read), _O_RDONLY);
  return program;
}

// Runs on a thread of its own for each pipe, and closes the descriptor once the write ends are
// gone or a read fails.
void read_all(int fd, std::string* sink) {
  if (fd < 0) return;
  char buffer[4096];
  int got = 0;
  while ((got = _read(fd, buffer, sizeof buffer)) > 0) sink->append(buffer, static_cast<size_t>(got));
  _close(fd);
}

// `text` with each CR LF a newline again.
std::string without_cr_lf(const std::string& text) {
  // Only a CR directly before an LF is dropped: CR CR LF becomes CR LF, and a lone CR stays.
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result.push_back(text[i]);
  }
  return result;
}

// A file of its own that vldstr may close, and whose bytes are read back afterwards.
struct CapturedFile {
  std::string path;
  // Null when the file could not be made or opened, which callers check before using it.
  FILE* stream = nullptr;
};

CapturedFile open_captured_file() {
  CapturedFile file;
  char dir[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  // With a unique number of 0, GetTempFileNameA picks an unused name and creates the file.
  if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, "vld", 0, name) == 0) return file;
  file.path = name;
  file.stream = std::fopen(name, "w+b");
  return file;
}

// Call it only after the stream is closed, so that buffered bytes have reached the file. It
// deletes the file, so it works once.
std::string take_captured_file(const CapturedFile& file) {
  std::ifstream in(file.path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed first, since Windows does not delete a file that this stream still holds open.
  in.close();
  DeleteFileA(file.path.c_str());
  return bytes;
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
  StartedProgram program = spawn(dir, options, false);
  if (program.pid < 0 && !options.start_may_fail) {
    ADD_FAILURE() << "the program did not start: " << program.start_failure;
  }
  return program;
}

std::string start_failure_of(const std::string& dir, const RunOptions& options) {
  return spawn(dir, options, true).start_failure;
}

std::string prepare_unprivileged_run(const std::string& bin_dir, const std::string& dir,
                                     RunOptions* options) {
  // Nothing is copied and `options` stays as it was; the returned reason tells the caller that the
  // run cannot be made.
  static_cast<void>(bin_dir);
  static_cast<void>(dir);
  static_cast<void>(options);
  return "Windows has no user nobody to run as";
}

bool program_ended(const StartedProgram& program) {
  if (program.pid < 0) return true;
  // A timeout of zero only looks at the state. The handle stays open, so finish_program can still
  // collect the exit code.
  return WaitForSingleObject(reinterpret_cast<HANDLE>(program.pid), 0) == WAIT_OBJECT_0;
}

RunResult finish_program(StartedProgram* program) {
  RunResult result;
  result.started = program->pid >= 0;
  result.start_failure = program->start_failure;
  if (program->pid < 0) return result;
  // Both pipes at once, so that a full one never stops the program.
  std::thread err_reader(read_all, program->stderr_fd, &result.err);
  std::thread out_reader(read_all, program->stdout_fd, &result.out);
  const HANDLE process = reinterpret_cast<HANDLE>(program->pid);
  const bool hung = WaitForSingleObject(process, kHangGuardMs) != WAIT_OBJECT_0;
  if (hung) {
    TerminateProcess(process, 137);
    // TerminateProcess returns before the process is gone, so this waits for the real end.
    WaitForSingleObject(process, INFINITE);
  }
  // `result.out` and `result.err` belong to the readers until these joins. They come after the
  // wait, since the pipes end only when the program's write ends close.
  out_reader.join();
  err_reader.join();
  // read_all has already closed both descriptors.
  program->stdout_fd = -1;
  program->stderr_fd = -1;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  program->pid = -1;
  if (hung) ADD_FAILURE() << "the program did not end and was killed";
  // A crash shows as an exit status too: the code 0xC0000005 becomes -1073741819.
  result.exit_status = static_cast<int>(code);
  if (!program->raw_output) {
    result.out = without_cr_lf(result.out);
    result.err = without_cr_lf(result.err);
  }
  return result;
}

RunResult run_program(const std::string& dir, const RunOptions& options) {
  StartedProgram program = start_program(dir, options);
  return finish_program(&program);
}

RunResult run_vldstr_on_stream(const std::vector<std::string>& args, FILE* out) {
  std::vector<std::string> words{"vldstr"};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into `words`, which must not change until vldstr returns. The closing null
  // pointer is argv[argc].
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const CapturedFile err = open_captured_file();
  RunResult result;
  if (out == nullptr || err.stream == nullptr) {
    ADD_FAILURE() << "cannot open the streams for vldstr";
    // `out` is closed on this path too, so the caller never has to close it.
    if (out != nullptr) std::fclose(out);
    if (err.stream != nullptr) std::fclose(err.stream);
    return result;
  }
  result.started = true;
  result.exit_status =
      run_vldstr_and_close(static_cast<int>(words.size()), argv.data(), out, err.stream);
  // vldstr closes only `out`. Closing the error stream here flushes it before its file is read
  // back.
  std::fclose(err.stream);
  result.err = take_captured_file(err);
  return result;
}

RunResult run_vldstr_in_process(const std::vector<std::string>& args) {
  const CapturedFile out = open_captured_file();
  RunResult result = run_vldstr_on_stream(args, out.stream);
  // vldstr has closed the stream; its bytes are in the file.
  if (out.stream != nullptr) result.out = take_captured_file(out);
  return result;
}

// A Windows build runs as it is, under wine too, and converts encodings through the system's
// code pages, which wine has.
bool programs_run_emulated() { return false; }

std::string encodings_missing_under_emulation() { return ""; }
