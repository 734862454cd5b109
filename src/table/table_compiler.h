// One compilation on open devices: every line of a source through the decoder into a table.
// Holds no console text and no exit status; the programs' drivers decide what a result means.
#ifndef VLDSTRC_TABLE_COMPILER_H_
#define VLDSTRC_TABLE_COMPILER_H_

#include <cstdint>
#include <vector>

#include "device.h"
#include "source_reader.h"
#include "string_table.h"

enum class CompileStatus {
  kOk,
  kSeekError,      // the header could not be reserved
  kReadError,      // the system failed a read of the source
  kWriteError,     // a string was not written in full, or would overflow data_bytes
  kTooFewStrings,  // fewer than kExpectedStringCount strings; no header was written
  kHeaderError,    // the header could not be written
};

struct CompileResult {
  CompileStatus status;
  uint32_t string_count;
  uint32_t data_bytes;
  bool counted;  // every line was read, so string_count is the source's count
};

// Whether a string of `length` decoded bytes and its NUL still fit a data_bytes total.
bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length);

// The memory one compilation works in, allocated whole before a table is opened, so that a
// run short of memory fails before it touches any file.
struct CompileBuffers {
  TableBlock block;                    // the strings gathered for the table device
  std::vector<uint64_t> dropped_bits;  // the run decoder's bitmap, where its path has one
};

CompileBuffers make_compile_buffers(const SourceReader& source);

// Compiles every line of `source` into the new, empty, seekable `table`, in `buffers`. On kOk
// every byte of the table has been written to the device; on any other status the table must
// be discarded.
CompileResult compile_table(SourceReader& source, CompileBuffers& buffers,
                            const TableDevice& table);

// compile_table in buffers of its own, with the spare block for a device that writes beside
// its caller.
CompileResult compile_table(SourceReader& source, const TableDevice& table);

#endif  // VLDSTRC_TABLE_COMPILER_H_
