// Inputs for the fuzz targets that take lists of texts: the bytes split at each LF.
#ifndef VLDSTRC_FUZZ_FUZZ_LINES_H_
#define VLDSTRC_FUZZ_FUZZ_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lines of the input, without their LF; an input that ends in LF has no empty last line.
inline std::vector<std::string> fuzz_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    if (i < size || i > begin)
      lines.emplace_back(reinterpret_cast<const char*>(data + begin), i - begin);
    begin = i + 1;
  }
  return lines;
}

#endif  // VLDSTRC_FUZZ_FUZZ_LINES_H_
