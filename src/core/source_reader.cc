#include "source_reader.h"

#include <cstring>

namespace {

// Bitmap words that cover the bytes [0, end) of the block.
size_t words_up_to(size_t end) { return (end + kScanWordBytes - 1) / kScanWordBytes; }

}  // namespace

SourceReader make_source_reader(FILE* file, size_t block_size, ScanPath scan_path) {
  SourceReader source{};
  source.file = file;
  source.block_size = block_size;
  // A refill keeps at most kMaxLineLength unread bytes, the start of a line that needs more.
  source.block.resize(kMaxLineLength + block_size + kSourceSlack);
  source.scan_path = scan_path_available(scan_path) ? scan_path : ScanPath::kPlain;
  source.lf_bits.resize(words_up_to(source.block.size()) + 1);
  source.stop_bits.resize(source.lf_bits.size());
  source.lent_at = SIZE_MAX;
  return source;
}

bool source_at_end(const SourceReader& source) { return source.at_end; }

bool source_failed(const SourceReader& source) { return source.failed; }

uint64_t source_offset(const SourceReader& source) { return source.block_offset + source.begin; }

namespace {

// Reads more of the file behind the unread bytes, keeping them; false when the system fails
// the read.
bool refill_source(SourceReader& source) {
  uint8_t* block = source.block.data();
  // The bitmaps of bytes that move must be made again; new bytes join the last, partial word.
  size_t scan_from = source.end / kScanWordBytes * kScanWordBytes;
  if (source.begin > 0) {
    const size_t carried = source.end - source.begin;
    std::memmove(block, block + source.begin, carried);
    source.block_offset += source.begin;
    source.begin = 0;
    source.end = carried;
    scan_from = 0;
  }
  // A short count from fread means the end of the file or a failure, never a pause.
  const size_t got = std::fread(block + source.end, 1, source.block_size, source.file);
  source.end += got;
  if (got < source.block_size) {
    if (std::ferror(source.file)) {
      source.failed = true;
      return false;
    }
    source.file_exhausted = true;
  }
  const size_t first_word = scan_from / kScanWordBytes;
  scan_source_bytes(source.scan_path, block + scan_from, words_up_to(source.end) - first_word,
                    source.lf_bits.data() + first_word, source.stop_bits.data() + first_word);
  return true;
}

// Takes the line at the unread bytes when it has no LF within the line length limit: cut at
// the limit, at a CR LF that straddles it, or the file's last line. False when there is none.
bool take_line_without_lf(SourceReader& source, BlockLine* line) {
  uint8_t* text = source.block.data() + source.begin;
  const size_t available = source.end - source.begin;
  size_t text_length = 0;
  bool ends_with_lf = false;
  size_t taken = 0;
  if (available > kMaxLineLength) {
    // A CR LF pair that straddles the length limit ends the line with its LF.
    ends_with_lf = text[kMaxLineLength - 1] == kCr && text[kMaxLineLength] == kLf;
    text_length = ends_with_lf ? kMaxLineLength - 1 : kMaxLineLength;
    taken = ends_with_lf ? kMaxLineLength + 1 : kMaxLineLength;
  } else {
    // The file is exhausted: what is left is its last line, less a final 0x1A.
    text_length = available;
    taken = available;
    if (text_length > 0 && text[text_length - 1] == kEndMarker) --text_length;
    // A line cut at the limit did not look for a further byte.
    if (text_length < kMaxLineLength) source.at_end = true;
  }
  source.begin += taken;
  source.line_length = text_length + (ends_with_lf ? 1 : 0);
  if (source.line_length == 0) return false;
  if (!ends_with_lf) {
    // The byte behind the text may be the next line's first one; it comes back before that
    // line is read.
    source.lent_at = static_cast<size_t>(text - source.block.data()) + text_length;
    source.lent_byte = source.block[source.lent_at];
  }
  *line = BlockLine{text, text_length, ends_with_lf, source.stop_bits.data(),
                    static_cast<size_t>(text - source.block.data())};
  return true;
}

}  // namespace

void return_lent_byte(SourceReader& source) {
  source.block[source.lent_at] = source.lent_byte;
  source.lent_at = SIZE_MAX;
}

SourceStep step_past_block(SourceReader& source, BlockLine* line) {
  // Without an LF in it, a window that holds one more byte than a line, or the file's end,
  // decides the line; anything shorter needs more of the file.
  if (source.file_exhausted || source.end - source.begin > kMaxLineLength) {
    return take_line_without_lf(source, line) ? SourceStep::kLine : SourceStep::kDone;
  }
  if (!refill_source(source)) {
    source.line_length = 0;
    return SourceStep::kDone;
  }
  return SourceStep::kRead;
}

bool next_block_line(SourceReader& source, BlockLine* line) {
  for (;;) {
    SourceCursor cursor = open_source_cursor(source);
    const bool found = next_cursor_line(cursor, line);
    close_source_cursor(source, cursor);
    if (found) {
      source.line_length = line->text_length + 1;
      return true;
    }
    const SourceStep step = step_past_block(source, line);
    if (step != SourceStep::kRead) return step == SourceStep::kLine;
  }
}

bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]) {
  BlockLine view;
  if (!next_block_line(source, &view)) return false;
  std::memcpy(line, view.text, view.text_length);
  if (view.ends_with_lf) line[view.text_length] = kLf;
  line[source.line_length] = '\0';
  return true;
}

size_t line_string_length(const uint8_t* line, size_t line_length) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(line, 0, line_length));
  size_t length = nul == nullptr ? line_length : static_cast<size_t>(nul - line);
  if (length > 0 && line[length - 1] == kLf) --length;
  return length;
}
