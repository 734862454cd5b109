// Decompiler: turns a compiled string table back into a source that compiles into the same
// bytes.
#ifndef VLDSTRC_DECOMPILER_H_
#define VLDSTRC_DECOMPILER_H_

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

#endif  // VLDSTRC_DECOMPILER_H_
