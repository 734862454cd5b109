#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "table_input.h"

bool read_whole_file(const char* name, const std::string& shown, std::vector<uint8_t>* bytes,
                     std::string* error) {
  // Closed however the read ends, an allocation that fails included.
  if (is_standard_input(name)) set_stream_binary(stdin);
  const InputFile file(is_standard_input(name) ? stdin : open_file(name, "rb"));
  if (file == nullptr) {
    *error = "cannot open " + shown + ": " + std::strerror(errno);
    return false;
  }
  bytes->clear();
  uint8_t block[64 * 1024];
  size_t got = 0;
  // One byte past the limit tells a file that is too large from one that just fills it.
  while (bytes->size() <= kMaxInputSize &&
         (got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes->insert(bytes->end(), block, block + got);
  }
  const bool failed = std::ferror(file.get()) != 0;
  const int read_error = read_error_cause(file.get(), errno);
  if (failed) {
    *error = "cannot read " + shown + ": " + std::strerror(read_error);
    return false;
  }
  if (bytes->size() > kMaxInputSize) {
    *error = input_too_large(shown);
    bytes->clear();
    return false;
  }
  return true;
}

std::string input_too_large(const std::string& shown) {
  return "cannot read " + shown + ": more than " + std::to_string(kMaxInputSize >> 20) +
         " MiB, larger than any source or catalog of strings this command holds in memory";
}
