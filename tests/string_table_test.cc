#include "string_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "memory_stream.h"

namespace {

// Writes the `length` bytes at `text` and the NUL behind them as one write, as the string area
// holds a string, and returns the number of bytes the stream took.
size_t append_string(FILE* table, const uint8_t* text, uint32_t length) {
  return std::fwrite(text, 1, static_cast<size_t>(length) + 1, table);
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
  MemoryTable device;
  FILE* table = open_memory_table(&device);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t first[] = "abc";
  const uint8_t with_nul[] = {'a', 0, 'b', 0};
  const uint8_t empty[] = "";
  EXPECT_EQ(append_string(table, first, 3), 4u);
  EXPECT_EQ(append_string(table, with_nul, 3), 4u);
  EXPECT_EQ(append_string(table, empty, 0), 1u);
  ASSERT_TRUE(write_header(table, StringTableHeader{3, 9, 3, 4}));
  ASSERT_EQ(std::fclose(table), 0);
  EXPECT_EQ(bytes_of(device.bytes), std::string("\x03\0\0\0\x09\0\0\0\x03\0\x04\0"
                                                "abc\0a\0b\0\0",
                                                21));
}

TEST(StringTableWriter, ReservedHeaderReadsAsZerosUntilWritten) {
  MemoryTable device;
  FILE* table = open_memory_table(&device);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t text[] = "x";
  EXPECT_EQ(append_string(table, text, 1), 2u);
  ASSERT_EQ(std::fclose(table), 0);
  EXPECT_EQ(bytes_of(device.bytes), std::string(12, '\0') + std::string("x\0", 2));
}

TEST(StringTableWriter, ReportsDeviceFailures) {
  MemoryTable pipe_like;
  pipe_like.seekable = false;
  FILE* table = open_memory_table(&pipe_like);
  EXPECT_FALSE(reserve_header(table));
  EXPECT_FALSE(write_header(table, StringTableHeader{1, 1, 3, 4}));
  std::fclose(table);

  // The strings stay in the stream's buffer until the header seek writes them out.
  MemoryTable full;
  full.capacity = 14;
  table = open_memory_table(&full);
  ASSERT_TRUE(reserve_header(table));
  const uint8_t text[] = "abcdef";
  EXPECT_EQ(append_string(table, text, 6), 7u);
  EXPECT_FALSE(write_header(table, StringTableHeader{1, 7, 3, 4}));
  std::fclose(table);
}

}  // namespace
