// The file that a command's -o FILE names. It is written under a temporary name beside the
// file (in the directory of a symbolic link's target) and renamed over it once complete and on
// disk, so that a run that fails, is interrupted or fills the disk leaves the old file whole,
// and a command may write over one of its own inputs (`po update OLD de.po NEW -o de.po`). A
// device or FIFO is written in place: it has no old contents to keep.
#ifndef VLDSTRC_OUTPUT_FILE_H_
#define VLDSTRC_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

#include "platform.h"

// The suffix of the temporary name: FILE.vldstr-tmp, or with a number behind it where that name
// is taken. A run killed outright (SIGKILL) may leave it behind.
constexpr char kOutputTempSuffix[] = ".vldstr-tmp";

struct OutputFile {
  Directory dir;           // the directory of the file
  std::string name;        // the file's name in that directory
  std::string temp;        // the temporary name it is written under; empty when written in place
  std::string shown;       // the name as messages show it
  FILE* stream = nullptr;  // the stream the command writes to
  int fd = -1;
};

// Opens the file that `path` names for writing; false with the errno value in `error` when it
// cannot be written (a directory, a file the user may not write, a directory where no file can
// be made).
bool open_output_file(const char* path, OutputFile* file, int* error);

// Puts the file, whose stream holds all of it, in place: written out, on disk, renamed over the
// old file. False with the errno value in `error` when any of that failed; the old file is then
// as it was and the temporary file is gone.
bool commit_output_file(OutputFile* file, int* error);

// The message for the errno value `error` of `file`: that it cannot be written, and, once it was
// being written under a temporary name (`began`), that the old file is as it was.
std::string describe_output_file_error(const OutputFile& file, int error, bool began);

// Removes the temporary file of a run that did not write the whole file; the old file stays.
void discard_output_file(OutputFile* file);

// Removes the temporary file of the output file being written, if there is one, as the
// interrupt handler does: for a run that ends at once, out of memory. Async-signal-safe.
void remove_unfinished_output();

#endif  // VLDSTRC_OUTPUT_FILE_H_
