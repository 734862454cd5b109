#include "word_escapes.h"

#include <array>

#include "escape_core.h"
#include "line_format.h"
#include "scan_bits.h"

namespace {

// kEscapeStarts for a backslash inside a line's text, whose end is not yet known: an LF, or a
// CR that may stand before one, may end the text right behind the backslash, so they are
// decided as `x` and the digits are, with the line's end in hand.
constexpr std::array<Escape, 256> make_escape_starts_in_text() {
  std::array<Escape, 256> starts = escape_core::make_escape_starts();
  starts[kLf] = Escape{EscapeKind::kHex, 0, 0, 0};
  starts[kCr] = Escape{EscapeKind::kHex, 0, 0, 0};
  return starts;
}

constexpr std::array<Escape, 256> kEscapeStartsInText = make_escape_starts_in_text();

// Sets the bits of bytes [from, to) in `bits`.
void set_bits(uint64_t* bits, size_t from, size_t to) {
  for (size_t word = from / kScanWordBytes; word * kScanWordBytes < to; ++word) {
    bits[word] |= bits_within(word, from, to);
  }
}

}  // namespace

void mark_word_escapes(uint8_t* block, const uint64_t* lf_bits, size_t word, uint64_t stops,
                       size_t end, uint64_t* dropped_bits) {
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
      escape = escape_core::read_escape_core(block + at, block + line_text_end(block, at, lf));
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
