#include "source_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// Makes at least two unread bytes available, enough to decide a CR LF pair or a final 0x1A,
// unless the file has fewer left. False when the system fails the read.
bool fill_lookahead(SourceReader& source) {
  while (source.end - source.begin < 2 && !source.file_exhausted) {
    const size_t carried = source.end - source.begin;
    std::memmove(source.block.data(), source.block.data() + source.begin, carried);
    source.block_offset += source.begin;
    source.begin = 0;
    // A short count from fread means the end of the file or a failure, never a pause.
    const size_t got = std::fread(source.block.data() + carried, 1, source.block_size, source.file);
    source.end = carried + got;
    if (got < source.block_size) {
      if (std::ferror(source.file)) {
        source.failed = true;
        return false;
      }
      source.file_exhausted = true;
    }
  }
  return true;
}

// Appends `count` bytes and, when `ends_line`, the LF that closes the line.
void copy_into_line(uint8_t* line, size_t* length, const uint8_t* bytes, size_t count,
                    bool ends_line) {
  std::memcpy(line + *length, bytes, count);
  *length += count;
  if (ends_line) line[(*length)++] = kLf;
}

}  // namespace

SourceReader make_source_reader(FILE* file, size_t block_size) {
  SourceReader source{};
  source.file = file;
  source.block_size = block_size;
  source.block.resize(block_size + 1);
  return source;
}

bool source_at_end(const SourceReader& source) { return source.at_end; }

bool source_failed(const SourceReader& source) { return source.failed; }

uint64_t source_offset(const SourceReader& source) { return source.block_offset + source.begin; }

bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]) {
  size_t length = 0;
  while (length < kMaxLineLength) {
    if (!fill_lookahead(source)) return false;
    const uint8_t* data = source.block.data() + source.begin;
    const size_t available = source.end - source.begin;
    if (available == 0 || (available == 1 && source.file_exhausted && data[0] == kEndMarker)) {
      source.begin = source.end;
      source.at_end = true;
      break;
    }
    // Each unread byte adds at most one byte to the line, so the line cannot outgrow the
    // buffer within this window; a CR LF pair adds one byte for two.
    const size_t window = std::min(available, kMaxLineLength - length);
    const auto* lf = static_cast<const uint8_t*>(std::memchr(data, kLf, window));
    if (lf != nullptr) {
      const size_t before_lf = static_cast<size_t>(lf - data);
      const bool after_cr = before_lf > 0 && data[before_lf - 1] == kCr;
      copy_into_line(line, &length, data, before_lf - (after_cr ? 1 : 0), true);
      source.begin += before_lf + 1;
      break;
    }
    // No LF in the window; its last byte may still need the byte behind it.
    const uint8_t last = data[window - 1];
    size_t take = window;
    if (window < available) {
      if (last == kCr && data[window] == kLf) {
        // The pair straddles the length limit; its LF is the line's last byte.
        copy_into_line(line, &length, data, window - 1, true);
        source.begin += window + 1;
        break;
      }
    } else if (source.file_exhausted) {
      if (last == kEndMarker) {
        copy_into_line(line, &length, data, window - 1, false);
        source.begin += window;
        source.at_end = true;
        break;
      }
    } else if (last == kCr || last == kEndMarker) {
      take = window - 1;  // The next block decides what this byte is.
    }
    copy_into_line(line, &length, data, take, false);
    source.begin += take;
  }
  source.line_length = length;
  if (length == 0) return false;
  line[length] = '\0';
  return true;
}

size_t line_string_length(const uint8_t* line, size_t line_length) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(line, 0, line_length));
  size_t length = nul == nullptr ? line_length : static_cast<size_t>(nul - line);
  if (length > 0 && line[length - 1] == kLf) --length;
  return length;
}
