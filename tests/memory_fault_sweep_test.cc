// A compilation on memory devices that fail at every point: a source that fails after every
// byte count, a table device that fills up at every size below the table or refuses a write
// after every count of writes. A compilation either reports the failure and leaves no header,
// or writes the complete, exact table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fault_fixtures.h"
#include "line_sources.h"
#include "memory_device.h"
#include "scan_paths.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"

namespace {

// Whether the table device holds no header: a loader would find no strings in it.
bool header_is_empty(const std::vector<uint8_t>& written) {
  for (size_t i = 0; i < kHeaderSize && i < written.size(); ++i) {
    if (written[i] != 0) return false;
  }
  return true;
}

TEST(MemoryFaultSweep, ReadFailingAfterAnyByteCountIsAReadError) {
  const Fixture fixture = small_fixture();
  const size_t kBlockSizes[] = {1, 7, kSourceBlockSize};
  for (const ScanPath path : available_scan_paths()) {
    for (const size_t block_size : kBlockSizes) {
      // Failing at the end of the bytes, where a read would have found the end, counts too.
      for (size_t fail_after = 0; fail_after <= fixture.source.size(); ++fail_after) {
        SCOPED_TRACE(std::string(scan_path_name(path)) + ", block size " +
                     std::to_string(block_size) + ", failing after " + std::to_string(fail_after));
        MemoryTable table_device;
        const CompileResult result =
            compile_on_memory(fixture.source, &table_device, fail_after, block_size, path);
        ASSERT_EQ(result.status, CompileStatus::kReadError);
        ASSERT_TRUE(header_is_empty(table_device.bytes));
      }
    }
  }
}

// Every size below the table is a failed write of the strings, never of the header, which goes
// last; the table's own size is enough.
TEST(MemoryFaultSweep, DeviceFullAtAnySizeIsAWriteError) {
  for (const bool small : {true, false}) {
    const Fixture fixture = small ? small_fixture() : large_fixture();
    const size_t size = fixture.table.size();
    const size_t stride = small ? 1 : 97;
    for (size_t capacity = 0; capacity < size; capacity += capacity + 16 >= size ? 1 : stride) {
      SCOPED_TRACE("room for " + std::to_string(capacity) + " of " + std::to_string(size));
      MemoryTable device;
      device.capacity = capacity;
      const CompileResult result = compile_on_memory(fixture.source, &device);
      ASSERT_EQ(result.status, CompileStatus::kWriteError);
      ASSERT_TRUE(header_is_empty(device.bytes));
    }
    for (const size_t capacity : {size, size + 1}) {
      MemoryTable device;
      device.capacity = capacity;
      ASSERT_EQ(compile_on_memory(fixture.source, &device).status, CompileStatus::kOk);
      EXPECT_TRUE(bytes_of(device.bytes) == fixture.table) << "room for " << capacity;
    }
  }
}

// A device that refuses its n-th write: every write of strings is a write error, the last one,
// of the header, a header error.
TEST(MemoryFaultSweep, RefusedWriteAtAnyCountFailsTheTable) {
  for (const bool small : {true, false}) {
    const Fixture fixture = small ? small_fixture() : large_fixture();
    MemoryTable whole;
    ASSERT_EQ(compile_on_memory(fixture.source, &whole).status, CompileStatus::kOk);
    const size_t writes = SIZE_MAX - whole.writes_allowed;
    ASSERT_GE(writes, small ? 2u : 4u);
    for (size_t allowed = 0; allowed < writes; ++allowed) {
      SCOPED_TRACE(std::to_string(allowed) + " of " + std::to_string(writes) + " writes");
      MemoryTable device;
      device.writes_allowed = allowed;
      const CompileResult result = compile_on_memory(fixture.source, &device);
      EXPECT_EQ(result.status,
                allowed + 1 == writes ? CompileStatus::kHeaderError : CompileStatus::kWriteError);
      EXPECT_TRUE(header_is_empty(device.bytes));
    }
  }
}

// A device that writes beside the compile loop learns of a failed write a block later, while
// the loop has gone on reading and counting: the result must still be the one of the same
// device written in turn, at every point where the table device or the source fails.
TEST(MemoryFaultSweep, AWriteBesideTheLoopFailsAsAWriteInTurn) {
  struct Failure {
    const char* name;
    size_t capacity;
    size_t writes_allowed;
    size_t fail_after;
  };
  const Fixture fixture = large_fixture();
  const size_t size = fixture.table.size();
  std::vector<Failure> failures = {{"none", SIZE_MAX, SIZE_MAX, SIZE_MAX}};
  for (size_t capacity = 0; capacity <= size; capacity += 4093) {
    failures.push_back({"room", capacity, SIZE_MAX, SIZE_MAX});
  }
  for (size_t allowed = 0; allowed < 8; ++allowed) {
    failures.push_back({"writes", SIZE_MAX, allowed, SIZE_MAX});
  }
  // The source failing after the first block went out, with the table full before or after.
  for (size_t fail_after = 0; fail_after <= fixture.source.size(); fail_after += 7919) {
    failures.push_back({"read", SIZE_MAX, SIZE_MAX, fail_after});
    failures.push_back({"read and room", kTableBlockSize / 2, SIZE_MAX, fail_after});
    failures.push_back({"read and writes", SIZE_MAX, 1, fail_after});
  }
  for (const Failure& failure : failures) {
    SCOPED_TRACE(std::string(failure.name) + ": room " + std::to_string(failure.capacity) +
                 ", writes " + std::to_string(failure.writes_allowed) + ", read failing after " +
                 std::to_string(failure.fail_after));
    MemoryTable in_turn;
    in_turn.capacity = failure.capacity;
    in_turn.writes_allowed = failure.writes_allowed;
    MemoryTable beside = in_turn;
    beside.overlapped = true;
    const CompileResult expected = compile_on_memory(fixture.source, &in_turn, failure.fail_after);
    const CompileResult result = compile_on_memory(fixture.source, &beside, failure.fail_after);
    ASSERT_EQ(result.status, expected.status);
    ASSERT_EQ(result.string_count, expected.string_count);
    ASSERT_EQ(result.data_bytes, expected.data_bytes);
    ASSERT_EQ(result.counted, expected.counted);
    ASSERT_EQ(beside.started, nullptr) << "a write was left under way";
    if (expected.status == CompileStatus::kOk) {
      ASSERT_TRUE(bytes_of(beside.bytes) == fixture.table);
      ASSERT_GE(beside.finished_writes, 2u) << "the blocks went out in turn";
    } else {
      ASSERT_TRUE(header_is_empty(beside.bytes));
    }
  }
}

}  // namespace
