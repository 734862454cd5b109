// The line format of the source string file, below every reader of it: the bytes the line rules
// look at, the line length limit, and where a line's text ends. The reader, the escape decoders
// and the processor paths' kernels all take these from here.
#ifndef VLDSTRC_LINE_FORMAT_H_
#define VLDSTRC_LINE_FORMAT_H_

#include <cstddef>
#include <cstdint>

// Bytes the line rules look at.
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;  // Ctrl-Z: dropped when it is the file's very last byte

// One line and its NUL; a longer source line is read as several lines.
constexpr size_t kLineBufferSize = 8192;
constexpr size_t kMaxLineLength = kLineBufferSize - 1;

// The end of the text of the line that starts at block[begin] and whose LF is block[lf]: a CR
// right before the LF is no part of it, since CR LF reads as LF.
inline size_t line_text_end(const uint8_t* block, size_t begin, size_t lf) {
  return lf - (lf > begin && block[lf - 1] == kCr ? 1 : 0);
}

#endif  // VLDSTRC_LINE_FORMAT_H_
