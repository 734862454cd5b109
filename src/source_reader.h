// The line reader of the source string file: splits the file's bytes into lines by the rules
// of the source format, the same for every program that reads a source.
#ifndef VLDSTRC_SOURCE_READER_H_
#define VLDSTRC_SOURCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Bytes the line rules look at.
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndMarker = 0x1A;  // Ctrl-Z: dropped when it is the file's very last byte

// One line and its NUL; a longer source line is read as several lines.
constexpr size_t kLineBufferSize = 8192;
constexpr size_t kMaxLineLength = kLineBufferSize - 1;

// Bytes asked of the source file by each read.
constexpr size_t kSourceBlockSize = 64 * 1024;

// Reads the source string file as plain bytes in blocks and splits it into lines by the rules
// of the source format: CR LF reads as LF, a 0x1A that is the file's last byte is dropped, and
// a line ends behind its LF or after kMaxLineLength bytes.
struct SourceReader {
  FILE* file;
  size_t block_size;
  std::vector<uint8_t> block;  // block_size bytes and one carried over from the last block
  size_t begin;                // unread bytes are block[begin, end)
  size_t end;
  bool file_exhausted;  // the file has given its last byte
  bool at_end;          // a read needed a further byte and none was left
  bool failed;          // the system failed a read
  size_t line_length;   // bytes of the line last read, its LF and any NUL bytes included
  uint64_t block_offset;  // offset in the file of block[0]
};

SourceReader make_source_reader(FILE* file, size_t block_size = kSourceBlockSize);

// True once a read has needed a further byte and found none; a final 0x1A counts as none.
bool source_at_end(const SourceReader& source);

// Offset in the file of the first byte not yet read into a line: behind the last line read,
// its CR LF or final 0x1A included.
uint64_t source_offset(const SourceReader& source);

// True once the system has failed a read of the source.
bool source_failed(const SourceReader& source);

// Reads the next line, its LF included, into `line` and stores a NUL behind it. Returns false
// when no byte is left or the read failed; `line` is then of no use.
bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]);

// The length of the string a line read by read_source_line stands for, before decoding: the
// line's bytes up to its first NUL, without the LF right before that NUL or the line's end. A
// line holds an LF only as its last byte, so an LF behind a NUL is no part of the string either.
size_t line_string_length(const uint8_t* line, size_t line_length);

#endif  // VLDSTRC_SOURCE_READER_H_
