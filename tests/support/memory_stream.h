// In-memory stdio streams for tests: a table that can refuse to seek or run out of room, and a
// source that can fail after a given number of bytes. Both stay owned by the test; the FILE*
// must be closed before they go away.
#ifndef VLDSTRC_TESTS_MEMORY_STREAM_H_
#define VLDSTRC_TESTS_MEMORY_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "source_reader.h"
#include "table_compiler.h"

// A write-only, seekable device. Seeking past the end and writing there fills the gap with zeros,
// as a file does; writes past `capacity` fail as on a full disk, and every write after the first
// `writes_allowed` fails as a device error.
struct MemoryTable {
  std::vector<uint8_t> bytes;
  size_t capacity = SIZE_MAX;
  bool seekable = true;
  size_t position = 0;
  size_t writes_allowed = SIZE_MAX;
};

// A read-only device holding `bytes`; every read at or past `fail_after` fails as a device error.
struct MemorySource {
  std::string bytes;
  size_t fail_after = SIZE_MAX;
  size_t position = 0;
};

// nullptr where the C library cannot make a stream of a device of its caller's (fopencookie):
// then a table is missing, and a source only without `fail_after`.
FILE* open_memory_table(MemoryTable* table);
FILE* open_memory_source(MemorySource* source);

// Whether the memory devices above exist, and can fail.
#ifdef VLDSTRC_HAVE_FOPENCOOKIE
constexpr bool kMemoryDevices = true;
#else
constexpr bool kMemoryDevices = false;
#endif

// One compilation of `source` read from an in-memory device, unbuffered as the program reads,
// in blocks of `block_size` by `scan_path`, failing after `fail_after` bytes, onto `table`, which
// keeps what was written. `closed` says whether closing the table stream, which writes out what it
// still buffers, succeeded.
struct MemoryCompilation {
  CompileResult result;
  bool closed;
};
MemoryCompilation compile_on_memory(const std::string& source, MemoryTable* table,
                                    size_t fail_after = SIZE_MAX,
                                    size_t block_size = kSourceBlockSize,
                                    ScanPath scan_path = selected_scan_path());

// Compiles `source`, the bytes of a source string file, as vldstrc would, through memory
// streams; on kOk `table` holds the bytes that vldstrc writes.
CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table);

// The bytes of `text` as a string, for building sources and comparing tables.
std::string bytes_of(const std::vector<uint8_t>& bytes);

#endif  // VLDSTRC_TESTS_MEMORY_STREAM_H_
