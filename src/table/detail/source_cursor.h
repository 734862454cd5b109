// The reader's internals, for the reader and the compile loop alone (and next_compiled_string,
// which decodes a line as the loop does): the reader's state, the line as it stands in the
// block with its place in the bitmaps, the cursor that walks the block's lines without touching
// the reader, and the string the compile loop makes of a line. Inline, for the loop's sake.
#ifndef VLDSTRC_SOURCE_CURSOR_H_
#define VLDSTRC_SOURCE_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device.h"
#include "escapes.h"
#include "line_format.h"
#include "scan_bits.h"
#include "scan_paths.h"
#include "slack_copy.h"
#include "source_reader.h"

// Bytes behind the read bytes that a caller may read past a line's end (and the scan past the
// last whole word), so that short runs are copied in whole vector steps.
constexpr size_t kSourceSlack = 128;
static_assert(kCopySlack <= kSourceSlack, "copies of a text read past it within the block");

// What a SourceReader holds: the file, the block of its bytes with their bitmaps, and where the
// reading stands.
struct SourceReaderState {
  SourceDevice file;
  size_t block_size;
  // The unread bytes of a line that began in an earlier read, then the bytes of the last read,
  // then kSourceSlack bytes of no meaning.
  std::vector<uint8_t> block;
  size_t begin;  // unread bytes are block[begin, end)
  size_t end;
  bool file_exhausted;            // the file has given its last byte
  bool at_end;                    // a read needed a further byte and none was left
  bool failed;                    // the device failed a read; no read goes on past it
  int error;                      // the errno value it failed with
  size_t line_length;             // bytes of the line last read, its LF and any NUL bytes included
  uint64_t block_offset;          // offset in the file of block[0]
  ScanPath scan_path;             // how the bitmaps below are made
  std::vector<uint64_t> lf_bits;  // bit i of word w: block[64 w + i] is an LF
  std::vector<uint64_t> stop_bits;  // bit i of word w: block[64 w + i] is a backslash or a NUL
  size_t lent_at;     // the byte behind the last line, lent to the caller, or SIZE_MAX
  uint8_t lent_byte;  // its value, put back before the next line is read
};

// A line as it stands in the reader's block, valid until the next line is read: its text, and
// whether an LF (or CR LF) ended it. The text's bytes are the caller's to change, and so is the
// one byte behind them, so that a NUL always fits behind the text.
struct BlockLine {
  uint8_t* text;
  size_t text_length;         // the line's bytes before its LF or CR LF, NUL bytes included
  bool ends_with_lf;          // read_source_line gives the text and an LF
  const uint64_t* stop_bits;  // the reader's bitmap of backslashes and NUL bytes
  size_t index;               // the bit of text[0] in it
};

// The lines of the reader's block that end at an LF, walked without touching the reader: a
// loop over them keeps this in registers, out of reach of what it writes through byte pointers.
// Opened on a reader, walked with next_cursor_line, then closed on the same reader before any
// other call; past its lines, step_past_block goes on.
struct SourceCursor {
  uint8_t* block;
  const uint64_t* lf_bits;
  const uint64_t* stop_bits;
  size_t begin;  // the unread bytes are block[begin, end)
  size_t end;
};

inline SourceCursor open_source_cursor(SourceReader& source);

// The next line of the block if it ends at an LF within the line length limit; false when the
// next line needs more than the block's lines that end at an LF: the rest is step_past_block's.
inline bool next_cursor_line(SourceCursor& cursor, BlockLine* line);

// Lines of the cursor's block that follow each other, every one of them as next_cursor_line
// would give it.
struct SourceRun {
  size_t begin;  // the lines are block[begin, end), behind the last one's LF
  size_t end;
};

// Which lines a run may hold.
enum class RunLines : uint8_t {
  kPlain,  // only lines without a backslash or a NUL, whose strings are their texts
  kAny,
};

// Takes the lines from the cursor on that next_cursor_line would give, of the kind `kind` asks
// for, as many as fit wholly in the next `max_bytes` bytes. False, with nothing taken, when not
// even the first line is such a one.
inline bool next_cursor_run(SourceCursor& cursor, size_t max_bytes, RunLines kind, SourceRun* run);

// Brings the reader up to the lines the cursor took.
inline void close_source_cursor(SourceReader& source, const SourceCursor& cursor);

// What step_past_block did.
enum class SourceStep : uint8_t {
  kLine,    // took a line that has no LF within the limit: cut at it, or the last of the file
  kRead,    // read more of the file, for a new cursor to walk
  kEnd,     // no byte is left
  kFailed,  // the device failed a read, this one or an earlier one
};

// A step and, for kFailed, the errno value the device failed with (else 0).
struct SourceStepped {
  SourceStep step;
  int error;
};

// Goes on where next_cursor_line found no line, once the cursor is closed: takes a line that
// has no LF in reach, or reads more of the file.
SourceStepped step_past_block(SourceReader& source, BlockLine* line);

// Reads the next line as a view into the reader's block. Unless the status is kLine, `line`
// is of no use. read_source_line is this and a copy.
SourceRead next_block_line(SourceReader& source, BlockLine* line);

// The first byte of a line's text from `from` on and before `to` that is a backslash or a NUL,
// or `to`; both lie within the text and the byte behind it.
inline uint8_t* find_line_stop(const BlockLine& line, uint8_t* from, uint8_t* to) {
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
inline bool line_is_plain(const BlockLine& line) {
  const size_t length = line.text_length;
  if (length > 2 * kScanWordBytes) {
    uint8_t* const end = line.text + length;
    return find_line_stop(line, line.text, end) == end;
  }
  // Up to 128 bytes in two words, without a branch on the length.
  const size_t rest = length > kScanWordBytes ? length - kScanWordBytes : 0;
  const uint64_t first_bits = length >= kScanWordBytes ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
  const uint64_t rest_bits = rest >= kScanWordBytes ? ~uint64_t{0} : (uint64_t{1} << rest) - 1;
  return ((bits_from(line.stop_bits, line.index) & first_bits) |
          (bits_from(line.stop_bits, line.index + kScanWordBytes) & rest_bits)) == 0;
}

// Puts back the byte lent behind a line that had no LF.
void return_lent_byte(SourceReader& source);

inline SourceCursor open_source_cursor(SourceReader& source) {
  SourceReaderState& state = *source.state;
  if (state.lent_at != SIZE_MAX) return_lent_byte(source);
  return SourceCursor{state.block.data(), state.lf_bits.data(), state.stop_bits.data(), state.begin,
                      state.end};
}

inline bool next_cursor_line(SourceCursor& cursor, BlockLine* line) {
  // A line ends at its first LF when at most kMaxLineLength bytes stand before it; a CR LF
  // counts as one byte, which is the most a line can lose, so the first kMaxLineLength unread
  // bytes decide every line that has its LF. Most lines end within 64 bytes, found without a
  // loop; bits behind `end` are stale, and a found LF behind it does not count.
  const size_t begin = cursor.begin;
  // The LF within 128 bytes is picked without a branch: lines of every length up to that
  // follow each other at random.
  const uint64_t ahead = bits_from(cursor.lf_bits, begin);
  const uint64_t further = bits_from(cursor.lf_bits, begin + kScanWordBytes);
  size_t lf = 0;
  if ((ahead | further) != 0) {
    const uint64_t bits = ahead != 0 ? ahead : further;
    const size_t skipped = ahead != 0 ? 0 : kScanWordBytes;
    lf = begin + skipped + static_cast<size_t>(__builtin_ctzll(bits));
  } else {
    lf = find_set_bit(cursor.lf_bits, begin, cursor.end);
  }
  if (lf >= cursor.end || lf - begin >= kMaxLineLength) return false;
  const size_t text_length = line_text_end(cursor.block, begin, lf) - begin;
  *line = BlockLine{cursor.block + begin, text_length, true, cursor.stop_bits, begin};
  cursor.begin = lf + 1;
  return true;
}

inline bool next_cursor_run(SourceCursor& cursor, size_t max_bytes, RunLines kind, SourceRun* run) {
  // A run is kept shorter than the line length limit, so that none of its lines can reach it:
  // the lines are those that end at the LFs before the limit, or before the first stop.
  const size_t begin = cursor.begin;
  const size_t reach = max_bytes < kMaxLineLength ? max_bytes : kMaxLineLength;
  const size_t limit = reach < cursor.end - begin ? begin + reach : cursor.end;
  const size_t stop =
      kind == RunLines::kPlain ? find_set_bit(cursor.stop_bits, begin, limit) : limit;
  if (stop == begin) return false;
  // The last LF before the stop, mostly in its word or the one before.
  for (size_t word = (stop - 1) / kScanWordBytes;; --word) {
    const uint64_t lfs = cursor.lf_bits[word] & bits_within(word, begin, stop);
    if (lfs != 0) {
      const size_t end =
          word * kScanWordBytes + kScanWordBytes - static_cast<size_t>(__builtin_clzll(lfs));
      *run = SourceRun{begin, end};
      cursor.begin = end;
      return true;
    }
    if (word * kScanWordBytes <= begin) return false;
  }
}

inline void close_source_cursor(SourceReader& source, const SourceCursor& cursor) {
  source.state->begin = cursor.begin;
}

// Writes the string the compiler makes of `line`, its decoded bytes and a NUL, at `out`, which
// has kCopySlack bytes of room behind them; returns the bytes written. The compile loop's
// decoding of a line, for it and for whoever must decode a line as it does (vldstr verify).
// Most lines have neither a backslash nor a NUL and are one copy.
inline size_t compile_line_string(const BlockLine& line, uint8_t* out) {
  size_t length = line.text_length;
  if (line_is_plain(line)) {
    copy_with_slack(out, line.text, length);
  } else {
    length = decode_marked_text(line.text, length, line.stop_bits, line.index, out);
  }
  out[length] = '\0';
  return length + 1;
}

#endif  // VLDSTRC_SOURCE_CURSOR_H_
