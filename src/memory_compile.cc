#include "memory_compile.h"

#include <cstdio>

#include "string_table.h"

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
