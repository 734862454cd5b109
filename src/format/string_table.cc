/*
 * Gathers a table's strings into blocks for a device and turns its header into twelve
 * little-endian bytes and back. The order matters: reserve_header moves past the header's place,
 * strings collect in a TableBlock, write_full_table_block sends each filled block,
 * write_table_block_rest sends the remainder, and write_header goes back to fill in the start.
 * With a spare buffer and a device that has start_write, one write may be under way while the next
 * block fills.
 */
#include "string_table.h"

#include <cstring>
#include <new>

namespace {

void store_le32(uint32_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}

void store_le16(uint16_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t load_le32(const uint8_t* bytes) {
  // Each byte is widened before its shift, because a promoted int would overflow into its sign bit
  // for a top byte of 0x80 or more.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t load_le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

bool reserve_header(const TableDevice& table) {
  return table.seek(table.context, kHeaderSize) == 0;
}

TableBlock make_table_block(const TableDevice& table) {
  TableBlock block{};
  block.table = table;
  block.bytes.reset(new uint8_t[kTableBlockSize + kTableBlockSlack]);
  block.full_size = kTableBlockSize - kHeaderSize;
  return block;
}

bool add_spare_block(TableBlock* block) {
  block->spare.reset(new (std::nothrow) uint8_t[kTableBlockSize + kTableBlockSlack]);
  return block->spare != nullptr;
}

bool finish_table_block_write(TableBlock& block) {
  if (!block.writing) return true;
  // Cleared before the result is known, so a failed write is reported once and a later call
  // returns true.
  block.writing = false;
  return block.table.finish_write(block.table.context) == 0;
}

bool write_full_table_block(TableBlock& block) {
  // The caller must have gathered at least full_size bytes, or the subtraction from used wraps
  // around.
  const size_t size = block.full_size;
  if (block.table.start_write == nullptr || block.spare == nullptr) {
    if (block.table.write(block.table.context, block.bytes.get(), size) != 0) return false;
    block.used -= size;
    std::memmove(block.bytes.get(), block.bytes.get() + size, block.used);
  } else {
    // The spare block is free once the write from it has ended; the strings past this block
    // go on there.
    if (!finish_table_block_write(block)) return false;
    block.table.start_write(block.table.context, block.bytes.get(), size);
    block.writing = true;
    block.used -= size;
    // Only the tail moves; the device may still be reading the first size bytes, which stay
    // untouched as the new spare.
    std::memcpy(block.spare.get(), block.bytes.get() + size, block.used);
    block.bytes.swap(block.spare);
  }
  block.written += size;
  // The first block holds 262144 - 12 = 262132 bytes and so ends at file offset 262144; the next
  // ends at 524288.
  block.full_size = kTableBlockSize;
  return true;
}

bool write_table_block_rest(TableBlock& block) {
  if (!finish_table_block_write(block)) return false;
  const size_t count = block.used;
  // Emptied before the write, so a repeated call sends nothing twice, even after a failure.
  block.used = 0;
  block.written += count;
  return count == 0 || block.table.write(block.table.context, block.bytes.get(), count) == 0;
}

bool write_header(const TableDevice& table, const StringTableHeader& header) {
  if (table.seek(table.context, 0) != 0) return false;
  uint8_t bytes[kHeaderSize];
  encode_header(header, bytes);
  return table.write(table.context, bytes, kHeaderSize) == 0;
}

void encode_header(const StringTableHeader& header, uint8_t bytes[kHeaderSize]) {
  store_le32(header.string_count, bytes + 0);
  store_le32(header.data_bytes, bytes + 4);
  store_le16(header.version_major, bytes + 8);
  store_le16(header.version_minor, bytes + 10);
}

StringTableHeader decode_header(const uint8_t bytes[kHeaderSize]) {
  return StringTableHeader{load_le32(bytes + 0), load_le32(bytes + 4), load_le16(bytes + 8),
                           load_le16(bytes + 10)};
}
