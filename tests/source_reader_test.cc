// The line reader against plain readings of the same rules: the views of next_block_line
// against the lines of the reference on every scan path and at several block sizes, and the
// line rules through read_source_line at every block size.
#include "source_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "detail/source_cursor.h"
#include "line_sources.h"
#include "memory_device.h"
#include "reference.h"
#include "scan_paths.h"

namespace {

// The lines of `bytes` as next_block_line hands them out, each as read_source_line would give
// it. After taking each line the caller scribbles over its text and the byte behind it, as the
// view allows, so that a reader that still needed those bytes goes wrong.
std::vector<std::string> read_views(const std::string& bytes, size_t block_size, ScanPath path,
                                    SourceRead* last) {
  MemorySource device{bytes};
  const SourceDevice file = memory_source_device(&device);
  SourceReader source = make_source_reader(file, block_size, path);
  std::vector<std::string> lines;
  BlockLine view;
  while ((*last = next_block_line(source, &view)).status == SourceReadStatus::kLine) {
    std::string line(reinterpret_cast<const char*>(view.text), view.text_length);
    if (view.ends_with_lf) line += '\n';
    EXPECT_EQ(line.size(), source_line_length(source));
    lines.push_back(line);
    std::memset(view.text, '\\', view.text_length + 1);
  }
  return lines;
}

TEST(NextBlockLine, ViewsAreTheReferenceLinesAtEveryPathAndBlockSize) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string source = random_line_source(seed, seed < 10 ? 3000 : 40000);
    const std::vector<std::string> expected = reference_lines(source);
    for (const ScanPath path : available_scan_paths()) {
      for (const size_t block_size : kBoundaryBlockSizes) {
        SourceRead last{};
        EXPECT_TRUE(read_views(source, block_size, path, &last) == expected)
            << "seed " << seed << ", " << scan_path_name(path) << ", block size " << block_size;
        EXPECT_EQ(last.status, SourceReadStatus::kEnd);
        EXPECT_EQ(last.error, 0);
      }
    }
  }
}

TEST(ReadSourceLine, CopiesTheViewsOfEveryPath) {
  const std::string source = random_line_source(99, 30000);
  const std::vector<std::string> expected = reference_lines(source);
  for (const ScanPath path : available_scan_paths()) {
    MemorySource device{source};
    const SourceDevice file = memory_source_device(&device);
    SourceReader reader = make_source_reader(file, 4096, path);
    std::vector<std::string> lines;
    uint8_t line[kLineBufferSize];
    while (read_source_line(reader, line).status == SourceReadStatus::kLine) {
      ASSERT_EQ(line[source_line_length(reader)], '\0');
      lines.emplace_back(reinterpret_cast<const char*>(line), source_line_length(reader));
    }
    EXPECT_TRUE(lines == expected) << scan_path_name(path);
  }
}

// ---- The line rules through read_source_line, at every block size -------------------------

// Block sizes that put every line end, CR LF pair and final 0x1A on a block boundary somewhere,
// and the size the program uses.
const size_t kLineBlockSizes[] = {1, 2, 3, 7, 4096, kSourceBlockSize};

struct ReadResult {
  std::vector<std::string> lines;  // each as read, LF and NUL bytes included
  std::vector<bool> at_end_after;  // the end flag after each line
  std::vector<uint64_t> offsets;   // source_offset after each line
  SourceRead last{SourceReadStatus::kLine, 0};  // the read that gave no line
  SourceRead again{SourceReadStatus::kLine, 0};  // a read after that one
};

// Reads `bytes` line by line until a read gives no line, and once more.
ReadResult read_all(const std::string& bytes, size_t block_size, size_t fail_after = SIZE_MAX) {
  MemorySource device{bytes, fail_after};
  const SourceDevice file = memory_source_device(&device);
  SourceReader source = make_source_reader(file, block_size);
  ReadResult result;
  uint8_t line[kLineBufferSize];
  while ((result.last = read_source_line(source, line)).status == SourceReadStatus::kLine) {
    EXPECT_EQ(line[source_line_length(source)], '\0') << "no NUL behind the line";
    result.lines.emplace_back(reinterpret_cast<char*>(line), source_line_length(source));
    result.at_end_after.push_back(source_at_end(source));
    result.offsets.push_back(source_offset(source));
  }
  EXPECT_EQ(source_line_length(source), 0u) << "a line length after the last line";
  result.again = read_source_line(source, line);
  return result;
}

// Lines as their lengths and escaped first bytes, short enough to read in a failure message.
std::string summarize(const std::vector<std::string>& lines) {
  std::string text = "[";
  for (const std::string& line : lines) {
    text += std::to_string(line.size()) + ":\"";
    for (size_t i = 0; i < line.size() && i < 12; ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, byte >= 0x20 && byte < 0x7F ? "%c" : "\\x%02X", byte);
      text += hex;
    }
    text += line.size() > 12 ? "...\" " : "\" ";
  }
  return text + "]";
}

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

std::string repeat(size_t count, char byte) { return std::string(count, byte); }

const std::vector<LineCase>& line_cases() {
  static const std::vector<LineCase> cases = {
      {"empty file", "", {}},
      {"LF lines", "a\nbc\n", {"a\n", "bc\n"}},
      {"last line without LF", "a\nbc", {"a\n", "bc"}},
      {"CR LF reads as LF", "a\r\nbc\r\n", {"a\n", "bc\n"}},
      {"mixed line ends", "a\r\nb\nc\r\n", {"a\n", "b\n", "c\n"}},
      {"CR CR LF keeps one CR", "abc\r\r\n", {"abc\r\n"}},
      {"lone CR is data", "a\rb\n", {"a\rb\n"}},
      {"lines ended by CR alone are one line", "a\rb\rc\r", {"a\rb\rc\r"}},
      {"CR as last byte stays", "a\nb\r", {"a\n", "b\r"}},
      {"LF CR: the CR begins the next line", "a\n\rb\n", {"a\n", "\rb\n"}},
      {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
      {"final 0x1A after LF adds nothing", "a\n\x1A", {"a\n"}},
      {"final 0x1A ends the last line", "a\nb\x1A", {"a\n", "b"}},
      {"0x1A before LF is data", "a\x1A\n", {"a\x1A\n"}},
      {"0x1A inside a line is data",
       "a\x1A"
       "b\n",
       {"a\x1A"
        "b\n"}},
      {"two final 0x1A: the first is data", "a\n\x1A\x1A", {"a\n", "\x1A"}},
      {"only 0x1A", "\x1A", {}},
      {"CR then final 0x1A", "a\r\x1A", {"a\r"}},
      {"NUL does not end a line",
       std::string("a\0b\n\0\n", 6),
       {std::string("a\0b\n", 4), std::string("\0\n", 2)}},
      {"line of 8190 bytes", repeat(8190, 'x') + "\n", {repeat(8190, 'x') + "\n"}},
      {"line of 8191 bytes", repeat(8191, 'x') + "\n", {repeat(8191, 'x'), "\n"}},
      {"line of 10000 bytes",
       repeat(10000, 'x') + "\n",
       {repeat(8191, 'x'), repeat(1809, 'x') + "\n"}},
      {"CR LF counts as one byte at the limit",
       repeat(8190, 'x') + "\r\n",
       {repeat(8190, 'x') + "\n"}},
      {"CR at the limit before another byte",
       repeat(8190, 'x') + "\ry\n",
       {repeat(8190, 'x') + "\r", "y\n"}},
      {"CR LF right behind a full line", repeat(8191, 'x') + "\r\n", {repeat(8191, 'x'), "\n"}},
      {"full line then final 0x1A", repeat(8191, 'x') + "\x1A", {repeat(8191, 'x')}},
      {"only the CR before the LF folds in a run of CRs",
       repeat(3, 'a') + std::string(9000, '\r') + "\n",
       {repeat(3, 'a') + std::string(8188, '\r'), std::string(811, '\r') + "\n"}},
  };
  return cases;
}

TEST(ReadSourceLine, SplitsLinesAtEveryBlockSize) {
  for (const LineCase& c : line_cases()) {
    for (size_t block_size : kLineBlockSizes) {
      const ReadResult result = read_all(c.input, block_size);
      EXPECT_TRUE(result.lines == c.lines)
          << c.name << ", block size " << block_size << ": got " << summarize(result.lines)
          << ", want " << summarize(c.lines);
      EXPECT_EQ(result.last.status, SourceReadStatus::kEnd) << c.name;
      EXPECT_EQ(result.last.error, 0) << c.name;
      EXPECT_EQ(result.again.status, SourceReadStatus::kEnd) << c.name;
    }
  }
}

// Callers may keep data of their own behind the line, so a read writes the line and its NUL
// and nothing else.
TEST(ReadSourceLine, WritesNothingBehindTheLinesNul) {
  std::vector<LineCase> cases = line_cases();
  // Lines short and long, one after another, so that bytes behind a line's LF are in reach.
  std::string runs;
  for (int i = 0; i < 200; ++i) {
    runs += "ok\n" + repeat(static_cast<size_t>(i % 70), 'r') + "\r\nthird line, of 28 bytes\n";
  }
  cases.push_back(LineCase{"runs of lines", runs, {}});
  for (const LineCase& c : cases) {
    for (size_t block_size : kLineBlockSizes) {
      MemorySource device{c.input};
      const SourceDevice file = memory_source_device(&device);
      SourceReader source = make_source_reader(file, block_size);
      uint8_t line[kLineBufferSize];
      for (;;) {
        std::memset(line, 0xEE, sizeof line);
        if (read_source_line(source, line).status != SourceReadStatus::kLine) break;
        const size_t behind = source_line_length(source) + 1;
        const std::string rest(reinterpret_cast<char*>(line) + behind, kLineBufferSize - behind);
        EXPECT_EQ(rest, std::string(kLineBufferSize - behind, '\xEE'))
            << c.name << ", block size " << block_size << ", line of "
            << source_line_length(source);
      }
    }
  }
}

// The file bytes between one line's offset and the next are that line as it stands in the file:
// its CR LF where it reads LF, and a final 0x1A with the last line.
TEST(ReadSourceLine, OffsetsTraceEachLineBackToTheFile) {
  for (const LineCase& c : line_cases()) {
    for (size_t block_size : kLineBlockSizes) {
      const ReadResult result = read_all(c.input, block_size);
      uint64_t start = 0;
      for (size_t i = 0; i < result.lines.size(); ++i) {
        const uint64_t end = result.offsets[i];
        ASSERT_LE(start, end) << c.name;
        ASSERT_LE(end, c.input.size()) << c.name;
        std::string raw = c.input.substr(start, end - start);
        if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) {
          raw.erase(raw.size() - 2, 1);
        }
        if (end == c.input.size() && !raw.empty() && raw.back() == '\x1A' &&
            raw != result.lines[i]) {
          raw.pop_back();
        }
        EXPECT_TRUE(raw == result.lines[i])
            << c.name << ", block size " << block_size << ", line " << i;
        start = end;
      }
      // Behind the last line there is nothing left but a final 0x1A.
      const std::string rest = c.input.substr(start);
      EXPECT_TRUE(rest.empty() || rest == "\x1A") << c.name << ", block size " << block_size;
    }
  }
}

TEST(ReadSourceLine, EndFlagIsSetOnlyByAReadThatFindsNoByte) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<bool> at_end_after;
  };
  const Case cases[] = {
      // A read that stops at an LF leaves the flag clear, even at the end of the file.
      {"ends with LF", "a\nb\n", {false, false}},
      {"last line without LF sets it while read", "a\nb", {false, true}},
      {"final 0x1A counts as no byte", "a\nb\x1A", {false, true}},
      {"a full line stops at the limit", repeat(8191, 'x'), {false}},
  };
  for (const Case& c : cases) {
    for (size_t block_size : kLineBlockSizes) {
      EXPECT_EQ(read_all(c.input, block_size).at_end_after, c.at_end_after)
          << c.name << ", block size " << block_size;
    }
  }
}

TEST(ReadSourceLine, ReportsAFailedReadAndNotTheEnd) {
  const std::string input = "first\nsecond\nthird\n";
  for (size_t fail_after = 0; fail_after < input.size(); ++fail_after) {
    for (size_t block_size : {size_t{1}, size_t{4}, kSourceBlockSize}) {
      const ReadResult result = read_all(input, block_size, fail_after);
      EXPECT_EQ(result.last.status, SourceReadStatus::kFailed) << "failing after " << fail_after;
      EXPECT_EQ(result.last.error, EIO) << "failing after " << fail_after << " bytes";
      EXPECT_EQ(result.again.status, SourceReadStatus::kFailed) << "failing after " << fail_after;
      EXPECT_EQ(result.again.error, EIO) << "failing after " << fail_after << " bytes";
      // Only lines read in full before the failure come back, in their order.
      const std::vector<std::string> whole = {"first\n", "second\n", "third\n"};
      ASSERT_LE(result.lines.size(), whole.size());
      size_t end = 0;
      for (size_t i = 0; i < result.lines.size(); ++i) {
        EXPECT_EQ(result.lines[i], whole[i]) << "failing after " << fail_after << " bytes";
        end += whole[i].size();
      }
      EXPECT_LE(end, fail_after) << "a line came back that the read never gave in full";
    }
  }
}

// A device that fails a read and then gives bytes again: the reader does not read on past the
// failure, whose bytes it lost, so no line from behind the gap comes back as if it followed.
TEST(ReadSourceLine, ReadsNothingPastAFailureWhenTheDeviceRecovers) {
  const std::string input = "first\nsecond\nthird line\n4\n\nsixth, the longest one\nlast";
  for (size_t fail_after = 0; fail_after < input.size(); ++fail_after) {
    for (size_t block_size : kLineBlockSizes) {
      MemorySource device{input, fail_after};
      SourceReader source = make_source_reader(memory_source_device(&device), block_size);
      uint8_t line[kLineBufferSize];
      SourceRead read{};
      while ((read = read_source_line(source, line)).status == SourceReadStatus::kLine) {
      }
      ASSERT_EQ(read.status, SourceReadStatus::kFailed) << "failing after " << fail_after;
      device.fail_after = SIZE_MAX;
      for (int retry = 0; retry < 3; ++retry) {
        const SourceRead later = read_source_line(source, line);
        EXPECT_EQ(later.status, SourceReadStatus::kFailed)
            << "failing after " << fail_after << ", block size " << block_size;
        EXPECT_EQ(later.error, EIO) << "failing after " << fail_after;
      }
      BlockLine view;
      EXPECT_EQ(next_block_line(source, &view).status, SourceReadStatus::kFailed);
    }
  }
}

}  // namespace
