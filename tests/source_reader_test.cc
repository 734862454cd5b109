// The line reader's fast paths against plain readings of the same rules: every scan path of the
// processor against the byte-at-a-time one, the views of next_source_line against the lines of
// the reference, and the compile loop that decodes those views in place against the reference
// decoder, each at several block sizes.
#include "source_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "escapes.h"
#include "memory_stream.h"
#include "product.h"
#include "reference.h"
#include "source_scan.h"
#include "string_table.h"
#include "table_compiler.h"

namespace {

const ScanPath kScanPaths[] = {ScanPath::kPlain, ScanPath::kSse2, ScanPath::kAvx2};

// Block sizes that put line ends, CR LF pairs and escapes on every kind of boundary: of a read,
// of a bitmap word, of the 64 bytes found without a loop.
const size_t kBlockSizes[] = {1, 3, 63, 64, 65, 4096, kSourceBlockSize};

std::vector<ScanPath> available_paths() {
  std::vector<ScanPath> paths;
  for (const ScanPath path : kScanPaths) {
    if (scan_path_available(path)) paths.push_back(path);
  }
  return paths;
}

const char* path_name(ScanPath path) {
  return path == ScanPath::kPlain ? "plain" : path == ScanPath::kSse2 ? "sse2" : "avx2";
}

// Reproducible pseudo-random numbers, the same on every platform.
struct Random {
  uint64_t state;
  uint32_t below(uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  }
};

// A source made of the bytes the line rules and the decoder look at, in runs of every length
// around 64, 128 and the line length limit: LF, CR LF, lone CRs, backslashes before every kind
// of escape and at line ends, NUL bytes, 0x1A inside and at the end.
std::string random_source(uint32_t seed, size_t size) {
  static const char* const kPieces[] = {
      "\n",  "\r\n", "\r",   "\\",  "\\x",  "\\x4", "\\x41", "\\1", "\\12",     "\\123",
      "\\n", "\\\\", "\\\"", "\\q", "\x1A", "x",    "ab",    " ",   "\xC3\xA9",
  };
  Random random{seed};
  std::string source;
  while (source.size() < size) {
    const uint32_t choice = random.below(40);
    if (choice < 19) {
      source += kPieces[choice];
    } else if (choice < 21) {
      source += '\0';
    } else if (choice < 23) {
      // Runs that end lines around the 64 bytes of a word and the 128 of a fixed copy, and
      // now and then past the line length limit.
      const uint32_t lengths[] = {40, 62, 63, 64, 65, 127, 128, 129, 200, 8190, 8191, 9000};
      source += std::string(lengths[random.below(12)], 'r');
    } else {
      source += static_cast<char>('a' + random.below(26));
    }
  }
  if (random.below(2) == 0) source += '\x1A';
  return source;
}

TEST(ScanSourceBytes, EveryPathMarksLfsBackslashesAndNuls) {
  Random random{7};
  std::vector<uint8_t> bytes(64 * 40);
  const uint8_t alphabet[] = {'\n', '\\', 0, 'a', '\r', 0x8A, 0xDC, 0x80, 0xFF, 0x1A};
  for (uint8_t& byte : bytes) byte = alphabet[random.below(sizeof alphabet)];
  std::vector<uint64_t> want_lf(40);
  std::vector<uint64_t> want_stop(40);
  for (size_t i = 0; i < bytes.size(); ++i) {
    want_lf[i / 64] |= static_cast<uint64_t>(bytes[i] == '\n') << (i % 64);
    want_stop[i / 64] |= static_cast<uint64_t>(bytes[i] == '\\' || bytes[i] == 0) << (i % 64);
  }
  for (const ScanPath path : available_paths()) {
    // From every offset into the bytes, so that no path relies on aligned loads.
    for (size_t offset = 0; offset < 64; offset += 7) {
      std::vector<uint64_t> lf(39, 0xA5A5);
      std::vector<uint64_t> stop(39, 0x5A5A);
      scan_source_bytes(path, bytes.data() + offset, 39, lf.data(), stop.data());
      for (size_t word = 0; word < 39; ++word) {
        const size_t at = word * 64 + offset;
        const auto expect = [&](const std::vector<uint64_t>& want) {
          const uint64_t low = want[at / 64] >> (at % 64);
          return at % 64 == 0 ? low : low | want[at / 64 + 1] << (64 - at % 64);
        };
        EXPECT_EQ(lf[word], expect(want_lf)) << path_name(path) << " offset " << offset;
        EXPECT_EQ(stop[word], expect(want_stop)) << path_name(path) << " offset " << offset;
      }
    }
  }
}

TEST(BitsFrom, GivesTheSixtyFourBitsFromAnyIndex) {
  const uint64_t bits[] = {0x8000000000000001ull, 0x0123456789ABCDEFull, 0xFFull};
  EXPECT_EQ(bits_from(bits, 0), bits[0]);
  EXPECT_EQ(bits_from(bits, 64), bits[1]);
  EXPECT_EQ(bits_from(bits, 63), 1u | bits[1] << 1);
  EXPECT_EQ(bits_from(bits, 68), bits[1] >> 4 | bits[2] << 60);
  EXPECT_EQ(find_set_bit(bits, 1, 200), 63u);
  EXPECT_EQ(find_set_bit(bits, 1, 63), 63u) << "a bit at or past `to` is not found";
  EXPECT_EQ(find_set_bit(bits, 129, 136), 129u);
  EXPECT_EQ(find_set_bit(bits, 136, 192), 192u);
}

// The lines of `bytes` as next_source_line hands them out, each as read_source_line would give
// it. After taking each line the caller scribbles over its text and the byte behind it, as the
// view allows, so that a reader that still needed those bytes goes wrong.
std::vector<std::string> read_views(const std::string& bytes, size_t block_size, ScanPath path,
                                    bool* clean_end) {
  MemorySource device{bytes};
  FILE* file = open_memory_source(&device);
  SourceReader source = make_source_reader(file, block_size, path);
  std::vector<std::string> lines;
  SourceLineView view;
  while (!source_at_end(source) && next_source_line(source, &view)) {
    std::string line(reinterpret_cast<const char*>(view.text), view.text_length);
    if (view.ends_with_lf) line += '\n';
    EXPECT_EQ(line.size(), source.line_length);
    lines.push_back(line);
    std::memset(view.text, '\\', view.text_length + 1);
  }
  *clean_end = !source_failed(source);
  std::fclose(file);
  return lines;
}

TEST(NextSourceLine, ViewsAreTheReferenceLinesAtEveryPathAndBlockSize) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string source = random_source(seed, seed < 10 ? 3000 : 40000);
    const std::vector<std::string> expected = reference_lines(source);
    for (const ScanPath path : available_paths()) {
      for (const size_t block_size : kBlockSizes) {
        bool clean_end = false;
        EXPECT_TRUE(read_views(source, block_size, path, &clean_end) == expected)
            << "seed " << seed << ", " << path_name(path) << ", block size " << block_size;
        EXPECT_TRUE(clean_end);
      }
    }
  }
}

TEST(ReadSourceLine, CopiesTheViewsOfEveryPath) {
  const std::string source = random_source(99, 30000);
  const std::vector<std::string> expected = reference_lines(source);
  for (const ScanPath path : available_paths()) {
    MemorySource device{source};
    FILE* file = open_memory_source(&device);
    SourceReader reader = make_source_reader(file, 4096, path);
    std::vector<std::string> lines;
    uint8_t line[kLineBufferSize];
    while (!source_at_end(reader) && read_source_line(reader, line)) {
      ASSERT_EQ(line[reader.line_length], '\0');
      lines.emplace_back(reinterpret_cast<const char*>(line), reader.line_length);
    }
    std::fclose(file);
    EXPECT_TRUE(lines == expected) << path_name(path);
  }
}

// The string area the reference makes of `source`.
std::string reference_strings(const std::string& source) {
  std::string strings;
  for (const std::string& line : reference_lines(source)) {
    strings += reference_decode(reference_line_text(line));
    strings += '\0';
  }
  return strings;
}

TEST(CompileTable, DecodesInPlaceAsTheReferenceAtEveryPathAndBlockSize) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // Enough lines to pass the count, and more than two table blocks of strings.
    const std::string source =
        std::string(kExpectedStringCount, '\n') + random_source(seed, seed < 4 ? 5000 : 600000);
    const std::string strings = reference_strings(source);
    for (const ScanPath path : available_paths()) {
      for (const size_t block_size : kBlockSizes) {
        MemorySource source_device{source};
        MemoryTable table_device;
        FILE* source_file = open_memory_source(&source_device);
        FILE* table_file = open_memory_table(&table_device);
        SourceReader reader = make_source_reader(source_file, block_size, path);
        const CompileResult result = compile_table(reader, table_file);
        std::fclose(table_file);
        std::fclose(source_file);
        const std::string where = "seed " + std::to_string(seed) + ", " + path_name(path) +
                                  ", block size " + std::to_string(block_size);
        ASSERT_EQ(result.status, CompileStatus::kOk) << where;
        EXPECT_EQ(result.data_bytes, strings.size()) << where;
        const std::string table = bytes_of(table_device.bytes);
        EXPECT_TRUE(table.size() == kHeaderSize + strings.size() &&
                    table.compare(kHeaderSize, std::string::npos, strings) == 0)
            << where;
      }
    }
  }
}

// A table device that keeps where each write landed and how long it was.
struct WriteLog {
  std::vector<std::pair<uint64_t, size_t>> writes;
  uint64_t position = 0;
};

ssize_t log_write(void* cookie, const char*, size_t size) {
  auto* log = static_cast<WriteLog*>(cookie);
  log->writes.emplace_back(log->position, size);
  log->position += size;
  return static_cast<ssize_t>(size);
}

int log_seek(void* cookie, off64_t* offset, int whence) {
  auto* log = static_cast<WriteLog*>(cookie);
  if (whence != SEEK_SET) return -1;
  log->position = static_cast<uint64_t>(*offset);
  return 0;
}

// The file system takes whole blocks at block offsets cheapest: behind the header, every write
// of strings but the last is a full block that ends at a multiple of the block size, and the
// header comes last, in one write.
TEST(CompileTable, WritesWholeBlocksAtBlockOffsets) {
  const std::string source = std::string(kExpectedStringCount, '\n') + random_source(5, 900000);
  WriteLog log;
  cookie_io_functions_t functions{};
  functions.write = log_write;
  functions.seek = log_seek;
  FILE* table = fopencookie(&log, "wb", functions);
  std::setvbuf(table, nullptr, _IONBF, 0);  // as the program writes its table
  MemorySource source_device{source};
  FILE* source_file = open_memory_source(&source_device);
  SourceReader reader = make_source_reader(source_file);
  ASSERT_EQ(compile_table(reader, table).status, CompileStatus::kOk);
  std::fclose(table);
  std::fclose(source_file);
  ASSERT_GE(log.writes.size(), 4u) << "a table of several blocks";
  EXPECT_EQ(log.writes.back(), std::make_pair(uint64_t{0}, size_t{kHeaderSize}));
  EXPECT_EQ(log.writes.front(),
            std::make_pair(uint64_t{kHeaderSize}, kTableBlockSize - kHeaderSize));
  for (size_t i = 1; i + 2 < log.writes.size(); ++i) {
    EXPECT_EQ(log.writes[i], std::make_pair(uint64_t{i * kTableBlockSize}, kTableBlockSize));
  }
}

TEST(EscapeDigits, AgreeWithTheirAlphabets) {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<uint8_t>(byte);
    const uint8_t upper = value >= 'a' && value <= 'z' ? value - 'a' + 'A' : value;
    EXPECT_EQ(hex_digit_value(value), index_of_char(kHexDigits, upper)) << byte;
    EXPECT_EQ(decimal_digit_value(value), index_of_char(kDecimalDigits, value)) << byte;
  }
}

}  // namespace
