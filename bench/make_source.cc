// make_source: writes a source string file of a given size for benchmarks, the same bytes for
// the same seed on every machine. Usage: make_source SIZE_IN_BYTES SEED OUTPUT_FILE
//
// The lines look like the strings of a file manager's user interface (see source_text.h) and
// end with CR LF; the file ends with a 0x1A, as an editor of the product's system leaves it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "source_text.h"

namespace {

bool parse_count(const char* text, uint64_t* value) {
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t size = 0;
  uint64_t seed = 0;
  if (argc != 4 || !parse_count(argv[1], &size) || !parse_count(argv[2], &seed)) {
    std::fprintf(stderr, "usage: make_source SIZE_IN_BYTES SEED OUTPUT_FILE\n");
    return 1;
  }
  FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_source: cannot create %s\n", argv[3]);
    return 1;
  }
  SourceText text = make_source_text(seed);
  std::string chunk;
  uint64_t written = 0;
  // Whole lines up to the size less the final 0x1A; the last line is cut to fit exactly.
  const uint64_t body = size > 0 ? size - 1 : 0;
  bool ok = true;
  while (ok && written < body) {
    chunk.clear();
    append_source_lines(text, chunk, 1 << 20);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(chunk.size(), body - written));
    ok = std::fwrite(chunk.data(), 1, take, file) == take;
    written += take;
  }
  if (size > 0) ok = ok && std::fputc(0x1A, file) != EOF;
  if (std::fclose(file) != 0 || !ok) {
    std::fprintf(stderr, "make_source: write error on %s\n", argv[3]);
    return 1;
  }
  return 0;
}
