/*
 * Backs the compiler's table and source devices with byte vectors and makes them fail on demand.
 * The callbacks get their MemoryTable or MemorySource back through `context`, and its position,
 * limits and flags decide how much each call moves and which errno value it returns. A device only
 * points at that object, which must therefore outlive it. The compile helpers at the end run
 * compile_table over such a pair.
 */
#include "memory_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int write_table(void* context, const uint8_t* data, size_t size) {
  auto* table = static_cast<MemoryTable*>(context);
  // A refused write changes nothing; any other uses up one allowed write, even if it then runs out
  // of room.
  if (table->writes_allowed == 0) return EIO;
  --table->writes_allowed;
  // The position can lie past the capacity after a seek, where a plain subtraction would wrap. At
  // position 12 of 14, a 7-byte write stores 2 bytes and returns ENOSPC.
  const size_t room = table->position < table->capacity ? table->capacity - table->position : 0;
  const size_t count = std::min(size, room);
  // Only ever grows, so rewriting the header keeps the strings behind it, and a gap left by a seek
  // reads as zeros.
  if (table->bytes.size() < table->position + count) table->bytes.resize(table->position + count);
  if (count > 0) std::memcpy(table->bytes.data() + table->position, data, count);
  table->position += count;
  return count < size ? ENOSPC : 0;
}

void start_table_write(void* context, const uint8_t* data, size_t size) {
  auto* table = static_cast<MemoryTable*>(context);
  // Keeps just the pointer; the bytes are copied in finish_table_write, so a buffer changed in
  // between shows up in the table.
  table->started = data;
  table->started_size = size;
}

int finish_table_write(void* context) {
  auto* table = static_cast<MemoryTable*>(context);
  if (table->started == nullptr) return EINVAL;
  const int error = write_table(context, table->started, table->started_size);
  // Clearing this makes a second finish without a new start return EINVAL.
  table->started = nullptr;
  ++table->finished_writes;
  return error;
}

int seek_table(void* context, uint64_t offset) {
  auto* table = static_cast<MemoryTable*>(context);
  if (!table->seekable) return ESPIPE;
  if (offset > SIZE_MAX) return EINVAL;
  table->position = static_cast<size_t>(offset);
  return 0;
}

DeviceRead read_source(void* context, uint8_t* data, size_t size) {
  auto* source = static_cast<MemorySource*>(context);
  const size_t left = source->bytes.size() - std::min(source->position, source->bytes.size());
  const size_t before_failure =
      source->fail_after > source->position ? source->fail_after - source->position : 0;
  const size_t count = std::min({size, left, before_failure});
  if (count > 0) std::memcpy(data, source->bytes.data() + source->position, count);
  source->position += count;
  // A read that stops at the failing byte fails, even where the bytes end there.
  return DeviceRead{count, count < size && count == before_failure ? EIO : 0};
}

int seek_source(void* context, uint64_t offset) {
  auto* source = static_cast<MemorySource*>(context);
  if (!source->seekable) return ESPIPE;
  source->position = static_cast<size_t>(std::min<uint64_t>(offset, source->bytes.size()));
  return 0;
}

}  // namespace

TableDevice memory_table_device(MemoryTable* table) {
  TableDevice device;
  device.context = table;
  device.write = write_table;
  device.seek = seek_table;
  // `overlapped` is looked at only here, so it must be set before the device is made.
  if (table->overlapped) {
    device.start_write = start_table_write;
    device.finish_write = finish_table_write;
  }
  return device;
}

SourceDevice memory_source_device(MemorySource* source) {
  SourceDevice device;
  device.context = source;
  device.read = read_source;
  device.seek = seek_source;
  return device;
}

CompileResult compile_on_memory(const std::string& source, MemoryTable* table, size_t fail_after,
                                size_t block_size, ScanPath scan_path) {
  MemorySource source_device{source, fail_after};
  SourceReader reader =
      make_source_reader(memory_source_device(&source_device), block_size, scan_path);
  return compile_table(reader, memory_table_device(table));
}

std::string bytes_of(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table) {
  MemoryTable device;
  const CompileResult result = compile_on_memory(bytes_of(source), &device);
  // On failure the caller's table keeps its old bytes.
  if (result.status == CompileStatus::kOk) table->swap(device.bytes);
  return result;
}
