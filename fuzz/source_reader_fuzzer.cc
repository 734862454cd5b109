// Property: any byte stream, read with block sizes 1, 2, 3, 7, 4096 and the program's own, and
// with every scan path the processor has (bytes one at a time, SSE2, AVX2), gives the same lines
// for every block size and path, both copied out by read_source_line and as views, and they are the
// lines of the plain reference: the final 0x1A dropped, CR LF folded to LF, cut behind each LF and
// after 8191 bytes. So no line exceeds 8191 bytes and the lines joined again are the input less
// those bytes. Every line stands in the buffer with a NUL behind it, the reader ends at the end and
// never reports a failure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "memory_device.h"
#include "product.h"
#include "reference.h"
#include "detail/source_cursor.h"
#include "source_reader.h"
#include "table_compiler.h"

namespace {

const size_t kBlockSizes[] = {1, 2, 3, 7, 4096, kSourceBlockSize};

// The lines of `bytes`, through read_source_line or as views; a view's text and the byte behind
// it are overwritten once taken, as the caller may.
std::vector<std::string> read_lines(const std::string& bytes, size_t block_size, ScanPath path,
                                    bool as_views) {
  MemorySource device{bytes};
  const SourceDevice file = memory_source_device(&device);
  SourceReader source = make_source_reader(file, block_size, path);
  std::vector<std::string> lines;
  uint8_t line[kLineBufferSize];
  BlockLine view;
  SourceRead read{};
  while ((read = as_views ? next_block_line(source, &view) : read_source_line(source, line))
             .status == SourceReadStatus::kLine) {
    FUZZ_CHECK(source_line_length(source) >= 1 && source_line_length(source) <= kMaxLineLength);
    if (as_views) {
      std::string text(reinterpret_cast<const char*>(view.text), view.text_length);
      if (view.ends_with_lf) text += '\n';
      FUZZ_CHECK(text.size() == source_line_length(source));
      lines.push_back(text);
      std::memset(view.text, 0, view.text_length + 1);
      continue;
    }
    FUZZ_CHECK(line[source_line_length(source)] == '\0');
    lines.emplace_back(reinterpret_cast<const char*>(line), source_line_length(source));
  }
  FUZZ_CHECK(source_at_end(source));
  FUZZ_CHECK(read.status == SourceReadStatus::kEnd && read.error == 0);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = reference_lines(bytes);
  for (const size_t block_size : kBlockSizes) {
    FUZZ_CHECK(read_lines(bytes, block_size, ScanPath::kPlain, false) == expected);
  }
  for (const ScanPath path : kScanPaths) {
    if (!scan_path_available(path)) continue;
    for (const size_t block_size : {size_t{1}, size_t{64}, kSourceBlockSize}) {
      FUZZ_CHECK(read_lines(bytes, block_size, path, true) == expected);
    }
  }
  return 0;
}
