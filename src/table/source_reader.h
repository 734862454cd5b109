// The line reader of the source string file: splits the file's bytes into lines by the rules
// of the source format, the same for every program that reads a source. Its block, bitmaps
// and the compile loop's walk over them are the reader's own (source_cursor.h).
#ifndef VLDSTRC_SOURCE_READER_H_
#define VLDSTRC_SOURCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "device.h"
#include "line_format.h"
#include "scan_paths.h"

// Bytes asked of the source device by each read.
constexpr size_t kSourceBlockSize = 64 * 1024;

// The reader's block, its bitmaps and its place in the file (source_cursor.h).
struct SourceReaderState;

// Frees a reader's state, where its definition is known.
struct SourceReaderStateDelete {
  void operator()(SourceReaderState* state) const;
};

// Reads the source string file as plain bytes in blocks and splits it into lines by the rules
// of the source format: CR LF reads as LF, a 0x1A that is the file's last byte is dropped, and
// a line ends behind its LF or after kMaxLineLength bytes.
struct SourceReader {
  std::unique_ptr<SourceReaderState, SourceReaderStateDelete> state;
};

// A reader of the device `file` from where it stands, `block_size` bytes a read, its bitmaps
// made by `scan_path` (by the plain path where the processor lacks it). The device's context
// must outlive the reader.
SourceReader make_source_reader(const SourceDevice& file, size_t block_size = kSourceBlockSize,
                                ScanPath scan_path = selected_scan_path());

// True once a read has needed a further byte and found none; a final 0x1A counts as none.
bool source_at_end(const SourceReader& source);

// Offset in the file of the first byte not yet read into a line: behind the last line read,
// its CR LF or final 0x1A included.
uint64_t source_offset(const SourceReader& source);

// Bytes of the line last read, its LF and any NUL bytes included; 0 after a read that gave none.
size_t source_line_length(const SourceReader& source);

// How a read of the source went.
enum class SourceReadStatus : uint8_t {
  kLine,    // a line was read
  kEnd,     // no byte is left; a final 0x1A counts as none
  kFailed,  // the device failed a read; every later read of the reader fails the same way
};

// A read of the source: how it went, and the errno value the device failed it with (else 0),
// the device's own rather than the errno that later calls may have changed.
struct SourceRead {
  SourceReadStatus status;
  int error;
};

// Reads the next line, its LF included, into `line` and stores a NUL behind it. Unless the
// status is kLine, `line` is of no use.
SourceRead read_source_line(SourceReader& source, uint8_t line[kLineBufferSize]);

// The length of the string a line read by read_source_line stands for, before decoding: the
// line's bytes up to its first NUL, without the LF right before that NUL or the line's end. A
// line holds an LF only as its last byte, so an LF behind a NUL is no part of the string either.
size_t line_string_length(const uint8_t* line, size_t line_length);

#endif  // VLDSTRC_SOURCE_READER_H_
