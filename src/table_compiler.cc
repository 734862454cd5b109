#include "table_compiler.h"

#include "escapes.h"
#include "product.h"
#include "string_table.h"

bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length) {
  return static_cast<uint64_t>(data_bytes) + length + 1 <= UINT32_MAX;
}

CompileResult compile_table(SourceReader& source, FILE* table) {
  CompileResult result{CompileStatus::kOk, 0, 0, false};
  if (!reserve_header(table)) {
    result.status = CompileStatus::kSeekError;
    return result;
  }
  uint8_t line[kLineBufferSize];
  while (!source_at_end(source) && read_source_line(source, line)) {
    // Decoding stops at the line's first NUL; the string's end takes the place of its LF.
    line[line_string_length(line, source.line_length)] = '\0';
    const uint32_t decoded = static_cast<uint32_t>(decode_escapes(line));
    if (!fits_in_data_bytes(result.data_bytes, decoded) ||
        append_string(table, line, decoded) != static_cast<size_t>(decoded) + 1) {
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
  } else if (std::fflush(table) != 0) {
    // The strings still in the stream's buffer go out before the header, so that a device that
    // fills up under them reports a failed write, not a failed header.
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
