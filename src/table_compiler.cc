#include "table_compiler.h"

#include <cstring>

#include "escapes.h"
#include "product.h"
#include "string_table.h"

namespace {

// Copies `count` bytes in whole 16-byte steps: reads and writes up to 15 bytes more, which the
// reader's block and the table block both leave room for.
inline void copy_run(uint8_t* out, const uint8_t* in, size_t count) {
  for (size_t i = 0; i < count; i += 16) std::memcpy(out + i, in + i, 16);
}

// Bytes that copy_text always copies: most lines fit, and a fixed count costs no branch.
constexpr size_t kShortText = 128;
static_assert(kShortText <= kSourceSlack, "copies read past the text in the source block");

// Copies a line's text of `count` bytes; may read and write up to kShortText bytes, or 15 more
// than `count`, which the reader's block (kSourceSlack) and the table block (kTableBlockSlack)
// both leave room for.
inline void copy_text(uint8_t* out, const uint8_t* in, size_t count) {
  std::memcpy(out, in, kShortText);
  if (count > kShortText) copy_run(out + kShortText, in + kShortText, count - kShortText);
}

// Decodes the text of `line` into `out` and returns the decoded length. The text ends at its
// first NUL; the reader's bitmap of backslashes and NUL bytes finds the ends of the plain runs,
// and the escape grammar reads each escape. Most lines have neither and are one copy.
inline size_t decode_line(const SourceLineView& line, uint8_t* out) {
  if (line_is_plain(line)) {
    copy_text(out, line.text, line.text_length);
    return line.text_length;
  }
  // The line has a stop: its first is a backslash or a NUL within the text.
  uint8_t* in = line.text;
  uint8_t* const end = line.text + line.text_length;
  uint8_t* stop = find_line_stop(line, in, end);
  uint8_t* written = out;
  for (;;) {
    const auto run = static_cast<size_t>(stop - in);
    copy_text(written, in, run);
    written += run;
    // One test for both ends of the string: the text's end (whose byte, the caller's, may
    // hold anything) and a NUL.
    const uint8_t stop_byte = *stop;
    if ((stop == end) | (stop_byte == '\0')) break;
    const Escape escape = read_escape_within(stop, end);
    *written++ = escape.value;
    in = stop + escape.length;
    stop = find_line_stop(line, in, end);
  }
  return static_cast<size_t>(written - out);
}

}  // namespace

bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length) {
  return static_cast<uint64_t>(data_bytes) + length + 1 <= UINT32_MAX;
}

CompileResult compile_table(SourceReader& source, FILE* table) {
  CompileResult result{CompileStatus::kOk, 0, 0, false};
  if (!reserve_header(table)) {
    result.status = CompileStatus::kSeekError;
    return result;
  }
  TableBlock block = make_table_block(table);
  // The loop's counts live in locals, out of reach of the bytes it writes.
  uint8_t* const block_bytes = block.bytes.data();
  size_t used = 0;
  uint32_t string_count = 0;
  uint32_t data_bytes = 0;
  bool write_failed = false;
  for_each_source_line(source, [&](const SourceLineView& line) {
    // The string's end takes the place of the line's LF.
    uint8_t* const out = block_bytes + used;
    const auto decoded = static_cast<uint32_t>(decode_line(line, out));
    out[decoded] = '\0';
    if (!fits_in_data_bytes(data_bytes, decoded)) {
      write_failed = true;
      return false;
    }
    used += static_cast<size_t>(decoded) + 1;
    if (used >= kTableBlockSize) {
      block.used = used;
      write_failed = !write_full_table_block(block);
      used = block.used;
      if (write_failed) return false;
    }
    data_bytes += decoded + 1;
    ++string_count;
    return true;
  });
  block.used = used;
  result.string_count = string_count;
  result.data_bytes = data_bytes;
  if (write_failed) {
    result.status = CompileStatus::kWriteError;
    return result;
  }
  if (source_failed(source)) {
    result.status = CompileStatus::kReadError;
    return result;
  }
  result.counted = true;
  if (result.string_count < kExpectedStringCount) {
    result.status = CompileStatus::kTooFewStrings;
  } else if (!write_table_block_rest(block) || std::fflush(table) != 0) {
    // The strings still gathered or in the stream's buffer go out before the header, so that a
    // device that fills up under them reports a failed write, not a failed header.
    result.status = CompileStatus::kWriteError;
  } else if (!write_header(table, StringTableHeader{result.string_count, result.data_bytes,
                                                    kVersionMajor, kVersionMinor})) {
    result.status = CompileStatus::kHeaderError;
  }
  return result;
}

CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table) {
  // No string is longer than its line, and each line adds at most one NUL, so the table fits
  // in the header and twice the source. fmemopen wants writable buffers even for reading.
  std::vector<uint8_t> input(source.begin(), source.end());
  input.push_back(0);
  std::vector<uint8_t> output(kHeaderSize + 2 * source.size(), 0);
  CompileResult result{CompileStatus::kReadError, 0, 0, false};
  FILE* input_stream = ::fmemopen(input.data(), source.size(), "rb");
  // "r+" writes in place and never adds a NUL behind the written bytes.
  FILE* output_stream = ::fmemopen(output.data(), output.size(), "r+b");
  if (input_stream != nullptr && output_stream != nullptr) {
    SourceReader reader = make_source_reader(input_stream);
    result = compile_table(reader, output_stream);
    if (result.status == CompileStatus::kOk && std::fflush(output_stream) != 0) {
      result.status = CompileStatus::kWriteError;
    }
  }
  if (input_stream != nullptr) std::fclose(input_stream);
  if (output_stream != nullptr) std::fclose(output_stream);
  if (result.status == CompileStatus::kOk) {
    output.resize(kHeaderSize + static_cast<size_t>(result.data_bytes));
    table->swap(output);
  }
  return result;
}
