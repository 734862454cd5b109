// Property: any byte stream, read with block sizes 1, 2, 3, 7, 4096 and the program's own, gives
// the same lines for every block size, and they are the lines of the plain reference: the final
// 0x1A dropped, CR LF folded to LF, cut behind each LF and after 8191 bytes. So no line exceeds
// 8191 bytes and the lines joined again are the input less those bytes. Every line stands in
// the buffer with a NUL behind it, the reader ends at the end and never reports a failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "memory_stream.h"
#include "product.h"
#include "reference.h"
#include "source_reader.h"
#include "table_compiler.h"

namespace {

const size_t kBlockSizes[] = {1, 2, 3, 7, 4096, kSourceBlockSize};

std::vector<std::string> read_lines(const std::string& bytes, size_t block_size) {
  MemorySource device{bytes};
  FILE* file = open_memory_source(&device);
  FUZZ_CHECK(file != nullptr);
  SourceReader source = make_source_reader(file, block_size);
  std::vector<std::string> lines;
  uint8_t line[kLineBufferSize];
  while (read_source_line(source, line)) {
    FUZZ_CHECK(source.line_length >= 1 && source.line_length <= kMaxLineLength);
    FUZZ_CHECK(line[source.line_length] == '\0');
    lines.emplace_back(reinterpret_cast<const char*>(line), source.line_length);
  }
  FUZZ_CHECK(source_at_end(source));
  FUZZ_CHECK(!source_failed(source));
  std::fclose(file);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = reference_lines(bytes);
  for (const size_t block_size : kBlockSizes) {
    FUZZ_CHECK(read_lines(bytes, block_size) == expected);
  }
  return 0;
}
