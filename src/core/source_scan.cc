#include "source_scan.h"

#ifdef VLDSTRC_X86_SCAN
#include <immintrin.h>
// The C library's record of the processor's features (glibc 2.33 on), in a header that clang
// cannot read as C++ (it spells bool the C way).
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define VLDSTRC_GLIBC_CPU_FEATURES 1
#endif
#endif

namespace {

constexpr uint8_t kLfByte = 0x0A;
constexpr uint8_t kBackslashByte = 0x5C;

// Eight bytes as one number, the first byte lowest, on a processor of either byte order.
inline uint64_t load_little_endian(const uint8_t* bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// One bit for each of the eight bytes of `value` that is 0, the first byte's lowest: the high
// bit of a byte is set exactly when the byte is 0, with no carry between bytes, and one
// multiplication gathers the eight high bits into the top byte.
inline uint64_t zero_bytes(uint64_t value) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t high = ~(((value & kLow7) + kLow7) | value | kLow7);
  return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

// Eight bytes a step in plain integer arithmetic, on any processor.
void scan_plain(const uint8_t* bytes, size_t word_count, uint64_t* lf_bits, uint64_t* stop_bits) {
  constexpr uint64_t kEach = 0x0101010101010101ull;
  for (size_t word = 0; word < word_count; ++word) {
    uint64_t lf = 0;
    uint64_t stop = 0;
    for (size_t step = 0; step < kScanWordBytes / 8; ++step) {
      const uint64_t eight = load_little_endian(bytes + word * kScanWordBytes + step * 8);
      lf |= zero_bytes(eight ^ (kEach * kLfByte)) << (step * 8);
      stop |= (zero_bytes(eight ^ (kEach * kBackslashByte)) | zero_bytes(eight)) << (step * 8);
    }
    lf_bits[word] = lf;
    stop_bits[word] = stop;
  }
}

#ifdef VLDSTRC_X86_SCAN

// The 16 comparison bits of one SSE2 step, widened for a word.
uint64_t sse2_bits(__m128i mask) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(mask)));
}

void scan_sse2(const uint8_t* bytes, size_t word_count, uint64_t* lf_bits, uint64_t* stop_bits) {
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLfByte));
  const __m128i backslash = _mm_set1_epi8(static_cast<char>(kBackslashByte));
  const __m128i zero = _mm_setzero_si128();
  for (size_t word = 0; word < word_count; ++word) {
    uint64_t lf_word = 0;
    uint64_t stop_word = 0;
    for (size_t step = 0; step < 4; ++step) {
      const __m128i chunk = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(bytes + word * kScanWordBytes + step * 16));
      const __m128i stops =
          _mm_or_si128(_mm_cmpeq_epi8(chunk, backslash), _mm_cmpeq_epi8(chunk, zero));
      lf_word |= sse2_bits(_mm_cmpeq_epi8(chunk, lf)) << (step * 16);
      stop_word |= sse2_bits(stops) << (step * 16);
    }
    lf_bits[word] = lf_word;
    stop_bits[word] = stop_word;
  }
}

// The 32 comparison bits of one AVX2 step, widened for a word.
__attribute__((target("avx2"))) uint64_t avx2_bits(__m256i mask) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(mask)));
}

__attribute__((target("avx2"))) void scan_avx2(const uint8_t* bytes, size_t word_count,
                                               uint64_t* lf_bits, uint64_t* stop_bits) {
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLfByte));
  const __m256i backslash = _mm256_set1_epi8(static_cast<char>(kBackslashByte));
  const __m256i zero = _mm256_setzero_si256();
  for (size_t word = 0; word < word_count; ++word) {
    const uint8_t* at = bytes + word * kScanWordBytes;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i low_stops =
        _mm256_or_si256(_mm256_cmpeq_epi8(low, backslash), _mm256_cmpeq_epi8(low, zero));
    const __m256i high_stops =
        _mm256_or_si256(_mm256_cmpeq_epi8(high, backslash), _mm256_cmpeq_epi8(high, zero));
    lf_bits[word] = avx2_bits(_mm256_cmpeq_epi8(low, lf)) | avx2_bits(_mm256_cmpeq_epi8(high, lf))
                                                                << 32;
    stop_bits[word] = avx2_bits(low_stops) | avx2_bits(high_stops) << 32;
  }
}

__attribute__((target(VLDSTRC_AVX512_TARGET))) void scan_avx512(const uint8_t* bytes,
                                                                size_t word_count,
                                                                uint64_t* lf_bits,
                                                                uint64_t* stop_bits) {
  const __m512i lf = _mm512_set1_epi8(static_cast<char>(kLfByte));
  const __m512i backslash = _mm512_set1_epi8(static_cast<char>(kBackslashByte));
  for (size_t word = 0; word < word_count; ++word) {
    const __m512i chunk = _mm512_loadu_si512(bytes + word * kScanWordBytes);
    lf_bits[word] = _mm512_cmpeq_epi8_mask(chunk, lf);
    stop_bits[word] =
        _mm512_cmpeq_epi8_mask(chunk, backslash) | _mm512_testn_epi8_mask(chunk, chunk);
  }
}

#endif  // VLDSTRC_X86_SCAN

}  // namespace

const char* scan_path_name(ScanPath path) {
  switch (path) {
    case ScanPath::kSse2:
      return "sse2";
    case ScanPath::kAvx2:
      return "avx2";
    case ScanPath::kAvx512:
      return "avx512";
    default:
      return "plain";
  }
}

bool scan_path_available(ScanPath path) {
  switch (path) {
    case ScanPath::kPlain:
      return true;
#ifdef VLDSTRC_X86_SCAN
    case ScanPath::kSse2:
      return true;
    case ScanPath::kAvx2:
#ifdef VLDSTRC_GLIBC_CPU_FEATURES
      // The C library asked the processor at start-up; asking again costs CPUID instructions,
      // which a virtual machine traps, at every start of the program.
      return CPU_FEATURE_ACTIVE(AVX2);
#else
      return __builtin_cpu_supports("avx2");
#endif
    case ScanPath::kAvx512:
#ifdef VLDSTRC_GLIBC_CPU_FEATURES
      return CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
             CPU_FEATURE_ACTIVE(AVX512_VBMI2);
#else
      return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
             __builtin_cpu_supports("avx512vbmi2");
#endif
#endif
    default:
      return false;
  }
}

ScanPath selected_scan_path() {
  static const ScanPath selected = scan_path_available(ScanPath::kAvx512) ? ScanPath::kAvx512
                                   : scan_path_available(ScanPath::kAvx2) ? ScanPath::kAvx2
                                   : scan_path_available(ScanPath::kSse2) ? ScanPath::kSse2
                                                                          : ScanPath::kPlain;
  return selected;
}

void scan_source_bytes(ScanPath path, const uint8_t* bytes, size_t word_count, uint64_t* lf_bits,
                       uint64_t* stop_bits) {
  switch (path) {
#ifdef VLDSTRC_X86_SCAN
    case ScanPath::kSse2:
      scan_sse2(bytes, word_count, lf_bits, stop_bits);
      return;
    case ScanPath::kAvx2:
      scan_avx2(bytes, word_count, lf_bits, stop_bits);
      return;
    case ScanPath::kAvx512:
      scan_avx512(bytes, word_count, lf_bits, stop_bits);
      return;
#endif
    default:
      scan_plain(bytes, word_count, lf_bits, stop_bits);
      return;
  }
}
