// The string-table compiler: reads the source string file line by line, decodes each line and
// writes the compiled string table.
#ifndef VLDSTRC_COMPILER_H_
#define VLDSTRC_COMPILER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";

// The product version the table is compiled for: printed in the banner, stored in the header.
constexpr uint16_t kVersionMajor = 3;
constexpr uint16_t kVersionMinor = 4;

// Version 3.4 of the product expects this many strings; fewer fail the run, more warn.
constexpr uint32_t kExpectedStringCount = 992;

// One line and its NUL; a longer source line is read as several lines.
constexpr size_t kLineBufferSize = 8192;
constexpr size_t kMaxLineLength = kLineBufferSize - 1;

// Bytes asked of the source file by each read.
constexpr size_t kSourceBlockSize = 64 * 1024;

// Reads the source string file as plain bytes in blocks and splits it into lines by the rules
// of the source format: CR LF reads as LF, a 0x1A that is the file's last byte is dropped, and
// a line ends behind its LF or after kMaxLineLength bytes.
struct SourceReader {
  FILE* file;
  size_t block_size;
  std::vector<uint8_t> block;  // block_size bytes and one carried over from the last block
  size_t begin;                // unread bytes are block[begin, end)
  size_t end;
  bool file_exhausted;  // the file has given its last byte
  bool at_end;          // a read needed a further byte and none was left
  bool failed;          // the system failed a read
  size_t line_length;   // bytes of the line last read, its LF and any NUL bytes included
};

SourceReader make_source_reader(FILE* file, size_t block_size = kSourceBlockSize);

// True once a read has needed a further byte and found none; a final 0x1A counts as none.
bool source_at_end(const SourceReader& source);

// True once the system has failed a read of the source.
bool source_failed(const SourceReader& source);

// Reads the next line, its LF included, into `line` and stores a NUL behind it. Returns false
// when no byte is left or the read failed; `line` is then of no use.
bool read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]);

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

// Compiles every line of `source` into the new, empty, seekable `table`. On kOk the table is
// complete once the stream is closed; on any other status it must be discarded.
CompileResult compile_table(SourceReader& source, FILE* table);

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1 };

// Compiles the open `source` into the new, empty `table`, reports the outcome on `console` and
// closes both streams. Returns kExitSuccess once the table is complete and closed, or
// kExitFailure when it is not and must be deleted.
int compile_and_close(FILE* source, FILE* table, FILE* console);

// Compiles the source string file of the current directory into the table beside it,
// reporting on standard output, and returns the exit status.
int run_compiler();

#endif  // VLDSTRC_COMPILER_H_
