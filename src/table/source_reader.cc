#include "source_reader.h"

#include <cstring>

#include "detail/source_cursor.h"

namespace {

// Bitmap words that cover the bytes [0, end) of the block.
size_t words_up_to(size_t end) { return (end + kScanWordBytes - 1) / kScanWordBytes; }

}  // namespace

void SourceReaderStateDelete::operator()(SourceReaderState* state) const { delete state; }

SourceReader make_source_reader(const SourceDevice& file, size_t block_size, ScanPath scan_path) {
  SourceReader source{
      std::unique_ptr<SourceReaderState, SourceReaderStateDelete>(new SourceReaderState{})};
  SourceReaderState& state = *source.state;
  state.file = file;
  state.block_size = block_size;
  // A refill keeps at most kMaxLineLength unread bytes, the start of a line that needs more.
  state.block.resize(kMaxLineLength + block_size + kSourceSlack);
  state.scan_path = scan_path_available(scan_path) ? scan_path : ScanPath::kPlain;
  state.lf_bits.resize(words_up_to(state.block.size()) + 1);
  state.stop_bits.resize(state.lf_bits.size());
  state.lent_at = SIZE_MAX;
  return source;
}

bool source_at_end(const SourceReader& source) { return source.state->at_end; }

size_t source_line_length(const SourceReader& source) { return source.state->line_length; }

uint64_t source_offset(const SourceReader& source) {
  return source.state->block_offset + source.state->begin;
}

namespace {

// Reads more of the file behind the unread bytes, keeping them; false when the device fails
// the read. A failed read leaves no unread bytes: its own bytes are not kept, the bitmaps of
// the bytes it moved were not made again, and no line can follow a lost block.
bool refill_source(SourceReaderState& state) {
  uint8_t* block = state.block.data();
  // The bitmaps of bytes that move must be made again; new bytes join the last, partial word.
  size_t scan_from = state.end / kScanWordBytes * kScanWordBytes;
  if (state.begin > 0) {
    const size_t carried = state.end - state.begin;
    std::memmove(block, block + state.begin, carried);
    state.block_offset += state.begin;
    state.begin = 0;
    state.end = carried;
    scan_from = 0;
  }
  // A short count means the end of the file or a failure, never a pause.
  const DeviceRead got = state.file.read(state.file.context, block + state.end, state.block_size);
  if (got.error != 0) {
    state.failed = true;
    state.error = got.error;
    state.begin = state.end;
    return false;
  }
  state.end += got.count;
  if (got.count < state.block_size) state.file_exhausted = true;
  const size_t first_word = scan_from / kScanWordBytes;
  scan_source_bytes(state.scan_path, block + scan_from, words_up_to(state.end) - first_word,
                    state.lf_bits.data() + first_word, state.stop_bits.data() + first_word);
  return true;
}

// Takes the line at the unread bytes when it has no LF within the line length limit: cut at
// the limit, at a CR LF that straddles it, or the file's last line. False when there is none.
bool take_line_without_lf(SourceReaderState& state, BlockLine* line) {
  uint8_t* text = state.block.data() + state.begin;
  const size_t available = state.end - state.begin;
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
    if (text_length < kMaxLineLength) state.at_end = true;
  }
  state.begin += taken;
  state.line_length = text_length + (ends_with_lf ? 1 : 0);
  if (state.line_length == 0) return false;
  if (!ends_with_lf) {
    // The byte behind the text may be the next line's first one; it comes back before that
    // line is read.
    state.lent_at = static_cast<size_t>(text - state.block.data()) + text_length;
    state.lent_byte = state.block[state.lent_at];
  }
  *line = BlockLine{text, text_length, ends_with_lf, state.stop_bits.data(),
                    static_cast<size_t>(text - state.block.data())};
  return true;
}

}  // namespace

void return_lent_byte(SourceReader& source) {
  SourceReaderState& state = *source.state;
  state.block[state.lent_at] = state.lent_byte;
  state.lent_at = SIZE_MAX;
}

SourceStepped step_past_block(SourceReader& source, BlockLine* line) {
  SourceReaderState& state = *source.state;
  // After a failed read no read goes on.
  if (state.failed) {
    state.line_length = 0;
    return SourceStepped{SourceStep::kFailed, state.error};
  }
  // Without an LF in it, a window that holds one more byte than a line, or the file's end,
  // decides the line; anything shorter needs more of the file.
  if (state.file_exhausted || state.end - state.begin > kMaxLineLength) {
    const bool taken = take_line_without_lf(state, line);
    return SourceStepped{taken ? SourceStep::kLine : SourceStep::kEnd, 0};
  }
  if (!refill_source(state)) {
    state.line_length = 0;
    return SourceStepped{SourceStep::kFailed, state.error};
  }
  return SourceStepped{SourceStep::kRead, 0};
}

SourceRead next_block_line(SourceReader& source, BlockLine* line) {
  for (;;) {
    SourceCursor cursor = open_source_cursor(source);
    const bool found = next_cursor_line(cursor, line);
    close_source_cursor(source, cursor);
    if (found) {
      source.state->line_length = line->text_length + 1;
      return SourceRead{SourceReadStatus::kLine, 0};
    }
    const SourceStepped stepped = step_past_block(source, line);
    switch (stepped.step) {
      case SourceStep::kLine:
        return SourceRead{SourceReadStatus::kLine, 0};
      case SourceStep::kRead:
        break;
      case SourceStep::kEnd:
        return SourceRead{SourceReadStatus::kEnd, 0};
      case SourceStep::kFailed:
        return SourceRead{SourceReadStatus::kFailed, stepped.error};
    }
  }
}

SourceRead read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]) {
  BlockLine view;
  const SourceRead read = next_block_line(source, &view);
  if (read.status != SourceReadStatus::kLine) return read;
  std::memcpy(line, view.text, view.text_length);
  if (view.ends_with_lf) line[view.text_length] = kLf;
  line[source.state->line_length] = '\0';
  return read;
}

size_t line_string_length(const uint8_t* line, size_t line_length) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(line, 0, line_length));
  size_t length = nul == nullptr ? line_length : static_cast<size_t>(nul - line);
  if (length > 0 && line[length - 1] == kLf) --length;
  return length;
}
