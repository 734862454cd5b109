// Reader of a compiled string table held in memory: checks that it is whole and finds its
// strings the way the product does, behind each 0x00 of the string area.
#ifndef VLDSTRC_TABLE_READER_H_
#define VLDSTRC_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// One string as the product finds it: `length` bytes at file offset `offset`, then a 0x00.
struct TableString {
  uint32_t offset;
  uint32_t length;
};

// A table that passed the checks, with every 0x00-ended piece of its string area. When a
// compiled string held a 0x00 byte there are more pieces than header.string_count.
struct Table {
  StringTableHeader header;
  std::vector<TableString> pieces;
};

// Checks `bytes`, the whole file, and on kNone fills `table`.
TableDamage read_table(const std::vector<uint8_t>& bytes, Table* table);

// One sentence that says what is wrong with `bytes`, whose check gave `damage`.
std::string describe_damage(TableDamage damage, const std::vector<uint8_t>& bytes);

#endif  // VLDSTRC_TABLE_READER_H_
