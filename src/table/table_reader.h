// Reader of a compiled string table: checks that it is whole and finds its strings the way the
// product does, behind each 0x00 of the string area. A table on a stream is checked from its
// header, its size and its last byte before any string is read, and its strings are then read
// one at a time through a block of fixed size, so that a table of any size takes the same
// memory. It reads through a source device that can seek: the toolkit's is a file's stream,
// the tests' bytes in memory.
#ifndef VLDSTRC_TABLE_READER_H_
#define VLDSTRC_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device.h"
#include "string_table.h"

// What is wrong with a table, in the order the checks run; kNone for a whole table.
enum class TableDamage {
  kNone,
  kShorterThanHeader,  // fewer than kHeaderSize bytes
  kSizeMismatch,       // the file is not kHeaderSize + data_bytes long
  kWrongVersion,       // the version fields are not 3.4
  kTooFewStrings,      // string_count below kExpectedStringCount
  kNoFinalNul,         // the string area is empty or its last byte is not 0x00
  kTooFewNuls,         // the string area holds fewer 0x00 bytes than string_count
};

// The damage that the header and the file's size alone show: kShorterThanHeader,
// kSizeMismatch, kWrongVersion or kTooFewStrings, or kNone. `header` is looked at only when
// the file is long enough to hold one.
TableDamage check_table_header(const StringTableHeader& header, uint64_t file_size);

// Bytes of a table read at a time; a string longer than this is found by passing over it.
constexpr size_t kTableReadBlockSize = 64 * 1024;

// How a read of a table went: kRead when it gave what was asked for; kEnd when
// next_table_piece found no piece left; kCutShort when the file ended before its size, as one
// cut while it is read does; kFailed when the device failed, `error` its errno value. Once a
// read has stopped short, every later one gives the same.
enum class TableReadStatus { kRead, kEnd, kCutShort, kFailed };

struct TableRead {
  TableReadStatus status;
  int error;  // the errno value of kFailed, else 0
};

// A read that gave what was asked for.
constexpr TableRead kTableReadOk{TableReadStatus::kRead, 0};

// Whether `read` gave what was asked for.
inline bool table_read_ok(const TableRead& read) { return read.status == TableReadStatus::kRead; }

// Whether `read` stopped short: the file ended before its size or a read failed.
inline bool table_read_stopped(const TableRead& read) {
  return read.status == TableReadStatus::kCutShort || read.status == TableReadStatus::kFailed;
}

// A table read from a device that can seek, `file_size` bytes long: its header and a window
// of the file, block[begin, end), which the strings are found in one after another.
struct TableReader {
  SourceDevice file;
  uint64_t file_size;
  StringTableHeader header;  // all zero when the file is shorter than a header
  std::vector<uint8_t> block;
  uint64_t block_offset;  // file offset of block[0]
  size_t begin;           // the window's unread bytes are block[begin, end)
  size_t end;
  uint64_t position;  // where the device stands, so that reading on needs no seek
  TableRead stopped;  // the reader's own: kRead, or why a read stopped short
};

// One piece of the string area: its place and, when the block holds it whole, its bytes.
struct TablePiece {
  uint64_t offset;
  uint32_t length;
  const uint8_t* bytes;  // valid until the reader reads on; nullptr for a piece longer than a
                         // block, whose bytes read_table_bytes gives
};

// Starts reading the table of `file_size` bytes on the device `file`, `block_size` bytes at a
// time, and reads its header; the window then stands at the start of the string area. Stops
// short when a read does, or when the device cannot seek (kFailed, ESPIPE).
TableRead open_table_reader(const SourceDevice& file, uint64_t file_size, TableReader* reader,
                            size_t block_size = kTableReadBlockSize);

// Checks the whole table: the header against the file's size (check_table_header), the last
// byte and, when `count_nuls`, the 0x00 bytes of the string area, whose number it stores in
// `nul_count` (0 when not counted). Without the count kTooFewNuls is left to the caller.
// Leaves the window at the start of the string area. `damage` is of use only when the reads
// gave what they were asked for.
TableRead check_table_file(TableReader* reader, bool count_nuls, TableDamage* damage,
                           uint64_t* nul_count);

// Finds the next piece of the string area: kRead, kEnd at its end, or why a read stopped short.
TableRead next_table_piece(TableReader* reader, TablePiece* piece);

// Reads `size` bytes from file offset `offset` into `out`, apart from the window.
TableRead read_table_bytes(TableReader* reader, uint64_t offset, uint8_t* out, size_t size);

// Compares the file's bytes from the window on with `bytes` and moves the window past those
// that match; stores how many do in `matched`: fewer than `size` at the first difference or at
// the end of the file, or when a read stopped short, which it returns.
TableRead match_table_bytes(TableReader* reader, const uint8_t* bytes, size_t size,
                            size_t* matched);

#endif  // VLDSTRC_TABLE_READER_H_
