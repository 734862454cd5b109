// Decompiler: turns a compiled string table back into a source that compiles into the same
// bytes.
#ifndef VLDSTRC_DECOMPILER_H_
#define VLDSTRC_DECOMPILER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table_reader.h"

// The line end of the product's sources.
constexpr char kSourceLineEnd[] = "\r\n";

struct DecompileResult {
  std::string source;
  // 0x00 bytes beyond one per string: some string held them, and the table cannot tell which.
  // The decompiler then joins the last pieces into the last string with \x00.
  uint32_t extra_nuls;
  // Strings too long for any source line, which no compilation gives; the first of them is
  // `first_too_long`.
  uint32_t too_long_count;
  uint32_t first_too_long;
};

// Writes a source for `table`, read from `bytes`, that compiles back into `bytes`. Each string
// becomes one line in its canonical spelling, or in its shortest one where the canonical one
// would not fit; a string whose shortest spelling is exactly kMaxLineLength bytes is written
// without a line end, since the compiler ends such a line by its length.
DecompileResult decompile_table(const std::vector<uint8_t>& bytes, const Table& table);

// Appends the line decompile_table writes for one string of `size` bytes, `is_last` for the
// table's last string, to `source`. Returns false when no source line can hold the string.
bool append_source_line(const uint8_t* text, size_t size, bool is_last, std::string* source);

// Appends a part of the line for a string longer than any source line, which a caller that
// holds the string in parts writes this way: in its shortest spelling, as
// encode_escapes_compact_part, with the line end behind the last part. Gives the same bytes as
// append_source_line on the whole string, which returns false for it.
size_t append_long_line_part(const uint8_t* bytes, size_t size, bool is_end, std::string* source);

#endif  // VLDSTRC_DECOMPILER_H_
