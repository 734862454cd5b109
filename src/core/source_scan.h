// The one vector pass over each block of a source: finds every LF, and every byte at which a
// run of plain text ends (a backslash, which starts an escape, or a NUL, which ends a string),
// as bitmaps that the line reader and the compile loop then walk with bit scans.
#ifndef VLDSTRC_SOURCE_SCAN_H_
#define VLDSTRC_SOURCE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

// Vector paths for x86-64 unless the build asks for the plain path alone.
#if defined(__x86_64__) && !defined(VLDSTRC_PORTABLE_SCAN)
#define VLDSTRC_X86_SCAN 1
// The target of the functions of the kAvx512 path.
#define VLDSTRC_AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"
#endif

// Bytes that one bitmap word stands for.
constexpr size_t kScanWordBytes = 64;

// The ways of making the bitmaps; every one gives the same bits.
enum class ScanPath : uint8_t {
  kPlain,  // eight bytes a step in integer arithmetic, on any processor
  kSse2,   // 16 bytes a step (x86-64, where SSE2 is always there)
  kAvx2,   // 32 bytes a step, where the processor has AVX2
  // 64 bytes a step, where the processor has AVX-512 BW, VBMI and VBMI2; runs of lines are also
  // decoded 64 bytes a step (see decode_line_run).
  kAvx512,
};

// Every path, the slowest first: the tests and fuzz targets take each one the processor has.
constexpr ScanPath kScanPaths[] = {ScanPath::kPlain, ScanPath::kSse2, ScanPath::kAvx2,
                                   ScanPath::kAvx512};

// A short name of `path` for test and benchmark output: "plain", "sse2", "avx2", "avx512".
const char* scan_path_name(ScanPath path);

// Whether this build and this processor can take `path`. kPlain always can; a build with
// VLDSTRC_PORTABLE_SCAN takes no other.
bool scan_path_available(ScanPath path);

// The fastest path that scan_path_available allows, chosen once per process.
ScanPath selected_scan_path();

// Sets bit i of lf_bits[w] when bytes[64 w + i] is an LF, and the same bit of stop_bits[w] when
// it is a backslash or a NUL, for the `word_count` words from bytes[0] on. All 64 * word_count
// bytes are read.
void scan_source_bytes(ScanPath path, const uint8_t* bytes, size_t word_count, uint64_t* lf_bits,
                       uint64_t* stop_bits);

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

// Bytes that copy_with_slack may read and write behind those it copies.
constexpr size_t kCopySlack = 128;

// Copies `count` bytes in fixed steps of 32, 64 and then 16 bytes: most texts are short, and a
// fixed count costs less than an exact one. Reads and writes up to kCopySlack - 1 bytes behind
// the `count` bytes, for which the blocks of the source and of the table leave room.
inline void copy_with_slack(uint8_t* out, const uint8_t* in, size_t count) {
  std::memcpy(out, in, 32);
  if (count <= 32) return;
  std::memcpy(out + 32, in + 32, 32);
  if (count <= 64) return;
  std::memcpy(out + 64, in + 64, 64);
  for (size_t i = 128; i < count; i += 16) std::memcpy(out + i, in + i, 16);
}

// What copy_line_run or decode_line_run wrote.
struct RunCopy {
  size_t bytes;  // bytes written, every line's NUL included
  size_t lines;  // lines copied
};

// The bits of bitmap word `word` that stand for bytes in [begin, end), which must touch it.
inline uint64_t bits_within(size_t word, size_t begin, size_t end) {
  const size_t first = word * kScanWordBytes;
  uint64_t bits = ~uint64_t{0};
  if (begin > first) bits <<= begin - first;
  if (end - first < kScanWordBytes) bits &= (uint64_t{1} << (end - first)) - 1;
  return bits;
}

#endif  // VLDSTRC_SOURCE_SCAN_H_
