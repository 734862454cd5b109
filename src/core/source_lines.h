// The lines of a source string file as the compiler reads them, each with the place in the file
// where a text editor shows it: one at a time from an open stream, or all of a file in memory.
#ifndef VLDSTRC_SOURCE_LINES_H_
#define VLDSTRC_SOURCE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "source_reader.h"

// One line as the compiler's line reader gives it, and where its bytes came from; the bytes
// belong to whoever read the line.
struct LineView {
  const uint8_t* bytes;  // the line, its LF included, NUL bytes and all
  size_t length;
  uint32_t line_number;  // editor line, from 1; the pieces of a split line share it
  uint32_t column;       // editor column of the first byte, from 1
  uint64_t file_offset;  // offset of the first byte in the file
  bool ends_at_lf;       // the line ends with its LF, not by length or end of file
};

// A source read one line at a time through the compiler's line reader: the line last read,
// with its place, and where the next one begins. Takes the same memory for a file of any size.
struct SourceLines {
  SourceReader reader;
  uint8_t bytes[kLineBufferSize];  // the line last read, its LF included, and a NUL behind it
  size_t length;                   // bytes of that line; 0 before the first and after the last
  uint32_t line_number;
  uint32_t column;
  uint64_t file_offset;
  bool ends_at_lf;
  uint32_t next_line_number;  // the place of the line that the next read gives
  uint32_t next_column;
};

// Starts reading the lines of the device `file` from where it stands, `block_size` bytes a read.
void open_source_lines(const SourceDevice& file, SourceLines* lines,
                       size_t block_size = kSourceBlockSize);

// open_source_lines on the stream `file`.
void open_source_lines(FILE* file, SourceLines* lines, size_t block_size = kSourceBlockSize);

// Reads the next line and its place into `lines`. False when no line is left or a read failed
// (source_failed(lines->reader) tells which).
bool next_source_line(SourceLines* lines);

// Reads the next line and its place as next_source_line does, but instead of the line's bytes
// stores at `out` the string the compile loop makes of it (compile_line_string): its decoded
// bytes and a NUL, whose number goes to `size`. `out` has kLineBufferSize + kCopySlack bytes.
// False when no line is left or a read failed.
bool next_compiled_string(SourceLines* lines, uint8_t* out, size_t* size);

// The line last read by next_source_line.
LineView line_view(const SourceLines& lines);

// The string the compiler makes of a line, before decoding: its bytes up to the first NUL,
// without the one LF right before that NUL or the end.
std::vector<uint8_t> string_text(const LineView& line);

// One string of a source as the compiler makes it of a line: its text before decoding, its
// decoded bytes, and where the line stands.
struct SourceString {
  std::vector<uint8_t> spelling;  // string_text of the line
  std::vector<uint8_t> decoded;   // as decode_escapes decodes the spelling
  uint32_t line;                  // editor line and column of the first byte, from 1
  uint32_t column;
  bool cut_by_nul;    // a NUL byte ended the string before the end of its line
  bool split_before;  // the line is the rest of one the compiler split at its length
};

// How a read of every string of a source ended.
enum class SourceStringsRead {
  kRead,      // every string, to the end of the file
  kFailed,    // the system failed a read
  kTooLarge,  // the file went on past the bound the caller set
};

// Reads every string of the source `file` to its end, with the compiler's line reader and
// decoder, holding the strings and nothing of the file beyond one block, but stops once more
// than `max_bytes` of the file are read. Unless every string was read, `strings` is left as it
// was.
SourceStringsRead read_source_strings(FILE* file, uint64_t max_bytes,
                                      std::vector<SourceString>* strings);

// The same on `file`, the whole source in memory.
bool read_source_strings(const std::vector<uint8_t>& file, std::vector<SourceString>* strings);

#endif  // VLDSTRC_SOURCE_LINES_H_
