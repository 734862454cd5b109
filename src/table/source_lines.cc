/*
 * Walks a source line by line and turns the lines into strings, keeping the editor line and column
 * of each line's first byte. Both single-line readers go through next_line_view, which takes a
 * line from the block reader and moves the place on; one then copies the line, the other compiles
 * it straight from the block. read_source_strings repeats that step to the end and packs each
 * line's spelling and decoded bytes into one buffer. A SourceLines must be opened before its first
 * read, and a line's bytes last only until the next one.
 */
#include "source_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "detail/source_cursor.h"
#include "device.h"
#include "escapes.h"

void open_source_lines(const SourceDevice& file, SourceLines* lines, size_t block_size) {
  lines->reader = make_source_reader(file, block_size);
  lines->bytes[0] = 0;
  lines->length = 0;
  lines->line_number = 0;
  lines->column = 0;
  lines->file_offset = 0;
  lines->ends_at_lf = false;
  lines->next_line_number = 1;
  lines->next_column = 1;
}

namespace {

// Reads the next line as a view into the reader's block and its place into `lines`.
SourceRead next_line_view(SourceLines* lines, BlockLine* view) {
  SourceReader& reader = lines->reader;
  // Taken before the read, which moves the reader's offset past the line.
  const uint64_t offset = source_offset(reader);
  lines->length = 0;
  // Set once a last line shorter than the length limit was taken; an empty file gets its kEnd from
  // next_block_line instead.
  if (source_at_end(reader)) return SourceRead{SourceReadStatus::kEnd, 0};
  const SourceRead read = next_block_line(reader, view);
  if (read.status != SourceReadStatus::kLine) return read;
  lines->length = source_line_length(reader);
  lines->line_number = lines->next_line_number;
  lines->column = lines->next_column;
  lines->file_offset = offset;
  lines->ends_at_lf = view->ends_with_lf;
  // The reader says where the line ended in the file, a CR LF pair counted as two bytes.
  if (lines->ends_at_lf) {
    ++lines->next_line_number;
    lines->next_column = 1;
  } else {
    // A piece cut at the limit that began in column 1 makes the next begin in column 1 +
    // kMaxLineLength, on the same line number.
    lines->next_column += static_cast<uint32_t>(source_offset(reader) - offset);
  }
  return read;
}

}  // namespace

SourceRead next_source_line(SourceLines* lines) {
  BlockLine view;
  const SourceRead read = next_line_view(lines, &view);
  if (read.status != SourceReadStatus::kLine) return read;
  // As read_source_line copies a line: its text, its LF, and a NUL behind them.
  std::memcpy(lines->bytes, view.text, view.text_length);
  if (view.ends_with_lf) lines->bytes[view.text_length] = kLf;
  lines->bytes[lines->length] = '\0';
  return read;
}

// Leaves `lines->bytes` alone while the length and place move on, so line_view does not fit the
// line read here. Without a line, `out` and `size` stay untouched.
SourceRead next_compiled_string(SourceLines* lines, uint8_t* out, size_t* size) {
  BlockLine view;
  const SourceRead read = next_line_view(lines, &view);
  if (read.status == SourceReadStatus::kLine) *size = compile_line_string(view, out);
  return read;
}

LineView line_view(const SourceLines& lines) {
  return LineView{lines.bytes,  lines.length,      lines.line_number,
                  lines.column, lines.file_offset, lines.ends_at_lf};
}

std::vector<uint8_t> string_text(const LineView& line) {
  const size_t length = line_string_length(line.bytes, line.length);
  return std::vector<uint8_t>(line.bytes, line.bytes + length);
}

static_assert(kLineBufferSize <= UINT16_MAX, "a string's sizes fit its record");

namespace {

// Appends the string of `line` to `strings`; `split_before` says whether the line is the rest
// of one split at its length.
void add_source_string(const LineView& line, bool split_before, SourceStrings* strings) {
  const size_t size = line_string_length(line.bytes, line.length);
  uint8_t flags = split_before ? kSplitBefore : 0;
  // For "ab", NUL, "cd", LF the size is 2 and byte 2 is the NUL, so the flag is set; for "ab", LF
  // byte 2 is the LF. The size test keeps the NUL stored behind a whole line from counting as a
  // cut.
  if (size < line.length && line.bytes[size] == 0) flags |= kCutByNul;
  // The offset must be read before the spelling is appended. A 4-byte spelling at offset 10 that
  // decodes to 3 bytes has them at 14, and the next record starts at 17.
  SourceStringRecord record{strings->bytes.size(),
                            static_cast<uint16_t>(size),
                            static_cast<uint16_t>(size),
                            line.line_number,
                            line.column,
                            0};
  strings->bytes.insert(strings->bytes.end(), line.bytes, line.bytes + size);
  // Only a backslash starts an escape: a string without one decodes to its spelling.
  if (size == 0 || std::memchr(line.bytes, '\\', size) == nullptr) {
    flags |= kDecodedIsSpelling;
  } else {
    uint8_t buffer[kLineBufferSize];
    std::memcpy(buffer, line.bytes, size);
    buffer[size] = 0;
    // Decodes in a copy, as the spelling is kept too.
    const auto decoded = static_cast<size_t>(decode_escapes(buffer));
    record.decoded_size = static_cast<uint16_t>(decoded);
    strings->bytes.insert(strings->bytes.end(), buffer, buffer + decoded);
  }
  record.flags = flags;
  strings->records.push_back(record);
}

}  // namespace

SourceStringsResult read_source_strings(const SourceDevice& file, SourceStrings* strings) {
  SourceLines source;
  open_source_lines(file, &source);
  SourceStrings read;
  bool split = false;
  for (;;) {
    const SourceRead line_read = next_source_line(&source);
    if (line_read.status == SourceReadStatus::kEnd) break;
    if (line_read.status == SourceReadStatus::kFailed) {
      return SourceStringsResult{SourceStringsRead::kFailed, line_read.error};
    }
    const LineView line = line_view(source);
    add_source_string(line, split, &read);
    // Carried to the next line; after a last line without LF it goes unused.
    split = !line.ends_at_lf;
  }
  *strings = std::move(read);
  return SourceStringsResult{SourceStringsRead::kRead, 0};
}

bool read_source_strings(const std::vector<uint8_t>& file, SourceStrings* strings) {
  // Lives on the stack, which is enough because the read ends before this returns.
  BytesSource bytes{file.data(), file.size(), 0};
  return read_source_strings(source_device_of_bytes(&bytes), strings).status ==
         SourceStringsRead::kRead;
}
