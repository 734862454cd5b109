// The scan of a block, written once for every path: included by each path's file inside its
// own namespace (and target region), behind scan_bits.h, line_format.h and the path's own
//   Word                                        64 bytes of the block, as the path holds them
//   Word load_word(const uint8_t* at)           the 64 bytes at `at`
//   uint64_t bytes_equal(const Word&, uint8_t)  a bit for each byte that is the given one
//   uint64_t stop_bytes(const Word&)            a bit for each backslash and each NUL
// Gives scan_block, a ScanFunction. No include guard: each path's file includes it once.

// The bitmaps of `word_count` words from bytes[0] on (see ScanFunction).
void scan_block(const uint8_t* bytes, size_t word_count, uint64_t* lf_bits, uint64_t* stop_bits) {
  for (size_t word = 0; word < word_count; ++word) {
    const Word chunk = load_word(bytes + word * kScanWordBytes);
    lf_bits[word] = bytes_equal(chunk, kLf);
    stop_bits[word] = stop_bytes(chunk);
  }
}
