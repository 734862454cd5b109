// The built program against a failing file system: under every file size limit up to its
// finished table. A run either reports one error and leaves no table, or writes the complete,
// exact table; the source never changes. (Outputs that are not files are cases of the end-to-end
// outcome table; devices that fail in memory are memory_fault_sweep_test's.)
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "expected_output.h"
#include "fault_fixtures.h"
#include "product.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "string_table.h"

namespace {

// Every limit up to `size` for a small table; for a large one the first bytes, both sides of
// every 4096-byte boundary in the file and behind the header (a multiple of every buffer size
// the stream may use), a stride through the rest and the last bytes.
std::vector<rlim_t> limits_below(size_t size, bool every_byte) {
  std::vector<rlim_t> limits;
  for (size_t limit = 0; limit < size; ++limit) {
    const size_t offset = limit % 4096;
    const bool near_boundary =
        offset <= 1 || offset >= 4095 || (offset >= kHeaderSize - 1 && offset <= kHeaderSize + 1);
    if (every_byte || limit < 32 || near_boundary || limit % 509 == 0 || size - limit <= 16) {
      limits.push_back(limit);
    }
  }
  return limits;
}

class FaultSweepTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return scratch_.path(name); }

  void write_source(const std::string& bytes) { write_file(path(kSourceName), bytes); }

  void expect_source(const std::string& bytes) const {
    EXPECT_TRUE(read_file(path(kSourceName)) == bytes) << "the source was changed";
  }

  // A run that failed with exactly one of `messages` after the banner and left no table.
  void expect_failure(const RunResult& run, const std::vector<std::string>& messages) const {
    EXPECT_EQ(run.exit_status, 1) << "signal " << run.signal;
    bool known = false;
    for (const std::string& message : messages) known = known || run.out == kBanner + message;
    EXPECT_TRUE(known) << "output: " << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(path_exists(path(kTableName))) << "a table was left behind";
  }

  void expect_success(const RunResult& run, const std::string& table) const {
    EXPECT_EQ(run.exit_status, 0) << "signal " << run.signal;
    EXPECT_EQ(run.out, std::string(kBanner) + success_message(kRequiredStrings));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(read_file(path(kTableName)) == table) << "the table differs from the expected one";
  }

  ScratchDir scratch_;
};

// The sweep over file size limits, split into shards that the test runner can run side by
// side: a shard takes every kSweepShards-th limit. Its parameter is whether the table is the
// small one, swept at every limit, or the one of many buffers, and the shard's number.
constexpr int kSweepShards = 4;

class FileSizeLimitSweepTest : public FaultSweepTest,
                               public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(FileSizeLimitSweepTest, EveryLimitBelowTheTableFailsCleanly) {
  const bool small = std::get<0>(GetParam());
  const int shard = std::get<1>(GetParam());
  const Fixture fixture = small ? small_fixture() : large_fixture();
  write_source(fixture.source);
  const size_t size = fixture.table.size();
  const std::vector<rlim_t> limits = limits_below(size, small);
  for (size_t i = static_cast<size_t>(shard); i < limits.size(); i += kSweepShards) {
    SCOPED_TRACE("limit " + std::to_string(limits[i]) + " of " + std::to_string(size));
    expect_failure(run_program(scratch_.dir(), with_file_size_limit(limits[i])), {kWriteError});
    expect_source(fixture.source);
    if (HasFailure()) return;
  }
  if (shard != 0) return;
  for (const rlim_t limit : {static_cast<rlim_t>(size), static_cast<rlim_t>(size + 1),
                             static_cast<rlim_t>(RLIM_INFINITY)}) {
    SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size));
    expect_success(run_program(scratch_.dir(), with_file_size_limit(limit)), fixture.table);
    expect_source(fixture.source);
    ASSERT_EQ(std::remove(path(kTableName).c_str()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeTables, FileSizeLimitSweepTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, kSweepShards)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::string(std::get<0>(info.param) ? "Small" : "Large") +
                                  "Shard" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
