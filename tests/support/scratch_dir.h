// Files for tests: a scratch directory that removes itself, whole-file reads and writes that
// report their failure as a test failure, and symbolic links where the system makes them. Paths
// are UTF-8, on Windows too.
#ifndef VLDSTRC_TESTS_SCRATCH_DIR_H_
#define VLDSTRC_TESTS_SCRATCH_DIR_H_

#include <string>
#include <vector>

// A fresh directory under the test framework's temporary directory, removed with all it holds
// (its permissions restored first). File descriptors handed to hold() stay open until then.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void hold(int fd) { held_.push_back(fd); }

 private:
  std::string dir_;
  std::vector<int> held_;
};

// Makes `dir` the current directory while it lives, as a user's shell would for a run of a
// program; commands name their files relative to it.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir);
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;
  ~CurrentDirectory();

 private:
  std::string previous_;
};

// Whether the file at `path` could be read whole into `bytes`.
bool try_read_file(const std::string& path, std::string* bytes);

// The bytes of the file at `path`; a file that cannot be read is a test failure and gives "".
std::string read_file(const std::string& path);

// Creates or replaces the file at `path` with `bytes`; a failure is a test failure.
void write_file(const std::string& path, const std::string& bytes);

// Whether anything, even a dangling symbolic link, stands at `path`.
bool path_exists(const std::string& path);

// Makes `link` a symbolic link to `target`; "" when it did, else why not, for a test to skip
// with where links cannot be made (wine has the call, but it makes no link).
std::string make_symlink(const std::string& target, const std::string& link);

#endif  // VLDSTRC_TESTS_SCRATCH_DIR_H_
