// In-memory devices for tests, the same on every system: a table that can refuse to seek, run
// out of room or fail its writes, and a source that can fail at a given offset or refuse to seek.
// Both stay owned by the test and must outlive the devices made of them.
#ifndef VLDSTRC_TESTS_MEMORY_DEVICE_H_
#define VLDSTRC_TESTS_MEMORY_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device.h"
#include "source_reader.h"
#include "table_compiler.h"

// A write-only, seekable device. Seeking past the end and writing there fills the gap with zeros,
// as a file does; a write that passes `capacity` stores what fits and fails with ENOSPC, as on
// a full disk, and every write after the first `writes_allowed` fails with EIO.
struct MemoryTable {
  std::vector<uint8_t> bytes;
  size_t capacity = SIZE_MAX;
  bool seekable = true;  // else every seek fails with ESPIPE, as on a pipe
  size_t position = 0;
  size_t writes_allowed = SIZE_MAX;
  // Writes beside its caller: a started write takes place only when it is finished, as late as
  // a writer thread may take it, and its failure is learnt only then.
  bool overlapped = false;
  const uint8_t* started = nullptr;  // the bytes of the write started, or null
  size_t started_size = 0;
  size_t finished_writes = 0;  // writes that went through start_write
};

// A read-only device holding `bytes`; a read that reaches offset `fail_after` gives the bytes
// before it and fails with EIO.
struct MemorySource {
  std::string bytes;
  size_t fail_after = SIZE_MAX;
  size_t position = 0;
  bool seekable = true;  // else every seek fails with ESPIPE, as on a pipe
};

TableDevice memory_table_device(MemoryTable* table);
SourceDevice memory_source_device(MemorySource* source);

// One compilation of `source` read from a memory device, in blocks of `block_size` by
// `scan_path`, failing after `fail_after` bytes, onto `table`, which keeps what was written.
CompileResult compile_on_memory(const std::string& source, MemoryTable* table,
                                size_t fail_after = SIZE_MAX, size_t block_size = kSourceBlockSize,
                                ScanPath scan_path = selected_scan_path());

// Compiles `source`, the bytes of a source string file, as vldstrc would, on memory devices; on
// kOk `table` holds the bytes that vldstrc writes.
CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table);

// The bytes of `text` as a string, for building sources and comparing tables.
std::string bytes_of(const std::vector<uint8_t>& bytes);

#endif  // VLDSTRC_TESTS_MEMORY_DEVICE_H_
