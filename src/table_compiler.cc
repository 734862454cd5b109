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

// Decodes the `length` bytes of a line's text at `text`, a view into the reader's block, into
// `out`, and returns the decoded length. The text ends at its first NUL; the reader's bitmap
// of backslashes and NUL bytes finds the ends of the plain runs, and the escape grammar reads
// each escape.
size_t decode_line(const SourceReader& source, uint8_t* text, size_t length, uint8_t* out) {
  uint8_t* const end = text + length;
  *end = '\0';  // read_escape reads no further than a NUL
  uint8_t* in = text;
  uint8_t* written = out;
  for (;;) {
    uint8_t* const stop = find_source_stop(source, in, end);
    const auto run = static_cast<size_t>(stop - in);
    copy_run(written, in, run);
    written += run;
    if (stop == end || *stop == '\0') break;
    const Escape escape = read_escape(stop);
    *written++ = escape.value;
    in = stop + escape.length;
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
  SourceLineView line;
  while (!source_at_end(source) && next_source_line(source, &line)) {
    // The string's end takes the place of the line's LF.
    const size_t text_length = line.length - (line.bytes[line.length - 1] == kLf ? 1 : 0);
    uint8_t* const out = table_block_cursor(block);
    const auto decoded = static_cast<uint32_t>(decode_line(source, line.bytes, text_length, out));
    out[decoded] = '\0';
    if (!fits_in_data_bytes(result.data_bytes, decoded) ||
        !advance_table_block(block, static_cast<size_t>(decoded) + 1)) {
      result.status = CompileStatus::kWriteError;
      return result;
    }
    result.data_bytes += decoded + 1;
    ++result.string_count;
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
