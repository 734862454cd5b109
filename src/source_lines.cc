#include "source_lines.h"

#include <cstdio>
#include <cstring>

#include "source_reader.h"

namespace {

// Matches the line's bytes against the file from `offset` on, where a CR LF pair of the file
// gives the line's LF; returns the offset behind the line, or 0 when they do not match.
size_t match_line(const std::vector<uint8_t>& file, size_t offset, const uint8_t* line,
                  size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (offset >= file.size()) return 0;
    if (line[i] == kLf && file[offset] == kCr && offset + 1 < file.size() &&
        file[offset + 1] == kLf) {
      offset += 2;
    } else if (line[i] == file[offset]) {
      offset += 1;
    } else {
      return 0;
    }
  }
  return offset;
}

}  // namespace

bool split_source_lines(const std::vector<uint8_t>& file, std::vector<SourceLine>* lines) {
  lines->clear();
  if (file.empty()) return true;
  // fmemopen needs a writable buffer even for reading.
  std::vector<uint8_t> copy(file);
  FILE* stream = ::fmemopen(copy.data(), copy.size(), "rb");
  if (stream == nullptr) return false;
  SourceReader reader = make_source_reader(stream);
  uint8_t line[kLineBufferSize];
  size_t offset = 0;
  uint32_t line_number = 1;
  uint32_t column = 1;
  bool traced = true;
  while (!source_at_end(reader)) {
    if (!read_source_line(reader, line)) break;
    const size_t length = reader.line_length;
    const size_t next = match_line(file, offset, line, length);
    if (length == 0 || next == 0) {
      traced = false;
      break;
    }
    const bool ends_at_lf = line[length - 1] == kLf;
    lines->push_back(SourceLine{std::vector<uint8_t>(line, line + length), line_number, column,
                                offset, ends_at_lf});
    if (ends_at_lf) {
      ++line_number;
      column = 1;
    } else {
      column += static_cast<uint32_t>(next - offset);
    }
    offset = next;
  }
  const bool failed = source_failed(reader);
  std::fclose(stream);
  return traced && !failed;
}

std::vector<uint8_t> string_text(const SourceLine& line) {
  const size_t length = line_string_length(line.bytes.data(), line.bytes.size());
  return std::vector<uint8_t>(line.bytes.begin(), line.bytes.begin() + length);
}
