#include "string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "memory_device.h"

namespace {

// Writes the `length` bytes at `text` and the NUL behind them as one write, as the string area
// holds a string, and returns the device's answer.
int append_string(const TableDevice& table, const uint8_t* text, uint32_t length) {
  return table.write(table.context, text, static_cast<size_t>(length) + 1);
}

TEST(StringTableHeader, EncodesLittleEndianFieldsInOrder) {
  uint8_t bytes[kHeaderSize];
  encode_header(StringTableHeader{992, 70000, 3, 4}, bytes);
  const uint8_t expected[kHeaderSize] = {0xE0, 0x03, 0x00, 0x00, 0x70, 0x11,
                                         0x01, 0x00, 0x03, 0x00, 0x04, 0x00};
  EXPECT_EQ(std::string(bytes, bytes + kHeaderSize), std::string(expected, expected + kHeaderSize));

  encode_header(StringTableHeader{0x01020304, 0xFFFFFFFF, 0xABCD, 0x0102}, bytes);
  const StringTableHeader decoded = decode_header(bytes);
  EXPECT_EQ(decoded.string_count, 0x01020304u);
  EXPECT_EQ(decoded.data_bytes, 0xFFFFFFFFu);
  EXPECT_EQ(decoded.version_major, 0xABCD);
  EXPECT_EQ(decoded.version_minor, 0x0102);
}

TEST(StringTableWriter, WritesStringsBehindTheHeaderAndTheHeaderLast) {
  MemoryTable memory;
  const TableDevice table = memory_table_device(&memory);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t first[] = "abc";
  const uint8_t with_nul[] = {'a', 0, 'b', 0};
  const uint8_t empty[] = "";
  EXPECT_EQ(append_string(table, first, 3), 0);
  EXPECT_EQ(append_string(table, with_nul, 3), 0);
  EXPECT_EQ(append_string(table, empty, 0), 0);
  ASSERT_TRUE(write_header(table, StringTableHeader{3, 9, 3, 4}));
  EXPECT_EQ(bytes_of(memory.bytes), std::string("\x03\0\0\0\x09\0\0\0\x03\0\x04\0"
                                                "abc\0a\0b\0\0",
                                                21));
}

TEST(StringTableWriter, ReservedHeaderReadsAsZerosUntilWritten) {
  MemoryTable memory;
  const TableDevice table = memory_table_device(&memory);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t text[] = "x";
  EXPECT_EQ(append_string(table, text, 1), 0);
  EXPECT_EQ(bytes_of(memory.bytes), std::string(12, '\0') + std::string("x\0", 2));
}

// The gathered strings go out in order behind the header, block by block and then the rest; a
// device that refuses a write fails it.
TEST(StringTableWriter, WritesBlocksInOrderAndFailsWithTheDevice) {
  MemoryTable memory;
  TableBlock block = make_table_block(memory_table_device(&memory));
  ASSERT_TRUE(reserve_header(block.table));
  const size_t total = 2 * kTableBlockSize + 100;
  for (size_t done = 0; done < total;) {
    // Less than the slack behind the block, as the compile loop adds a string at most.
    const size_t count = std::min(size_t{4000}, total - done);
    for (size_t i = 0; i < count; ++i) block.bytes[block.used + i] = static_cast<uint8_t>(done + i);
    block.used += count;
    done += count;
    if (block.used >= block.full_size) {
      ASSERT_TRUE(write_full_table_block(block));
    }
  }
  ASSERT_TRUE(write_table_block_rest(block));
  EXPECT_EQ(block.written, total);
  ASSERT_EQ(memory.bytes.size(), kHeaderSize + total);
  bool same = true;
  for (size_t i = 0; i < total; ++i) {
    same = same && memory.bytes[kHeaderSize + i] == static_cast<uint8_t>(i);
  }
  EXPECT_TRUE(same) << "the strings came out of order";

  MemoryTable refusing;
  refusing.writes_allowed = 0;
  TableBlock failing = make_table_block(memory_table_device(&refusing));
  failing.used = failing.full_size;
  EXPECT_FALSE(write_full_table_block(failing));
  EXPECT_FALSE(write_table_block_rest(failing));
}

TEST(StringTableWriter, ReportsDeviceFailures) {
  MemoryTable pipe_like;
  pipe_like.seekable = false;
  const TableDevice unseekable = memory_table_device(&pipe_like);
  EXPECT_FALSE(reserve_header(unseekable));
  EXPECT_FALSE(write_header(unseekable, StringTableHeader{1, 1, 3, 4}));

  // The device fills up under the header: what fits is written, and the write fails.
  MemoryTable full;
  full.capacity = 14;
  const TableDevice table = memory_table_device(&full);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t text[] = "abcdef";
  EXPECT_EQ(append_string(table, text, 6), ENOSPC);
  EXPECT_EQ(full.bytes.size(), 14u);
  full.capacity = 6;
  EXPECT_FALSE(write_header(table, StringTableHeader{1, 7, 3, 4}));
}

}  // namespace
