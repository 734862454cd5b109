#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform.h"

const char kProgramName[] = "vldstr";
// The project's one version number, from CMake's project().
const char kProgramVersion[] = VLDSTRC_VERSION;

namespace {

// Keeps the cause of a write to the output that failed. Called right behind each write: the
// stream's error flag stays set once a write failed, but errno holds the cause only until the
// next call that sets it.
void note_output_error(Output* output) {
  if (std::ferror(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
}

}  // namespace

void print_error(Output* output, const char* pattern, ...) {
  std::fprintf(output->err, "%s: ", kProgramName);
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(output->err, pattern, arguments);
  va_end(arguments);
  std::fputc('\n', output->err);
}

int usage_error(Output* output, const std::string& message, const char* help_command) {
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
  if (output->out_error == 0) output->out_error = error != 0 ? error : EIO;
}

bool output_failed(const Output& output) { return output.out_error != 0; }

void write_output(Output* output, const char* bytes, size_t size) {
  std::fwrite(bytes, 1, size, output->out);
  note_output_error(output);
}

void write_to(Output* output, FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  if (to == output->out) note_output_error(output);
}

void print_output(Output* output, const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  std::vfprintf(output->out, pattern, arguments);
  va_end(arguments);
  note_output_error(output);
}

void write_pending(Output* output, std::string* pending, bool all) {
  if (!all && pending->size() < kOutputBlockSize) return;
  write_to(output, output->out, *pending);
  pending->clear();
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
  if (std::fflush(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
  note_output_error(output);
  if (std::fclose(output->out) != 0) keep_output_error(output, write_error_cause(output->out, errno));
  return output->out_error == 0;
}
