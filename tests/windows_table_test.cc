// vldstrc on Windows, where a file that another process holds open can be neither replaced nor
// deleted: the run fails, says so, and leaves no file of its own behind.
#include <gtest/gtest.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform.h"
#include "product.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "table_file.h"

namespace {

constexpr char kBanner[] =
    "\nVeldra resource string compiler\n"
    " Compiles VLDDLL.STR into VLDRES.STR.  For Veldra version 3.4.\n";

class WindowsTable : public testing::Test {
 protected:
  void SetUp() override {
    write_file(scratch_.path(kSourceName), read_file(VLDSTRC_EXAMPLE));
    ASSERT_EQ(run_program(scratch_.dir()).exit_status, 0);
    table_ = read_file(scratch_.path(kTableName));
  }

  ScratchDir scratch_;
  std::string table_;
};

// The C runtime opens a file without letting others delete or rename it, as most programs do.
TEST_F(WindowsTable, ATableHeldOpenIsNeitherReplacedNorDeleted) {
  FILE* held = open_file(scratch_.path(kTableName).c_str(), "rb");
  ASSERT_NE(held, nullptr);
  const RunResult replaced = run_program(scratch_.dir());
  EXPECT_EQ(replaced.exit_status, 1);
  EXPECT_EQ(replaced.out, std::string(kBanner) + "\n **Write error on VLDRES.STR!\n" +
                              "\n **Can't delete VLDRES.STR!\n");
  write_file(scratch_.path(kSourceName), "too few\n");
  const RunResult failed = run_program(scratch_.dir());
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.out,
            std::string(kBanner) +
                "\n **Error -- insufficient strings in file -- should be 992, are 1.\n" +
                "\n **Can't delete VLDRES.STR!\n");
  std::fclose(held);
  EXPECT_EQ(read_file(scratch_.path(kTableName)), table_);
  EXPECT_FALSE(path_exists(scratch_.path(kTableTempName)));
  // Once it is let go, a failed run deletes it as anywhere else.
  EXPECT_EQ(run_program(scratch_.dir()).exit_status, 1);
  EXPECT_FALSE(path_exists(scratch_.path(kTableName)));
}

// Windows only marks a file for deletion while another process holds it open with delete
// sharing (as the product's loader may): a failed run says "Can't delete" exactly when the name
// still leads to the old table as the run ends.
TEST_F(WindowsTable, ATableHeldWithDeleteSharingIsCannotDeleteWhileItsNameStays) {
  const std::wstring wide = std::filesystem::path(scratch_.path(kTableName)).wstring();
  const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  write_file(scratch_.path(kSourceName), "too few\n");
  const RunResult failed = run_program(scratch_.dir());
  const bool name_stays = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ||
                          GetLastError() != ERROR_FILE_NOT_FOUND;
  CloseHandle(held);
  EXPECT_EQ(failed.exit_status, 1);
  const std::string too_few =
      std::string(kBanner) +
      "\n **Error -- insufficient strings in file -- should be 992, are 1.\n";
  EXPECT_EQ(failed.out, name_stays ? too_few + "\n **Can't delete VLDRES.STR!\n" : too_few);
  EXPECT_FALSE(path_exists(scratch_.path(kTableTempName)));
}

// A directory at the temporary file's name is no file a killed run left: the run cannot create
// the table, and the old one stays whole rather than being written in place.
TEST_F(WindowsTable, ADirectoryAtTheTemporaryNameLeavesTheOldTableWhole) {
  std::filesystem::create_directory(scratch_.path(kTableTempName));
  const RunResult refused = run_program(scratch_.dir());
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.out, std::string(kBanner) + "\n **Can't create VLDRES.STR!\n");
  EXPECT_EQ(read_file(scratch_.path(kTableName)), table_);
  EXPECT_TRUE(std::filesystem::is_directory(scratch_.path(kTableTempName)));
}

// A table that others only read while it is replaced: a reader that lets others delete the
// file (as the product's loader may) does not stop the rename.
TEST_F(WindowsTable, ARunReplacesTheTableWithTheSameBytes) {
  const RunResult again = run_program(scratch_.dir());
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(read_file(scratch_.path(kTableName)), table_);
  EXPECT_FALSE(path_exists(scratch_.path(kTableTempName)));
}

// A read-only table is not replaced, and a directory cannot be the table.
TEST_F(WindowsTable, ADirectoryOrAReadOnlyTableCannotBeCreated) {
  namespace fs = std::filesystem;
  // Windows keeps one permission of its own: read-only.
  fs::permissions(scratch_.path(kTableName), fs::perms::owner_read);
  const RunResult read_only = run_program(scratch_.dir());
  EXPECT_EQ(read_only.exit_status, 1);
  EXPECT_EQ(read_only.out, std::string(kBanner) + "\n **Can't create VLDRES.STR!\n");
  EXPECT_EQ(read_file(scratch_.path(kTableName)), table_);
  fs::permissions(scratch_.path(kTableName), fs::perms::owner_all);
  fs::remove(scratch_.path(kTableName));
  fs::create_directory(scratch_.path(kTableName));
  const RunResult directory = run_program(scratch_.dir());
  EXPECT_EQ(directory.exit_status, 1);
  EXPECT_EQ(directory.out, std::string(kBanner) + "\n **Can't create VLDRES.STR!\n");
}

}  // namespace
