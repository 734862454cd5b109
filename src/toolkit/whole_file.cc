#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "platform.h"
#include "table_input.h"

bool read_whole_file(const char* name, const FileIdentity& output, std::vector<uint8_t>* bytes,
                     WholeFileFault* fault) {
  // Closed however the read ends, an allocation that fails included.
  if (is_standard_input(name)) set_stream_binary(stdin);
  const InputFile file(is_standard_input(name) ? stdin : open_file(name, "rb"));
  if (file == nullptr) {
    *fault = WholeFileFault{WholeFileStep::kOpen, errno};
    return false;
  }
  bytes->clear();
  FileStatus status;
  const bool has_status = status_of_open_file(::fileno(file.get()), &status);
  if (has_status && same_file(status.identity, output)) {
    *fault = WholeFileFault{WholeFileStep::kIsOutput, 0};
    return false;
  }
  // A regular file is read into room of its size, one byte more to see its end, so that its
  // bytes are not copied as the buffer grows; a pipe's buffer grows as it fills.
  if (has_status && status.kind == FileKind::kRegular && status.size < bytes->max_size()) {
    bytes->reserve(static_cast<size_t>(status.size) + 1);
  }
  uint8_t block[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes->insert(bytes->end(), block, block + got);
  }
  if (std::ferror(file.get()) != 0) {
    *fault = WholeFileFault{WholeFileStep::kRead, read_error_cause(file.get(), errno)};
    bytes->clear();
    return false;
  }
  return true;
}

std::string describe_whole_file_fault(const std::string& shown, const WholeFileFault& fault) {
  switch (fault.step) {
    case WholeFileStep::kOpen:
      return "cannot open " + shown + ": " + std::strerror(fault.error);
    case WholeFileStep::kIsOutput:
      return input_is_output_message(shown);
    case WholeFileStep::kRead:
      break;
  }
  return "cannot read " + shown + ": " + std::strerror(fault.error);
}
