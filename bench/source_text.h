// Text of benchmark sources: UI-like lines of a string file, the same for the same seed.
#ifndef VLDSTRC_BENCH_SOURCE_TEXT_H_
#define VLDSTRC_BENCH_SOURCE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The state of one source's text; its sequence is fixed by the seed alone, unlike the standard
// distributions, whose results differ between library implementations.
struct SourceText {
  uint64_t state;
};

SourceText make_source_text(uint64_t seed);

// Appends whole lines to `out` until it holds at least `min_size` bytes. Each line has 10 to 80
// bytes and CR LF; about a quarter of them hold escapes, of every kind the decoder knows.
void append_source_lines(SourceText& text, std::string& out, size_t min_size);

// Appends whole lines as above, with `escape_share` in 0..100 percent of them holding escapes.
void append_source_lines(SourceText& text, std::string& out, size_t min_size,
                         uint32_t escape_share);

#endif  // VLDSTRC_BENCH_SOURCE_TEXT_H_
