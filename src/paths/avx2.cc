#include <array>
#include <cstddef>
#include <cstdint>

#include "line_format.h"
#include "path_entries.h"
#include "scan_bits.h"
#include "word_escapes.h"
#include "x86.h"

#ifdef VLDSTRC_X86_PATHS

namespace {

bool avx2_available() { return VLDSTRC_CPU_HAS(AVX2, "avx2"); }

// For each set of the eight bytes of a group that are kept, as an 8-bit mask, the places of
// those bytes packed to the front, counted from `base`: one shuffle squeezes out the others.
constexpr std::array<uint64_t, 256> make_squeeze_places(uint8_t base) {
  std::array<uint64_t, 256> places{};
  for (uint32_t kept = 0; kept < 256; ++kept) {
    uint32_t count = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if ((kept >> bit & 1) != 0) places[kept] |= uint64_t{base + bit} << (8 * count++);
    }
  }
  return places;
}

alignas(64) constexpr std::array<uint64_t, 256> kSqueezeLow = make_squeeze_places(0);
alignas(64) constexpr std::array<uint64_t, 256> kSqueezeHigh = make_squeeze_places(8);

}  // namespace

VLDSTRC_BEGIN_TARGET("avx2,popcnt")

namespace avx2 {
namespace {

#define VLDSTRC_INLINE __attribute__((always_inline)) inline

// A word is two registers of 32 bytes.
struct Word {
  __m256i low;
  __m256i high;
};

// The 32 comparison bits of one register, widened for a word.
VLDSTRC_INLINE uint64_t mask_bits(__m256i mask) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(mask)));
}

VLDSTRC_INLINE Word load_word(const uint8_t* at) {
  return Word{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
}

VLDSTRC_INLINE uint64_t bytes_equal(const Word& word, uint8_t byte) {
  const __m256i each = _mm256_set1_epi8(static_cast<char>(byte));
  return mask_bits(_mm256_cmpeq_epi8(word.low, each)) |
         mask_bits(_mm256_cmpeq_epi8(word.high, each)) << 32;
}

// A backslash or a NUL: one comparison mask for both.
VLDSTRC_INLINE __m256i stop_mask(__m256i bytes) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')),
                         _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
}

VLDSTRC_INLINE uint64_t stop_bytes(const Word& word) {
  return mask_bits(stop_mask(word.low)) | mask_bits(stop_mask(word.high)) << 32;
}

// The LFs by their bytes, which is all one as by `lfs` before an escape's byte is in.
VLDSTRC_INLINE Word without_lfs(const Word& word, uint64_t /*lfs*/) {
  const __m256i lf = _mm256_set1_epi8(kLf);
  return Word{_mm256_andnot_si256(_mm256_cmpeq_epi8(word.low, lf), word.low),
              _mm256_andnot_si256(_mm256_cmpeq_epi8(word.high, lf), word.high)};
}

// The escapes of a word by the plain code, on the word in the block with its LFs made NUL
// (mark_word_escapes reads an LF turned NUL behind a backslash as the end of the text, as it
// is).
VLDSTRC_INLINE void decode_stops(uint8_t* block, const uint64_t* lf_bits, size_t word,
                                 uint64_t stops, uint64_t /*text_ends*/, size_t end,
                                 uint64_t* dropped_bits, Word* chunk) {
  uint8_t* const at = block + word * kScanWordBytes;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), chunk->low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32), chunk->high);
  mark_word_escapes(block, lf_bits, word, stops, end, dropped_bits);
  *chunk = load_word(at);
}

// Writes the bytes of `bytes` that `kept` marks at `written`, in order, and returns the end of
// them; writes up to 16 bytes behind that end.
VLDSTRC_INLINE uint8_t* squeeze_16(__m128i bytes, uint32_t kept, uint8_t* written) {
  const uint32_t low = kept & 0xFF;
  const uint32_t high = kept >> 8 & 0xFF;
  const __m128i places = _mm_set_epi64x(static_cast<int64_t>(kSqueezeHigh[high]),
                                        static_cast<int64_t>(kSqueezeLow[low]));
  const __m128i squeezed = _mm_shuffle_epi8(bytes, places);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(written), squeezed);
  written += __builtin_popcount(low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(written), _mm_unpackhi_epi64(squeezed, squeezed));
  return written + __builtin_popcount(high);
}

// Without a byte compaction, the word goes out in groups of eight bytes, each squeezed by one
// shuffle from a table.
VLDSTRC_INLINE uint8_t* store_kept(const Word& word, uint64_t kept, uint8_t* written) {
  written = squeeze_16(_mm256_castsi256_si128(word.low), static_cast<uint32_t>(kept), written);
  written =
      squeeze_16(_mm256_extracti128_si256(word.low, 1), static_cast<uint32_t>(kept >> 16), written);
  written =
      squeeze_16(_mm256_castsi256_si128(word.high), static_cast<uint32_t>(kept >> 32), written);
  return squeeze_16(_mm256_extracti128_si256(word.high, 1), static_cast<uint32_t>(kept >> 48),
                    written);
}

// Lines without a stop copy faster a line at a time than by the shuffles.
constexpr bool kCopiesRunsWithoutStops = true;

#include "generic/decode_run.h"
#include "generic/scan.h"

#undef VLDSTRC_INLINE

}  // namespace
}  // namespace avx2

VLDSTRC_END_TARGET

extern const ScanPathInfo kAvx2Path{"avx2", avx2_available, avx2::scan_block, true,
                                    avx2::decode_run};

#else

extern const ScanPathInfo kAvx2Path{"avx2", path_not_built, nullptr, false, nullptr};

#endif  // VLDSTRC_X86_PATHS
