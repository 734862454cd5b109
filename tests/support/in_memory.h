// The programs' rules on whole files held in memory, for the tests and fuzz targets to hold the
// streaming code against: a table read whole with every piece of its string area, a source
// decompiled from it, a source split into its lines, and every finding of a source's check.
#ifndef VLDSTRC_IN_MEMORY_H_
#define VLDSTRC_IN_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decompiler.h"
#include "source_check.h"
#include "source_lines.h"
#include "string_table.h"
#include "table_reader.h"

// One string as the product finds it: `length` bytes at file offset `offset`, then a 0x00.
struct TableString {
  uint32_t offset;
  uint32_t length;
};

// One line as the compiler's line reader gives it, with its own copy of the bytes.
struct SourceLine {
  std::vector<uint8_t> bytes;  // the line, its LF included, NUL bytes and all
  uint32_t line_number;        // editor line, from 1; the pieces of a split line share it
  uint32_t column;             // editor column of the first byte, from 1
  size_t file_offset;          // offset of the first byte in the file
  bool ends_at_lf;             // the line ends with its LF, not by length or end of file
};

// The line of a SourceLine, as the streaming reader hands its lines out.
LineView line_view(const SourceLine& line);

// Splits `file`, the whole source, into lines with the compiler's own line reader. False when
// the reader failed.
bool split_source_lines(const std::vector<uint8_t>& file, std::vector<SourceLine>* lines);

// A table that passed the checks, with every 0x00-ended piece of its string area. When a
// compiled string held a 0x00 byte there are more pieces than header.string_count.
struct Table {
  StringTableHeader header;
  std::vector<TableString> pieces;
};

// Checks `bytes`, the whole file, as check_table_file checks a stream, and on kNone fills
// `table`.
TableDamage read_table(const std::vector<uint8_t>& bytes, Table* table);

// Writes a source for `table`, read from `bytes`, that compiles back into `bytes`. Each string
// becomes one line in its canonical spelling, or in its shortest one where the canonical one
// would not fit; a string whose shortest spelling is exactly kMaxLineLength bytes is written
// without a line end, since the compiler ends such a line by its length.
DecompileResult decompile_table(const std::vector<uint8_t>& bytes, const Table& table);

// Every finding for the source, whose lines `lines` were split from it, in file order; the
// string count comes last.
std::vector<CheckFinding> check_source(const std::vector<SourceLine>& lines,
                                       const SourceCheckSettings& settings = SourceCheckSettings{});

#endif  // VLDSTRC_IN_MEMORY_H_
