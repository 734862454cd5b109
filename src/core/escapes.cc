#include "escapes.h"

#include <array>
#include <cstring>

#include "source_reader.h"
#include "source_scan.h"

#ifdef VLDSTRC_X86_SCAN
#include <immintrin.h>
#endif

const char kHexDigits[] = "0123456789ABCDEF";
const char kDecimalDigits[] = "0123456789";

namespace {

// Upper-cases a to z only; every other byte, 0x80 to 0xFF included, stays as it is, so the
// result never depends on a locale.
constexpr uint8_t to_upper_ascii(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// The byte of an escape letter or sign with a fixed meaning, or -1 for any other byte.
constexpr int32_t named_value(uint8_t selector) {
  switch (selector) {
    case '\\':
    case '"':
    case '\'':
      return selector;
    case 'a':
      return 0x07;
    case 'b':
      return 0x08;
    case 'f':
      return 0x0C;
    case 'n':
      return 0x0A;
    case 'r':
      return 0x0D;
    case 't':
      return 0x09;
    default:
      return -1;
  }
}

// What the byte behind a backslash starts, by that byte: the whole escape where the byte alone
// decides it, and for `x` and the decimal digits only the kind, whose digits are read on. One
// lookup instead of a chain of tests, since the compile loop reads every escape of a source.
constexpr std::array<Escape, 256> make_escape_starts() {
  std::array<Escape, 256> starts{};
  for (uint32_t selector = 0; selector < 256; ++selector) {
    const auto byte = static_cast<uint8_t>(selector);
    const int32_t named = named_value(byte);
    if (byte == '\0') {
      starts[selector] = Escape{EscapeKind::kTrailingBackslash, '\\', 1, 0};
    } else if (byte == 'x') {
      starts[selector] = Escape{EscapeKind::kHex, 0, 0, 0};
    } else if (named >= 0) {
      starts[selector] = Escape{EscapeKind::kNamed, static_cast<uint8_t>(named), 2, 0};
    } else if (byte >= '0' && byte <= '9') {
      starts[selector] = Escape{EscapeKind::kDecimal, 0, 0, 0};
    } else {
      starts[selector] = Escape{EscapeKind::kMeaningless, byte, 2, 0};
    }
  }
  return starts;
}

constexpr std::array<Escape, 256> kEscapeStarts = make_escape_starts();

// Marks a byte that is no digit in the tables below.
constexpr uint8_t kNoDigit = 0xFF;

// The value of each byte as a hex digit (`decimal` false) or a decimal one, or kNoDigit.
constexpr std::array<uint8_t, 256> make_digit_values(bool decimal) {
  std::array<uint8_t, 256> values{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const uint8_t upper = to_upper_ascii(static_cast<uint8_t>(byte));
    values[byte] = kNoDigit;
    if (upper >= '0' && upper <= '9') values[byte] = static_cast<uint8_t>(upper - '0');
    if (!decimal && upper >= 'A' && upper <= 'F') {
      values[byte] = static_cast<uint8_t>(upper - 'A' + 10);
    }
  }
  return values;
}

constexpr std::array<uint8_t, 256> kHexValues = make_digit_values(false);
constexpr std::array<uint8_t, 256> kDecimalValues = make_digit_values(true);

// The first backslash of `text`, or its terminating NUL when it has none: one scan for both.
const uint8_t* find_backslash_or_end(const uint8_t* text) {
  return reinterpret_cast<const uint8_t*>(::strchrnul(reinterpret_cast<const char*>(text), '\\'));
}

// The escape grammar itself; read_escape_within and the decoders read through it.
// All ones when `condition` holds, else zero: for choosing without a branch.
inline uint32_t mask_if(bool condition) { return 0u - static_cast<uint32_t>(condition); }

// An escape as one word, and back, so that one is chosen from several by masks.
inline uint32_t pack_escape(EscapeKind kind, uint32_t value, uint32_t length, uint32_t digits) {
  return static_cast<uint32_t>(kind) | (value & 0xFF) << 8 | length << 16 | digits << 24;
}

inline uint32_t pack_escape(const Escape& escape) {
  return pack_escape(escape.kind, escape.value, escape.length, escape.digits);
}

inline Escape unpack_escape(uint32_t packed) {
  return Escape{static_cast<EscapeKind>(packed & 0xFF), static_cast<uint8_t>(packed >> 8),
                static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

inline Escape read_escape_core(const uint8_t* backslash, const uint8_t* end) {
  // The three bytes are read whatever they hold; those at or behind the end count as a NUL.
  // Every candidate is worked out and one chosen by masks, without a branch that depends on
  // the text: escapes of every kind follow each other at random in a source.
  const auto room = static_cast<size_t>(end - backslash - 1);
  const auto selector = static_cast<uint8_t>(backslash[1] & mask_if(room > 0));
  const auto second = static_cast<uint8_t>(backslash[2] & mask_if(room > 1));
  const auto third = static_cast<uint8_t>(backslash[3] & mask_if(room > 2));
  const uint32_t high = kHexValues[second];
  const uint32_t low = kHexValues[third];
  const uint32_t tens = kDecimalValues[second];
  const uint32_t ones = kDecimalValues[third];
  // A second digit counts only behind a first one, so a byte behind a NUL never counts.
  const uint32_t has_high = high != kNoDigit ? 1u : 0u;
  const uint32_t hex_digits = has_high + (has_high & (low != kNoDigit ? 1u : 0u));
  const uint32_t has_tens = tens != kNoDigit ? 1u : 0u;
  const uint32_t more_decimals = has_tens + (has_tens & (ones != kNoDigit ? 1u : 0u));

  const uint32_t hex_value = ('x' & mask_if(hex_digits == 0)) | (high & mask_if(hex_digits == 1)) |
                             ((high * 16 + low) & mask_if(hex_digits == 2));
  const EscapeKind hex_kind = hex_digits == 0 ? EscapeKind::kHexWithoutDigit : EscapeKind::kHex;
  const uint32_t hex = pack_escape(hex_kind, hex_value, 2 + hex_digits, hex_digits);

  // The value wraps modulo 256.
  const uint32_t lead = static_cast<uint8_t>(selector - '0');
  const uint32_t two_digits = lead * 10 + (tens & 0x0F);
  const uint32_t decimal_value = (lead & mask_if(more_decimals == 0)) |
                                 (two_digits & mask_if(more_decimals == 1)) |
                                 ((two_digits * 10 + (ones & 0x0F)) & mask_if(more_decimals == 2));
  const uint32_t decimal =
      pack_escape(EscapeKind::kDecimal, decimal_value, 2 + more_decimals, 1 + more_decimals);

  const Escape& start = kEscapeStarts[selector];
  const uint32_t is_hex = mask_if(start.kind == EscapeKind::kHex);
  const uint32_t is_decimal = mask_if(start.kind == EscapeKind::kDecimal);
  return unpack_escape((pack_escape(start) & ~(is_hex | is_decimal)) | (hex & is_hex) |
                       (decimal & is_decimal));
}

#ifdef VLDSTRC_X86_SCAN

// kEscapeStarts for a backslash inside a line's text, whose end is not yet known: an LF, or a
// CR that may stand before one, may end the text right behind the backslash, so they are
// decided as `x` and the digits are, with the line's end in hand.
constexpr std::array<Escape, 256> make_escape_starts_in_text() {
  std::array<Escape, 256> starts = make_escape_starts();
  starts[kLf] = Escape{EscapeKind::kHex, 0, 0, 0};
  starts[kCr] = Escape{EscapeKind::kHex, 0, 0, 0};
  return starts;
}

constexpr std::array<Escape, 256> kEscapeStartsInText = make_escape_starts_in_text();

// The bytes of the escapes that their selector alone decides, for selectors below 0x80, as one
// table for a vector lookup.
constexpr std::array<uint8_t, 128> make_simple_escape_values() {
  std::array<uint8_t, 128> values{};
  for (size_t selector = 0; selector < values.size(); ++selector) {
    values[selector] = kEscapeStarts[selector].value;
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

// Sets the bits of bytes [from, to) in `bits`.
void set_bits(uint64_t* bits, size_t from, size_t to) {
  for (size_t word = from / kScanWordBytes; word * kScanWordBytes < to; ++word) {
    bits[word] |= bits_within(word, from, to);
  }
}

// Decodes the `stops` of bitmap word `word` of a run that ends at `end`, in plain integer
// code: puts the byte of each escape in place of its backslash in the block, and marks the
// rest of the escape in `dropped_bits`, and for a NUL the rest of its line, whose LF then
// stands for the string's NUL. The stops come from the bitmap, not from the end of the escape
// before, so that the escapes are read side by side; a stop that an escape or a string's end
// took in (the second backslash of `\\\\`) is passed over. An escape reads only bytes behind
// its backslash, none that an escape before changed.
__attribute__((noinline)) void mark_word_escapes(uint8_t* block, const uint64_t* lf_bits,
                                                 size_t word, uint64_t stops, size_t end,
                                                 uint64_t* dropped_bits) {
  const size_t first = word * kScanWordBytes;
  size_t dropped_to = 0;  // bytes before it that an escape or a string's end took in
  for (; stops != 0; stops &= stops - 1) {
    const auto bit = static_cast<size_t>(__builtin_ctzll(stops));
    const size_t at = first + bit;
    if (at < dropped_to) continue;
    // Most escapes are decided by the byte behind the backslash alone, which lies within the
    // line: the line's end is looked for only for a NUL, the digits of \x and of decimals,
    // and a backslash right before the end.
    Escape escape = kEscapeStartsInText[block[at + 1]];
    if (block[at] == '\0' || escape.length == 0) {
      // The LF of the stop's line: mostly in the same word.
      const uint64_t lfs_ahead = lf_bits[word] >> bit;
      const size_t lf = lfs_ahead != 0 ? at + static_cast<size_t>(__builtin_ctzll(lfs_ahead))
                                       : find_set_bit(lf_bits, first + kScanWordBytes, end);
      if (block[at] == '\0') {
        set_bits(dropped_bits, at, lf);
        dropped_to = lf;
        continue;
      }
      escape = read_escape_core(block + at, block + line_text_end(block, at, lf));
    }
    block[at] = escape.value;
    dropped_to = at + escape.length;
    // An escape reaches into the next word at most.
    const uint64_t taken = (uint64_t{1} << (escape.length - 1)) - 1;
    dropped_bits[word] |= (taken << bit) << 1;
    if (bit + escape.length > kScanWordBytes) {
      dropped_bits[word + 1] |= taken >> (kScanWordBytes - 1 - bit);
    }
  }
}

#define VLDSTRC_AVX512_INLINE __attribute__((target(VLDSTRC_AVX512_TARGET), always_inline)) inline

// `byte` - `base`, and in `below` whether that is less than `count`: a digit test.
VLDSTRC_AVX512_INLINE __m512i digit_offset(__m512i byte, char base, char count, __mmask64* below) {
  const __m512i offset = _mm512_sub_epi8(byte, _mm512_set1_epi8(base));
  *below = _mm512_cmplt_epu8_mask(offset, _mm512_set1_epi8(count));
  return offset;
}

// The hex value of each byte, with the hex-digit test, as kHexValues has them, and the
// decimal-digit test, whose value is the same.
VLDSTRC_AVX512_INLINE __m512i hex_values(__m512i byte, __mmask64* is_hex_digit,
                                         __mmask64* is_decimal_digit) {
  __mmask64 letter;
  const __m512i value = digit_offset(byte, '0', 10, is_decimal_digit);
  const __m512i letters =
      digit_offset(_mm512_or_si512(byte, _mm512_set1_epi8(0x20)), 'a', 6, &letter);
  *is_hex_digit = *is_decimal_digit | letter;
  return _mm512_mask_add_epi8(value, letter, letters, _mm512_set1_epi8(10));
}

// Ten times each byte below 0x80, modulo 256, by a table.
VLDSTRC_AVX512_INLINE __m512i times_ten(__m512i byte) {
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
VLDSTRC_AVX512_INLINE bool decode_word_escapes(const uint8_t* at, uint64_t stops,
                                               uint64_t text_ends, uint64_t next_text_ends,
                                               __m512i* chunk, uint64_t* taken, uint64_t* spill) {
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

// One 64-byte word of the run a step: its escapes decoded in place (see decode_word_escapes
// and mark_word_escapes), its LFs zeroed, then the bytes outside the run, those that escapes
// and string ends took in, and each CR before an LF squeezed out, and all 64 bytes stored; the
// next store starts behind the bytes kept. A byte that an escape put in place is never right
// before an LF unless it is a backslash, so the CRs are found in the word as it was read.
VLDSTRC_AVX512_INLINE uint8_t* decode_word_avx512(uint8_t* block, const uint64_t* lf_bits,
                                                  const uint64_t* stop_bits, size_t word,
                                                  uint64_t within, size_t end,
                                                  uint64_t* dropped_bits, uint8_t* written) {
  uint8_t* const at = block + word * kScanWordBytes;
  __m512i chunk = _mm512_loadu_si512(at);
  const uint64_t lfs = lf_bits[word];
  // An LF follows the byte at bit i when bit i + 1 of the LFs is set, which for bit 63 is the
  // next word's bit 0. No CR inside the run is its last byte, so that bit is current.
  const uint64_t before_lf = lfs >> 1 | lf_bits[word + 1] << (kScanWordBytes - 1);
  const uint64_t line_end_crs =
      _mm512_mask_cmpeq_epi8_mask(before_lf, chunk, _mm512_set1_epi8(kCr));
  const uint64_t stops = stop_bits[word] & within & ~dropped_bits[word];
  if (stops != 0) {
    uint64_t taken = 0;
    uint64_t spill = 0;
    // The ends of the texts: this word's LFs and CRs before them, and those of the first
    // bytes of the next word, which an escape near the end reads.
    const uint64_t next_lfs = lf_bits[word + 1];
    const uint64_t next_crs = uint64_t{at[kScanWordBytes] == kCr} |
                              uint64_t{at[kScanWordBytes + 1] == kCr} << 1 |
                              uint64_t{at[kScanWordBytes + 2] == kCr} << 2;
    if (decode_word_escapes(at, stops, lfs | line_end_crs, next_lfs | (next_crs & next_lfs >> 1),
                            &chunk, &taken, &spill)) {
      dropped_bits[word] |= taken;
      dropped_bits[word + 1] |= spill;
    } else {
      mark_word_escapes(block, lf_bits, word, stops, end, dropped_bits);
      chunk = _mm512_loadu_si512(at);
    }
  }
  const uint64_t kept = within & ~(line_end_crs | dropped_bits[word]);
  dropped_bits[word] = 0;
  _mm512_storeu_si512(written,
                      _mm512_maskz_compress_epi8(kept, _mm512_maskz_mov_epi8(~lfs, chunk)));
  return written + _mm_popcnt_u64(kept);
}

// The run a word a step (see decode_word_avx512): the words between its first and its last
// wholly within it.
__attribute__((target(VLDSTRC_AVX512_TARGET))) RunCopy decode_lines_avx512(
    uint8_t* block, const uint64_t* lf_bits, const uint64_t* stop_bits, size_t begin, size_t end,
    uint64_t* dropped_bits, uint8_t* out) {
  const size_t first_word = begin / kScanWordBytes;
  const size_t last_word = (end - 1) / kScanWordBytes;
  uint8_t* written = out;
  size_t lines = 0;
  for (size_t word = first_word; word <= last_word; ++word) {
    const uint64_t within =
        word == first_word || word == last_word ? bits_within(word, begin, end) : ~uint64_t{0};
    written =
        decode_word_avx512(block, lf_bits, stop_bits, word, within, end, dropped_bits, written);
    lines += static_cast<size_t>(_mm_popcnt_u64(lf_bits[word] & within));
  }
  return RunCopy{static_cast<size_t>(written - out), lines};
}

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

#define VLDSTRC_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

// Writes the bytes of `bytes` that `kept` marks at `written`, in order, and returns the end of
// them; writes up to 16 bytes behind that end.
VLDSTRC_AVX2_INLINE uint8_t* squeeze_16(__m128i bytes, uint32_t kept, uint8_t* written) {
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

// The AVX2 form of decode_lines_avx512, without a byte compaction or vector masks: the word's
// LFs become NUL bytes in the block, the plain code puts the escapes' bytes in place
// (mark_word_escapes reads an LF turned NUL behind a backslash as the end of the text, as it
// is), and the word goes out in groups of eight bytes, each squeezed by one shuffle from a
// table.
__attribute__((target("avx2,popcnt"))) RunCopy decode_lines_avx2(
    uint8_t* block, const uint64_t* lf_bits, const uint64_t* stop_bits, size_t begin, size_t end,
    uint64_t* dropped_bits, uint8_t* out) {
  const size_t first_word = begin / kScanWordBytes;
  const size_t last_word = (end - 1) / kScanWordBytes;
  // Lines without a stop copy faster a line at a time than by the shuffles.
  if (find_set_bit(stop_bits, begin, end) == end) {
    return copy_line_run(block, lf_bits, begin, end, out);
  }
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i cr = _mm256_set1_epi8(kCr);
  uint8_t* written = out;
  size_t lines = 0;
  for (size_t word = first_word; word <= last_word; ++word) {
    const uint64_t within =
        word == first_word || word == last_word ? bits_within(word, begin, end) : ~uint64_t{0};
    uint8_t* const at = block + word * kScanWordBytes;
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const uint64_t lfs = lf_bits[word];
    // As in decode_lines_avx512: the CRs before an LF, found before any escape's byte is in.
    const uint64_t before_lf = lfs >> 1 | lf_bits[word + 1] << (kScanWordBytes - 1);
    const uint64_t crs =
        (static_cast<uint64_t>(
             static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)))) |
         static_cast<uint64_t>(
             static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr))))
             << 32) &
        before_lf;
    low = _mm256_andnot_si256(_mm256_cmpeq_epi8(low, lf), low);
    high = _mm256_andnot_si256(_mm256_cmpeq_epi8(high, lf), high);
    const uint64_t stops = stop_bits[word] & within & ~dropped_bits[word];
    if (stops != 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32), high);
      mark_word_escapes(block, lf_bits, word, stops, end, dropped_bits);
      low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    }
    const uint64_t kept = within & ~(crs | dropped_bits[word]);
    dropped_bits[word] = 0;
    written = squeeze_16(_mm256_castsi256_si128(low), static_cast<uint32_t>(kept), written);
    written =
        squeeze_16(_mm256_extracti128_si256(low, 1), static_cast<uint32_t>(kept >> 16), written);
    written = squeeze_16(_mm256_castsi256_si128(high), static_cast<uint32_t>(kept >> 32), written);
    written =
        squeeze_16(_mm256_extracti128_si256(high, 1), static_cast<uint32_t>(kept >> 48), written);
    lines += static_cast<size_t>(__builtin_popcountll(lfs & within));
  }
  return RunCopy{static_cast<size_t>(written - out), lines};
}

#endif  // VLDSTRC_X86_SCAN

}  // namespace

bool decodes_line_runs(ScanPath path) {
#ifdef VLDSTRC_X86_SCAN
  // A reader takes a path only where the processor has it.
  return path == ScanPath::kAvx512 || path == ScanPath::kAvx2;
#else
  (void)path;
  return false;
#endif
}

RunCopy decode_line_run(ScanPath path, uint8_t* block, const uint64_t* lf_bits,
                        const uint64_t* stop_bits, size_t begin, size_t end, uint64_t* dropped_bits,
                        uint8_t* out) {
#ifdef VLDSTRC_X86_SCAN
  if (path == ScanPath::kAvx2) {
    return decode_lines_avx2(block, lf_bits, stop_bits, begin, end, dropped_bits, out);
  }
  return decode_lines_avx512(block, lf_bits, stop_bits, begin, end, dropped_bits, out);
#else
  (void)path, (void)block, (void)lf_bits, (void)stop_bits, (void)begin, (void)end,
      (void)dropped_bits;
  (void)out;
  return RunCopy{0, 0};
#endif
}

// The digits' positions in kHexDigits and kDecimalDigits, looked up rather than searched for.
int32_t hex_digit_value(uint8_t byte) {
  return kHexValues[byte] == kNoDigit ? -1 : kHexValues[byte];
}

int32_t decimal_digit_value(uint8_t byte) {
  return kDecimalValues[byte] == kNoDigit ? -1 : kDecimalValues[byte];
}

Escape read_escape_within(const uint8_t* backslash, const uint8_t* end) {
  return read_escape_core(backslash, end);
}

size_t decode_marked_text(const uint8_t* text, size_t length, const uint64_t* stop_bits,
                          size_t index, uint8_t* out) {
  // The stops come from the bitmap, 64 at a time, not from the end of the escape before: so
  // the escapes of a text are read side by side, not each after the one before it. A stop
  // that an escape took in (the second backslash of `\\\\`) is passed over.
  size_t decoded_to = 0;  // text[decoded_to] is the first byte not yet decoded
  uint8_t* written = out;
  for (size_t chunk = 0; chunk < length; chunk += kScanWordBytes) {
    uint64_t stops = bits_from(stop_bits, index + chunk);
    if (length - chunk < kScanWordBytes) stops &= (uint64_t{1} << (length - chunk)) - 1;
    for (; stops != 0; stops &= stops - 1) {
      const size_t stop = chunk + static_cast<size_t>(__builtin_ctzll(stops));
      if (stop < decoded_to) continue;
      copy_with_slack(written, text + decoded_to, stop - decoded_to);
      written += stop - decoded_to;
      // A NUL ends the string.
      if (text[stop] == '\0') return static_cast<size_t>(written - out);
      const Escape escape = read_escape_core(text + stop, text + length);
      *written++ = escape.value;
      decoded_to = stop + escape.length;
    }
  }
  copy_with_slack(written, text + decoded_to, length - decoded_to);
  return static_cast<size_t>(written - out) + (length - decoded_to);
}

Escape read_escape(const uint8_t* backslash) {
  // The escape and the line's NUL within it, and no byte behind that NUL.
  uint8_t escape[4] = {backslash[0], 0, 0, 0};
  for (size_t i = 1; i < 4 && (escape[i] = backslash[i]) != '\0'; ++i) {
  }
  return read_escape_within(escape, escape + 4);
}

int32_t decode_escapes(uint8_t* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  // Decoded bytes never outrun the bytes read, so the line is rewritten from left to right in
  // place: `out` never passes `in`. Runs without a backslash are moved as a whole. Each escape
  // is read whole before its byte is written, since that byte may land on its backslash.
  uint8_t* out = line;
  const uint8_t* in = line;
  for (;;) {
    const uint8_t* stop = find_backslash_or_end(in);
    const auto run = static_cast<size_t>(stop - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in += run;
    if (*stop == '\0') break;
    const Escape escape = read_escape(in);
    *out++ = escape.value;
    in += escape.length;
  }
  *out = '\0';
  return static_cast<int32_t>(out - line);
}
