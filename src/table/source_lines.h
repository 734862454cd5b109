// The lines of a source string file as the compiler reads them, each with the place in the file
// where a text editor shows it: one at a time from a source device, or all of a file in memory.
#ifndef VLDSTRC_SOURCE_LINES_H_
#define VLDSTRC_SOURCE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_view.h"
#include "device.h"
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

// Reads the next line and its place into `lines`: kLine, kEnd once no line is left, or kFailed
// with the device's errno value.
SourceRead next_source_line(SourceLines* lines);

// Reads the next line and its place as next_source_line does, but instead of the line's bytes
// stores at `out` the string the compile loop makes of it (compile_line_string): its decoded
// bytes and a NUL, whose number goes to `size`. `out` has kLineBufferSize + kCopySlack bytes.
SourceRead next_compiled_string(SourceLines* lines, uint8_t* out, size_t* size);

// The line last read by next_source_line.
LineView line_view(const SourceLines& lines);

// The string the compiler makes of a line, before decoding: its bytes up to the first NUL,
// without the one LF right before that NUL or the end.
std::vector<uint8_t> string_text(const LineView& line);

// One string of a source as the compiler makes it of a line: its text before decoding, its
// decoded bytes, and where the line stands. The bytes belong to the SourceStrings it came from.
struct SourceString {
  ByteView spelling;  // string_text of the line
  ByteView decoded;   // as decode_escapes decodes the spelling
  uint32_t line;      // editor line and column of the first byte, from 1
  uint32_t column;
  bool cut_by_nul;    // a NUL byte ended the string before the end of its line
  bool split_before;  // the line is the rest of one the compiler split at its length
};

// Where one string of a SourceStrings stands: its spelling at `offset` in the bytes, its
// decoded bytes right behind it, or, when decoding changed nothing, the spelling itself. A
// string comes from one line of at most kLineBufferSize bytes, so its sizes fit 16 bits; the
// offset is 64 bits wide, as a source may pass 4 GiB.
struct SourceStringRecord {
  uint64_t offset;
  uint16_t spelling_size;
  uint16_t decoded_size;
  uint32_t line;
  uint32_t column;
  uint8_t flags;  // kDecodedIsSpelling, kCutByNul, kSplitBefore
};

constexpr uint8_t kDecodedIsSpelling = 1;
constexpr uint8_t kCutByNul = 2;
constexpr uint8_t kSplitBefore = 4;

// Every string of a source, flat: one buffer of all their bytes and one record for each, so
// that a string costs its bytes and a record, however many there are.
struct SourceStrings {
  std::vector<uint8_t> bytes;
  std::vector<SourceStringRecord> records;
};

// The number of strings.
inline size_t string_count(const SourceStrings& strings) { return strings.records.size(); }

// String `index` of `strings`, valid until `strings` changes.
inline SourceString string_at(const SourceStrings& strings, size_t index) {
  const SourceStringRecord& record = strings.records[index];
  const uint8_t* spelling = strings.bytes.data() + static_cast<size_t>(record.offset);
  const uint8_t* decoded =
      (record.flags & kDecodedIsSpelling) != 0 ? spelling : spelling + record.spelling_size;
  return SourceString{ByteView(spelling, record.spelling_size),
                      ByteView(decoded, record.decoded_size),
                      record.line,
                      record.column,
                      (record.flags & kCutByNul) != 0,
                      (record.flags & kSplitBefore) != 0};
}

// How a read of every string of a source ended.
enum class SourceStringsRead {
  kRead,    // every string, to the end of the file
  kFailed,  // the system failed a read
};

// The end of a read of every string, and the errno value of kFailed (else 0).
struct SourceStringsResult {
  SourceStringsRead status;
  int error;
};

// Reads every string of the source on the device `file` to its end, with the compiler's line reader
// and decoder, holding the strings and nothing of the file beyond one block. Unless every string
// was read, `strings` is left as it was. Memory that runs out ends the read by std::bad_alloc.
SourceStringsResult read_source_strings(const SourceDevice& file, SourceStrings* strings);

// The same on `file`, the whole source in memory.
bool read_source_strings(const std::vector<uint8_t>& file, SourceStrings* strings);

#endif  // VLDSTRC_SOURCE_LINES_H_
