// The processor paths: the ways of scanning a block of a source into its bitmaps (see
// scan_bits.h) and of decoding runs of its lines into their strings, one for each instruction
// set, behind one table. A process takes the fastest its processor has, chosen once, unless
// VLDSTRC_FORCE_PATH names another; every path gives the same bitmaps and the same strings.
#ifndef VLDSTRC_PATHS_SCAN_PATHS_H_
#define VLDSTRC_PATHS_SCAN_PATHS_H_

#include <cstddef>
#include <cstdint>

// The paths, the slowest first.
enum class ScanPath : uint8_t {
  kPlain,  // eight bytes a step in integer arithmetic, on any processor
  kSse2,   // 16 bytes a step (x86-64, where SSE2 is always there, and 32-bit x86 that has it)
  // 32 bytes a step, where the processor has AVX2; runs of lines are decoded a word at a time.
  kAvx2,
  // 64 bytes a step, where the processor has AVX-512 BW, VBMI and VBMI2; runs of lines are
  // decoded 64 bytes a step, escapes included.
  kAvx512,
};

// Every path, the slowest first: the tests and fuzz targets take each one the processor has.
constexpr ScanPath kScanPaths[] = {ScanPath::kPlain, ScanPath::kSse2, ScanPath::kAvx2,
                                   ScanPath::kAvx512};

// What a path's run decoder wrote.
struct RunCopy {
  size_t bytes;  // bytes written, every line's NUL included
  size_t lines;  // lines copied
};

// Sets bit i of lf_bits[w] when bytes[64 w + i] is an LF, and the same bit of stop_bits[w] when
// it is a backslash or a NUL, for the `word_count` words from bytes[0] on. All 64 * word_count
// bytes are read.
using ScanFunction = void(const uint8_t* bytes, size_t word_count, uint64_t* lf_bits,
                          uint64_t* stop_bits);

// Turns the lines of block[begin, end), every one of which ends at an LF within the line length
// limit, into their strings with a NUL behind each, as decode_marked_text decodes each line's
// text; `lf_bits` and `stop_bits` are the block's bitmaps. On a path whose runs hold any lines,
// changes the run's bytes in the block, and `dropped_bits` holds a word for each of the block's
// bitmap words, all zero, and is left so; on the others the run holds no backslash and no NUL.
// Reads up to kCopySlack bytes behind `end` and writes as many behind the bytes it writes.
using RunDecoder = RunCopy(uint8_t* block, const uint64_t* lf_bits, const uint64_t* stop_bits,
                           size_t begin, size_t end, uint64_t* dropped_bits, uint8_t* out);

// One path, as the table lists it.
struct ScanPathInfo {
  const char* name;        // "plain", "sse2", "avx2", "avx512": VLDSTRC_FORCE_PATH's values
  bool (*available)();     // whether this build and this processor can take it
  ScanFunction* scan;      // the bitmaps of a block
  bool runs_of_any_lines;  // decode_run takes any lines, else only those without stops
  RunDecoder* decode_run;  // a run of whole lines into their strings
};

// The table's entry of `path`. Only a path that is available may be scanned or decoded by.
const ScanPathInfo& scan_path_info(ScanPath path);

// A short name of `path` for messages and test output: "plain", "sse2", "avx2", "avx512".
const char* scan_path_name(ScanPath path);

// Whether this build and this processor can take `path`. kPlain always can; a build with
// VLDSTRC_PORTABLE_SCAN takes no other.
bool scan_path_available(ScanPath path);

// scan_path_info(path).scan, for a path that is available.
void scan_source_bytes(ScanPath path, const uint8_t* bytes, size_t word_count, uint64_t* lf_bits,
                       uint64_t* stop_bits);

// Whether this build takes the processor's features from the C library's record of them, in
// which GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2 (or -AVX512BW) turns a feature, and so a path,
// off; a build by clang, which cannot read that record, asks the processor itself.
bool paths_follow_glibc_tunables();

// The environment variable that forces a path on a process, for tests and bug reports.
constexpr char kForcePathVariable[] = "VLDSTRC_FORCE_PATH";

// What the force variable asked of a process.
enum class PathForce : uint8_t {
  kNone,         // unset or empty: the fastest path available
  kForced,       // a path that is available, and taken
  kUnknownName,  // no path has that name
  kUnavailable,  // a path that this build or processor lacks
};

// The path a process takes, and what the force variable asked for. On kUnknownName and
// kUnavailable, `path` is the fastest available, and the programs refuse to run.
struct PathSelection {
  ScanPath path;
  PathForce force;
  const char* forced_name;  // the variable's value, or null when it is unset
};

// The selection for a force variable whose value is `forced_name` (null when unset).
PathSelection select_scan_path(const char* forced_name);

// The selection of this process, made once from its environment on the first call: the
// programs call it at start-up and refuse a force that it cannot follow.
const PathSelection& scan_path_selection();

// scan_path_selection().path: the path every reader takes by default.
ScanPath selected_scan_path();

#endif  // VLDSTRC_PATHS_SCAN_PATHS_H_
