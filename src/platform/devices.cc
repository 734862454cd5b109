// The source devices of a stdio stream and of bytes in memory, the same on every system.
#include <cerrno>
#include <cstring>

#include "device.h"

namespace {

DeviceRead read_stream(void* context, uint8_t* bytes, size_t size) {
  FILE* stream = static_cast<FILE*>(context);
  // fread gives a short count only at the end or on a failure, never for a pause.
  const size_t count = std::fread(bytes, 1, size, stream);
  if (count < size && std::ferror(stream)) return DeviceRead{count, errno != 0 ? errno : EIO};
  return DeviceRead{count, 0};
}

DeviceRead read_bytes(void* context, uint8_t* bytes, size_t size) {
  BytesSource* source = static_cast<BytesSource*>(context);
  const size_t left = source->size - source->position;
  const size_t count = size < left ? size : left;
  if (count > 0) std::memcpy(bytes, source->bytes + source->position, count);
  source->position += count;
  return DeviceRead{count, 0};
}

}  // namespace

SourceDevice source_device_of_stream(FILE* stream) {
  SourceDevice device;
  device.context = stream;
  device.read = read_stream;
  return device;
}

SourceDevice source_device_of_bytes(BytesSource* source) {
  SourceDevice device;
  device.context = source;
  device.read = read_bytes;
  return device;
}
