// Inside the paths library: each path file's entry of the table, and the plain run copy that
// several paths' run decoders share.
#ifndef VLDSTRC_PATHS_PATH_ENTRIES_H_
#define VLDSTRC_PATHS_PATH_ENTRIES_H_

#include <cstddef>
#include <cstdint>

#include "scan_paths.h"

// The table's entries, one in each path's file.
extern const ScanPathInfo kPlainPath;
extern const ScanPathInfo kSse2Path;
extern const ScanPathInfo kAvx2Path;
extern const ScanPathInfo kAvx512Path;

// The `available` of a path that this build leaves out.
bool path_not_built();

// The run decoder of the paths whose runs hold only lines without a backslash or a NUL: copies
// each line's text with a NUL behind it (a RunDecoder; `stop_bits` and `dropped_bits` go
// unused). Also taken by a decoder of any lines for a run without stops.
RunCopy copy_line_run(uint8_t* block, const uint64_t* lf_bits, const uint64_t* stop_bits,
                      size_t begin, size_t end, uint64_t* dropped_bits, uint8_t* out);

#endif  // VLDSTRC_PATHS_PATH_ENTRIES_H_
