// The source device over a stdio stream, the same on every system.
#include <cerrno>

#include "device.h"

namespace {

DeviceRead read_stream(void* context, uint8_t* bytes, size_t size) {
  FILE* stream = static_cast<FILE*>(context);
  // fread gives a short count only at the end or on a failure, never for a pause.
  const size_t count = std::fread(bytes, 1, size, stream);
  if (count < size && std::ferror(stream)) return DeviceRead{count, errno != 0 ? errno : EIO};
  return DeviceRead{count, 0};
}

}  // namespace

SourceDevice source_device_of_stream(FILE* stream) {
  SourceDevice device;
  device.context = stream;
  device.read = read_stream;
  return device;
}
