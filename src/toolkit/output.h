// vldstr's output layer: the two streams a command writes to, checked writes to its output,
// its `vldstr:` messages and usage errors, and names quoted for them.
#ifndef VLDSTRC_OUTPUT_H_
#define VLDSTRC_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform.h"
#include "shell_quote.h"
#include "stream_writer.h"

// The program's name, which opens every message.
extern const char kProgramName[];

// The program's version, as --version and the SARIF log give it.
extern const char kProgramVersion[];

// Exit statuses of every command.
enum VldstrExit {
  kVldstrOk = 0,        // the command found nothing wrong
  kVldstrFindings = 1,  // warnings, damage, a difference, or a table the source cannot show
  kVldstrUsage = 2,     // a usage error, a file that cannot be read, or output not written
};

// Where a command writes: its output, the first error that writing the output met, and its
// messages.
struct Output {
  FILE* out;
  FILE* err;
  int out_error;           // errno of the first write to `out` that failed; 0 while none has
  std::string last_error;  // the last message print_error wrote, without the program's name
  // The regular file that `out` writes, known when it is one: a command reads no input that is
  // this file, as it would read what it writes (`vldstr check L.STR >> L.STR`).
  FileIdentity out_file = {};
  // Set by a command that writes a file once it has written the whole of it: only then does a
  // file written for -o replace the old one.
  bool complete = false;
  // Set when the command wrote to the file -o names instead: `out` then has nothing to say, and
  // one closed from the start (`>&-`) is no failure.
  bool out_unused = false;
  // The thread that writes `out` where a command asked for one (use_output_writer): each block
  // of output goes to it while the command gathers the next; `out`'s stream then holds nothing.
  StreamWriter* writer = nullptr;
  std::string spare = std::string();  // the block the writer has, which the next one to gather reuses
};

// Writes one message to standard error, behind the program's name, and a line end, and keeps
// it as `last_error`.
void print_error(Output* output, const char* pattern, ...) VLDSTRC_PRINTF_FORMAT(2, 3);

// Writes a usage error, `message` and a line that points to `help_command`'s --help (the
// program's own --help when it is nullptr); returns kVldstrUsage.
int usage_error(Output* output, const std::string& message, const char* help_command);

// Says why a read of `shown` failed: `error` is its errno, 0 when the file ended before the
// size it had when it was opened.
void report_read_error(Output* output, const char* shown, int error);

// Keeps `error` as the cause of the output's failure, unless an earlier cause is kept.
void keep_output_error(Output* output, int error);

// Whether a write to the output has failed: a command stops writing then, rather than
// pouring the rest into a full device or a closed pipe.
bool output_failed(const Output& output);

// Writes `size` bytes of the command's output, which may hold any byte.
void write_output(Output* output, const char* bytes, size_t size);

// Writes `text` to `to`, which is the command's output or its standard error.
void write_to(Output* output, FILE* to, const std::string& text);

// Writes to the command's output as printf does.
void print_output(Output* output, const char* pattern, ...) VLDSTRC_PRINTF_FORMAT(2, 3);

// Output that commands gather before they write it, so that millions of short lines do not
// each cost a call into the stream.
constexpr size_t kOutputBlockSize = 64 * 1024;

// The blocks handed to the output's writer thread, larger, so that the two threads meet less
// often: where one waits for the other, each meeting costs a switch of threads, and with
// blocks of 64 KiB those switches took more than the overlap gave.
constexpr size_t kWriterBlockSize = 256 * 1024;

// Writes what `pending` holds to the output, unless it holds less than a block and `all` is
// false, and empties it.
void write_pending(Output* output, std::string* pending, bool all);

// Has the command's output written by a thread of its own from here on, where the system has
// one, so that gathering the output overlaps with the system's writing of it. Costs one more
// block of memory: the writer's, beside the one being gathered.
void use_output_writer(Output* output);

// Waits for the output's writer and ends it, the cause of a write that failed kept in
// `output`; what the command writes afterwards goes through the stream again.
void end_output_writer(Output* output);

// Waits for the output's writer of this process, if there is one, so that what was handed to
// it is written before a run that ends at once (out of memory) ends.
void wait_for_output_writer();

// The identity of the regular file that `out` writes, unknown for anything else (a terminal,
// a pipe, a device, a stream in memory).
FileIdentity regular_file_identity(FILE* out);

// Whether the input `input`, open as `shown`, is the file the output writes; says so, as cat
// does, when it is. Commands check each input as they open it, before they write anything.
bool input_is_output(Output* output, FILE* input, const std::string& shown);

// The message input_is_output prints, for the commands that gather their messages.
std::string input_is_output_message(const std::string& shown);

// Writes out what the output still holds and closes it; returns false, with the cause kept in
// `output`, unless every byte of the output was written.
bool close_output(Output* output);

#endif  // VLDSTRC_OUTPUT_H_
