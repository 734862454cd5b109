// The line reader of the source string file: splits the file's bytes into lines by the rules
// of the source format, the same for every program that reads a source.
#ifndef VLDSTRC_SOURCE_READER_H_
#define VLDSTRC_SOURCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "source_scan.h"

// Bytes the line rules look at.
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;  // Ctrl-Z: dropped when it is the file's very last byte

// One line and its NUL; a longer source line is read as several lines.
constexpr size_t kLineBufferSize = 8192;
constexpr size_t kMaxLineLength = kLineBufferSize - 1;

// Bytes asked of the source file by each read.
constexpr size_t kSourceBlockSize = 64 * 1024;

// Bytes behind the read bytes that a caller may read past a line's end (and the scan past the
// last whole word), so that short runs are copied in whole vector steps.
constexpr size_t kSourceSlack = 128;

// Reads the source string file as plain bytes in blocks and splits it into lines by the rules
// of the source format: CR LF reads as LF, a 0x1A that is the file's last byte is dropped, and
// a line ends behind its LF or after kMaxLineLength bytes.
struct SourceReader {
  FILE* file;
  size_t block_size;
  // The unread bytes of a line that began in an earlier read, then the bytes of the last read,
  // then kSourceSlack bytes of no meaning.
  std::vector<uint8_t> block;
  size_t begin;  // unread bytes are block[begin, end)
  size_t end;
  bool file_exhausted;  // the file has given its last byte
  bool at_end;          // a read needed a further byte and none was left
  bool failed;          // the system failed a read
  size_t line_length;   // bytes of the line last read, its LF and any NUL bytes included
  uint64_t block_offset;  // offset in the file of block[0]
  ScanPath scan_path;     // how the bitmaps below are made
  std::vector<uint64_t> lf_bits;    // bit i of word w: block[64 w + i] is an LF
  std::vector<uint64_t> stop_bits;  // bit i of word w: block[64 w + i] is a backslash or a NUL
  size_t lent_at;       // the byte behind the last line, lent to the caller, or SIZE_MAX
  uint8_t lent_byte;    // its value, put back before the next line is read
};

SourceReader make_source_reader(FILE* file, size_t block_size = kSourceBlockSize,
                                ScanPath scan_path = selected_scan_path());

// True once a read has needed a further byte and found none; a final 0x1A counts as none.
bool source_at_end(const SourceReader& source);

// Offset in the file of the first byte not yet read into a line: behind the last line read,
// its CR LF or final 0x1A included.
uint64_t source_offset(const SourceReader& source);

// True once the system has failed a read of the source.
bool source_failed(const SourceReader& source);

// A line as it stands in the reader's block, valid until the next line is read. Its bytes are
// the caller's to change; when the line does not end with its LF, so is the one byte behind it,
// so that a NUL always fits behind the line's text.
struct SourceLineView {
  uint8_t* bytes;
  size_t length;  // its LF (the last byte, if it has one) and any NUL bytes included
};

// Reads the next line as a view into the reader's block. Returns false when no byte is left or
// the read failed; `line` is then of no use. read_source_line is this and a copy.
inline bool next_source_line(SourceReader& source, SourceLineView* line);

// Reads the next line, its LF included, into `line` and stores a NUL behind it. Returns false
// when no byte is left or the read failed; `line` is then of no use.
bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]);

// The length of the string a line read by read_source_line stands for, before decoding: the
// line's bytes up to its first NUL, without the LF right before that NUL or the line's end. A
// line holds an LF only as its last byte, so an LF behind a NUL is no part of the string either.
size_t line_string_length(const uint8_t* line, size_t line_length);

// The first byte from `from` on and before `to` that is a backslash or a NUL, or `to`; both
// bound bytes of the line last read by next_source_line.
inline uint8_t* find_source_stop(const SourceReader& source, uint8_t* from, uint8_t* to);

// ---- Inline parts of the reader, for the compile loop's sake -------------------------------

// Reads more of the file behind the unread bytes, keeping them; false when the system fails
// the read. The reader's internals.
bool refill_source(SourceReader& source);

// Ends a line that has no LF within the line length limit: at the limit, at a CR LF that
// straddles it, or at the end of the file. The reader's internals.
bool take_line_without_lf(SourceReader& source, SourceLineView* line);

inline bool next_source_line(SourceReader& source, SourceLineView* line) {
  if (source.lent_at != SIZE_MAX) {
    source.block[source.lent_at] = source.lent_byte;
    source.lent_at = SIZE_MAX;
  }
  for (;;) {
    // A line ends at its first LF when at most kMaxLineLength bytes stand before it; a CR LF
    // counts as one byte, which is the most a line can lose, so the first kMaxLineLength
    // unread bytes decide every line that has its LF.
    const size_t window_end =
        source.end - source.begin > kMaxLineLength ? source.begin + kMaxLineLength : source.end;
    const size_t lf = find_set_bit(source.lf_bits.data(), source.begin, window_end);
    if (lf < window_end) {
      uint8_t* bytes = source.block.data() + source.begin;
      size_t length = lf - source.begin + 1;
      if (length >= 2 && bytes[length - 2] == kCr) bytes[--length - 1] = kLf;
      source.begin = lf + 1;
      source.line_length = length;
      *line = SourceLineView{bytes, length};
      return true;
    }
    // Without an LF in it, a window that holds one more byte than a line, or the file's end,
    // decides the line; anything shorter needs more of the file.
    if (source.file_exhausted || source.end - source.begin > kMaxLineLength) {
      return take_line_without_lf(source, line);
    }
    if (!refill_source(source)) {
      source.line_length = 0;
      return false;
    }
  }
}

inline uint8_t* find_source_stop(const SourceReader& source, uint8_t* from, uint8_t* to) {
  const size_t from_index = static_cast<size_t>(from - source.block.data());
  const size_t to_index = static_cast<size_t>(to - source.block.data());
  return from + (find_set_bit(source.stop_bits.data(), from_index, to_index) - from_index);
}

#endif  // VLDSTRC_SOURCE_READER_H_
