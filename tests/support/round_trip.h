// The round-trip property of the decompiler, shared by the test suite and the fuzz target.
#ifndef VLDSTRC_TESTS_ROUND_TRIP_H_
#define VLDSTRC_TESTS_ROUND_TRIP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A random source of at least 992 lines, reproducible from `seed`, holding every kind of line
// and escape the compiler knows except escapes that give 0x00: long lines that the compiler
// splits, lines of exactly 8190 and 8191 bytes, NUL bytes, lone CRs, 0x1A bytes, UTF-8 and
// other high bytes, trailing backslashes, LF and CR LF line ends, a final 0x1A.
std::vector<uint8_t> random_source(uint32_t seed);

// A random source of 992 lines and a few more whose strings hold escapes that give 0x00, most
// of them in the last 40 lines, which are up to 8,000 bytes long: the table holds more pieces
// than strings, and no line can take them all.
std::vector<uint8_t> random_source_with_zeros(uint32_t seed);

// Compiles `source`; if the compiler accepts it, checks that decompiling gives a source that
// compiles into the identical table, also where strings hold 0x00 bytes, and that decompiling
// that table again gives the identical source. Returns "" when the property holds or does not
// apply, otherwise what broke.
std::string check_round_trip(const std::vector<uint8_t>& source);

// The source a fuzz input stands for: its bytes and 992 empty lines before or behind them, so
// that the compiler accepts every input.
std::vector<uint8_t> source_from_fuzz_input(const uint8_t* data, size_t size);

#endif  // VLDSTRC_TESTS_ROUND_TRIP_H_
