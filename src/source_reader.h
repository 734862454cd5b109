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
  bool file_exhausted;            // the file has given its last byte
  bool at_end;                    // a read needed a further byte and none was left
  bool failed;                    // the system failed a read
  size_t line_length;             // bytes of the line last read, its LF and any NUL bytes included
  uint64_t block_offset;          // offset in the file of block[0]
  ScanPath scan_path;             // how the bitmaps below are made
  std::vector<uint64_t> lf_bits;  // bit i of word w: block[64 w + i] is an LF
  std::vector<uint64_t> stop_bits;  // bit i of word w: block[64 w + i] is a backslash or a NUL
  size_t lent_at;     // the byte behind the last line, lent to the caller, or SIZE_MAX
  uint8_t lent_byte;  // its value, put back before the next line is read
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

// A line as it stands in the reader's block, valid until the next line is read: its text, and
// whether an LF (or CR LF) ended it. The text's bytes are the caller's to change, and so is the
// one byte behind them, so that a NUL always fits behind the text.
struct SourceLineView {
  uint8_t* text;
  size_t text_length;         // the line's bytes before its LF or CR LF, NUL bytes included
  bool ends_with_lf;          // read_source_line gives the text and an LF
  const uint64_t* stop_bits;  // the reader's bitmap of backslashes and NUL bytes
  size_t index;               // the bit of text[0] in it
};

// Reads the lines that are left, one after another, as views into the reader's block, and
// hands each to `visit` (a callable taking a const SourceLineView&, returning whether to go on)
// until it returns false, the source has no byte left or a read failed. Returns false when it
// stopped for want of a line. The reader's offset and line length are those of the last line
// visited once it returns, not while `visit` runs. next_source_line and read_source_line read
// through it.
template <typename Visit>
bool for_each_source_line(SourceReader& source, Visit&& visit);

// Reads the next line as a view into the reader's block. Returns false when no byte is left or
// the read failed; `line` is then of no use.
bool next_source_line(SourceReader& source, SourceLineView* line);

// Reads the next line, its LF included, into `line` and stores a NUL behind it. Returns false
// when no byte is left or the read failed; `line` is then of no use.
bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]);

// The length of the string a line read by read_source_line stands for, before decoding: the
// line's bytes up to its first NUL, without the LF right before that NUL or the line's end. A
// line holds an LF only as its last byte, so an LF behind a NUL is no part of the string either.
size_t line_string_length(const uint8_t* line, size_t line_length);

// The first byte of a line's text from `from` on and before `to` that is a backslash or a NUL,
// or `to`; both lie within the text and the byte behind it.
inline uint8_t* find_line_stop(const SourceLineView& line, uint8_t* from, uint8_t* to) {
  const size_t from_index = line.index + static_cast<size_t>(from - line.text);
  // The next stop is mostly within 64 bytes, found without a loop.
  const uint64_t ahead = bits_from(line.stop_bits, from_index);
  if (ahead != 0) {
    uint8_t* const stop = from + __builtin_ctzll(ahead);
    return stop < to ? stop : to;
  }
  const size_t to_index = line.index + static_cast<size_t>(to - line.text);
  return from + (find_set_bit(line.stop_bits, from_index, to_index) - from_index);
}

// Whether the text of `line` holds no backslash and no NUL, so that it is its own string.
inline bool line_is_plain(const SourceLineView& line) {
  if (line.text_length > kScanWordBytes) {
    uint8_t* const end = line.text + line.text_length;
    return find_line_stop(line, line.text, end) == end;
  }
  const uint64_t text_bits =
      line.text_length == kScanWordBytes ? ~uint64_t{0} : (uint64_t{1} << line.text_length) - 1;
  return (bits_from(line.stop_bits, line.index) & text_bits) == 0;
}

// ---- The reader's internals, inline for the compile loop's sake ----------------------------

// Reads more of the file behind the unread bytes, keeping them; false when the system fails
// the read.
bool refill_source(SourceReader& source);

// Takes the line at the unread bytes when it has no LF within the line length limit: cut at
// the limit, at a CR LF that straddles it, or the file's last line. False when there is none.
bool take_line_without_lf(SourceReader& source, SourceLineView* line);

template <typename Visit>
bool for_each_source_line(SourceReader& source, Visit&& visit) {
  for (;;) {
    if (source.lent_at != SIZE_MAX) {
      source.block[source.lent_at] = source.lent_byte;
      source.lent_at = SIZE_MAX;
    }
    // Lines that end at an LF, taken in a loop whose state stays in registers: what `visit`
    // writes through its byte pointers cannot change it.
    uint8_t* const block = source.block.data();
    const uint64_t* const lf_bits = source.lf_bits.data();
    const uint64_t* const stop_bits = source.stop_bits.data();
    const size_t end = source.end;
    size_t begin = source.begin;
    for (;;) {
      // A line ends at its first LF when at most kMaxLineLength bytes stand before it; a CR LF
      // counts as one byte, which is the most a line can lose, so the first kMaxLineLength
      // unread bytes decide every line that has its LF. Most lines end within 64 bytes, found
      // without a loop; bits behind `end` are stale, and a found LF behind it does not count.
      const uint64_t ahead = bits_from(lf_bits, begin);
      const size_t lf = ahead != 0 ? begin + static_cast<size_t>(__builtin_ctzll(ahead))
                                   : find_set_bit(lf_bits, begin, end);
      if (lf >= end || lf - begin >= kMaxLineLength) break;
      const size_t text_length = lf - begin - (lf > begin && block[lf - 1] == kCr ? 1 : 0);
      const SourceLineView line{block + begin, text_length, true, stop_bits, begin};
      begin = lf + 1;
      if (!visit(line)) {
        source.begin = begin;
        source.line_length = text_length + 1;
        return true;
      }
    }
    source.begin = begin;
    // Without an LF in it, a window that holds one more byte than a line, or the file's end,
    // decides the line; anything shorter needs more of the file.
    if (source.file_exhausted || source.end - source.begin > kMaxLineLength) {
      SourceLineView line;
      if (!take_line_without_lf(source, &line)) return false;
      if (!visit(static_cast<const SourceLineView&>(line))) return true;
    } else if (!refill_source(source)) {
      source.line_length = 0;
      return false;
    }
  }
}

#endif  // VLDSTRC_SOURCE_READER_H_
