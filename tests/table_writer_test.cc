// The table writer on the system's own files: the choice its force variable makes, the table
// written through it with every feature the system takes, a failing file through it failing as
// it would written in turn, an early sync that fails reported, and the room reserved past the
// table given back.
#include "table_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fault_fixtures.h"
#include "memory_device.h"
#include "scratch_dir.h"
#include "source_reader.h"
#include "table_compiler.h"

namespace {

TEST(WriteSelection, KeepsTheFeaturesItNamesAndRefusesAnythingElse) {
  struct Case {
    const char* value;
    bool known;
    WriteFeatures features;
  };
  const Case cases[] = {
      {nullptr, true, {true, true, false, true}},
      {"plain", true, {false, false, false, false}},
      {"thread", true, {true, false, false, false}},
      {"uncached", true, {false, true, false, false}},
      {"reserve", true, {false, false, true, false}},
      {"sync", true, {false, false, false, true}},
      {"reserve,thread", true, {true, false, true, false}},
      {"sync,uncached", true, {false, true, false, true}},
      {"thread,uncached,reserve", true, {true, true, true, false}},
      {"sync,reserve,uncached,thread", true, {true, true, true, true}},
      {"", true, {true, true, false, true}},
      {"bogus", false, {false, false, false, false}},
      {"Thread", false, {false, false, false, false}},
      {"thread,", false, {false, false, false, false}},
      {",thread", false, {false, false, false, false}},
      {"thread,thread", false, {false, false, false, false}},
      {"sync,sync", false, {false, false, false, false}},
      {"plain,thread", false, {false, false, false, false}},
      {"threads", false, {false, false, false, false}},
      {"syncs", false, {false, false, false, false}},
      {"thread uncached", false, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    const char* shown = c.value == nullptr ? "(unset)" : c.value;
    const WriteSelection selection = select_write_features(c.value);
    EXPECT_EQ(selection.known, c.known) << shown;
    EXPECT_EQ(selection.features.thread, c.features.thread) << shown;
    EXPECT_EQ(selection.features.uncached, c.features.uncached) << shown;
    EXPECT_EQ(selection.features.reserve, c.features.reserve) << shown;
    EXPECT_EQ(selection.features.sync, c.features.sync) << shown;
    EXPECT_EQ(selection.forced_name, c.value) << shown;
  }
}

// An early sync for each 64 KiB written, so that the fixtures of a few hundred KiB have some.
constexpr uint64_t kTestSyncStep = 64 << 10;

struct Compiled {
  CompileResult result;
  int sync_error;  // what stop_table_writer gave
};

// Compiles `source` onto the file open at `fd`, through a writer with `features` where one
// starts, else through the descriptor's device.
Compiled compile_onto(const std::string& source, int fd, const WriteFeatures& features) {
  MemorySource source_bytes{source};
  SourceReader reader = make_source_reader(memory_source_device(&source_bytes));
  TableWriter* writer = start_table_writer_syncing_every(fd, features, kTestSyncStep);
  const TableDevice device =
      writer != nullptr ? table_writer_device(writer) : table_device_of_descriptor(fd);
  const CompileResult result = compile_table(reader, device);
  return Compiled{result, stop_table_writer(writer)};
}

const WriteFeatures kWriterFeatures[] = {{true, false, false, false}, {false, true, false, false},
                                         {true, true, false, false},  {false, false, false, true},
                                         {true, true, false, true},   {false, false, false, false}};

std::string features_name(const WriteFeatures& features) {
  return std::string(features.thread ? "thread " : "") + (features.uncached ? "uncached " : "") +
         (features.sync ? "sync" : "");
}

TEST(TableWriter, WritesTheTableWithEveryFeature) {
  const Fixture fixture = large_fixture();
  ScratchDir scratch;
  for (const WriteFeatures& features : kWriterFeatures) {
    SCOPED_TRACE(features_name(features));
    const std::string path = scratch.path("table");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const Compiled compiled = compile_onto(fixture.source, fd, features);
    ::close(fd);
    EXPECT_EQ(compiled.result.status, CompileStatus::kOk);
    EXPECT_EQ(compiled.sync_error, 0);
    EXPECT_TRUE(read_file(path) == fixture.table);
  }
}

// A file that takes no write (open for reading only) fails the first block beside the loop;
// what the run reports is what it reports written in turn.
TEST(TableWriter, AFailedWriteIsReportedAsInTurn) {
  const Fixture fixture = large_fixture();
  ScratchDir scratch;
  const std::string path = scratch.path("table");
  write_file(path, "");
  for (const WriteFeatures& features : kWriterFeatures) {
    SCOPED_TRACE(features_name(features));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const CompileResult expected =
        compile_onto(fixture.source, fd, WriteFeatures{false, false, false, false}).result;
    const CompileResult result = compile_onto(fixture.source, fd, features).result;
    ::close(fd);
    EXPECT_EQ(result.status, CompileStatus::kWriteError);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.string_count, expected.string_count);
    EXPECT_EQ(read_file(path), "");
  }
}

// A file whose data cannot be synced (a device without the call) fails its first early sync:
// the writer says so when it stops, whatever the writes and a later sync gave, and tries no more.
TEST(TableWriter, AnEarlySyncThatFailedIsReported) {
  const Fixture fixture = large_fixture();
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  if (::fdatasync(fd) == 0) {
    ::close(fd);
    GTEST_SKIP() << "this system syncs /dev/null";
  }
  const int refused = errno;
  for (const WriteFeatures& features : kWriterFeatures) {
    SCOPED_TRACE(features_name(features));
    const Compiled compiled = compile_onto(fixture.source, fd, features);
    EXPECT_EQ(compiled.result.status, CompileStatus::kOk);
    EXPECT_EQ(compiled.sync_error, features.sync ? refused : 0);
  }
  ::close(fd);
}

TEST(TableWriter, RoomReservedPastTheEndIsGivenBack) {
  ScratchDir scratch;
  const std::string path = scratch.path("table");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  scratch.hold(fd);
  constexpr uint64_t kReserved = 8 << 20;
  if (!reserve_file_space(fd, kReserved)) {
    GTEST_SKIP() << "this file system reserves no room for a file";
  }
  struct stat status;
  ASSERT_EQ(::fstat(fd, &status), 0);
  EXPECT_EQ(status.st_size, 0) << "the reservation changed the file's size";
  EXPECT_GE(static_cast<uint64_t>(status.st_blocks) * 512, kReserved);
  ASSERT_EQ(::write(fd, "table", 5), 5);
  ASSERT_TRUE(release_reserved_space(fd));
  ASSERT_EQ(::fstat(fd, &status), 0);
  EXPECT_EQ(status.st_size, 5);
  EXPECT_LT(static_cast<uint64_t>(status.st_blocks) * 512, uint64_t{1} << 20);
}

}  // namespace
