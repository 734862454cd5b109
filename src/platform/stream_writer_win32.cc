// The output's writer on Windows: none, so that the output is written plainly, through its
// stream, one block after the other.
#include <cerrno>

#include "stream_writer.h"

StreamWriter* start_stream_writer(int fd) {
  static_cast<void>(fd);
  return nullptr;
}

int hand_to_stream_writer(StreamWriter* writer, const char* bytes, size_t size) {
  static_cast<void>(writer);
  static_cast<void>(bytes);
  static_cast<void>(size);
  return EINVAL;
}

int wait_for_stream_writer(StreamWriter* writer) {
  static_cast<void>(writer);
  return 0;
}

int stop_stream_writer(StreamWriter* writer) {
  static_cast<void>(writer);
  return 0;
}
