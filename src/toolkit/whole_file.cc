#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "output.h"
#include "table_input.h"

bool read_whole_file(const char* name, const std::string& shown, const FileIdentity& output,
                     std::vector<uint8_t>* bytes, std::string* error) {
  // Closed however the read ends, an allocation that fails included.
  if (is_standard_input(name)) set_stream_binary(stdin);
  const InputFile file(is_standard_input(name) ? stdin : open_file(name, "rb"));
  if (file == nullptr) {
    *error = "cannot open " + shown + ": " + std::strerror(errno);
    return false;
  }
  bytes->clear();
  FileStatus status;
  const bool has_status = status_of_open_file(::fileno(file.get()), &status);
  if (has_status && same_file(status.identity, output)) {
    *error = input_is_output_message(shown);
    return false;
  }
  // A regular file is read into room of its size, one byte more to see its end, so that its
  // bytes are not copied as the buffer grows; a pipe's buffer grows as it fills.
  if (has_status && status.kind == FileKind::kRegular &&
      status.size < bytes->max_size()) {
    bytes->reserve(static_cast<size_t>(status.size) + 1);
  }
  uint8_t block[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes->insert(bytes->end(), block, block + got);
  }
  if (std::ferror(file.get()) != 0) {
    const int read_error = read_error_cause(file.get(), errno);
    *error = "cannot read " + shown + ": " + std::strerror(read_error);
    bytes->clear();
    return false;
  }
  return true;
}
