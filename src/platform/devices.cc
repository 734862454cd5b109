// The source devices of a stdio stream and of bytes in memory, the same on every system.
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "device.h"
#include "platform.h"

// Tables and sources may pass 2 GiB on any processor: the build asks for 64-bit file offsets
// (_FILE_OFFSET_BITS=64), which a 32-bit C library without them would ignore.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

namespace {

DeviceRead read_stream(void* context, uint8_t* bytes, size_t size) {
  FILE* stream = static_cast<FILE*>(context);
  // fread gives a short count only at the end or on a failure, never for a pause.
  const size_t count = std::fread(bytes, 1, size, stream);
  if (count < size && std::ferror(stream)) {
    return DeviceRead{count, read_error_cause(stream, errno != 0 ? errno : EIO)};
  }
  return DeviceRead{count, 0};
}

int seek_stream(void* context, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  FILE* stream = static_cast<FILE*>(context);
  return ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : errno;
}

DeviceRead read_bytes(void* context, uint8_t* bytes, size_t size) {
  BytesSource* source = static_cast<BytesSource*>(context);
  const size_t left = source->position < source->size ? source->size - source->position : 0;
  const size_t count = size < left ? size : left;
  if (count > 0) std::memcpy(bytes, source->bytes + source->position, count);
  source->position += count;
  return DeviceRead{count, 0};
}

int seek_bytes(void* context, uint64_t offset) {
  BytesSource* source = static_cast<BytesSource*>(context);
  source->position = offset < source->size ? static_cast<size_t>(offset) : source->size;
  return 0;
}

}  // namespace

SourceDevice source_device_of_stream(FILE* stream) {
  SourceDevice device;
  device.context = stream;
  device.read = read_stream;
  device.seek = seek_stream;
  return device;
}

SourceDevice source_device_of_bytes(BytesSource* source) {
  SourceDevice device;
  device.context = source;
  device.read = read_bytes;
  device.seek = seek_bytes;
  return device;
}
