// The lines of a source string file as the compiler reads them, each with the place in the file
// where a text editor shows it.
#ifndef VLDSTRC_SOURCE_LINES_H_
#define VLDSTRC_SOURCE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// One line as the compiler's line reader gives it, and where its bytes came from.
struct SourceLine {
  std::vector<uint8_t> bytes;  // the line, its LF included, NUL bytes and all
  uint32_t line_number;        // editor line, from 1; the pieces of a split line share it
  uint32_t column;             // editor column of the first byte, from 1
  size_t file_offset;          // offset of the first byte in the file
  bool ends_at_lf;             // the line ends with its LF, not by length or end of file
};

// Splits `file`, the whole source, into lines with the compiler's own line reader. False when
// the reader failed, or gave a line that cannot be traced back to the file's bytes.
bool split_source_lines(const std::vector<uint8_t>& file, std::vector<SourceLine>* lines);

// The string the compiler makes of a line, before decoding: its bytes up to the first NUL,
// without the one LF right before that NUL or the end.
std::vector<uint8_t> string_text(const SourceLine& line);

#endif  // VLDSTRC_SOURCE_LINES_H_
