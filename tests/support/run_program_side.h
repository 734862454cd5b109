// What each side of the process runner, POSIX (run_program.cc) and Win32
// (run_program_win32.cc), gives run_program_common.cc, which builds run_program.h on it.
#ifndef VLDSTRC_TESTS_RUN_PROGRAM_SIDE_H_
#define VLDSTRC_TESTS_RUN_PROGRAM_SIDE_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "run_program.h"

// Starts the program of `options` in `dir`; with `trial`, takes every step of a start but the
// program's own, which is only checked to be possible. A start that fails leaves a pid of -1
// and says why.
StartedProgram spawn_program(const std::string& dir, const RunOptions& options, bool trial);

// A stream whose bytes are taken back once it is closed: in memory (open_memstream) on POSIX,
// in a temporary file on Windows, which has no stream of memory.
struct CapturedStream {
  FILE* stream = nullptr;
  char* text = nullptr;  // POSIX: the memory stream's buffer
  size_t size = 0;
  std::string path;  // Windows: the temporary file
};

// False when the stream cannot be opened.
bool open_captured_stream(CapturedStream* captured);

// The bytes written to the captured stream, which has been closed; its memory or file goes.
std::string take_captured_stream(CapturedStream* captured);

#endif  // VLDSTRC_TESTS_RUN_PROGRAM_SIDE_H_
