// What both sides of the process runner share: the options' helpers, a start that reports its
// failure, and vldstr run in this process on captured streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "run_program_side.h"
#include "vldstr.h"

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

// A failed start is still returned, with a pid of -1 and its reason, so the caller can pass it on
// to finish_program either way.
StartedProgram start_program(const std::string& dir, const RunOptions& options) {
  StartedProgram program = spawn_program(dir, options, false);
  if (program.pid < 0 && !options.start_may_fail) {
    ADD_FAILURE() << "the program did not start: " << program.start_failure;
  }
  return program;
}

// Goes to spawn_program directly, so a failed trial is only returned as text and never reported as
// a test failure, whatever `start_may_fail` says.
std::string start_failure_of(const std::string& dir, const RunOptions& options) {
  return spawn_program(dir, options, true).start_failure;
}

RunResult run_program(const std::string& dir, const RunOptions& options) {
  StartedProgram program = start_program(dir, options);
  return finish_program(&program);
}

RunResult run_vldstr_on_stream(const std::vector<std::string>& args, FILE* out) {
  std::vector<std::string> words{"vldstr"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into `words`, which must not change or go away before vldstr returns.
  for (std::string& word : words) argv.push_back(word.data());
  // The closing null is not counted in argc: one argument gives an argc of 2 and three entries
  // here.
  argv.push_back(nullptr);
  CapturedStream err;
  RunResult result;
  if (out == nullptr || !open_captured_stream(&err)) {
    ADD_FAILURE() << "cannot open the streams for vldstr";
    // `out` is closed on this path too, as the caller leaves that to this function.
    if (out != nullptr) std::fclose(out);
    return result;
  }
  result.started = true;
  result.exit_status =
      run_vldstr_and_close(static_cast<int>(words.size()), argv.data(), out, err.stream);
  // The bytes can be taken only once the stream is closed.
  std::fclose(err.stream);
  result.err = take_captured_stream(&err);
  return result;
}

RunResult run_vldstr_in_process(const std::vector<std::string>& args) {
  CapturedStream out;
  const bool opened = open_captured_stream(&out);
  // A null stream makes the call below report the failure and return a result that never started.
  RunResult result = run_vldstr_on_stream(args, opened ? out.stream : nullptr);
  // vldstr has closed the stream, which leaves its bytes to take.
  if (opened) result.out = take_captured_stream(&out);
  return result;
}
