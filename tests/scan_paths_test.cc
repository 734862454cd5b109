// The table of processor paths and the choice of one, forced or not.
#include "scan_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fastest path this processor has: the last of kScanPaths that is available.
ScanPath fastest_path() {
  ScanPath fastest = ScanPath::kPlain;
  for (const ScanPath path : kScanPaths) {
    if (scan_path_available(path)) fastest = path;
  }
  return fastest;
}

TEST(ScanPathTable, NamesThePathsAsTheForceVariableAndTheProgramsSpellThem) {
  // The programs' refusal lists these names, and scripts and bug reports set them.
  const char* const kNames[] = {"plain", "sse2", "avx2", "avx512"};
  ASSERT_EQ(std::size(kNames), std::size(kScanPaths));
  for (size_t i = 0; i < std::size(kScanPaths); ++i) {
    const ScanPathInfo& info = scan_path_info(kScanPaths[i]);
    EXPECT_STREQ(info.name, kNames[i]);
    EXPECT_STREQ(scan_path_name(kScanPaths[i]), kNames[i]);
    if (info.available()) {
      EXPECT_NE(info.scan, nullptr) << info.name;
      EXPECT_NE(info.decode_run, nullptr) << info.name;
    }
  }
  EXPECT_TRUE(scan_path_available(ScanPath::kPlain));
}

TEST(SelectScanPath, TakesTheFastestPathUnlessANamedOneIsAvailable) {
  struct Case {
    const char* value;  // of the force variable; null when it is unset
    PathForce force;
  };
  const Case kCases[] = {
      {nullptr, PathForce::kNone},
      {"", PathForce::kNone},  // set but empty, as `VLDSTRC_FORCE_PATH= vldstrc` leaves it
      {"PLAIN", PathForce::kUnknownName},  // names are matched exactly
      {"sse2 ", PathForce::kUnknownName},
      {"avx", PathForce::kUnknownName},
      {"avx-512", PathForce::kUnknownName},
      {"fallback", PathForce::kUnknownName},
  };
  for (const Case& c : kCases) {
    const PathSelection selection = select_scan_path(c.value);
    const std::string where = c.value == nullptr ? "unset" : std::string("'") + c.value + "'";
    EXPECT_EQ(selection.force, c.force) << where;
    EXPECT_EQ(selection.path, fastest_path()) << where;
    EXPECT_EQ(selection.forced_name, c.value) << where;
  }
}

TEST(SelectScanPath, ForcesEveryPathByItsNameWhereTheProcessorHasIt) {
  for (const ScanPath path : kScanPaths) {
    const PathSelection selection = select_scan_path(scan_path_name(path));
    if (scan_path_available(path)) {
      EXPECT_EQ(selection.force, PathForce::kForced) << scan_path_name(path);
      EXPECT_EQ(selection.path, path) << scan_path_name(path);
    } else {
      // Refused, and the programs then refuse to run; the fastest path is the default still.
      EXPECT_EQ(selection.force, PathForce::kUnavailable) << scan_path_name(path);
      EXPECT_EQ(selection.path, fastest_path()) << scan_path_name(path);
    }
  }
}

}  // namespace
