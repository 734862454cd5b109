/*
 * Gives tests a temporary directory deleted with its object, a working-directory change undone at
 * scope end, and whole-file helpers that mostly report trouble as test failures.
 */
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

ScratchDir::ScratchDir() {
  std::string pattern = testing::TempDir() + "vldstrc_test_XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real path only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch directory under " << testing::TempDir();
    // `dir_` stays empty here, which tells the destructor there is nothing to delete.
    return;
  }
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  for (int fd : held_) ::close(fd);
  if (dir_.empty()) return;
  // A test may have made the directory read-only.
  ::chmod(dir_.c_str(), 0700);
  // With an error code, remove_all doesn't throw filesystem errors out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() { std::filesystem::current_path(previous_); }

bool try_read_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string read_file(const std::string& path) {
  std::string bytes;
  if (!try_read_file(path, &bytes)) ADD_FAILURE() << "cannot read " << path;
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so the check below also catches late write errors.
  out.close();
  if (out.fail()) ADD_FAILURE() << "cannot write " << path;
}

bool path_exists(const std::string& path) {
  struct stat status;
  // lstat doesn't follow links, so a dangling symlink counts as existing.
  return ::lstat(path.c_str(), &status) == 0;
}
