// The output's writer thread on the system's own descriptors: the blocks arrive whole and in
// the order handed over, a descriptor it cannot write gets no writer, and a write that fails is
// reported at the next hand-over and ends the writing.
#include "stream_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "table_writer.h"

namespace {

std::string read_whole(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char chunk[65536];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

TEST(StreamWriter, WritesEveryBlockWholeAndInTurn) {
  if (!write_selection().features.thread) GTEST_SKIP() << "the thread is forced off";
  ScratchDir scratch;
  const std::string path = scratch.path("out");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  StreamWriter* writer = start_stream_writer(fd);
  ASSERT_NE(writer, nullptr);
  // Two blocks taking turns, as the output layer uses them, of sizes from none to 1 MiB.
  std::vector<std::string> blocks(2);
  std::string expected;
  const size_t sizes[] = {1, 0, 4096, 300000, 7, 1 << 20, 65536, 3};
  size_t turn = 0;
  for (const size_t size : sizes) {
    std::string& block = blocks[turn % 2];
    block.assign(size, static_cast<char>('a' + turn));
    expected += block;
    EXPECT_EQ(hand_to_stream_writer(writer, block.data(), block.size()), 0) << size;
    // The other block is free again once the next one is handed over.
    ++turn;
  }
  EXPECT_EQ(wait_for_stream_writer(writer), 0);
  EXPECT_EQ(stop_stream_writer(writer), 0);
  ::close(fd);
  EXPECT_TRUE(read_whole(path) == expected);
}

TEST(StreamWriter, RefusesADescriptorItCannotWrite) {
  ScratchDir scratch;
  const std::string path = scratch.path("in");
  const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(made, 0);
  ::close(made);
  const int read_only = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(read_only, 0);
  EXPECT_EQ(start_stream_writer(read_only), nullptr);
  ::close(read_only);
  EXPECT_EQ(start_stream_writer(read_only), nullptr);  // closed now
  EXPECT_EQ(stop_stream_writer(nullptr), 0);
}

TEST(StreamWriter, AFailedWriteIsReportedAtTheNextHandOverAndEndsTheWriting) {
  if (!write_selection().features.thread) GTEST_SKIP() << "the thread is forced off";
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full to fail a write";
  StreamWriter* writer = start_stream_writer(fd);
  ASSERT_NE(writer, nullptr);
  const std::string block(100000, 'x');
  EXPECT_EQ(hand_to_stream_writer(writer, block.data(), block.size()), 0);
  EXPECT_EQ(hand_to_stream_writer(writer, block.data(), block.size()), ENOSPC);
  // Kept: every later call says the same, and nothing more is handed over.
  EXPECT_EQ(wait_for_stream_writer(writer), ENOSPC);
  EXPECT_EQ(hand_to_stream_writer(writer, block.data(), block.size()), ENOSPC);
  EXPECT_EQ(stop_stream_writer(writer), ENOSPC);
  ::close(fd);
}

}  // namespace
