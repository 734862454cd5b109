// The streaming line iterator must give the compiler's lines, whatever the reader's block size,
// each placed where its bytes lie in the file: the bytes from one line's offset to the next
// one's are the line, with CR LF read as LF.
#include "source_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "escapes.h"
#include "in_memory.h"
#include "memory_device.h"
#include "round_trip.h"
#include "source_reader.h"

namespace {

// The line that the file's bytes from `begin` to `end` read as.
std::vector<uint8_t> line_from_file(const std::vector<uint8_t>& file, size_t begin, size_t end) {
  std::vector<uint8_t> line;
  for (size_t i = begin; i < end; ++i) {
    if (file[i] == kCr && i + 1 < end && file[i + 1] == kLf) continue;
    line.push_back(file[i]);
  }
  // The file's very last byte is no part of any line when it is a 0x1A.
  if (end == file.size() && !line.empty() && line.back() == kEndMarker) line.pop_back();
  return line;
}

TEST(SourceLines, PlacesEveryLineAtEveryBlockSize) {
  const std::string full(kMaxLineLength, 'a');
  std::vector<std::vector<uint8_t>> sources = {random_source(1), random_source(2)};
  for (const std::string& text : {std::string("ab\r\ncd\r\r\n\x1A"), std::string("a\0b\rc\n", 6),
                                  full + "\r\nx\x1A\x1A", full.substr(1) + "\r\n" + full + full}) {
    sources.emplace_back(text.begin(), text.end());
  }
  for (const std::vector<uint8_t>& source : sources) {
    std::vector<SourceLine> reference;
    ASSERT_TRUE(split_source_lines(source, &reference));
    for (const size_t block_size : {1, 2, 3, 5, 4096}) {
      MemorySource file{std::string(source.begin(), source.end())};
      SourceLines lines;
      open_source_lines(memory_source_device(&file), &lines, block_size);
      size_t index = 0;
      SourceRead read{};
      while ((read = next_source_line(&lines)).status == SourceReadStatus::kLine) {
        ASSERT_LT(index, reference.size());
        const SourceLine& want = reference[index];
        const LineView line = line_view(lines);
        EXPECT_EQ(std::vector<uint8_t>(line.bytes, line.bytes + line.length), want.bytes);
        EXPECT_EQ(line.line_number, want.line_number) << "line " << index;
        EXPECT_EQ(line.column, want.column) << "line " << index;
        EXPECT_EQ(line.file_offset, want.file_offset) << "line " << index;
        EXPECT_EQ(line.ends_at_lf, want.ends_at_lf) << "line " << index;
        const size_t next =
            index + 1 < reference.size() ? reference[index + 1].file_offset : source.size();
        EXPECT_EQ(line_from_file(source, want.file_offset, next), want.bytes)
            << "block " << block_size << ", line " << index;
        ++index;
      }
      EXPECT_EQ(read.status, SourceReadStatus::kEnd) << "block " << block_size;
      EXPECT_EQ(index, reference.size()) << "block " << block_size;
    }
  }
}

// Where split_source_lines places a line, and its length.
struct Place {
  uint32_t line;
  uint32_t column;
  size_t length;
  bool ends_at_lf;
};

TEST(SplitSourceLines, PlacesEachLineWhereAnEditorShowsIt) {
  const std::string full(kMaxLineLength, 'a');
  const struct {
    const char* comment;
    std::string source;
    std::vector<Place> places;
  } kCases[] = {
      {"LF and CR LF", "ab\ncd\r\ne", {{1, 1, 3, true}, {2, 1, 3, true}, {3, 1, 1, false}}},
      {"CR CR LF keeps one CR", "ab\r\r\nc", {{1, 1, 4, true}, {2, 1, 1, false}}},
      {"a lone CR is no line end", "ab\rcd\n", {{1, 1, 6, true}}},
      {"a NUL is no line end", std::string("a\0b\nc", 5), {{1, 1, 4, true}, {2, 1, 1, false}}},
      {"a final 0x1A is not read", "ab\n\x1A", {{1, 1, 3, true}}},
      {"two 0x1A at the end", "ab\n\x1A\x1A", {{1, 1, 3, true}, {2, 1, 1, false}}},
      {"a long line is split and keeps its number",
       full + "bc\nd",
       {{1, 1, kMaxLineLength, false}, {1, 8192, 3, true}, {2, 1, 1, false}}},
      {"a full line and its LF give an empty line",
       full + "\r\nx",
       {{1, 1, kMaxLineLength, false}, {1, 8192, 1, true}, {2, 1, 1, false}}},
      {"a CR LF pair at the limit ends the line",
       full.substr(1) + "\r\nx",
       {{1, 1, kMaxLineLength, true}, {2, 1, 1, false}}},
      {"twice the limit",
       full + full + "\n",
       {{1, 1, kMaxLineLength, false}, {1, 8192, kMaxLineLength, false}, {1, 16383, 1, true}}},
  };
  for (const auto& c : kCases) {
    std::vector<SourceLine> lines;
    ASSERT_TRUE(split_source_lines(std::vector<uint8_t>(c.source.begin(), c.source.end()), &lines))
        << c.comment;
    ASSERT_EQ(lines.size(), c.places.size()) << c.comment;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].line_number, c.places[i].line) << c.comment << ", line " << i;
      EXPECT_EQ(lines[i].column, c.places[i].column) << c.comment << ", line " << i;
      EXPECT_EQ(lines[i].bytes.size(), c.places[i].length) << c.comment << ", line " << i;
      EXPECT_EQ(lines[i].ends_at_lf, c.places[i].ends_at_lf) << c.comment << ", line " << i;
    }
  }
}

// The flat store of a source's strings gives each line's string as the compiler makes it: its
// text up to a NUL or the line end, decoded as decode_escapes decodes it, at the line's place,
// whether it was read from a device or from bytes in memory.
TEST(SourceStrings, HoldsEachLinesStringAsTheCompilerMakesIt) {
  const std::string full(kMaxLineLength, 'a');
  std::vector<std::vector<uint8_t>> sources = {random_source(3), random_source_with_zeros(4), {}};
  for (const std::string& text : {std::string("plain\r\n\\t tab\r\na") + '\0' + "b\\n\nlast\\",
                                  full + "\\x41" + full + "\n", std::string("\n\n\\0\n")}) {
    sources.emplace_back(text.begin(), text.end());
  }
  for (const std::vector<uint8_t>& source : sources) {
    std::vector<SourceLine> lines;
    ASSERT_TRUE(split_source_lines(source, &lines));
    SourceStrings from_memory;
    ASSERT_TRUE(read_source_strings(source, &from_memory));
    MemorySource file{std::string(source.begin(), source.end())};
    SourceStrings from_stream;
    ASSERT_EQ(read_source_strings(memory_source_device(&file), &from_stream).status,
              SourceStringsRead::kRead);
    ASSERT_EQ(string_count(from_memory), lines.size());
    ASSERT_EQ(string_count(from_stream), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const SourceLine& line = lines[i];
      const std::vector<uint8_t> spelling = string_text(LineView{
          line.bytes.data(), line.bytes.size(), line.line_number, line.column, 0, line.ends_at_lf});
      std::vector<uint8_t> decoded(spelling);
      decoded.push_back(0);
      decoded.resize(static_cast<size_t>(decode_escapes(decoded.data())));
      const bool cut = spelling.size() < line.bytes.size() && line.bytes[spelling.size()] == 0;
      const bool split = i > 0 && !lines[i - 1].ends_at_lf;
      for (const SourceStrings* strings : {&from_memory, &from_stream}) {
        const SourceString string = string_at(*strings, i);
        EXPECT_EQ(bytes_of(string.spelling), spelling) << "string " << i;
        EXPECT_EQ(bytes_of(string.decoded), decoded) << "string " << i;
        EXPECT_EQ(string.line, line.line_number) << "string " << i;
        EXPECT_EQ(string.column, line.column) << "string " << i;
        EXPECT_EQ(string.cut_by_nul, cut) << "string " << i;
        EXPECT_EQ(string.split_before, split) << "string " << i;
      }
    }
  }
}

// A read that fails anywhere, in the first block, between lines or at the last byte, leaves
// the strings as they were: a command never works on part of a source.
TEST(SourceStrings, AFailedReadLeavesTheStringsAsTheyWere) {
  const std::vector<uint8_t> source = random_source(5);
  SourceStrings before;
  ASSERT_TRUE(read_source_strings(std::vector<uint8_t>{'k', 'e', 'p', 't', '\n'}, &before));
  for (const size_t fail_after : {size_t{0}, size_t{1}, source.size() / 2, source.size() - 1}) {
    MemorySource file{std::string(source.begin(), source.end()), fail_after};
    SourceStrings strings = before;
    const SourceStringsResult read = read_source_strings(memory_source_device(&file), &strings);
    EXPECT_EQ(read.status, SourceStringsRead::kFailed) << fail_after;
    EXPECT_EQ(read.error, EIO) << fail_after;
    EXPECT_EQ(strings.bytes, before.bytes) << fail_after;
    EXPECT_EQ(string_count(strings), string_count(before)) << fail_after;
  }
}

}  // namespace
