#include <cstddef>
#include <cstdint>

#include "line_format.h"
#include "path_entries.h"
#include "scan_bits.h"
#include "slack_copy.h"

namespace {

bool plain_available() { return true; }

}  // namespace

namespace plain {
namespace {

// A word is eight numbers of eight bytes, each its first byte lowest.
struct Word {
  uint64_t part[8];
};

// Eight bytes as one number, the first byte lowest, on a processor of either byte order.
inline uint64_t load_little_endian(const uint8_t* bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// One bit for each of the eight bytes of `value` that is 0, the first byte's lowest: one
// multiplication gathers the eight high bits of zero_byte_marks into the top byte.
inline uint64_t zero_bytes(uint64_t value) {
  return ((zero_byte_marks(value) >> 7) * 0x0102040810204080ull) >> 56;
}

inline Word load_word(const uint8_t* at) {
  Word word;
  for (size_t i = 0; i < 8; ++i) word.part[i] = load_little_endian(at + 8 * i);
  return word;
}

inline uint64_t bytes_equal(const Word& word, uint8_t byte) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits |= zero_bytes(word.part[i] ^ each_byte(byte)) << (8 * i);
  return bits;
}

inline uint64_t stop_bytes(const Word& word) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) {
    const uint64_t eight = word.part[i];
    bits |= (zero_bytes(eight ^ each_byte('\\')) | zero_bytes(eight)) << (8 * i);
  }
  return bits;
}

#include "generic/scan.h"

}  // namespace
}  // namespace plain

bool path_not_built() { return false; }

RunCopy copy_line_run(uint8_t* block, const uint64_t* lf_bits, const uint64_t* /*stop_bits*/,
                      size_t begin, size_t end, uint64_t* /*dropped_bits*/, uint8_t* out) {
  uint8_t* written = out;
  size_t line_begin = begin;
  size_t lines = 0;
  for (size_t word = begin / kScanWordBytes; word * kScanWordBytes < end; ++word) {
    for (uint64_t lfs = lf_bits[word] & bits_within(word, begin, end); lfs != 0; lfs &= lfs - 1) {
      const size_t lf = word * kScanWordBytes + static_cast<size_t>(__builtin_ctzll(lfs));
      const size_t length = line_text_end(block, line_begin, lf) - line_begin;
      copy_with_slack(written, block + line_begin, length);
      written[length] = '\0';
      written += length + 1;
      line_begin = lf + 1;
      ++lines;
    }
  }
  return RunCopy{static_cast<size_t>(written - out), lines};
}

// Runs hold only lines without stops, each its own string.
extern const ScanPathInfo kPlainPath{"plain", plain_available, plain::scan_block, false,
                                     copy_line_run};
