#include "scratch_dir.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "platform.h"

namespace fs = std::filesystem;

namespace {

// The path that a UTF-8 name stands for; on Windows a name that is no UTF-8 is taken in the
// system's code page, as the C runtime takes it.
fs::path file_path(const std::string& name) {
#ifdef _WIN32
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                       static_cast<int>(name.size()), nullptr, 0);
  if (size <= 0) return fs::path(name);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                      wide.data(), size);
  return fs::path(wide);
#else
  return fs::path(name);
#endif
}

}  // namespace

ScratchDir::ScratchDir() {
  // A name nobody else chose: a directory that exists already is not taken, so two tests (or
  // two processes) never share one.
  std::random_device random;
  std::mt19937_64 names(random());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%012llx",
                  static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
    const std::string candidate = testing::TempDir() + "vldstrc_test_" + suffix;
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // Only its owner may enter it, as mkdtemp would make it.
      fs::permissions(candidate, fs::perms::owner_all, error);
      dir_ = candidate;
      return;
    }
    if (error && error != std::errc::file_exists) break;
  }
  ADD_FAILURE() << "cannot make a scratch directory under " << testing::TempDir();
}

ScratchDir::~ScratchDir() {
  for (int fd : held_) close_descriptor(fd);
  if (dir_.empty()) return;
  std::error_code ignored;
  // A test may have made the directory read-only.
  fs::permissions(dir_, fs::perms::owner_all, ignored);
  fs::remove_all(dir_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() { std::filesystem::current_path(previous_); }

bool try_read_file(const std::string& path, std::string* bytes) {
  std::ifstream in(file_path(path), std::ios::binary);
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
  std::ofstream out(file_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) ADD_FAILURE() << "cannot write " << path;
}

bool path_exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(file_path(path), error));
}

std::string make_symlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  // Unprivileged where the system allows it (developer mode); a target relative to the link.
  const fs::path wide_target = file_path(target).make_preferred();
  const fs::path wide_link = file_path(link).make_preferred();
  if (!CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), 0x2)) {
    return "cannot make a symbolic link: error " + std::to_string(GetLastError());
  }
  const DWORD attributes = GetFileAttributesW(wide_link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return "this system makes no symbolic links: CreateSymbolicLinkW succeeds without one "
           "(wine)";
  }
  return "";
#else
  if (::symlink(target.c_str(), link.c_str()) == 0) return "";
  return std::string("cannot make a symbolic link: ") + std::strerror(errno);
#endif
}
