#include <cstddef>
#include <cstdint>

#include "line_format.h"
#include "path_entries.h"
#include "scan_bits.h"
#include "x86.h"

#ifdef VLDSTRC_X86_PATHS

namespace {

// Every x86-64 processor has SSE2; a 32-bit one is asked.
#ifdef __x86_64__
bool sse2_available() { return true; }
#else
bool sse2_available() { return VLDSTRC_CPU_HAS(SSE2, "sse2"); }
#endif

}  // namespace

VLDSTRC_BEGIN_TARGET("sse2")

namespace sse2 {
namespace {

#define VLDSTRC_INLINE __attribute__((always_inline)) inline

// A word is four registers of 16 bytes.
struct Word {
  __m128i part[4];
};

// The 16 comparison bits of one register, widened for a word.
VLDSTRC_INLINE uint64_t mask_bits(__m128i mask) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(mask)));
}

VLDSTRC_INLINE Word load_word(const uint8_t* at) {
  Word word;
  for (size_t i = 0; i < 4; ++i) {
    word.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
  }
  return word;
}

VLDSTRC_INLINE uint64_t bytes_equal(const Word& word, uint8_t byte) {
  const __m128i each = _mm_set1_epi8(static_cast<char>(byte));
  uint64_t bits = 0;
  for (size_t i = 0; i < 4; ++i) bits |= mask_bits(_mm_cmpeq_epi8(word.part[i], each)) << (16 * i);
  return bits;
}

// A backslash or a NUL: one comparison mask for both.
VLDSTRC_INLINE uint64_t stop_bytes(const Word& word) {
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  uint64_t bits = 0;
  for (size_t i = 0; i < 4; ++i) {
    const __m128i stops =
        _mm_or_si128(_mm_cmpeq_epi8(word.part[i], backslash), _mm_cmpeq_epi8(word.part[i], zero));
    bits |= mask_bits(stops) << (16 * i);
  }
  return bits;
}

#include "generic/scan.h"

#undef VLDSTRC_INLINE

}  // namespace
}  // namespace sse2

VLDSTRC_END_TARGET

// Runs hold only lines without stops, copied as the plain path copies them.
extern const ScanPathInfo kSse2Path{"sse2", sse2_available, sse2::scan_block, false, copy_line_run};

#else

extern const ScanPathInfo kSse2Path{"sse2", path_not_built, nullptr, false, nullptr};

#endif  // VLDSTRC_X86_PATHS
