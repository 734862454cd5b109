// The Win32 side of run_program.h: CreateProcessW with the standard streams on pipes or files,
// the environment and the directory of the run, in a process group of its own; no resource
// limits and no other user.
#include "run_program.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "run_program_side.h"

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// `arg` quoted for the C runtime's parsing of a command line: backslashes double only before a
// quote.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring result = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(2 * backslashes, L'\\');
  result.push_back(L'"');
  return result;
}

// The tests' environment with the NAME=VALUE settings of `settings` in place of their names'
// entries, as an environment block.
std::wstring environment_with(const std::vector<std::string>& settings) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    bool replaced = false;
    for (const std::string& setting : settings) {
      const std::wstring wide = widen(setting);
      const size_t name_end = wide.find(L'=') + 1;
      if (_wcsnicmp(text.c_str(), wide.c_str(), name_end) == 0) replaced = true;
    }
    if (!replaced) block.append(text).push_back(L'\0');
  }
  FreeEnvironmentStringsW(own);
  for (const std::string& setting : settings) block.append(widen(setting)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::string last_error_text() {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, text, sizeof text, nullptr);
  std::string result = text;
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

// A pipe whose write end the program inherits and whose read end stays here.
bool make_output_pipe(HANDLE* read_end, HANDLE* write_end) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read_end, write_end, &inherit, 0)) return false;
  SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// `path` as the program would take it: a relative one from the run's directory.
std::wstring path_in_run(const std::string& dir, const std::string& path) {
  std::wstring wide = widen(path);
  if (wide.size() < 2 || (wide[1] != L':' && wide[0] != L'\\' && wide[0] != L'/')) {
    wide = widen(dir) + L"\\" + wide;
  }
  return wide;
}

// The tests ignore the Ctrl-C they send to their console; its other events end them as usual.
BOOL WINAPI ignore_interrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Gives the tests a console of their own, once, whose processes are theirs and the programs
// they start on it; "" when they have it, else why not. Their standard streams stay where they
// are.
std::string own_console() {
  static const std::string failure = [] {
    FreeConsole();
    if (!AllocConsole()) return "cannot make a console: " + last_error_text();
    SetConsoleCtrlHandler(ignore_interrupt, TRUE);
    return std::string();
  }();
  return failure;
}

}  // namespace

StartedProgram spawn_program(const std::string& dir, const RunOptions& options, bool trial) {
  StartedProgram program;
  if (options.unprivileged) {
    program.start_failure = "cannot run as another user on Windows";
    return program;
  }
  if (options.file_size_limit != kNoLimit || options.address_space_limit != kNoLimit) {
    program.start_failure = "cannot set a resource limit on Windows";
    return program;
  }
  if (!options.ignored_signals.empty()) {
    program.start_failure = "cannot start a program with signals ignored on Windows";
    return program;
  }
  const std::wstring application = widen(options.program);
  if (GetFileAttributesW(application.c_str()) == INVALID_FILE_ATTRIBUTES) {
    program.start_failure = "cannot execute " + options.program + ": " + last_error_text();
    return program;
  }
  if (GetFileAttributesW(widen(dir).c_str()) == INVALID_FILE_ATTRIBUTES) {
    program.start_failure = "cannot change to the directory " + dir + ": " + last_error_text();
    return program;
  }
  if (options.console_interrupt && !own_console().empty()) {
    program.start_failure = own_console();
    return program;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out_file = INVALID_HANDLE_VALUE;
  if (!options.stdout_path.empty()) {
    out_file = CreateFileW(path_in_run(dir, options.stdout_path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_file == INVALID_HANDLE_VALUE) {
      program.start_failure =
          "cannot open " + options.stdout_path + " for standard output: " + last_error_text();
      return program;
    }
  }
  HANDLE in_file = INVALID_HANDLE_VALUE;
  if (!options.stdin_path.empty() && !options.stdin_bytes) {
    in_file = CreateFileW(path_in_run(dir, options.stdin_path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in_file == INVALID_HANDLE_VALUE) {
      program.start_failure =
          "cannot open " + options.stdin_path + " for standard input: " + last_error_text();
      if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
      return program;
    }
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
    for (const HANDLE handle : {out_read, out_write, err_read, err_write, in_file, out_file}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    return program;
  }
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  // Standard input's bytes are written as the program reads them; otherwise its pipe ends at
  // once.
  if (!options.stdin_bytes) {
    CloseHandle(in_write);
    in_write = nullptr;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_file != INVALID_HANDLE_VALUE ? in_file : in_read;
  startup.hStdOutput = options.stdout_closed              ? nullptr
                       : out_file != INVALID_HANDLE_VALUE ? out_file
                                                          : out_write;
  startup.hStdError = err_write;
  std::wstring command = quoted(application);
  for (const std::string& arg : options.args) command += L" " + quoted(widen(arg));
  std::wstring environment = environment_with(options.environment);
  const std::wstring directory = widen(dir);
  PROCESS_INFORMATION process = {};
  // A trial creates the process suspended, which loads the program as a start would, and ends
  // it before its first instruction.
  const DWORD flags =
      CREATE_UNICODE_ENVIRONMENT |
      (options.console_interrupt ? 0 : static_cast<DWORD>(CREATE_NEW_PROCESS_GROUP)) |
      (trial ? static_cast<DWORD>(CREATE_SUSPENDED) : 0);
  // Wine fails a start now and then, under load, with ERROR_INTERNAL_ERROR, which another try
  // gets past; no other failure is tried again.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    started = CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                             environment.data(), directory.c_str(), &startup, &process);
    error = started ? 0 : GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
    Sleep(100);
  }
  SetLastError(error);
  const std::string failure = started ? "" : last_error_text();
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
  if (in_file != INVALID_HANDLE_VALUE) CloseHandle(in_file);
  if (!started || trial) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    if (in_write != nullptr) CloseHandle(in_write);
    if (!started) program.start_failure = "cannot execute " + options.program + ": " + failure;
    if (started) {
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    return program;
  }
  CloseHandle(process.hThread);
  program.pid = reinterpret_cast<intptr_t>(process.hProcess);
  program.process_id = process.dwProcessId;
  program.console_interrupt = options.console_interrupt;
  program.raw_output = options.raw_output;
  program.timeout = options.timeout;
  if (in_write != nullptr) {
    program.stdin_fd = _open_osfhandle(reinterpret_cast<intptr_t>(in_write), _O_BINARY);
    program.stdin_bytes = *options.stdin_bytes;
  }
  program.stdout_fd = _open_osfhandle(reinterpret_cast<intptr_t>(out_read), _O_RDONLY | _O_BINARY);
  program.stderr_fd = _open_osfhandle(reinterpret_cast<intptr_t>(err_read), _O_RDONLY | _O_BINARY);
  return program;
}

namespace {

void read_all(int fd, std::string* sink) {
  if (fd < 0) return;
  char buffer[4096];
  int got = 0;
  while ((got = _read(fd, buffer, sizeof buffer)) > 0)
    sink->append(buffer, static_cast<size_t>(got));
  _close(fd);
}

// `text` with each CR LF a newline again.
std::string without_cr_lf(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result.push_back(text[i]);
  }
  return result;
}

// Writes `bytes` to standard input's pipe and closes it; a program that ends without reading
// them all breaks the pipe, which ends the writing.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1 << 16));
    const int written = _write(fd, bytes.data() + done, chunk);
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  _close(fd);
}

}  // namespace

std::string prepare_unprivileged_run(const std::string& bin_dir, const std::string& dir,
                                     RunOptions* options) {
  static_cast<void>(bin_dir);
  static_cast<void>(dir);
  static_cast<void>(options);
  return "Windows has no user nobody to run as";
}

bool program_ended(const StartedProgram& program) {
  if (program.pid < 0) return true;
  return WaitForSingleObject(reinterpret_cast<HANDLE>(program.pid), 0) == WAIT_OBJECT_0;
}

RunResult finish_program(StartedProgram* program) {
  RunResult result;
  result.started = program->pid >= 0;
  result.start_failure = program->start_failure;
  if (program->pid < 0) return result;
  // Every pipe at once, so that a full one never stops the program.
  std::thread err_reader(read_all, program->stderr_fd, &result.err);
  std::thread out_reader(read_all, program->stdout_fd, &result.out);
  std::thread in_writer;
  if (program->stdin_fd >= 0)
    in_writer = std::thread(write_all, program->stdin_fd, program->stdin_bytes);
  const HANDLE process = reinterpret_cast<HANDLE>(program->pid);
  const bool hung =
      WaitForSingleObject(process, static_cast<DWORD>(program->timeout.count())) != WAIT_OBJECT_0;
  if (hung) {
    TerminateProcess(process, 137);
    WaitForSingleObject(process, INFINITE);
  }
  out_reader.join();
  err_reader.join();
  if (in_writer.joinable()) in_writer.join();
  program->stdin_fd = -1;
  program->stdout_fd = -1;
  program->stderr_fd = -1;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  program->pid = -1;
  if (hung) {
    ADD_FAILURE() << "the program did not end in " << program->timeout.count()
                  << " ms and was killed";
  }
  result.exit_status = static_cast<int>(code);
  if (!program->raw_output) {
    result.out = without_cr_lf(result.out);
    result.err = without_cr_lf(result.err);
  }
  return result;
}

bool interrupt_program(const StartedProgram& program, std::string* why) {
  if (program.pid < 0) {
    *why = "the program did not start";
    return false;
  }
  // Every process of the tests' console: the tests ignore it.
  if (program.console_interrupt) {
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return true;
    *why = "cannot send Ctrl-C to the console: " + last_error_text();
    return false;
  }
  // Ctrl-C is ignored in a process group of its own; Ctrl-Break reaches it.
  if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, program.process_id)) return true;
  *why = "cannot send Ctrl-Break to the program's process group: " + last_error_text();
  return false;
}

std::string resource_limits_missing() {
  return "Windows has no file size or address-space limit of a process";
}

bool open_captured_stream(CapturedStream* captured) {
  char dir[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof dir, dir) == 0 || GetTempFileNameA(dir, "vld", 0, name) == 0) {
    return false;
  }
  captured->path = name;
  captured->stream = std::fopen(name, "w+b");
  if (captured->stream == nullptr) DeleteFileA(name);
  return captured->stream != nullptr;
}

std::string take_captured_stream(CapturedStream* captured) {
  std::ifstream in(captured->path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA(captured->path.c_str());
  captured->stream = nullptr;
  return bytes;
}

// A Windows build runs as it is, under wine too, and converts encodings through the system's
// code pages, which wine has.
bool programs_run_emulated() { return false; }

std::string encodings_missing_under_emulation() { return ""; }
