// Writer of the compiled string table: a 12-byte header, then every string NUL-terminated.
//
// Layout (all numbers unsigned, little-endian, nothing between the fields):
//   offset  0, 4 bytes  string_count   strings in the string area
//   offset  4, 4 bytes  data_bytes     length of the string area
//   offset  8, 2 bytes  version_major  product version the table is for
//   offset 10, 2 bytes  version_minor
//   offset 12           string area    each string's bytes and one 0x00, in source order
#ifndef VLDSTRC_STRING_TABLE_H_
#define VLDSTRC_STRING_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "device.h"

constexpr uint32_t kHeaderSize = 12;

// Bytes of strings that go to the table device in one write: fewer, larger writes cost the file
// system less per byte (a whole run takes about 5 % less at 256 KiB than at 64 KiB).
constexpr size_t kTableBlockSize = 256 * 1024;

// Room behind the block for one more string of a line's length and its NUL, and for the copies
// in fixed steps (kCopySlack, slack_copy.h) that write past it.
constexpr size_t kTableBlockSlack = 8192 + 256;

struct StringTableHeader {
  uint32_t string_count;
  uint32_t data_bytes;
  uint16_t version_major;
  uint16_t version_minor;
};

// Moves the write position of the new, empty `table` behind the header, whose bytes read as
// zero until write_header fills them. Fails when the device cannot seek there.
bool reserve_header(const TableDevice& table);

// The string area gathered into whole blocks for the table device: strings are written into
// `bytes` at `used`, and every full block goes out in one write. Where the device writes beside
// its caller, a full block goes out from `bytes` while the strings after it are gathered in
// `spare`, and the two change places: the next full block waits for the write before.
struct TableBlock {
  TableDevice table;
  // kTableBlockSize + kTableBlockSlack bytes, left uninitialized: a small table touches only
  // the pages it fills, so that memory and start-up do not grow with the block.
  std::unique_ptr<uint8_t[]> bytes;
  // As many bytes, or null: allocated by add_spare_block only for a device that writes beside
  // its caller, without which every block is written in turn.
  std::unique_ptr<uint8_t[]> spare;
  size_t used;
  uint64_t written;  // bytes that went out before bytes[0]
  // Bytes that fill the block. The first block is short by the header, so that every later
  // write starts and ends at a multiple of kTableBlockSize in the file: writes that start or
  // end inside a page cost the file system about twice as much.
  size_t full_size;
  bool writing;  // a block is being written beside the caller, from `spare`
  // What the caller counted into the table up to the end of that block, for a failure of its
  // write that it learns of only later.
  uint32_t writing_count;
};

TableBlock make_table_block(const TableDevice& table);

// Writes out the first full_size bytes and keeps the rest: at once, or, where the device
// writes beside its caller, after the write of the block before has ended, and its own
// begun. False when the device did not take them all or, then, the block before.
bool write_full_table_block(TableBlock& block);

// Allocates the block's spare, so that its full blocks go out beside the caller where the device
// can write so. False when there is no memory for it (std::nothrow: the new-handler still runs).
bool add_spare_block(TableBlock* block);

// Waits for the write of a block under way; false when the device did not take it all. True
// when none is.
bool finish_table_block_write(TableBlock& block);

// Writes out whatever is gathered, once any write under way has ended. False when the device
// did not take it all.
bool write_table_block_rest(TableBlock& block);

// Seeks back to the start and writes the header's twelve bytes, in one write.
bool write_header(const TableDevice& table, const StringTableHeader& header);

// The header as it stands in the file.
void encode_header(const StringTableHeader& header, uint8_t bytes[kHeaderSize]);

// The header from the first kHeaderSize bytes of a table.
StringTableHeader decode_header(const uint8_t bytes[kHeaderSize]);

#endif  // VLDSTRC_STRING_TABLE_H_
