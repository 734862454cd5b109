/*
 * Maps each ScanPath to its table entry and settles which one a process uses. Name, availability
 * and scan calls go through scan_path_info, and the selection builds on them: the fastest
 * available path first, then a forced name matched against the table.
 */
#include "scan_paths.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "path_entries.h"
#include "x86.h"

namespace {

// The one table of paths, in the order of ScanPath.
const ScanPathInfo* const kPathTable[] = {&kPlainPath, &kSse2Path, &kAvx2Path, &kAvx512Path};
static_assert(std::size(kPathTable) == std::size(kScanPaths), "one entry for each path");

// The fastest path this build and this processor can take.
ScanPath fastest_available_path() {
  // Four paths give i = 3, 2, 1: index 0, kPlain, is not asked and stays the fallback.
  for (size_t i = std::size(kScanPaths); i-- > 1;) {
    if (scan_path_available(kScanPaths[i])) return kScanPaths[i];
  }
  return ScanPath::kPlain;
}

}  // namespace

// The enumerator's value is the index, so a new path needs the same position in the enum and the
// table; the assertion compares only their lengths.
const ScanPathInfo& scan_path_info(ScanPath path) { return *kPathTable[static_cast<size_t>(path)]; }

const char* scan_path_name(ScanPath path) { return scan_path_info(path).name; }

bool scan_path_available(ScanPath path) { return scan_path_info(path).available(); }

void scan_source_bytes(ScanPath path, const uint8_t* bytes, size_t word_count, uint64_t* lf_bits,
                       uint64_t* stop_bits) {
  scan_path_info(path).scan(bytes, word_count, lf_bits, stop_bits);
}

bool paths_follow_glibc_tunables() {
#ifdef VLDSTRC_GLIBC_CPU_FEATURES
  return true;
#else
  return false;
#endif
}

PathSelection select_scan_path(const char* forced_name) {
  PathSelection selection{fastest_available_path(), PathForce::kNone, forced_name};
  // An empty value is no request, as for an unset variable.
  if (forced_name == nullptr || forced_name[0] == '\0') return selection;
  // Stands unless a name matches below; on either failure `path` keeps the fastest available.
  selection.force = PathForce::kUnknownName;
  for (const ScanPath path : kScanPaths) {
    if (std::strcmp(forced_name, scan_path_name(path)) != 0) continue;
    if (!scan_path_available(path)) {
      selection.force = PathForce::kUnavailable;
    } else {
      selection.path = path;
      selection.force = PathForce::kForced;
    }
  }
  return selection;
}

const PathSelection& scan_path_selection() {
  // Initialised on the first call alone, so later changes to the variable do not switch paths;
  // forced_name points into the environment's own string.
  static const PathSelection selection = select_scan_path(std::getenv(kForcePathVariable));
  return selection;
}

ScanPath selected_scan_path() { return scan_path_selection().path; }
