// Sources that put the line rules and the decoder on every kind of boundary, and the scan paths
// to read them on: shared by the tests of the scan, the reader and the compile loop.
#ifndef VLDSTRC_TESTS_LINE_SOURCES_H_
#define VLDSTRC_TESTS_LINE_SOURCES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan_paths.h"
#include "source_reader.h"

// Block sizes that put line ends, CR LF pairs and escapes on every kind of boundary: of a read,
// of a bitmap word, of the 64 bytes found without a loop.
inline constexpr size_t kBoundaryBlockSizes[] = {1, 3, 63, 64, 65, 4096, kSourceBlockSize};

// Reproducible pseudo-random numbers, the same on every platform.
struct Random {
  uint64_t state;
  // A number from 0 to `bound` - 1.
  uint32_t below(uint32_t bound);
};

// The scan paths this processor has, plain first.
std::vector<ScanPath> available_scan_paths();

// A source of about `size` bytes made of the bytes the line rules and the decoder look at, in
// runs of every length around 64, 128 and the line length limit: LF, CR LF, lone CRs,
// backslashes before every kind of escape and at line ends, NUL bytes, 0x1A inside and at the
// end.
std::string random_line_source(uint32_t seed, size_t size);

#endif  // VLDSTRC_TESTS_LINE_SOURCES_H_
