// The streaming line iterator must give the compiler's lines, whatever the reader's block size,
// each placed where its bytes lie in the file: the bytes from one line's offset to the next
// one's are the line, with CR LF read as LF.
#include "source_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
      std::vector<uint8_t> copy(source);
      FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
      ASSERT_NE(file, nullptr);
      SourceLines lines;
      open_source_lines(file, &lines, block_size);
      size_t index = 0;
      while (next_source_line(&lines)) {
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
      EXPECT_FALSE(source_failed(lines.reader));
      EXPECT_EQ(index, reference.size()) << "block " << block_size;
      std::fclose(file);
    }
  }
}

}  // namespace
