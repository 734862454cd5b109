// The bitmaps that the scan of a block makes (see scan_paths.h), 64 bytes to a word, and the
// bit steps that the reader and the decoders walk them with: bit i of word w stands for byte
// 64 w + i of the block.
#ifndef VLDSTRC_SCAN_BITS_H_
#define VLDSTRC_SCAN_BITS_H_

#include <cstddef>
#include <cstdint>

// `byte` in each of the eight bytes of a number.
constexpr uint64_t each_byte(uint8_t byte) { return 0x0101010101010101ull * byte; }

// The high bit of each of the eight bytes of `value` that is 0, and no other bit: the high bit
// of a byte is set exactly when the byte is 0, with no carry between bytes.
inline uint64_t zero_byte_marks(uint64_t value) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((value & kLow7) + kLow7) | value | kLow7);
}

// The high bit of each of the eight bytes of `value` that lies in [low, high], and no other
// bit, for a `value` whose bytes are all below 0x80 and bounds below 0x80: no sum then carries
// from one byte into the next.
constexpr uint64_t ascii_range_marks(uint64_t value, uint8_t low, uint8_t high) {
  return (value + each_byte(0x80 - low)) & ~(value + each_byte(0x7F - high)) & each_byte(0x80);
}

// Where the first marked byte of `size` bytes stands, sixteen bytes a step: `marks_at(at)` has
// bit k set when byte `at + k` is marked. The bytes past the last whole step are looked at in one
// more step of the last sixteen, their bits before the step's start left out. `size` when no byte
// is marked; meant for `size` of sixteen or more, which the vector scans check first.
template <typename MarksAt>
inline size_t first_marked_by_sixteen(size_t size, MarksAt marks_at) {
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const unsigned marks = marks_at(i);
    if (marks != 0) return i + static_cast<size_t>(__builtin_ctz(marks));
  }
  if (i == size) return size;
  const size_t last = size - 16;
  const unsigned marks = marks_at(last) & (~0u << (i - last));
  return marks != 0 ? last + static_cast<size_t>(__builtin_ctz(marks)) : size;
}

// Bytes that one bitmap word stands for.
constexpr size_t kScanWordBytes = 64;

// Index of the first set bit from bit `from` on and before bit `to`, or `to` when there is none.
inline size_t find_set_bit(const uint64_t* bits, size_t from, size_t to) {
  size_t word = from / kScanWordBytes;
  uint64_t pending = bits[word] & (~uint64_t{0} << (from % kScanWordBytes));
  while (pending == 0) {
    ++word;
    if (word * kScanWordBytes >= to) return to;
    pending = bits[word];
  }
  const size_t found = word * kScanWordBytes + static_cast<size_t>(__builtin_ctzll(pending));
  return found < to ? found : to;
}

// The 64 bits from bit `index` on, in one word: bit 0 is bit `index`. Reads bits[index / 64]
// and the word behind it.
inline uint64_t bits_from(const uint64_t* bits, size_t index) {
  const size_t word = index / kScanWordBytes;
  const unsigned shift = static_cast<unsigned>(index % kScanWordBytes);
  // Two shifts, since one of 64 places is not defined.
  return bits[word] >> shift | (bits[word + 1] << 1) << (kScanWordBytes - 1 - shift);
}

// The bits of bitmap word `word` that stand for bytes in [begin, end), which must touch it.
inline uint64_t bits_within(size_t word, size_t begin, size_t end) {
  const size_t first = word * kScanWordBytes;
  uint64_t bits = ~uint64_t{0};
  if (begin > first) bits <<= begin - first;
  if (end - first < kScanWordBytes) bits &= (uint64_t{1} << (end - first)) - 1;
  return bits;
}

#endif  // VLDSTRC_SCAN_BITS_H_
