#include "source_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device.h"
#include "escapes.h"
#include "source_cursor.h"

void open_source_lines(FILE* file, SourceLines* lines, size_t block_size) {
  open_source_lines(source_device_of_stream(file), lines, block_size);
}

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

// Reads the next line as a view into the reader's block and its place into `lines`; false when
// no line is left or a read failed.
bool next_line_view(SourceLines* lines, BlockLine* view) {
  SourceReader& reader = lines->reader;
  const uint64_t offset = source_offset(reader);
  lines->length = 0;
  if (source_at_end(reader) || !next_block_line(reader, view)) return false;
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
    lines->next_column += static_cast<uint32_t>(source_offset(reader) - offset);
  }
  return true;
}

}  // namespace

bool next_source_line(SourceLines* lines) {
  BlockLine view;
  if (!next_line_view(lines, &view)) return false;
  // As read_source_line copies a line: its text, its LF, and a NUL behind them.
  std::memcpy(lines->bytes, view.text, view.text_length);
  if (view.ends_with_lf) lines->bytes[view.text_length] = kLf;
  lines->bytes[lines->length] = '\0';
  return true;
}

bool next_compiled_string(SourceLines* lines, uint8_t* out, size_t* size) {
  BlockLine view;
  if (!next_line_view(lines, &view)) return false;
  *size = compile_line_string(view, out);
  return true;
}

LineView line_view(const SourceLines& lines) {
  return LineView{lines.bytes,  lines.length,      lines.line_number,
                  lines.column, lines.file_offset, lines.ends_at_lf};
}

std::vector<uint8_t> string_text(const LineView& line) {
  const size_t length = line_string_length(line.bytes, line.length);
  return std::vector<uint8_t>(line.bytes, line.bytes + length);
}

namespace {

// The string of `line` as read_source_strings gives it; `split_before` says whether the line
// is the rest of one split at its length.
SourceString source_string(const LineView& line, bool split_before) {
  SourceString string{string_text(line), {}, line.line_number, line.column, false, split_before};
  const size_t size = string.spelling.size();
  string.cut_by_nul = size < line.length && line.bytes[size] == 0;
  uint8_t buffer[kLineBufferSize];
  std::copy(string.spelling.begin(), string.spelling.end(), buffer);
  buffer[size] = 0;
  string.decoded.assign(buffer, buffer + decode_escapes(buffer));
  return string;
}

// Every string of the source the device `file` reads, as read_source_strings gives them.
SourceStringsRead read_device_strings(const SourceDevice& file, uint64_t max_bytes,
                                      std::vector<SourceString>* strings) {
  SourceLines source;
  open_source_lines(file, &source);
  std::vector<SourceString> read;
  bool split = false;
  while (next_source_line(&source)) {
    if (source_offset(source.reader) > max_bytes) return SourceStringsRead::kTooLarge;
    const LineView line = line_view(source);
    read.push_back(source_string(line, split));
    split = !line.ends_at_lf;
  }
  if (source_failed(source.reader)) return SourceStringsRead::kFailed;
  strings->swap(read);
  return SourceStringsRead::kRead;
}

}  // namespace

SourceStringsRead read_source_strings(FILE* file, uint64_t max_bytes,
                                      std::vector<SourceString>* strings) {
  return read_device_strings(source_device_of_stream(file), max_bytes, strings);
}

bool read_source_strings(const std::vector<uint8_t>& file, std::vector<SourceString>* strings) {
  BytesSource bytes{file.data(), file.size(), 0};
  return read_device_strings(source_device_of_bytes(&bytes), UINT64_MAX, strings) ==
         SourceStringsRead::kRead;
}
