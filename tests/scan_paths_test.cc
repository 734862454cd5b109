// The table of processor paths and the choice of one, forced or not; every path's scan of a
// block against the byte-at-a-time reading, and the bit steps that walk its bitmaps.
#include "scan_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "line_sources.h"
#include "scan_bits.h"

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

TEST(ScanSourceBytes, EveryPathMarksLfsBackslashesAndNuls) {
  Random random{7};
  std::vector<uint8_t> bytes(64 * 40);
  const uint8_t alphabet[] = {'\n', '\\', 0, 'a', '\r', 0x8A, 0xDC, 0x80, 0xFF, 0x1A};
  for (uint8_t& byte : bytes) byte = alphabet[random.below(sizeof alphabet)];
  std::vector<uint64_t> want_lf(40);
  std::vector<uint64_t> want_stop(40);
  for (size_t i = 0; i < bytes.size(); ++i) {
    want_lf[i / 64] |= static_cast<uint64_t>(bytes[i] == '\n') << (i % 64);
    want_stop[i / 64] |= static_cast<uint64_t>(bytes[i] == '\\' || bytes[i] == 0) << (i % 64);
  }
  for (const ScanPath path : available_scan_paths()) {
    // From every offset into the bytes, so that no path relies on aligned loads.
    for (size_t offset = 0; offset < 64; offset += 7) {
      std::vector<uint64_t> lf(39, 0xA5A5);
      std::vector<uint64_t> stop(39, 0x5A5A);
      scan_source_bytes(path, bytes.data() + offset, 39, lf.data(), stop.data());
      for (size_t word = 0; word < 39; ++word) {
        const size_t at = word * 64 + offset;
        const auto expect = [&](const std::vector<uint64_t>& want) {
          const uint64_t low = want[at / 64] >> (at % 64);
          return at % 64 == 0 ? low : low | want[at / 64 + 1] << (64 - at % 64);
        };
        EXPECT_EQ(lf[word], expect(want_lf)) << scan_path_name(path) << " offset " << offset;
        EXPECT_EQ(stop[word], expect(want_stop)) << scan_path_name(path) << " offset " << offset;
      }
    }
  }
}

TEST(BitsFrom, GivesTheSixtyFourBitsFromAnyIndex) {
  const uint64_t bits[] = {0x8000000000000001ull, 0x0123456789ABCDEFull, 0xFFull};
  EXPECT_EQ(bits_from(bits, 0), bits[0]);
  EXPECT_EQ(bits_from(bits, 64), bits[1]);
  EXPECT_EQ(bits_from(bits, 63), 1u | bits[1] << 1);
  EXPECT_EQ(bits_from(bits, 68), bits[1] >> 4 | bits[2] << 60);
  EXPECT_EQ(find_set_bit(bits, 1, 200), 63u);
  EXPECT_EQ(find_set_bit(bits, 1, 63), 63u) << "a bit at or past `to` is not found";
  EXPECT_EQ(find_set_bit(bits, 129, 136), 129u);
  EXPECT_EQ(find_set_bit(bits, 136, 192), 192u);
}

}  // namespace
