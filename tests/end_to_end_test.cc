// End-to-end tests: each case runs the built vldstrc in a fresh scratch directory and checks
// the whole console output, the exit status, the table it leaves behind and that the source
// file is never changed.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";
constexpr char kTableTempName[] = "VLDRES.STR.tmp";
constexpr char kFullDevice[] = "/dev/full";
constexpr size_t kHeaderBytes = 12;

// ---- Console messages ----------------------------------------------------------------------

// What follows the banner when `count` strings compile without a fault.
std::string compiled_message(size_t count) {
  return (count > kRequiredStrings ? too_many_message(count) : "") + success_message(count);
}

// ---- Files -----------------------------------------------------------------------------------

bool is_char_device(const char* path) {
  std::error_code error;
  return std::filesystem::is_character_file(path, error);
}

// What a name in the scratch directory stands for, without following a symbolic link.
struct Entry {
  enum Kind { kMissing, kRegular, kDirectory, kSymlink, kFifo, kOther };
  Kind kind = kMissing;
  std::string content;  // a file's bytes, a link's target or a directory's sorted names

  bool operator==(const Entry& other) const {
    return kind == other.kind && content == other.content;
  }
};

void PrintTo(const Entry& entry, std::ostream* os) {
  static const char* const kKinds[] = {"missing", "regular file", "directory",
                                       "symlink", "FIFO",         "other"};
  *os << kKinds[entry.kind] << " (" << entry.content.size() << " bytes of content)";
}

Entry inspect(const std::string& path) {
  namespace fs = std::filesystem;
  Entry entry;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return entry;
  if (fs::is_regular_file(status)) {
    entry.kind = Entry::kRegular;
    entry.content = read_file(path);
  } else if (fs::is_directory(status)) {
    entry.kind = Entry::kDirectory;
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(path)) {
      names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) entry.content += name + "\n";
  } else if (fs::is_symlink(status)) {
    entry.kind = Entry::kSymlink;
    entry.content = fs::read_symlink(path, error).string();
  } else if (fs::is_fifo(status)) {
    entry.kind = Entry::kFifo;
  } else {
    entry.kind = Entry::kOther;
  }
  return entry;
}

// Compares two byte strings and names the first offset where they differ.
testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  const auto diff = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const size_t offset = static_cast<size_t>(diff.first - expected.begin());
  std::ostringstream message;
  message << "expected " << expected.size() << " bytes, got " << actual.size()
          << "; first difference at offset " << offset << std::hex;
  if (diff.first != expected.end()) {
    message << ", expected 0x" << (static_cast<unsigned>(*diff.first) & 0xFFu);
  }
  if (diff.second != actual.end()) {
    message << ", got 0x" << (static_cast<unsigned>(*diff.second) & 0xFFu);
  }
  return testing::AssertionFailure() << message.str();
}

// ---- Running the program ---------------------------------------------------------------------

// Runs the program in `scratch` and checks what holds for every run: nothing on stderr and the
// source file (or whatever stands in its place) just as it was.
RunResult run_in(const ScratchDir& scratch, const RunOptions& options = {}) {
  const Entry source_before = inspect(scratch.path(kSourceName));
  RunResult result = run_program(scratch.dir(), options);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(inspect(scratch.path(kSourceName)), source_before) << "the source was changed";
  EXPECT_EQ(inspect(scratch.path(kTableTempName)).kind, Entry::kMissing)
      << "the unfinished table was left behind";
  return result;
}

// ---- Sources and tables ------------------------------------------------------------------------

// "String 0001", "String 0002", ... starting at `first`, each padded with '.' to `width` bytes.
std::vector<std::string> numbered_strings(size_t count, size_t width = 0, size_t first = 1) {
  std::vector<std::string> strings;
  for (size_t i = first; i < first + count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "String %04zu", i);
    std::string line = text;
    if (line.size() < width) line.append(width - line.size(), '.');
    strings.push_back(line);
  }
  return strings;
}

// `count` distinct strings whose lines, each with its LF, take exactly `total_bytes`.
std::vector<std::string> strings_filling(size_t count, size_t total_bytes) {
  std::vector<std::string> strings;
  const size_t base = total_bytes / count;
  const size_t longer = total_bytes % count;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = base - 1 + (i < longer ? 1 : 0);
    std::string text = numbered_strings(1, length, i + 1).front();
    text.resize(length);
    strings.push_back(text);
  }
  return strings;
}

// Every string followed by `eol`.
std::string lines_of(const std::vector<std::string>& strings, const std::string& eol = "\n") {
  std::string source;
  for (const std::string& text : strings) source += text + eol;
  return source;
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

uint32_t load_le(const std::string& bytes, size_t offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
  }
  return value;
}

// ---- Outcomes: console output, exit status and the table left behind -----------------------

using Arrange = std::function<void(ScratchDir&)>;

Arrange source_file(std::string bytes) {
  return [bytes](ScratchDir& scratch) { write_file(scratch.path(kSourceName), bytes); };
}

Arrange source_directory() {
  return [](ScratchDir& scratch) { std::filesystem::create_directory(scratch.path(kSourceName)); };
}

Arrange old_table(std::string bytes) {
  return [bytes](ScratchDir& scratch) { write_file(scratch.path(kTableName), bytes); };
}

Arrange table_directory() {
  return [](ScratchDir& scratch) {
    std::filesystem::create_directory(scratch.path(kTableName));
    write_file(scratch.path(kTableName) + "/inside", "keep me");
  };
}

// An arrangement that cannot be made here skips the test (see arranged()).
Arrange table_symlink(std::string target) {
  return [target](ScratchDir& scratch) {
    const std::string why = make_symlink(target, scratch.path(kTableName));
#ifdef _WIN32
    if (!why.empty()) GTEST_SKIP() << why;
#else
    if (!why.empty()) ADD_FAILURE() << why;
#endif
  };
}

Arrange table_hard_link_to_source() {
  return [](ScratchDir& scratch) {
    std::error_code error;
    std::filesystem::create_hard_link(scratch.path(kSourceName), scratch.path(kTableName), error);
    if (error) ADD_FAILURE() << "cannot link the table to the source: " << error.message();
  };
}

// A FIFO with a reader already attached, so that opening it for writing does not block.
Arrange table_fifo_with_reader() {
  return [](ScratchDir& scratch) {
#ifdef _WIN32
    static_cast<void>(scratch);
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    const std::string path = scratch.path(kTableName);
    if (::mkfifo(path.c_str(), 0666) != 0) {
      ADD_FAILURE() << "mkfifo failed";
      return;
    }
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) ADD_FAILURE() << "cannot open the FIFO for reading";
    if (reader >= 0) scratch.hold(reader);
#endif
  };
}

// Whether the arrangement was made: an arrangement skips or fails the test where it cannot be.
bool arranged() { return !testing::Test::IsSkipped() && !testing::Test::HasFailure(); }

Arrange both(Arrange first, Arrange second) {
  return [first, second](ScratchDir& scratch) {
    first(scratch);
    second(scratch);
  };
}

enum class TableAfter {
  kWritten,    // a regular file holding exactly table_of(strings)
  kAbsent,     // no entry of that name at all
  kUnchanged,  // whatever stood there before the run, as it was
};

struct OutcomeCase {
  std::string name;
  Arrange setup;
  std::string stdout_after_banner;
  int exit_status;
  TableAfter table;
  std::vector<std::string> strings = {};  // the table's strings for kWritten
  rlim_t file_size_limit = kNoLimit;
  bool on_full_device = false;  // the case needs a character device at kFullDevice
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

std::vector<OutcomeCase> outcome_cases() {
  // Small tables stay inside the program's 256 KiB table block until the header is written;
  // large ones do not.
  const std::vector<std::string> small = numbered_strings(kRequiredStrings);
  const std::vector<std::string> small_plus_one = numbered_strings(kRequiredStrings + 1);
  const std::vector<std::string> large = numbered_strings(kRequiredStrings, 600);
  const rlim_t small_size = table_of(small).size();
  const rlim_t large_size = table_of(large).size();
  const std::string small_source = lines_of(small);
  const std::string large_source = lines_of(large);
  const std::string stale(200000, '\xFF');
  return {
      {"ExactCount", source_file(small_source), success_message(992), 0, TableAfter::kWritten,
       small},
      {"OneTooMany", source_file(lines_of(small_plus_one)),
       too_many_message(993) + success_message(993), 0, TableAfter::kWritten, small_plus_one},
      {"LargeTable", source_file(large_source), success_message(992), 0, TableAfter::kWritten,
       large},
      {"ReplacesLongerTable", both(source_file(small_source), old_table(stale)),
       success_message(992), 0, TableAfter::kWritten, small},
      {"OneTooFew", source_file(lines_of(numbered_strings(991))), too_few_message(991), 1,
       TableAfter::kAbsent},
      {"EmptySource", source_file(""), too_few_message(0), 1, TableAfter::kAbsent},
      {"TooFewRemovesOldTable",
       both(source_file(lines_of(numbered_strings(991))), old_table("old table")),
       too_few_message(991), 1, TableAfter::kAbsent},
      {"SourceMissing", [](ScratchDir&) {}, kCannotOpen, 1, TableAfter::kAbsent},
      {"SourceMissingKeepsOldTable", old_table(stale), kCannotOpen, 1, TableAfter::kUnchanged},
      {"SourceIsDirectory", source_directory(), kReadError, 1, TableAfter::kAbsent},
      {"TableIsDirectory", both(source_file(small_source), table_directory()), kCannotCreate, 1,
       TableAfter::kUnchanged},
      {"TableIsSymlinkToSource", both(source_file(small_source), table_symlink(kSourceName)),
       kCannotCreate, 1, TableAfter::kUnchanged},
      {"TableIsHardLinkToSource", both(source_file(small_source), table_hard_link_to_source()),
       kCannotCreate, 1, TableAfter::kUnchanged},
      {"TableIsFifoWithReader", both(source_file(small_source), table_fifo_with_reader()),
       kSeekError, 1, TableAfter::kAbsent},
      {"LargeTableOverFileSizeLimit",
       source_file(large_source),
       kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       4096},
      {"LargeTableOnFullDevice",
       both(source_file(large_source), table_symlink(kFullDevice)),
       kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       kNoLimit,
       true},
      {"SmallTableOverFileSizeLimit",
       source_file(small_source),
       kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       4096},
      {"SmallTableOnFullDevice",
       both(source_file(small_source), table_symlink(kFullDevice)),
       kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       kNoLimit,
       true},
      {"TooManyThenWriteError",
       source_file(lines_of(small_plus_one)),
       too_many_message(993) + kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       4096},
      // The program must write nothing beyond the table: a limit of exactly its size is enough.
      {"SmallTableAtFileSizeLimit", source_file(small_source), success_message(992), 0,
       TableAfter::kWritten, small, small_size},
      {"SmallTableOneByteOverLimit",
       source_file(small_source),
       kWriteError,
       1,
       TableAfter::kAbsent,
       {},
       small_size - 1},
      {"LargeTableAtFileSizeLimit", source_file(large_source), success_message(992), 0,
       TableAfter::kWritten, large, large_size},
  };
}

class EndToEndOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(EndToEndOutcome, PrintsExitsAndLeavesTable) {
  const OutcomeCase& c = GetParam();
  if (c.on_full_device && !is_char_device(kFullDevice)) {
    GTEST_SKIP() << kFullDevice << " is not a character device here";
  }
  if (c.file_size_limit != kNoLimit && !resource_limits_missing().empty()) {
    GTEST_SKIP() << resource_limits_missing();
  }
  ScratchDir scratch;
  c.setup(scratch);
  if (!arranged()) return;
  const Entry table_before = inspect(scratch.path(kTableName));

  const RunResult result = run_in(scratch, with_file_size_limit(c.file_size_limit));

  EXPECT_EQ(result.out, kBanner + c.stdout_after_banner);
  EXPECT_EQ(result.exit_status, c.exit_status);
  const Entry table_after = inspect(scratch.path(kTableName));
  switch (c.table) {
    case TableAfter::kWritten:
      ASSERT_EQ(table_after.kind, Entry::kRegular);
      EXPECT_TRUE(same_bytes(table_of(c.strings), table_after.content));
      break;
    case TableAfter::kAbsent:
      EXPECT_EQ(table_after.kind, Entry::kMissing);
      break;
    case TableAfter::kUnchanged:
      EXPECT_EQ(table_after, table_before);
      break;
  }
  if (c.on_full_device) {
    EXPECT_TRUE(is_char_device(kFullDevice)) << kFullDevice << " was damaged";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndOutcome, testing::ValuesIn(outcome_cases()),
                         [](const testing::TestParamInfo<OutcomeCase>& info) {
                           return info.param.name;
                         });

// ---- Line rules: how source bytes become the table's strings -------------------------------

struct LineCase {
  std::string name;
  std::string source;
  std::vector<std::string> strings;  // what the table must hold, in order
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// `lines` placed between numbered strings so that the whole source gives `total` strings.
LineCase amid(std::string name, const std::string& lines, const std::vector<std::string>& strings,
              size_t total = kRequiredStrings) {
  const size_t around = total - strings.size();
  const std::vector<std::string> before = numbered_strings(around / 2);
  const std::vector<std::string> after = numbered_strings(around - around / 2, 0, 5000);
  return {std::move(name), lines_of(before) + lines + lines_of(after), before + strings + after};
}

// Numbered strings first, then `tail`, the very end of the file.
LineCase ending_with(std::string name, const std::string& tail,
                     const std::vector<std::string>& strings, size_t total = kRequiredStrings) {
  const std::vector<std::string> before = numbered_strings(total - strings.size());
  return {std::move(name), lines_of(before) + tail, before + strings};
}

// `lines` starting at byte 65531, so that its fifth byte is the last of the program's first
// 64 KiB read of the source.
LineCase across_first_block(std::string name, const std::string& lines,
                            const std::vector<std::string>& strings) {
  const std::vector<std::string> before = strings_filling(900, 65531);
  const std::vector<std::string> after =
      numbered_strings(kRequiredStrings - before.size() - strings.size(), 0, 5000);
  return {std::move(name), lines_of(before) + lines + lines_of(after), before + strings + after};
}

std::vector<LineCase> line_cases() {
  const std::vector<std::string> all = numbered_strings(kRequiredStrings);
  std::string mixed;
  for (size_t i = 0; i < all.size(); ++i) mixed += all[i] + (i % 2 == 0 ? "\r\n" : "\n");
  const std::string long_line(10000, 'L');
  const std::vector<std::string> one_block = strings_filling(kRequiredStrings, 65535);
  return {
      {"AllCrLf", lines_of(all, "\r\n"), all},
      {"EmptyLinesGiveEmptyStrings", std::string(kRequiredStrings, '\n'),
       std::vector<std::string>(kRequiredStrings)},
      {"CrLfAndLfMixed", mixed, all},
      amid("CrCrLfKeepsOneCr", "abc\r\r\n", {"abc\r"}),
      amid("LoneCrIsKept", "a\rb\n", {"a\rb"}),
      ending_with("LastLineWithoutLf", "last", {"last"}),
      ending_with("EmptyLineAtEnd", lines_of(numbered_strings(1, 0, 992)) + "\n",
                  {"String 0992", ""}, 993),
      ending_with("EndMarkerAfterLastLf", "\x1A", {}),
      ending_with("EndMarkerEndsLastLine", "last\x1A", {"last"}),
      amid("EndMarkerInsideLineIsKept",
           "a\x1A"
           "b\n",
           {"a\x1A"
            "b"}),
      amid("LongLineIsSplit", long_line + "\n",
           {long_line.substr(0, 8191), long_line.substr(8191)}),
      amid("NulCutsLine", std::string("ab\0cd\n", 6), {"ab"}),
      amid("TabEscape", "Delete\\t%s?\n", {"Delete\t%s?"}),
      amid("DecimalZeroEscape", "ab\\0cd\n", {std::string("ab\0cd", 5)}),
      amid("TrailingBackslash", "abc\\\n", {"abc\\"}),
      amid("TrailingBackslashBeforeCrLf", "abc\\\r\n", {"abc\\"}),
      across_first_block("CrLfAcrossFirstBlock", "edge\r\n", {"edge"}),
      across_first_block("CrAtFirstBlockEndIsKept", "edge\rx\n", {"edge\rx"}),
      across_first_block("EndMarkerAtFirstBlockEndIsKept", "edge\x1Amore\n", {"edge\x1Amore"}),
      across_first_block("LongLineAcrossFirstBlock", long_line + "\n",
                         {long_line.substr(0, 8191), long_line.substr(8191)}),
      // The file is exactly one 64 KiB read long: only the next read, which finds nothing,
      // shows that the 0x1A ending it is the file's last byte.
      {"EndMarkerAloneInSecondBlock", lines_of(one_block) + "\x1A", one_block},
  };
}

class EndToEndLines : public testing::TestWithParam<LineCase> {};

TEST_P(EndToEndLines, CompileToStrings) {
  const LineCase& c = GetParam();
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), c.source);

  const RunResult result = run_in(scratch);

  EXPECT_EQ(result.out, kBanner + compiled_message(c.strings.size()));
  EXPECT_EQ(result.exit_status, 0);
  const Entry table = inspect(scratch.path(kTableName));
  ASSERT_EQ(table.kind, Entry::kRegular);
  EXPECT_TRUE(same_bytes(table_of(c.strings), table.content));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndLines, testing::ValuesIn(line_cases()),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return info.param.name;
                         });

// ---- Single cases ----------------------------------------------------------------------------

TEST(EndToEndExample, ShippedSourceCompiles) {
  if (!std::filesystem::exists(VLDSTRC_EXAMPLE)) {
    GTEST_SKIP() << "no shipped example source yet";
  }
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), read_file(VLDSTRC_EXAMPLE));

  const RunResult result = run_in(scratch);

  EXPECT_EQ(result.out, kBanner + success_message(992));
  EXPECT_EQ(result.exit_status, 0);
  const std::string table = read_file(scratch.path(kTableName));
  ASSERT_GT(table.size(), kHeaderBytes);
  EXPECT_EQ(load_le(table, 0, 4), 992u);
  EXPECT_EQ(load_le(table, 4, 4), table.size() - kHeaderBytes);
  EXPECT_EQ(load_le(table, 8, 2), 3u);
  EXPECT_EQ(load_le(table, 10, 2), 4u);
  EXPECT_EQ(table.back(), '\0');
  // Every string ends in a NUL; an escape may add more inside a string.
  EXPECT_GE(static_cast<size_t>(std::count(table.begin() + kHeaderBytes, table.end(), '\0')),
            kRequiredStrings);
}

// ---- What a failed run leaves where the table's name leads ---------------------------------

// A run that fails after the table was opened leaves no table, neither at the name nor at the
// file a symbolic link makes of it, and nothing of its own beside that file.
TEST(EndToEndFailure, ThroughASymlinkRemovesTheOldTableAndTheLink) {
  const std::string too_few = lines_of(numbered_strings(991));
  const std::string large_source = lines_of(numbered_strings(kRequiredStrings, 600));
  struct Case {
    const char* name;
    std::string source;
    rlim_t file_size_limit;
    std::string stdout_after_banner;
  };
  const Case cases[] = {
      {"too few strings", too_few, kNoLimit, too_few_message(991)},
      {"write error", large_source, 4096, kWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file_size_limit != kNoLimit && !resource_limits_missing().empty()) continue;
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), c.source);
    write_file(scratch.path("old.tbl"), std::string(70000, 'o'));
    table_symlink("old.tbl")(scratch);
    if (!arranged()) return;

    const RunResult result = run_in(scratch, with_file_size_limit(c.file_size_limit));

    EXPECT_EQ(result.out, kBanner + c.stdout_after_banner);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(inspect(scratch.path(kTableName)).kind, Entry::kMissing);
    EXPECT_EQ(inspect(scratch.path("old.tbl")).kind, Entry::kMissing);
    EXPECT_EQ(inspect(scratch.path(kTableTempName)).kind, Entry::kMissing);
  }
}

TEST(EndToEndFailure, ThroughADanglingSymlinkLeavesNoFileItCreated) {
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), lines_of(numbered_strings(991)));
  table_symlink("new.tbl")(scratch);
  if (!arranged()) return;

  const RunResult result = run_in(scratch);

  EXPECT_EQ(result.out, kBanner + too_few_message(991));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(inspect(scratch.path(kTableName)).kind, Entry::kMissing);
  EXPECT_EQ(inspect(scratch.path("new.tbl")).kind, Entry::kMissing);
}

TEST(EndToEndFailure, ThroughASymlinkSucceedsIntoItsTarget) {
  ScratchDir scratch;
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  write_file(scratch.path(kSourceName), lines_of(strings));
  write_file(scratch.path("old.tbl"), std::string(70000, 'o'));
  table_symlink("old.tbl")(scratch);
  if (!arranged()) return;

  const RunResult result = run_in(scratch);

  EXPECT_EQ(result.out, kBanner + success_message(992));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(inspect(scratch.path(kTableName)).kind, Entry::kSymlink);
  EXPECT_TRUE(same_bytes(table_of(strings), read_file(scratch.path("old.tbl"))));
}

// In a directory the user may not change, the table can be written but not deleted: it is
// emptied, and the run says that it stays. Root may change any directory, so as root the
// program runs as nobody, who must be able to read the source and write the table whatever
// the umask, and to reach the program wherever the build lies.
TEST(EndToEndFailure, InAReadOnlyDirectoryEmptiesTheTableAndSaysItStays) {
#ifdef _WIN32
  GTEST_SKIP() << "a read-only directory keeps no file in it from being deleted on Windows; "
                  "what Windows refuses, a read-only table, WindowsTable tests";
#else
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), lines_of(numbered_strings(991)));
  write_file(scratch.path(kTableName), "old table");
  ASSERT_EQ(::chmod(scratch.path(kSourceName).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(scratch.path(kTableName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(scratch.dir().c_str(), 0555), 0);
  ScratchDir bin;
  RunOptions options;
  const std::string cannot_run = prepare_unprivileged_run(bin.dir(), scratch.dir(), &options);
  if (!cannot_run.empty()) GTEST_SKIP() << "nobody cannot run the program here: " << cannot_run;

  const RunResult result = run_in(scratch, options);
  ASSERT_EQ(::chmod(scratch.dir().c_str(), 0755), 0);

  EXPECT_EQ(result.out, kBanner + too_few_message(991) + kCannotDelete);
  EXPECT_EQ(result.exit_status, 1);
  const Entry table = inspect(scratch.path(kTableName));
  EXPECT_EQ(table.kind, Entry::kRegular);
  EXPECT_TRUE(same_bytes("", table.content)) << "a partial table stayed";
#endif
}

// A FIFO nobody reads from cannot take a table; the program says so instead of waiting.
TEST(EndToEndFailure, FifoWithoutReaderIsRefusedAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  ScratchDir scratch;
  write_file(scratch.path(kSourceName), lines_of(numbered_strings(kRequiredStrings)));
  ASSERT_EQ(::mkfifo(scratch.path(kTableName).c_str(), 0666), 0);

  StartedProgram program = start_program(scratch.dir());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!program_ended(program) && std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
  }
  const bool ended = program_ended(program);
  if (!ended) ::kill(program.pid, SIGKILL);
  const RunResult result = finish_program(&program);

  ASSERT_TRUE(ended) << "the program waited for a reader of the FIFO";
  EXPECT_EQ(result.out, kBanner + std::string(kCannotCreate));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(inspect(scratch.path(kTableName)).kind, Entry::kFifo);
#endif
}

// The messages go to a text stream: their lines end in CR LF on Windows, in LF elsewhere, while
// the table, which is binary, is the same everywhere.
TEST(EndToEndMessages, EndTheirLinesAsTheSystemDoes) {
  ScratchDir scratch;
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings + 1);
  write_file(scratch.path(kSourceName), lines_of(strings, "\r\n"));
  RunOptions options;
  options.raw_output = true;
  const RunResult result = run_in(scratch, options);

  std::string expected = kBanner + compiled_message(strings.size());
#ifdef _WIN32
  std::string with_cr;
  for (const char c : expected) with_cr += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expected = with_cr;
#endif
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(same_bytes(table_of(strings), read_file(scratch.path(kTableName))));
}

// Names beyond ASCII: the directory the program runs in, and the one a link of the table's name
// leads to, where links can be made.
TEST(EndToEndNames, ADirectoryNamedBeyondAsciiTakesTheTable) {
  ScratchDir scratch;
  const std::string dir = scratch.path(
      "\xC3\xBC"
      "bersetzung \xE6\x96\x87\xE5\xAD\x97");
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(dir), error))
      << error.message();
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  write_file(dir + "/" + kSourceName, lines_of(strings));
  const RunResult result = run_program(dir);
  EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(same_bytes(table_of(strings), read_file(dir + "/" + kTableName)));
}

// Arguments change nothing: each run is compared with a run without any, on the same setup.
TEST(EndToEndArguments, AreIgnored) {
  const std::vector<std::pair<std::string, Arrange>> setups = {
      {"success", source_file(lines_of(numbered_strings(993)))},
      {"too few", source_file(lines_of(numbered_strings(5)))},
      {"source missing", [](ScratchDir&) {}},
  };
  const std::vector<std::vector<std::string>> argument_lists = {{"--help"}, {"x", "y"}};
  for (const auto& [setup_name, setup] : setups) {
    ScratchDir plain;
    setup(plain);
    const RunResult expected = run_in(plain);
    const Entry expected_table = inspect(plain.path(kTableName));
    for (const std::vector<std::string>& args : argument_lists) {
      SCOPED_TRACE(setup_name + " with " + args.front() + " and " +
                   std::to_string(args.size() - 1) + " more");
      ScratchDir scratch;
      setup(scratch);
      const RunResult result = run_in(scratch, with_args(args));
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(result.exit_status, expected.exit_status);
      EXPECT_EQ(inspect(scratch.path(kTableName)), expected_table);
    }
  }
}

}  // namespace
