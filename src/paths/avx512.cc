#include <array>
#include <cstddef>
#include <cstdint>

#include "escape_core.h"
#include "line_format.h"
#include "path_entries.h"
#include "scan_bits.h"
#include "word_escapes.h"
#include "x86.h"

#ifdef VLDSTRC_X86_PATHS

namespace {

// The processor features the path needs: AVX-512 BW for bytes and masks of 64, VBMI for the
// byte permutes of the lookups, VBMI2 for the byte compaction.
bool avx512_available() {
  return VLDSTRC_CPU_HAS(AVX512BW, "avx512bw") && VLDSTRC_CPU_HAS(AVX512_VBMI, "avx512vbmi") &&
         VLDSTRC_CPU_HAS(AVX512_VBMI2, "avx512vbmi2");
}

// The bytes of the escapes that their selector alone decides, for selectors below 0x80, as one
// table for a vector lookup.
constexpr std::array<uint8_t, 128> make_simple_escape_values() {
  std::array<uint8_t, 128> values{};
  for (size_t selector = 0; selector < values.size(); ++selector) {
    values[selector] = escape_core::kEscapeStarts[selector].value;
  }
  return values;
}

alignas(64) constexpr std::array<uint8_t, 128> kSimpleEscapeValues = make_simple_escape_values();

// Ten times each byte below 0x80, modulo 256, for a vector lookup.
constexpr std::array<uint8_t, 128> make_times_ten() {
  std::array<uint8_t, 128> values{};
  for (size_t byte = 0; byte < values.size(); ++byte)
    values[byte] = static_cast<uint8_t>(byte * 10);
  return values;
}

alignas(64) constexpr std::array<uint8_t, 128> kTimesTen = make_times_ten();

}  // namespace

VLDSTRC_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")

namespace avx512 {
namespace {

#define VLDSTRC_INLINE __attribute__((always_inline)) inline

// A word is one register.
using Word = __m512i;

VLDSTRC_INLINE Word load_word(const uint8_t* at) { return _mm512_loadu_si512(at); }

VLDSTRC_INLINE uint64_t bytes_equal(const Word& word, uint8_t byte) {
  return _mm512_cmpeq_epi8_mask(word, _mm512_set1_epi8(static_cast<char>(byte)));
}

VLDSTRC_INLINE uint64_t stop_bytes(const Word& word) {
  return bytes_equal(word, '\\') | _mm512_testn_epi8_mask(word, word);
}

VLDSTRC_INLINE Word without_lfs(const Word& word, uint64_t lfs) {
  return _mm512_maskz_mov_epi8(~lfs, word);
}

// `byte` - `base`, and in `below` whether that is less than `count`: a digit test.
VLDSTRC_INLINE __m512i digit_offset(__m512i byte, char base, char count, __mmask64* below) {
  const __m512i offset = _mm512_sub_epi8(byte, _mm512_set1_epi8(base));
  *below = _mm512_cmplt_epu8_mask(offset, _mm512_set1_epi8(count));
  return offset;
}

// The hex value of each byte, with the hex-digit test, as kHexValues has them, and the
// decimal-digit test, whose value is the same.
VLDSTRC_INLINE __m512i hex_values(__m512i byte, __mmask64* is_hex_digit,
                                  __mmask64* is_decimal_digit) {
  __mmask64 letter;
  const __m512i value = digit_offset(byte, '0', 10, is_decimal_digit);
  const __m512i letters =
      digit_offset(_mm512_or_si512(byte, _mm512_set1_epi8(0x20)), 'a', 6, &letter);
  *is_hex_digit = *is_decimal_digit | letter;
  return _mm512_mask_add_epi8(value, letter, letters, _mm512_set1_epi8(10));
}

// Ten times each byte below 0x80, modulo 256, by a table.
VLDSTRC_INLINE __m512i times_ten(__m512i byte) {
  return _mm512_permutex2var_epi8(_mm512_load_si512(kTimesTen.data()), byte,
                                  _mm512_load_si512(kTimesTen.data() + 64));
}

// The escapes of a word all at once, where that is simple: every backslash of `stops` is read
// as an escape as read_escape_core reads it, from the bytes behind it, with vector steps in
// place of the lookups. `text_ends` marks the bytes of the word that end a line's text (an LF,
// or a CR before one), and `next_text_ends` those of the next word. Gives false, with nothing
// changed, when the word holds a NUL: mark_word_escapes takes that. Otherwise puts each
// escape's byte in `chunk` and returns its other bytes in `taken`, with those that reach into
// the next word in `spill`.
VLDSTRC_INLINE bool decode_word_escapes(const uint8_t* at, uint64_t stops, uint64_t text_ends,
                                        uint64_t next_text_ends, __m512i* chunk, uint64_t* taken,
                                        uint64_t* spill) {
  if (_mm512_testn_epi8_mask(*chunk, *chunk) & stops) return false;
  // In a row of backslashes every other one starts an escape, from the first on, and `\\`
  // takes in the one behind it: adding a row's first bit to the row sets the bits of the whole
  // row, so the rows that start at an even place are told from those that start at an odd one.
  constexpr uint64_t kEvenBits = 0x5555555555555555ull;
  const uint64_t row_starts = stops & ~(stops << 1);
  const uint64_t even_rows = ((stops + (row_starts & kEvenBits)) ^ stops) & stops;
  const uint64_t backslashes = stops;
  stops = (even_rows & kEvenBits) | (backslashes & ~even_rows & ~kEvenBits);
  // Bit i of has<k>: byte i + k lies within the text of byte i's line; the bytes behind it
  // read as NUL.
  const uint64_t has1 = ~(text_ends >> 1 | next_text_ends << 63);
  const uint64_t has2 = has1 & ~(text_ends >> 2 | next_text_ends << 62);
  const uint64_t has3 = has2 & ~(text_ends >> 3 | next_text_ends << 61);
  const __m512i selector = _mm512_maskz_loadu_epi8(has1, at + 1);
  const __m512i second = _mm512_maskz_loadu_epi8(has2, at + 2);
  const __m512i third = _mm512_maskz_loadu_epi8(has3, at + 3);
  // Named escapes and those without a meaning, by the selector alone: bytes below 0x80
  // through the table, the others stand for themselves.
  __m512i value = _mm512_permutex2var_epi8(_mm512_load_si512(kSimpleEscapeValues.data()), selector,
                                           _mm512_load_si512(kSimpleEscapeValues.data() + 64));
  value = _mm512_mask_mov_epi8(value, _mm512_movepi8_mask(selector), selector);
  // \x and one or two hex digits, or none: the letter x.
  const uint64_t is_hex = _mm512_cmpeq_epi8_mask(selector, _mm512_set1_epi8('x'));
  __mmask64 high_digit;
  __mmask64 low_digit;
  __mmask64 tens_digit;
  __mmask64 ones_digit;
  const __m512i high = hex_values(second, &high_digit, &tens_digit);
  const __m512i low = hex_values(third, &low_digit, &ones_digit);
  low_digit &= high_digit;
  __m512i hex = _mm512_mask_mov_epi8(_mm512_set1_epi8('x'), high_digit, high);
  hex = _mm512_mask_add_epi8(
      hex, low_digit,
      _mm512_and_si512(_mm512_slli_epi16(high, 4), _mm512_set1_epi8(static_cast<char>(0xF0))), low);
  // A backslash and one to three decimal digits, modulo 256; a decimal digit's value is its
  // hex value.
  __mmask64 is_decimal;
  const __m512i lead = digit_offset(selector, '0', 10, &is_decimal);
  ones_digit &= tens_digit;
  __m512i decimal = _mm512_mask_add_epi8(lead, tens_digit, times_ten(lead), high);
  decimal = _mm512_mask_add_epi8(decimal, ones_digit, times_ten(decimal), low);
  value = _mm512_mask_mov_epi8(value, is_hex, hex);
  value = _mm512_mask_mov_epi8(value, is_decimal, decimal);
  // Bytes taken behind the backslash: none behind a trailing one (the selector is a NUL,
  // or the text's end), else the selector and any digits.
  const uint64_t with_selector = stops & _mm512_test_epi8_mask(selector, selector);
  const uint64_t with_two = stops & ((is_hex & high_digit) | (is_decimal & tens_digit));
  const uint64_t with_three = stops & ((is_hex & low_digit) | (is_decimal & ones_digit));
  *taken = with_selector << 1 | with_two << 2 | with_three << 3;
  // The backslashes that escapes take in are those that start none; any other stop taken in
  // would be a fault of the reading above, left to the plain code.
  if ((*taken & backslashes) != (backslashes & ~stops)) return false;
  *spill = with_selector >> 63 | with_two >> 62 | with_three >> 61;
  *chunk = _mm512_mask_mov_epi8(*chunk, stops, value);
  return true;
}

// The escapes of a word by decode_word_escapes, or by mark_word_escapes where it cannot: the
// ends of the texts are this word's and those of the first bytes of the next word, which an
// escape near the end reads.
VLDSTRC_INLINE void decode_stops(uint8_t* block, const uint64_t* lf_bits, size_t word,
                                 uint64_t stops, uint64_t text_ends, size_t end,
                                 uint64_t* dropped_bits, Word* chunk) {
  const uint8_t* const at = block + word * kScanWordBytes;
  uint64_t taken = 0;
  uint64_t spill = 0;
  const uint64_t next_lfs = lf_bits[word + 1];
  const uint64_t next_crs = uint64_t{at[kScanWordBytes] == kCr} |
                            uint64_t{at[kScanWordBytes + 1] == kCr} << 1 |
                            uint64_t{at[kScanWordBytes + 2] == kCr} << 2;
  if (decode_word_escapes(at, stops, text_ends, next_lfs | (next_crs & next_lfs >> 1), chunk,
                          &taken, &spill)) {
    dropped_bits[word] |= taken;
    dropped_bits[word + 1] |= spill;
    return;
  }
  mark_word_escapes(block, lf_bits, word, stops, end, dropped_bits);
  *chunk = without_lfs(load_word(at), lf_bits[word]);
}

// One byte compaction, and all 64 bytes stored.
VLDSTRC_INLINE uint8_t* store_kept(const Word& word, uint64_t kept, uint8_t* written) {
  _mm512_storeu_si512(written, _mm512_maskz_compress_epi8(kept, word));
  return written + __builtin_popcountll(kept);
}

constexpr bool kCopiesRunsWithoutStops = false;

#include "generic/decode_run.h"
#include "generic/scan.h"

#undef VLDSTRC_INLINE

}  // namespace
}  // namespace avx512

VLDSTRC_END_TARGET

extern const ScanPathInfo kAvx512Path{"avx512", avx512_available, avx512::scan_block, true,
                                      avx512::decode_run};

#else

extern const ScanPathInfo kAvx512Path{"avx512", path_not_built, nullptr, false, nullptr};

#endif  // VLDSTRC_X86_PATHS
