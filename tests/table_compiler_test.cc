// One compilation on devices: the table it writes for every kind of line, at every block size
// and on every scan path (its strings decoded in place, against the reference decoder), the
// writes it makes, and how it stops at a failing device or read.
#include "table_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "line_sources.h"
#include "memory_device.h"
#include "product.h"
#include "reference.h"
#include "scan_bits.h"
#include "scan_paths.h"
#include "source_reader.h"
#include "string_table.h"

namespace {

struct Compiled {
  CompileResult result;
  std::string table;
};

Compiled compile(const std::string& source_bytes, MemoryTable device = MemoryTable{},
                 size_t fail_after = SIZE_MAX, size_t block_size = kSourceBlockSize) {
  const CompileResult result = compile_on_memory(source_bytes, &device, fail_after, block_size);
  return Compiled{result, bytes_of(device.bytes)};
}

std::string header(uint32_t string_count, size_t data_bytes) {
  return table_header(string_count, static_cast<uint32_t>(data_bytes));
}

TEST(CompileTable, WritesTheExpectedTable) {
  struct Case {
    const char* name;
    std::string source;
    uint32_t string_count;
    std::string strings;
  };
  const std::string filler = repeated(991, "\n");
  const std::string filler_strings(991, '\0');
  const Case cases[] = {
      {"992 empty lines", repeated(992, "\n"), 992, std::string(992, '\0')},
      {"string then empty string", "abc\n" + filler, 992, std::string("abc\0", 4) + filler_strings},
      {"escapes decoded, NUL escape kept", "ab\\0cd\r\n" + filler, 992,
       std::string("ab\0cd\0", 6) + filler_strings},
      {"NUL byte cuts the line", std::string("ab\0cd\n", 6) + filler, 992,
       std::string("ab\0", 3) + filler_strings},
      {"line starting with NUL is empty", std::string("\0\\x41\n", 6) + filler, 992,
       std::string(992, '\0')},
      {"only the LF is removed", "abc\r\r\n" + filler, 992,
       std::string("abc\r\0", 5) + filler_strings},
      {"decoded control bytes are stored as they are", "\\n\\r\\255\n" + filler, 992,
       std::string("\n\r\xFF\0", 4) + filler_strings},
      {"last line without LF", filler + "end", 992, filler_strings + std::string("end\0", 4)},
      {"a trailing empty line is one more string", repeated(992, "\n") + "\n", 993,
       std::string(993, '\0')},
      {"a long line is two strings", std::string(10000, 'x') + "\n" + repeated(990, "\n"), 992,
       std::string(8191, 'x') + std::string(1, '\0') + std::string(1809, 'x') +
           std::string(991, '\0')},
  };
  for (const Case& c : cases) {
    const Compiled compiled = compile(c.source);
    EXPECT_EQ(compiled.result.status, CompileStatus::kOk) << c.name;
    EXPECT_EQ(compiled.result.string_count, c.string_count) << c.name;
    EXPECT_EQ(compiled.result.data_bytes, c.strings.size()) << c.name;
    EXPECT_EQ(compiled.table, header(c.string_count, c.strings.size()) + c.strings) << c.name;
  }
}

TEST(CompileTable, StopsAtTheFirstFailure) {
  MemoryTable unseekable;
  unseekable.seekable = false;
  MemoryTable small_device;
  small_device.capacity = 1000;
  MemoryTable header_refused;
  header_refused.writes_allowed = 1;
  struct Case {
    const char* name;
    std::string source;
    MemoryTable device;
    size_t fail_after;
    CompileStatus status;
    uint32_t string_count;
  };
  // More than a table block of 256 KiB, so that a block goes out while strings are appended.
  const std::string long_lines = repeated(992, std::string(400, 'y') + "\n");
  // How many strings go through before a failing write or read depends on the buffer sizes.
  constexpr uint32_t kSomeStrings = UINT32_MAX;
  const Case cases[] = {
      {"empty source", "", MemoryTable{}, SIZE_MAX, CompileStatus::kTooFewStrings, 0},
      {"991 strings", repeated(991, "\n"), MemoryTable{}, SIZE_MAX, CompileStatus::kTooFewStrings,
       991},
      {"output cannot seek", repeated(992, "\n"), unseekable, SIZE_MAX, CompileStatus::kSeekError,
       0},
      // A full block of strings goes out onto a full device while they are appended.
      {"device full while writing strings", long_lines, small_device, SIZE_MAX,
       CompileStatus::kWriteError, kSomeStrings},
      // All strings fit one block; writing them out before the header fails, and that is a
      // failed write of the strings, not of the header.
      {"device full when the gathered strings go out", repeated(992, "ab\n"), small_device,
       SIZE_MAX, CompileStatus::kWriteError, 992},
      // The strings went out, the header does not.
      {"header write fails", repeated(992, "ab\n"), header_refused, SIZE_MAX,
       CompileStatus::kHeaderError, 992},
      {"source read fails mid-file", repeated(992, "ab\n"), MemoryTable{}, 1000,
       CompileStatus::kReadError, kSomeStrings},
  };
  for (const Case& c : cases) {
    const Compiled compiled = compile(c.source, c.device, c.fail_after);
    EXPECT_EQ(compiled.result.status, c.status) << c.name;
    if (c.string_count != kSomeStrings) {
      EXPECT_EQ(compiled.result.string_count, c.string_count) << c.name;
    } else {
      EXPECT_LT(compiled.result.string_count, 992u) << c.name;
    }
    if (compiled.table.size() >= kHeaderSize) {
      EXPECT_EQ(compiled.table.substr(0, kHeaderSize), std::string(kHeaderSize, '\0'))
          << c.name << ": a failed table must not carry a header";
    }
  }
}

TEST(CompileTable, DataBytesNeverWraps) {
  EXPECT_TRUE(fits_in_data_bytes(0, 8191));
  EXPECT_TRUE(fits_in_data_bytes(UINT32_MAX - 1, 0));
  EXPECT_FALSE(fits_in_data_bytes(UINT32_MAX, 0));
  EXPECT_TRUE(fits_in_data_bytes(UINT32_MAX - 8192, 8191));
  EXPECT_FALSE(fits_in_data_bytes(UINT32_MAX - 8191, 8191));
}

// An endless source that repeats `pattern`, and a table device that keeps nothing: enough to
// fill data_bytes' 32 bits without holding 4 GiB.
struct EndlessSource {
  std::string pattern;
  uint64_t position = 0;  // goes past 4 GiB, where a 32-bit size_t would wrap
};

DeviceRead read_endless(void* context, uint8_t* data, size_t size) {
  auto* source = static_cast<EndlessSource*>(context);
  for (size_t done = 0; done < size;) {
    const auto at = static_cast<size_t>(source->position % source->pattern.size());
    const size_t count = std::min(size - done, source->pattern.size() - at);
    std::memcpy(data + done, source->pattern.data() + at, count);
    done += count;
    source->position += count;
  }
  return DeviceRead{size, 0};
}

int write_nowhere(void*, const uint8_t*, size_t) { return 0; }

int seek_nowhere(void*, uint64_t) { return 0; }

// The string that would take data_bytes past its 32 bits is a write error, and every string
// before it is counted, whether the compile loop took it in a run or alone: runs stop short of
// the limit and the strings that reach it go one at a time.
TEST(CompileTable, TheStringThatWouldPassFourGibibytesIsNotWritten) {
  struct Case {
    const char* name;
    std::string line;
    uint32_t string_bytes;  // its string and NUL in the table
  };
  const Case cases[] = {
      {"plain lines", std::string(63, 'a') + "\n", 64},
      {"lines with an escape", "\\t" + std::string(61, 'a') + "\r\n", 63},
  };
  TableDevice nowhere;
  nowhere.write = write_nowhere;
  nowhere.seek = seek_nowhere;
  for (const Case& c : cases) {
    // The path this processor takes, and SSE2's line at a time, each over 4 GiB.
    for (const ScanPath path : {selected_scan_path(), ScanPath::kSse2}) {
      if (!scan_path_available(path)) continue;
      std::string pattern;
      while (pattern.size() < 100000) pattern += c.line;
      EndlessSource endless{pattern};
      SourceDevice source_device;
      source_device.context = &endless;
      source_device.read = read_endless;
      SourceReader reader = make_source_reader(source_device, kSourceBlockSize, path);
      const CompileResult result = compile_table(reader, nowhere);
      const std::string where = std::string(c.name) + ", " + scan_path_name(path);
      EXPECT_EQ(result.status, CompileStatus::kWriteError) << where;
      EXPECT_EQ(result.string_count, UINT32_MAX / c.string_bytes) << where;
    }
  }
}

// A source in which lines of every kind meet block boundaries: CR LF, LF and lone CRs, escapes
// up to the line end, NUL bytes, 0x1A inside lines, long lines split at the limit (one with its
// CR LF across it), and a final 0x1A.
std::string mixed_source() {
  const std::string kinds[] = {
      "Copy %s to %s?\r\n",
      "plain line\n",
      "tab\\there\r\n",
      "hex \\x41\\x4\\xg and \\x\r\n",
      "decimal \\65\\300\\0 end\\9\r\n",
      "trailing backslash\\\r\n",
      "lone\rCR\n",
      std::string("NUL\0cuts \\t this\r\n", 18),
      "ctrl-z\x1Ainside\r\n",
      "\r\n",
      "\n",
      std::string(8190, 'a') + "\r\n",
      std::string(8191, 'b') + "\r\n",
      std::string(10000, 'c') + "\\n\n",
  };
  std::string source;
  // The kinds follow each other in a pseudo-random order, so that each meets every other.
  uint32_t state = 1;
  while (source.size() < 300000) {
    state = state * 1103515245u + 12345u;
    source += kinds[(state >> 16) % (sizeof kinds / sizeof kinds[0])];
  }
  return source + repeated(992, "x\n") + "last\x1A";
}

// The string area as the line rules and the escape rules define it, read by the plain
// reference readings of both rather than by the code under test.
std::string expected_strings(const std::string& source_bytes) {
  std::string strings;
  for (const std::string& line : reference_lines(source_bytes)) {
    strings += reference_decode(reference_line_text(line)) + '\0';
  }
  return strings;
}

TEST(CompileTable, SameTableAtEveryBlockSize) {
  const std::string source_bytes = mixed_source();
  const std::string strings = expected_strings(source_bytes);
  const size_t sizes[] = {1, 2, 3, 7, 4096, 8191, 8192, kSourceBlockSize};
  for (size_t block_size : sizes) {
    const Compiled compiled = compile(source_bytes, MemoryTable{}, SIZE_MAX, block_size);
    const CompileResult& result = compiled.result;
    ASSERT_EQ(result.status, CompileStatus::kOk) << "block size " << block_size;
    EXPECT_EQ(result.data_bytes, strings.size()) << "block size " << block_size;
    const std::string& table = compiled.table;
    ASSERT_GE(table.size(), kHeaderSize) << "block size " << block_size;
    EXPECT_TRUE(table.compare(kHeaderSize, std::string::npos, strings) == 0)
        << "block size " << block_size;
  }
}

TEST(CompileTable, DecodesInPlaceAsTheReferenceAtEveryPathAndBlockSize) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // Enough lines to pass the count, and more than two table blocks of strings.
    const std::string source = std::string(kExpectedStringCount, '\n') +
                               random_line_source(seed, seed < 4 ? 5000 : 600000);
    const std::string strings = expected_strings(source);
    for (const ScanPath path : available_scan_paths()) {
      for (const size_t block_size : kBoundaryBlockSizes) {
        MemoryTable table_device;
        const CompileResult result =
            compile_on_memory(source, &table_device, SIZE_MAX, block_size, path);
        const std::string where = "seed " + std::to_string(seed) + ", " + scan_path_name(path) +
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

// Every kind of escape, and escapes next to each other, at every offset within a 64-byte word
// and right before each kind of line end: the escapes of a word are read side by side, and an
// escape near a word's end reads into the next word.
TEST(CompileTable, DecodesEscapesAtEveryOffsetOfAWordAsTheReference) {
  using namespace std::string_literals;
  const std::string kEscapes[] = {
      "\\n"s,    "\\\\"s,   "\\\\\\"s, "\\\\\\n"s, "\\x"s,    "\\x4"s,     "\\x4G"s,
      "\\xaF"s,  "\\xaF1"s, "\\7"s,    "\\42"s,    "\\255"s,  "\\999"s,    "\\0009"s,
      "\\q"s,    "\\\x80"s, "\\\r"s,   "\\"s,      "a\\"s,    "\\\\\\\\"s, "\\x\\x41"s,
      "\\1\\2"s, "\\r\\n"s, "\\\0x"s,  "\0\\n"s,   "\\\x1A"s, "\\\r\r"s,
  };
  const std::string kEndings[] = {"\n"s, "\r\n"s, "\r\r\n"s, "\\\r\n"s};
  for (const std::string& escape : kEscapes) {
    for (const std::string& ending : kEndings) {
      std::string source(kExpectedStringCount, '\n');
      for (size_t padding = 0; padding <= 2 * kScanWordBytes + 3; ++padding) {
        source += std::string(padding, 'a') + escape + ending;
      }
      const std::string strings = expected_strings(source);
      for (const ScanPath path : available_scan_paths()) {
        for (const size_t block_size : {size_t{4096}, kSourceBlockSize}) {
          MemoryTable table;
          const CompileResult result =
              compile_on_memory(source, &table, SIZE_MAX, block_size, path);
          const std::string where = "escape " + escape + ending + ", " + scan_path_name(path) +
                                    ", block size " + std::to_string(block_size);
          ASSERT_EQ(result.status, CompileStatus::kOk) << where;
          EXPECT_EQ(bytes_of(table.bytes).substr(kHeaderSize), strings) << where;
        }
      }
    }
  }
}

// A table device that keeps where each write landed and how long it was.
struct WriteLog {
  std::vector<std::pair<uint64_t, size_t>> writes;
  uint64_t position = 0;
};

int log_write(void* context, const uint8_t*, size_t size) {
  auto* log = static_cast<WriteLog*>(context);
  log->writes.emplace_back(log->position, size);
  log->position += size;
  return 0;
}

int log_seek(void* context, uint64_t offset) {
  static_cast<WriteLog*>(context)->position = offset;
  return 0;
}

// The file system takes whole blocks at block offsets cheapest: behind the header, every write
// of strings but the last is a full block that ends at a multiple of the block size, and the
// header comes last, in one write.
TEST(CompileTable, WritesWholeBlocksAtBlockOffsets) {
  const std::string source =
      std::string(kExpectedStringCount, '\n') + random_line_source(5, 900000);
  WriteLog log;
  TableDevice table;
  table.context = &log;
  table.write = log_write;
  table.seek = log_seek;
  MemorySource source_device{source};
  SourceReader reader = make_source_reader(memory_source_device(&source_device));
  ASSERT_EQ(compile_table(reader, table).status, CompileStatus::kOk);
  ASSERT_GE(log.writes.size(), 4u) << "a table of several blocks";
  EXPECT_EQ(log.writes.back(), std::make_pair(uint64_t{0}, size_t{kHeaderSize}));
  EXPECT_EQ(log.writes.front(),
            std::make_pair(uint64_t{kHeaderSize}, kTableBlockSize - kHeaderSize));
  for (size_t i = 1; i + 2 < log.writes.size(); ++i) {
    EXPECT_EQ(log.writes[i], std::make_pair(uint64_t{i * kTableBlockSize}, kTableBlockSize));
  }
}

}  // namespace

namespace {

// The spare block is what lets a block go out beside the loop; buffers without it, where there
// was no memory for it, write every block in turn, even to a device that can write beside.
TEST(CompileTable, WithoutTheSpareBlockEveryBlockGoesOutInTurn) {
  const std::string source = repeated(992, std::string(600, 's') + "\n");
  for (const bool spare : {false, true}) {
    MemoryTable device;
    device.overlapped = true;
    MemorySource source_device{source};
    SourceReader reader = make_source_reader(memory_source_device(&source_device));
    CompileBuffers buffers = make_compile_buffers(reader);
    if (spare) {
      ASSERT_TRUE(add_spare_block(&buffers.block));
    }
    ASSERT_EQ(compile_table(reader, buffers, memory_table_device(&device)).status,
              CompileStatus::kOk);
    EXPECT_EQ(device.finished_writes > 0, spare);
    EXPECT_EQ(device.bytes.size(), kHeaderSize + 992 * 601u);
  }
}

}  // namespace
