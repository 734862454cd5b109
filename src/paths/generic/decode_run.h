// The run decoder of the paths whose runs hold any lines, written once: included by each such
// path's file inside its own namespace and target region, behind the hooks of generic/scan.h
// and the path's
//   Word without_lfs(const Word&, uint64_t lfs)    the word with its LFs (`lfs`) made NUL
//   void decode_stops(uint8_t* block, const uint64_t* lf_bits, size_t word, uint64_t stops,
//                     uint64_t text_ends, size_t end, uint64_t* dropped_bits, Word* chunk)
//       puts the byte of each escape that `stops` starts in place of its backslash in `chunk`,
//       the word `word` of the block with its LFs made NUL, and marks the rest of the escape in
//       `dropped_bits`, and for a NUL the rest of its line (see mark_word_escapes); `text_ends`
//       marks the word's LFs and the CRs before them
//   uint8_t* store_kept(const Word&, uint64_t kept, uint8_t* written)
//       stores the bytes of `kept` at `written`, in order, and returns the end of them; may
//       write up to 64 bytes behind that end
//   constexpr bool kCopiesRunsWithoutStops         whether a run without a stop is copied a line
//                                                  at a time (copy_line_run) instead
// Gives decode_run, a RunDecoder. No include guard: each path's file includes it once.

// One 64-byte word of the run a step: its LFs become NUL bytes, its escapes are decoded in
// place, then the bytes outside the run, those that escapes and string ends took in, and each
// CR before an LF are squeezed out; the next store starts behind the bytes kept. A byte that an
// escape put in place is never right before an LF unless it is a backslash, so the CRs are
// found in the word as it was read.
__attribute__((always_inline)) inline uint8_t* decode_word(uint8_t* block, const uint64_t* lf_bits,
                                                           const uint64_t* stop_bits, size_t word,
                                                           uint64_t within, size_t end,
                                                           uint64_t* dropped_bits,
                                                           uint8_t* written) {
  uint8_t* const at = block + word * kScanWordBytes;
  Word chunk = load_word(at);
  const uint64_t lfs = lf_bits[word];
  // An LF follows the byte at bit i when bit i + 1 of the LFs is set, which for bit 63 is the
  // next word's bit 0. No CR inside the run is its last byte, so that bit is current.
  const uint64_t before_lf = lfs >> 1 | lf_bits[word + 1] << (kScanWordBytes - 1);
  const uint64_t line_end_crs = bytes_equal(chunk, kCr) & before_lf;
  chunk = without_lfs(chunk, lfs);
  const uint64_t stops = stop_bits[word] & within & ~dropped_bits[word];
  if (stops != 0) {
    decode_stops(block, lf_bits, word, stops, lfs | line_end_crs, end, dropped_bits, &chunk);
  }
  const uint64_t kept = within & ~(line_end_crs | dropped_bits[word]);
  dropped_bits[word] = 0;
  return store_kept(chunk, kept, written);
}

// The run a word a step (see decode_word): the words between its first and its last wholly
// within it.
RunCopy decode_run(uint8_t* block, const uint64_t* lf_bits, const uint64_t* stop_bits, size_t begin,
                   size_t end, uint64_t* dropped_bits, uint8_t* out) {
  if (kCopiesRunsWithoutStops && find_set_bit(stop_bits, begin, end) == end) {
    return copy_line_run(block, lf_bits, stop_bits, begin, end, dropped_bits, out);
  }
  const size_t first_word = begin / kScanWordBytes;
  const size_t last_word = (end - 1) / kScanWordBytes;
  uint8_t* written = out;
  size_t lines = 0;
  for (size_t word = first_word; word <= last_word; ++word) {
    const uint64_t within =
        word == first_word || word == last_word ? bits_within(word, begin, end) : ~uint64_t{0};
    written = decode_word(block, lf_bits, stop_bits, word, within, end, dropped_bits, written);
    lines += static_cast<size_t>(__builtin_popcountll(lf_bits[word] & within));
  }
  return RunCopy{static_cast<size_t>(written - out), lines};
}
