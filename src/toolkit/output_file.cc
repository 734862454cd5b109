#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "shell_quote.h"

namespace {

// As many symbolic links as the system itself follows in one name.
constexpr int kMaxLinks = 40;

// The longest file name in a directory.
constexpr size_t kNameMax = 255;

// ---- What an interrupt finds ------------------------------------------------------------------

// The temporary file as the interrupt handler sees it, set only with interrupts held.
const Directory* volatile g_dir = nullptr;
volatile sig_atomic_t g_fd = -1;
char g_temp[kNameMax + 1] = {};

// Removes the temporary file while its name still leads to the file this run made. Only
// async-signal-safe calls, as the interrupt handler runs it.
void remove_unfinished() {
  const Directory* dir = g_dir;
  if (dir != nullptr && names_open_file(*dir, g_temp, g_fd)) remove_in_directory(*dir, g_temp);
  g_dir = nullptr;
}

void forget_unfinished() {
  InterruptsHeld held;
  g_dir = nullptr;
  g_fd = -1;
}

// ---- Where the name leads ---------------------------------------------------------------------

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The position of the last separator in `path`, or npos.
size_t last_separator(const std::string& path) {
  for (size_t at = path.size(); at > 0; --at) {
    if (is_separator(path[at - 1])) return at - 1;
  }
  return std::string::npos;
}

// Follows the symbolic links that `path` leads through to the file to write, which need not
// exist; false with errno set when it cannot be followed.
bool resolve_links(std::string* path) {
  for (int links = 0;; ++links) {
    FileStatus status;
    if (!status_of_path(path->c_str(), &status)) return errno == ENOENT;
    if (status.kind != FileKind::kLink) return true;
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char target[4096];
    if (!read_link(path->c_str(), target, sizeof target)) return false;
    // A relative target is read from the link's own directory.
    const size_t slash = last_separator(*path);
    if (target[0] == '/' || slash == std::string::npos) {
      path->assign(target);
    } else {
      path->resize(slash + 1);
      path->append(target);
    }
  }
}

// Fails the opening of `file` for `error`, releasing what it holds.
bool fail_open(OutputFile* file, int error, int* cause) {
  *cause = error;
  close_directory(&file->dir);
  return false;
}

// Opens the temporary file beside the old one, with the old file's permissions when there is
// one. A name that is taken (another run writing the same file, or one killed outright) is
// left alone, and the next is tried: FILE.vldstr-tmp, FILE.vldstr-tmp1, ...
bool open_temp_file(const FileStatus* old, OutputFile* file, int* error) {
  InterruptsHeld held;
  const std::string base =
      file->name.size() + sizeof kOutputTempSuffix + 2 > kNameMax ? "vldstr" : file->name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file->temp = base + kOutputTempSuffix + (attempt == 0 ? "" : std::to_string(attempt));
    file->fd = open_in_directory(file->dir, file->temp.c_str(), OpenFor::kNewFile);
    if (file->fd >= 0 || errno != EEXIST) break;
  }
  if (file->fd < 0) {
    file->temp.clear();
    return fail_open(file, errno, error);
  }
  if (old != nullptr) set_permissions(file->fd, old->permissions);
  std::memcpy(g_temp, file->temp.c_str(), file->temp.size() + 1);
  g_fd = file->fd;
  g_dir = &file->dir;
  return true;
}

}  // namespace

bool open_output_file(const char* path, OutputFile* file, int* error) {
  file->shown = quote_name(path);
  std::string resolved = path;
  if (!resolve_links(&resolved)) return fail_open(file, errno, error);
  const size_t slash = last_separator(resolved);
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? resolved.substr(0, 1)
                                                     : resolved.substr(0, slash);
  file->name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  if (file->name.empty() || file->name == "." || file->name == "..") {
    return fail_open(file, EISDIR, error);
  }
  if (file->name.size() > kNameMax) return fail_open(file, ENAMETOOLONG, error);
  if (!open_directory(dir.c_str(), &file->dir)) return fail_open(file, errno, error);
  static bool handler_installed = false;
  if (!handler_installed) {
    clean_up_on_interrupt(remove_unfinished);
    handler_installed = true;
  }
  FileStatus old;
  const bool exists = status_in_directory(file->dir, file->name.c_str(), &old);
  if (!exists && errno != ENOENT) return fail_open(file, errno, error);
  if (exists && old.kind == FileKind::kDirectory) return fail_open(file, EISDIR, error);
  if (exists && !may_write_in_directory(file->dir, file->name.c_str())) {
    return fail_open(file, errno != 0 ? errno : EACCES, error);
  }
  if (!exists || old.kind == FileKind::kRegular) {
    if (!open_temp_file(exists ? &old : nullptr, file, error)) return false;
  } else {
    // A device or FIFO: there is nothing to keep, and no rename could reach it.
    file->fd = open_in_directory(file->dir, file->name.c_str(), OpenFor::kInPlace);
    if (file->fd < 0) return fail_open(file, errno, error);
  }
  file->stream = stream_of_descriptor(file->fd);
  if (file->stream == nullptr) {
    const int cause = errno;
    discard_output_file(file);
    return fail_open(file, cause, error);
  }
  return true;
}

bool commit_output_file(OutputFile* file, int* error) {
  int cause = 0;
  if (std::fflush(file->stream) != 0) cause = errno != 0 ? errno : EIO;
  if (cause == 0 && !file->temp.empty() && !sync_file_data(file->fd)) cause = errno;
  const bool closed = std::fclose(file->stream) == 0;
  if (cause == 0 && !closed) cause = errno != 0 ? errno : EIO;
  file->stream = nullptr;
  if (cause == 0 && !file->temp.empty() &&
      !rename_in_directory(file->dir, file->temp.c_str(), file->name.c_str())) {
    cause = errno;
  }
  if (cause != 0) {
    *error = cause;
    if (!file->temp.empty()) static_cast<void>(remove_in_directory(file->dir, file->temp.c_str()));
  }
  forget_unfinished();
  close_directory(&file->dir);
  return cause == 0;
}

void discard_output_file(OutputFile* file) {
  if (file->stream != nullptr) {
    std::fclose(file->stream);
    file->stream = nullptr;
  } else if (file->fd >= 0) {
    close_descriptor(file->fd);
  }
  file->fd = -1;
  if (!file->temp.empty()) static_cast<void>(remove_in_directory(file->dir, file->temp.c_str()));
  forget_unfinished();
  close_directory(&file->dir);
}

void remove_unfinished_output() { remove_unfinished(); }

std::string describe_output_file_error(const OutputFile& file, int error, bool began) {
  return "cannot write " + file.shown + ": " + std::strerror(error) +
         (began && !file.temp.empty() ? " (the old file is as it was)" : "");
}
