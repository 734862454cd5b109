#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform.h"

const char kProgramName[] = "vldstr";
// The project's one version number, from CMake's project().
const char kProgramVersion[] = VLDSTRC_VERSION;

namespace {

// The writer of the output of this process, for wait_for_output_writer.
StreamWriter* active_writer = nullptr;

// Has the writer write `size` bytes and waits until they are written: for the output that is
// not gathered in blocks, which the writer must not reorder.
void write_through_writer(Output* output, const char* bytes, size_t size) {
  int error = hand_to_stream_writer(output->writer, bytes, size);
  if (error == 0) error = wait_for_stream_writer(output->writer);
  if (error != 0) keep_output_error(output, error);
}

// Waits for the writer before a message goes to standard error, so that the message follows
// the output written before it, as on a terminal it did.
void settle_writer(Output* output) {
  if (output->writer == nullptr) return;
  const int error = wait_for_stream_writer(output->writer);
  if (error != 0) keep_output_error(output, error);
}

// Keeps the cause of a write to the output that failed. Called right behind each write: the
// stream's error flag stays set once a write failed, but errno holds the cause only until the
// next call that sets it.
void note_output_error(Output* output) {
  if (std::ferror(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
}

}  // namespace

void print_error(Output* output, const char* pattern, ...) {
  settle_writer(output);
  std::fprintf(output->err, "%s: ", kProgramName);
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(output->err, pattern, arguments);
  va_end(arguments);
  std::fputc('\n', output->err);
}

int usage_error(Output* output, const std::string& message, const char* help_command) {
  settle_writer(output);
  std::fprintf(output->err, "%s: %s\nTry '%s%s%s --help'.\n", kProgramName, message.c_str(),
               kProgramName, help_command == nullptr ? "" : " ",
               help_command == nullptr ? "" : help_command);
  return kVldstrUsage;
}

void report_read_error(Output* output, const char* shown, int error) {
  print_error(output, "cannot read %s: %s", shown,
              error != 0 ? std::strerror(error) : "the file is shorter than when it was opened");
}

void keep_output_error(Output* output, int error) {
  // An unknown cause of 0 becomes EIO, because 0 in out_error means that nothing has failed.
  if (output->out_error == 0) output->out_error = error != 0 ? error : EIO;
}

bool output_failed(const Output& output) { return output.out_error != 0; }

void write_output(Output* output, const char* bytes, size_t size) {
  if (output->writer != nullptr) {
    write_through_writer(output, bytes, size);
    return;
  }
  std::fwrite(bytes, 1, size, output->out);
  note_output_error(output);
}

void write_to(Output* output, FILE* to, const std::string& text) {
  if (to == output->out && output->writer != nullptr) {
    write_through_writer(output, text.data(), text.size());
    return;
  }
  if (to != output->out) settle_writer(output);
  std::fwrite(text.data(), 1, text.size(), to);
  if (to == output->out) note_output_error(output);
}

void print_output(Output* output, const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  if (output->writer != nullptr) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);
    if (length > 0) {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(&text[0], text.size(), pattern, arguments);
      write_through_writer(output, text.data(), static_cast<size_t>(length));
    }
    va_end(arguments);
    return;
  }
  std::vfprintf(output->out, pattern, arguments);
  va_end(arguments);
  note_output_error(output);
}

void write_pending(Output* output, std::string* pending, bool all) {
  if (output->writer != nullptr) {
    if (!all && pending->size() < kWriterBlockSize) return;
    // The block goes to the writer as it is, and the one it wrote before is gathered next.
    const int error = hand_to_stream_writer(output->writer, pending->data(), pending->size());
    if (error != 0) {
      keep_output_error(output, error);
    } else {
      pending->swap(output->spare);
    }
    pending->clear();
    return;
  }
  if (!all && pending->size() < kOutputBlockSize) return;
  write_to(output, output->out, *pending);
  pending->clear();
}

void use_output_writer(Output* output) {
  if (output->writer != nullptr || output_failed(*output)) return;
  // What the stream holds goes first; the writer writes behind it.
  if (std::fflush(output->out) != 0) {
    keep_output_error(output, write_error_cause(output->out, errno));
    return;
  }
  const int fd = ::fileno(output->out);
  if (fd < 0) return;
  output->writer = start_stream_writer(fd);
  if (output->writer != nullptr) active_writer = output->writer;
}

void end_output_writer(Output* output) {
  if (output->writer == nullptr) return;
  if (active_writer == output->writer) active_writer = nullptr;
  const int error = stop_stream_writer(output->writer);
  output->writer = nullptr;
  if (error != 0) keep_output_error(output, error);
  std::string().swap(output->spare);
}

void wait_for_output_writer() {
  if (active_writer != nullptr) static_cast<void>(wait_for_stream_writer(active_writer));
}

FileIdentity regular_file_identity(FILE* out) {
  FileStatus status;
  const int fd = ::fileno(out);
  if (fd < 0 || !status_of_open_file(fd, &status) || status.kind != FileKind::kRegular) return {};
  return status.identity;
}

std::string input_is_output_message(const std::string& shown) {
  return shown + ": input file is output file: the command would read what it writes";
}

bool input_is_output(Output* output, FILE* input, const std::string& shown) {
  if (!output->out_file.known) return false;
  FileStatus status;
  const int fd = ::fileno(input);
  if (fd < 0 || !status_of_open_file(fd, &status) || !same_file(status.identity, output->out_file))
    return false;
  print_error(output, "%s", input_is_output_message(shown).c_str());
  return true;
}

bool close_output(Output* output) {
  end_output_writer(output);
  if (std::fflush(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
  note_output_error(output);
  if (std::fclose(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
  return output->out_error == 0;
}
