// How vldstrc's table takes its place, tried with the built program in scratch directories:
// overlapping runs, interrupts, memory that runs out, names re-pointed under a running program,
// an unfinished table left behind by a killed run. Whatever happens, the table's name leads to
// the old table or to a complete new one, never to a partial one.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winternl.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "platform.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";
constexpr char kTableTempName[] = "VLDRES.STR.tmp";
constexpr char kTableLockName[] = "VLDRES.STR.lock";
constexpr char kOutOfMemory[] = "\n **Out of memory!\n";
constexpr char kOldTable[] = "the old table";

// How long a test waits for the program to reach a state before it gives up; no limit on speed.
constexpr std::chrono::seconds kPatience{60};

// ---- Sources --------------------------------------------------------------------------------

// `count` lines "String 1", "String 2", ..., each padded with '.' to `width` bytes.
std::vector<std::string> numbered_strings(size_t count, size_t width = 0) {
  std::vector<std::string> strings;
  for (size_t i = 1; i <= count; ++i) {
    std::string text = "String " + std::to_string(i);
    if (text.size() < width) text.append(width - text.size(), '.');
    strings.push_back(text);
  }
  return strings;
}

std::string lines_of(const std::vector<std::string>& strings) {
  std::string source;
  for (const std::string& text : strings) source += text + "\n";
  return source;
}

#ifdef _WIN32
constexpr char kNoFifos[] = "Windows has no FIFOs to hold the source while a run is under way";
#else
// A FIFO as the source, held open for writing by the test, so that the program reads exactly
// what the test writes and sees the end of its source only when the test closes it.
class FifoSource {
 public:
  explicit FifoSource(const std::string& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) {
      ADD_FAILURE() << "mkfifo failed";
      return;
    }
    // Read and write, so that opening waits for no reader.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) ADD_FAILURE() << "cannot open the FIFO";
  }
  FifoSource(const FifoSource&) = delete;
  FifoSource& operator=(const FifoSource&) = delete;
  ~FifoSource() { close(); }

  void write(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        ADD_FAILURE() << "cannot write to the FIFO";
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  // The end of the source.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// ---- Waiting for the program -----------------------------------------------------------------

// Waits until `reached` holds or the program has ended; false when neither came in time.
template <typename Condition>
bool wait_until(const StartedProgram& program, Condition reached) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!reached()) {
    if (program_ended(program) || std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(2000);
  }
  return true;
}

// Whether the program is blocked in the system call `number`, as the first field of its
// /proc entry tells; where that cannot be read, whether it has run for a while.
bool in_system_call(const StartedProgram& program, long number) {
  std::ifstream status("/proc/" + std::to_string(program.pid) + "/syscall");
  std::string current;
  if (!(status >> current)) {
    ::usleep(200000);
    return true;
  }
  return current == std::to_string(number);
}

// Whether the program waits for the lock of its directory, as it does once it has told the user
// so: the holder of a POSIX lock request that blocks, as /proc/locks lists it ("1: POSIX
// ADVISORY  WRITE <pid> ..." behind "->"), which the tries that do not block before it never
// are, and which holds under an emulator too, whose system calls are this machine's; where
// /proc/locks cannot be read, blocked in fcntl.
bool waits_for_lock(const StartedProgram& program) {
  std::ifstream locks("/proc/locks");
  if (!locks) {
#ifdef SYS_fcntl64
    constexpr long kFcntl = SYS_fcntl64;
#else
    constexpr long kFcntl = SYS_fcntl;
#endif
    return in_system_call(program, kFcntl);
  }
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advice, mode;
    long pid = 0;
    if (fields >> number >> arrow >> kind >> advice >> mode >> pid && arrow == "->" &&
        kind == "POSIX" && pid == program.pid) {
      return true;
    }
  }
  return false;
}

// Whether a signal waits to be taken by the program, as /proc tells ("SigPnd:" and "ShdPnd:"
// in hexadecimal); where it cannot tell, none after a while.
bool signals_pending(const StartedProgram& program) {
  std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
  if (!status) {
    ::usleep(200000);
    return false;
  }
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 7, "SigPnd:") != 0 && line.compare(0, 7, "ShdPnd:") != 0) continue;
    if (line.find_first_not_of("0 \t", 7) != std::string::npos) return true;
  }
  return false;
}

off_t size_of(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 ? status.st_size : -1;
}
#endif

// The scratch directory's lock, held as another run of the program would hold it.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir) {
    if (!open_directory(dir.c_str(), &directory_) ||
        !lock_directory(&directory_, kTableLockName, nullptr)) {
      ADD_FAILURE() << "cannot lock " << dir;
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { close_directory(&directory_); }

#ifdef _WIN32
  // Whether another process has opened the mutex that stands for the lock, as a run that
  // waits for it has.
  bool has_a_waiter() const {
    PUBLIC_OBJECT_BASIC_INFORMATION info = {};
    ULONG size = 0;
    return NtQueryObject(directory_.lock, ObjectBasicInformation, &info, sizeof info, &size) == 0 &&
           info.HandleCount > 1;
  }
#endif

 private:
  Directory directory_;
};

// ---- Overlapping runs ------------------------------------------------------------------------

// A second run started while the first writes waits for it: the first reports success with its
// own complete table in place; the second, failing at its file size limit, then removes the
// table as a failed run does, and leaves nothing of its own behind.
TEST(TableFileOverlap, ASecondRunWaitsAndTheFirstKeepsItsTable) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  ScratchDir scratch;
  const std::vector<std::string> first_strings = numbered_strings(4000, 300);
  const std::string first_source = lines_of(first_strings);
  write_file(scratch.path(kTableName), kOldTable);
  std::string first_dir = scratch.path("first");
  ASSERT_EQ(::mkdir(first_dir.c_str(), 0755), 0);
  // Both runs compile into the same table: the second through a link from a directory of its own.
  ASSERT_EQ(::symlink("../VLDRES.STR", (first_dir + "/VLDRES.STR").c_str()), 0);
  FifoSource first_input(first_dir + "/VLDDLL.STR");
  FifoSource second_input(scratch.path(kSourceName));

  StartedProgram first = start_program(first_dir);
  const long first_pid = static_cast<long>(first.pid);
  first_input.write(first_source.substr(0, first_source.size() / 2));
  ASSERT_TRUE(wait_until(first, [&] { return size_of(scratch.path(kTableTempName)) > 12; }));
  EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable) << "a reader saw a partial table";

  StartedProgram second = start_program(scratch.dir(), with_file_size_limit(4096));
  ASSERT_TRUE(wait_until(second, [&] { return waits_for_lock(second); }))
      << "the second run did not wait for the lock";
  first_input.write(first_source.substr(first_source.size() / 2));
  first_input.close();
  const RunResult first_result = finish_program(&first);

  EXPECT_EQ(first_result.out, kBanner + too_many_message(4000) + success_message(4000));
  EXPECT_EQ(first_result.exit_status, 0);
  // The second run now holds the lock, but reads its source before it writes anything.
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(first_strings));

  second_input.write(lines_of(numbered_strings(kRequiredStrings, 20)));
  second_input.close();
  const RunResult second_result = finish_program(&second);
  EXPECT_EQ(second_result.out, kBanner + waiting_message(first_pid) + kWriteError);
  EXPECT_EQ(second_result.exit_status, 1);
  EXPECT_FALSE(path_exists(scratch.path(kTableName)));
  EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
#endif
}

// ---- Interrupts --------------------------------------------------------------------------------

// An interrupt at any point of a run ends the program by its signal, with the banner out and the
// old table as it was (or still no table), and nothing unfinished left behind: so does every
// other signal whose default action ends a program, part way through the table.
TEST(TableFileInterrupt, LeavesTheOldTableWholeAndNothingUnfinished) {
#ifdef _WIN32
  GTEST_SKIP()
      << kNoFifos
      << "; TableFileInterrupt.AtTheConsoleLeavesTheOldTableWhole interrupts a waiting run";
#else
  const std::string source = lines_of(numbered_strings(20000, 100));
  enum Point { kWaitingForLock, kBeforeAnyBlock, kAfterSomeBlocks };
  struct Case {
    const char* name;
    Point point;
    bool old_table;
  };
  const Case cases[] = {
      {"waiting for another run", kWaitingForLock, true},
      {"before any block is written", kBeforeAnyBlock, true},
      {"after some blocks, no table before", kAfterSomeBlocks, false},
      {"after some blocks", kAfterSomeBlocks, true},
  };
  struct Signal {
    int number;
    bool every_point;  // or only part way through the table
  };
  const Signal signals[] = {
      {SIGINT, true},    {SIGTERM, true},   {SIGHUP, true},     {SIGUSR1, false},
      {SIGUSR2, false},  {SIGALRM, false},  {SIGVTALRM, false}, {SIGXCPU, false},
#ifdef SIGRTMIN
      {SIGRTMIN, false}, {SIGRTMAX, false},
#endif
  };
  for (const Signal& signal : signals) {
#ifdef SIGRTMIN
    // qemu-user keeps real-time signals for itself: one sent to an emulated program may never
    // reach it.
    if (programs_run_emulated() && signal.number >= SIGRTMIN) continue;
#endif
    for (const Case& c : cases) {
      if (!signal.every_point && (c.point != kAfterSomeBlocks || !c.old_table)) continue;
      const int signal_number = signal.number;
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal_number));
      ScratchDir scratch;
      if (c.old_table) write_file(scratch.path(kTableName), kOldTable);
      FifoSource input(scratch.path(kSourceName));
      {
        std::unique_ptr<DirectoryLock> other_run;
        if (c.point == kWaitingForLock) other_run = std::make_unique<DirectoryLock>(scratch.dir());
        StartedProgram program = start_program(scratch.dir());
        if (c.point == kWaitingForLock) {
          ASSERT_TRUE(wait_until(program, [&] { return waits_for_lock(program); }));
        } else if (c.point == kBeforeAnyBlock) {
          input.write(source.substr(0, 1000));
          ASSERT_TRUE(
              wait_until(program, [&] { return path_exists(scratch.path(kTableTempName)); }));
        } else {
          input.write(source.substr(0, source.size() / 2));
          ASSERT_TRUE(
              wait_until(program, [&] { return size_of(scratch.path(kTableTempName)) > 300000; }));
        }
        ::kill(program.pid, signal_number);
        const RunResult result = finish_program(&program);
        EXPECT_EQ(result.signal, signal_number);
        // The lock is this process's, which the waiting run names.
        EXPECT_EQ(result.out, c.point == kWaitingForLock
                                  ? kBanner + waiting_message(static_cast<long>(::getpid()))
                                  : std::string(kBanner));
        EXPECT_EQ(result.err, "");
      }
      if (c.old_table) {
        EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
      } else {
        EXPECT_FALSE(path_exists(scratch.path(kTableName)));
      }
      EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
    }
  }
#endif
}

// A second signal that comes while the first one's clean-up runs (`timeout` signals the program
// and then its whole group) waits for the clean-up, so the run still leaves nothing unfinished.
TEST(TableFileInterrupt, ASecondSignalWaitsForTheFirstOnesCleanUp) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  const std::string source = lines_of(numbered_strings(20000, 100));
  const int pairs[][2] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGHUP}};
  for (int round = 0; round < 40; ++round) {
    const int* pair = pairs[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signals " + std::to_string(pair[0]) + " " +
                 std::to_string(pair[1]));
    ScratchDir scratch;
    write_file(scratch.path(kTableName), kOldTable);
    FifoSource input(scratch.path(kSourceName));
    {
      StartedProgram program = start_program(scratch.dir());
      input.write(source.substr(0, source.size() / 2));
      ASSERT_TRUE(
          wait_until(program, [&] { return size_of(scratch.path(kTableTempName)) > 300000; }));
      ::kill(program.pid, pair[0]);
      ::kill(program.pid, pair[1]);
      const RunResult result = finish_program(&program);
      EXPECT_TRUE(result.signal == pair[0] || result.signal == pair[1]) << result.signal;
    }
    EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
    ASSERT_FALSE(path_exists(scratch.path(kTableTempName)));
  }
#endif
}

// A signal that the program was started with ignored stays ignored, as a shell's background
// job expects of SIGINT: the run goes on through it and ends with its table.
TEST(TableFileInterrupt, ASignalStartedIgnoredStaysIgnored) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  const std::vector<int> ignored = {SIGINT, SIGQUIT, SIGUSR1, SIGALRM};
  const std::vector<std::string> strings = numbered_strings(20000, 100);
  const std::string source = lines_of(strings);
  ScratchDir scratch;
  write_file(scratch.path(kTableName), kOldTable);
  FifoSource input(scratch.path(kSourceName));
  RunOptions options;
  options.ignored_signals = ignored;
  StartedProgram program = start_program(scratch.dir(), options);
  input.write(source.substr(0, source.size() / 2));
  ASSERT_TRUE(wait_until(program, [&] { return size_of(scratch.path(kTableTempName)) > 300000; }));
  for (const int signal_number : ignored) ::kill(program.pid, signal_number);
  // A signal that met a handler instead is pending until the program takes it, and ends it
  // then; the rest of the source would fill the FIFO of an ended program for good.
  ASSERT_TRUE(wait_until(program, [&] { return !signals_pending(program); }))
      << "a signal started ignored ended the run";
  ::usleep(50000);
  ASSERT_FALSE(program_ended(program)) << "a signal started ignored ended the run";
  input.write(source.substr(source.size() / 2));
  input.close();
  const RunResult result = finish_program(&program);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, kBanner + too_many_message(20000) + success_message(20000));
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
#endif
}

// An interrupt from the console, Ctrl-C or on Windows Ctrl-Break, while the run waits for
// another that holds the directory: the banner out, the old table as it was, nothing left.
TEST(TableFileInterrupt, AtTheConsoleLeavesTheOldTableWhole) {
  ScratchDir scratch;
  write_file(scratch.path(kTableName), kOldTable);
  write_file(scratch.path(kSourceName), lines_of(numbered_strings(kRequiredStrings)));
  auto other_run = std::make_unique<DirectoryLock>(scratch.dir());
  RunOptions options;
  options.console_interrupt = true;
  StartedProgram program = start_program(scratch.dir(), options);
  // The program has printed its banner and set its handler before it opens the lock.
#ifdef _WIN32
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!other_run->has_a_waiter() && !program_ended(program) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(other_run->has_a_waiter()) << "the run did not wait for the lock";
#else
  ASSERT_TRUE(wait_until(program, [&] { return waits_for_lock(program); }));
#endif
  std::string why;
  const bool interrupted = interrupt_program(program, &why);
  // Not interrupted, the run goes on to its end once it has the lock.
  if (!interrupted) other_run.reset();
  const RunResult result = finish_program(&program);
  other_run.reset();
  if (!interrupted) GTEST_SKIP() << "the interrupt cannot be sent here: " << why;
#ifdef _WIN32
  // The program ends itself once it has cleaned up, with the status of an interrupted program.
  EXPECT_EQ(result.exit_status, kInterruptedExitStatus);
  // Windows names no holder of a mutex, and the run may be interrupted before its second of
  // waiting is over.
  EXPECT_TRUE(result.out == kBanner || result.out == kBanner + waiting_message(0)) << result.out;
#else
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.out, kBanner + waiting_message(static_cast<long>(::getpid())));
#endif
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
  EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
}

// A run killed outright leaves its unfinished file under its documented name, never under the
// table's; the next run removes it, and does not follow a link put there in its place.
TEST(TableFileInterrupt, AKilledRunLeavesOnlyTheTemporaryFileWhichTheNextRunRemoves) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  ScratchDir scratch;
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  write_file(scratch.path(kTableName), kOldTable);
  {
    FifoSource input(scratch.path(kSourceName));
    StartedProgram program = start_program(scratch.dir());
    input.write(lines_of(numbered_strings(5000, 100)));
    ASSERT_TRUE(wait_until(program, [&] { return size_of(scratch.path(kTableTempName)) > 12; }));
    ::kill(program.pid, SIGKILL);
    EXPECT_EQ(finish_program(&program).signal, SIGKILL);
  }
  EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
  EXPECT_TRUE(path_exists(scratch.path(kTableTempName)));

  ASSERT_EQ(::unlink(scratch.path(kSourceName).c_str()), 0);
  write_file(scratch.path(kSourceName), lines_of(strings));
  const RunResult result = run_program(scratch.dir());
  EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));

  // A link of the temporary file's name is no file the program left: it is not followed or
  // removed, and the old table stays.
  write_file(scratch.path("victim"), "not a table");
  ASSERT_EQ(::symlink("victim", scratch.path(kTableTempName).c_str()), 0);
  const RunResult refused = run_program(scratch.dir());
  EXPECT_EQ(refused.out, kBanner + std::string(kCannotCreate));
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(read_file(scratch.path("victim")), "not a table");
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  char target[16] = {};
  EXPECT_GT(::readlink(scratch.path(kTableTempName).c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "victim");
#endif
}

// ---- What stands at the temporary file's name ---------------------------------------------------

// Only a regular file of the user's at the temporary file's name is taken for one that a killed
// run left and removed. Anything else there, or a file that cannot be made there, is "Can't
// create": the old table stays whole, never written in place instead, and what stood there stays.
TEST(TableFileTemp, WhatIsNoFileOfTheUsersIsLeftAndTheOldTableStaysWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and file owners are POSIX's; WindowsTable tests a directory there";
#else
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  struct passwd* nobody = ::getpwnam("nobody");
  struct Case {
    const char* name;
    bool needs_root;  // to give a file to another user
    void (*arrange)(const std::string& path, uid_t other);
  };
  const Case cases[] = {
      {"a directory", false,
       [](const std::string& path, uid_t) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }},
      {"a FIFO", false,
       [](const std::string& path, uid_t) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
      {"another user's file", true,
       [](const std::string& path, uid_t other) {
         write_file(path, "theirs");
         ASSERT_EQ(::chown(path.c_str(), other, static_cast<gid_t>(-1)), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && (::geteuid() != 0 || nobody == nullptr)) continue;
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    write_file(scratch.path(kTableName), kOldTable);
    c.arrange(scratch.path(kTableTempName), nobody != nullptr ? nobody->pw_uid : 0);
    struct stat before;
    ASSERT_EQ(::lstat(scratch.path(kTableTempName).c_str(), &before), 0);

    const RunResult result = run_program(scratch.dir());

    EXPECT_EQ(result.out, kBanner + std::string(kCannotCreate));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
    struct stat after;
    ASSERT_EQ(::lstat(scratch.path(kTableTempName).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
  if (::geteuid() != 0 || nobody == nullptr) {
    GTEST_SKIP() << "another user's file needs root to make it; the other cases ran";
  }
#endif
}

// A file system out of inodes takes no temporary file: the run says it cannot create the table
// and leaves the old one whole. Only root mounts the small tmpfs that shows it.
TEST(TableFileTemp, NoInodeLeftIsCannotCreateWithTheOldTableWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no tmpfs to run out of inodes on";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a tmpfs";
  ScratchDir scratch;
  const std::string mounted = scratch.path("small");
  ASSERT_EQ(::mkdir(mounted.c_str(), 0755), 0);
  if (::mount("vldstrc-test", mounted.c_str(), "tmpfs", 0, "size=4m,nr_inodes=16") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  write_file(mounted + "/" + kSourceName, lines_of(strings));
  write_file(mounted + "/" + kTableName, kOldTable);
  // Every inode left taken, so that the next file made there fails with ENOSPC.
  int made = 0;
  for (;; ++made) {
    const std::string filler = mounted + "/filler" + std::to_string(made);
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      EXPECT_EQ(errno, ENOSPC);
      break;
    }
    ::close(fd);
  }
  const RunResult result = run_program(mounted);
  const std::string table = read_file(mounted + "/" + kTableName);
  const bool temp_left = path_exists(mounted + "/" + kTableTempName);
  ASSERT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0);

  EXPECT_GT(made, 0);
  EXPECT_EQ(result.out, kBanner + std::string(kCannotCreate));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(table, kOldTable);
  EXPECT_FALSE(temp_left);
#endif
}

// ---- The lock
// ------------------------------------------------------------------------------------

// The lock is the program's own: another program's lock on the directory itself (flock, as
// `flock . make` takes it) keeps no run waiting. A run that finds its own lock held waits, says
// once which process it waits for, and then goes on.
TEST(TableFileLock, OnlyTheProgramsOwnLockIsWaitedForAndTheWaitIsTold) {
#ifdef _WIN32
  GTEST_SKIP() << "flock and process ids of a lock's holder are POSIX's";
#else
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  {
    SCOPED_TRACE("flock on the directory");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    const int dir_fd = ::open(scratch.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    ASSERT_EQ(::flock(dir_fd, LOCK_EX), 0);
    RunOptions options;
    options.timeout = std::chrono::seconds(30);
    const RunResult result = run_program(scratch.dir(), options);
    ::close(dir_fd);
    EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
    EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  }
  {
    SCOPED_TRACE("the program's lock");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    write_file(scratch.path(kTableName), kOldTable);
    auto other_run = std::make_unique<DirectoryLock>(scratch.dir());
    StartedProgram program = start_program(scratch.dir());
    ASSERT_TRUE(wait_until(program, [&] { return waits_for_lock(program); }));
    EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
    EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
    other_run.reset();
    const RunResult result = finish_program(&program);
    EXPECT_EQ(result.out, kBanner + waiting_message(static_cast<long>(::getpid())) +
                              success_message(kRequiredStrings));
    EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  }
#endif
}

// In a directory that may be written but not read (mode 0333), two runs still take turns: the
// second waits for the first, which keeps its temporary file and reports its own table, and
// then writes its own. Root would read any directory, so as root both run as nobody.
TEST(TableFileLock, RunsTakeTurnsInADirectoryThatCannotBeRead) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permissions and FIFOs";
#else
  ScratchDir scratch;
  ScratchDir bin;
  const std::vector<std::string> first_strings = numbered_strings(4000, 300);
  const std::string first_source = lines_of(first_strings);
  const std::vector<std::string> second_strings = numbered_strings(kRequiredStrings, 20);
  const std::string first_dir = scratch.path("first");
  ASSERT_EQ(::mkdir(first_dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(first_dir.c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../VLDRES.STR", (first_dir + "/VLDRES.STR").c_str()), 0);
  FifoSource first_input(first_dir + "/VLDDLL.STR");
  FifoSource second_input(scratch.path(kSourceName));
  ASSERT_EQ(::chmod((first_dir + "/VLDDLL.STR").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(scratch.path(kSourceName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(scratch.dir().c_str(), 0333), 0);
  RunOptions options;
  if (::geteuid() == 0) {
    const std::string cannot_run = prepare_unprivileged_run(bin.dir(), first_dir, &options);
    if (!cannot_run.empty()) {
      ::chmod(scratch.dir().c_str(), 0755);
      GTEST_SKIP() << "nobody cannot run the program here: " << cannot_run;
    }
  }

  StartedProgram first = start_program(first_dir, options);
  const long first_pid = static_cast<long>(first.pid);
  first_input.write(first_source.substr(0, first_source.size() / 2));
  const bool first_writes =
      wait_until(first, [&] { return size_of(scratch.path(kTableTempName)) > 12; });
  StartedProgram second = start_program(scratch.dir(), options);
  const bool second_waits =
      first_writes && wait_until(second, [&] { return waits_for_lock(second); });
  first_input.write(first_source.substr(first_source.size() / 2));
  first_input.close();
  const RunResult first_result = finish_program(&first);
  const std::string first_table = read_file(scratch.path(kTableName));
  second_input.write(lines_of(second_strings));
  second_input.close();
  const RunResult second_result = finish_program(&second);
  ASSERT_EQ(::chmod(scratch.dir().c_str(), 0755), 0);

  EXPECT_TRUE(first_writes);
  EXPECT_TRUE(second_waits) << "the second run did not wait for the first";
  EXPECT_EQ(first_result.out, kBanner + too_many_message(4000) + success_message(4000));
  EXPECT_EQ(first_table, table_of(first_strings));
  EXPECT_EQ(second_result.out,
            kBanner + waiting_message(first_pid) + success_message(kRequiredStrings));
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(second_strings));
  EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
#endif
}

// ---- Memory ------------------------------------------------------------------------------------

// From an address-space limit too tight for the program to start to one it succeeds in, every
// run that starts ends by itself with its messages, nothing on standard error, and either the
// old table untouched or the complete new one.
TEST(TableFileMemory, EveryAddressSpaceLimitEndsWithAMessageAndNoPartialTable) {
#ifdef VLDSTRC_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than these limits";
#endif
  if (programs_run_emulated()) {
    GTEST_SKIP() << "an address-space limit bounds the emulator with the program, not the "
                    "program alone";
  }
  if (!resource_limits_missing().empty()) GTEST_SKIP() << resource_limits_missing();
  ScratchDir scratch;
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings, 40);
  write_file(scratch.path(kSourceName), lines_of(strings));
  const std::string compiled = table_of(strings);
  bool ran_out = false;
  bool succeeded = false;
  // From 256 KiB: a static program (musl) runs in less than a megabyte.
  for (rlim_t limit = 256 * 1024; limit <= 64 * 1024 * 1024 && !succeeded; limit += 16 * 1024) {
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit / 1024) + " KiB");
    write_file(scratch.path(kTableName), kOldTable);
    RunOptions options;
    options.address_space_limit = limit;
    const RunResult result = run_program(scratch.dir(), options);
    // The dynamic loader's own failure, before the program's first instruction; a static
    // program that the kernel could not map is killed by SIGSEGV inside execve.
    if (result.out.empty() &&
        (result.exit_status == 127 || (result.signal == SIGSEGV && result.err.empty()))) {
      continue;
    }
    ASSERT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string table = read_file(scratch.path(kTableName));
    if (result.exit_status == 0) {
      EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
      EXPECT_EQ(table, compiled);
      succeeded = true;
    } else {
      EXPECT_EQ(result.out, kBanner + std::string(kOutOfMemory));
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(table, kOldTable);
      ran_out = true;
    }
    EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
  }
  EXPECT_TRUE(ran_out) << "no limit was tight enough to run out after start-up";
  EXPECT_TRUE(succeeded) << "no limit was wide enough";
}

// ---- Names that change under a running program ---------------------------------------------

// The table goes where the link led when the run began; a link pointed elsewhere meanwhile, and
// the file it now leads to, stay as they are, whether the run fails or succeeds.
TEST(TableFileLinks, ARePointedLinkAndItsNewTargetAreLeftAlone) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  struct Case {
    const char* name;
    std::string source;
    std::string out_after_banner;
  };
  const Case cases[] = {
      {"too few strings", lines_of(numbered_strings(2)), too_few_message(2)},
      {"success", lines_of(strings), success_message(kRequiredStrings)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    ASSERT_EQ(::mkdir(scratch.path("build").c_str(), 0755), 0);
    write_file(scratch.path("important.txt"), "important");
    ASSERT_EQ(::symlink("build/VLDRES.STR", scratch.path(kTableName).c_str()), 0);
    FifoSource input(scratch.path(kSourceName));
    StartedProgram program = start_program(scratch.dir());
    ASSERT_TRUE(
        wait_until(program, [&] { return path_exists(scratch.path("build/VLDRES.STR.tmp")); }));
    // Pointed elsewhere as `ln -sf` does it: a new link renamed over the old one.
    ASSERT_EQ(::symlink("important.txt", scratch.path("new-link").c_str()), 0);
    ASSERT_EQ(::rename(scratch.path("new-link").c_str(), scratch.path(kTableName).c_str()), 0);
    input.write(c.source);
    input.close();
    const RunResult result = finish_program(&program);

    EXPECT_EQ(result.out, kBanner + c.out_after_banner);
    EXPECT_EQ(read_file(scratch.path("important.txt")), "important");
    char target[64] = {};
    ASSERT_GT(::readlink(scratch.path(kTableName).c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "important.txt");
    EXPECT_FALSE(path_exists(scratch.path("build/VLDRES.STR.tmp")));
    if (result.exit_status == 0) {
      EXPECT_EQ(read_file(scratch.path("build/VLDRES.STR")), table_of(strings));
    } else {
      EXPECT_FALSE(path_exists(scratch.path("build/VLDRES.STR")));
    }
  }
#endif
}

// A directory renamed while the run writes in it is no longer where the table's name leads: the
// rename into it would leave the name dangling, so the run fails, and leaves the moved
// directory's old table as it was.
TEST(TableFileLinks, ADirectoryRenamedDuringTheRunIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << kNoFifos;
#else
  ScratchDir scratch;
  ASSERT_EQ(::mkdir(scratch.path("build").c_str(), 0755), 0);
  write_file(scratch.path("build/VLDRES.STR"), kOldTable);
  ASSERT_EQ(::symlink("build/VLDRES.STR", scratch.path(kTableName).c_str()), 0);
  FifoSource input(scratch.path(kSourceName));
  StartedProgram program = start_program(scratch.dir());
  ASSERT_TRUE(
      wait_until(program, [&] { return path_exists(scratch.path("build/VLDRES.STR.tmp")); }));
  ASSERT_EQ(::rename(scratch.path("build").c_str(), scratch.path("moved").c_str()), 0);
  input.write(lines_of(numbered_strings(kRequiredStrings)));
  input.close();
  const RunResult result = finish_program(&program);

  EXPECT_EQ(result.out, kBanner + std::string(kWriteError));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(scratch.path("moved/VLDRES.STR")), kOldTable);
  EXPECT_FALSE(path_exists(scratch.path("moved/VLDRES.STR.tmp")));
  char target[64] = {};
  ASSERT_GT(::readlink(scratch.path(kTableName).c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "build/VLDRES.STR");
#endif
}

// ---- What the replaced table keeps -------------------------------------------------------------

// The new table keeps the old one's permissions (POSIX's; Windows has but read-only, below); a
// table with a second name is rewritten in place, so that both names lead to the new table; a
// table the user may not write is refused.
TEST(TableFileReplace, KeepsPermissionsAndOtherNames) {
  namespace fs = std::filesystem;
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  const std::string compiled = table_of(strings);
#ifndef _WIN32
  {
    SCOPED_TRACE("permissions");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    write_file(scratch.path(kTableName), kOldTable);
    ASSERT_EQ(::chmod(scratch.path(kTableName).c_str(), 0640), 0);
    EXPECT_EQ(run_program(scratch.dir()).exit_status, 0);
    struct stat status;
    ASSERT_EQ(::stat(scratch.path(kTableName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(scratch.path(kTableName)), compiled);
  }
#endif
  {
    SCOPED_TRACE("a second name");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    write_file(scratch.path(kTableName), kOldTable);
    std::error_code error;
    fs::create_hard_link(scratch.path(kTableName), scratch.path("other.STR"), error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(run_program(scratch.dir()).exit_status, 0);
    EXPECT_EQ(read_file(scratch.path(kTableName)), compiled);
    EXPECT_EQ(read_file(scratch.path("other.STR")), compiled);
  }
  // Root may write any file on POSIX; Windows's read-only attribute holds for everyone.
#ifdef _WIN32
  const bool read_only_holds = true;
#else
  const bool read_only_holds = ::geteuid() != 0;
#endif
  if (read_only_holds) {
    SCOPED_TRACE("read-only table");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    write_file(scratch.path(kTableName), kOldTable);
    fs::permissions(scratch.path(kTableName),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult result = run_program(scratch.dir());
    EXPECT_EQ(result.out, kBanner + std::string(kCannotCreate));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(scratch.path(kTableName)), kOldTable);
  }
}

// In a sticky directory (as /tmp is) another user's table that this user may write cannot be
// replaced by a rename, nor deleted: it is written in place, as in a directory the user may not
// change, and keeps its owner. Only root can give the table to another user than the run's, so
// as root the program runs as nobody.
TEST(TableFileReplace, AnotherUsersTableInAStickyDirectoryIsWrittenInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no sticky directories";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only root runs the program as another user";
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings);
  ScratchDir scratch;
  ScratchDir bin;
  write_file(scratch.path(kSourceName), lines_of(strings));
  write_file(scratch.path(kTableName), kOldTable);
  ASSERT_EQ(::chmod(scratch.path(kSourceName).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(scratch.path(kTableName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(scratch.dir().c_str(), 01777), 0);
  RunOptions options;
  const std::string cannot_run = prepare_unprivileged_run(bin.dir(), scratch.dir(), &options);
  if (!cannot_run.empty()) GTEST_SKIP() << "nobody cannot run the program here: " << cannot_run;

  const RunResult result = run_program(scratch.dir(), options);

  EXPECT_EQ(result.out, kBanner + success_message(kRequiredStrings));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  struct stat status;
  ASSERT_EQ(::stat(scratch.path(kTableName).c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_FALSE(path_exists(scratch.path(kTableTempName)));
#endif
}

// With standard output closed, or a pipe that nobody reads, the messages are lost but not the
// table, and no message reaches the table through a reused descriptor.
TEST(TableFileReplace, StandardOutputThatNobodyReadsLeavesTheTableExact) {
  const std::vector<std::string> strings = numbered_strings(kRequiredStrings + 1);
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "a pipe without a reader");
    ScratchDir scratch;
    write_file(scratch.path(kSourceName), lines_of(strings));
    RunOptions options;
    options.stdout_closed = closed;
    StartedProgram program = start_program(scratch.dir(), options);
    close_descriptor(program.stdout_fd);
    program.stdout_fd = -1;
    const RunResult result = finish_program(&program);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(scratch.path(kTableName)), table_of(strings));
  }
}

}  // namespace
