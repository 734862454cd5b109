#include "table_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_output.h"
#include "memory_stream.h"
#include "reference.h"
#include "source_reader.h"
#include "string_table.h"
#include "vldstrc.h"

namespace {

// Block sizes that put every line end, CR LF pair and final 0x1A on a block boundary somewhere,
// and the size the program uses.
const size_t kBlockSizes[] = {1, 2, 3, 7, 4096, kSourceBlockSize};

struct ReadResult {
  std::vector<std::string> lines;  // each as read, LF and NUL bytes included
  std::vector<bool> at_end_after;  // the end flag after each line
  std::vector<uint64_t> offsets;   // source_offset after each line
  bool failed = false;
};

// Reads `bytes` the way the compiler does: until the end flag is set or a read returns false.
ReadResult read_all(const std::string& bytes, size_t block_size, size_t fail_after = SIZE_MAX) {
  MemorySource device{bytes, fail_after};
  FILE* file = open_memory_source(&device);
  SourceReader source = make_source_reader(file, block_size);
  ReadResult result;
  uint8_t line[kLineBufferSize];
  while (!source_at_end(source) && read_source_line(source, line)) {
    EXPECT_EQ(line[source.line_length], '\0') << "no NUL behind the line";
    result.lines.emplace_back(reinterpret_cast<char*>(line), source.line_length);
    result.at_end_after.push_back(source_at_end(source));
    result.offsets.push_back(source_offset(source));
  }
  result.failed = source_failed(source);
  std::fclose(file);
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
    for (size_t block_size : kBlockSizes) {
      const ReadResult result = read_all(c.input, block_size);
      EXPECT_TRUE(result.lines == c.lines)
          << c.name << ", block size " << block_size << ": got " << summarize(result.lines)
          << ", want " << summarize(c.lines);
      EXPECT_FALSE(result.failed) << c.name;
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
    for (size_t block_size : kBlockSizes) {
      MemorySource device{c.input};
      FILE* file = open_memory_source(&device);
      SourceReader source = make_source_reader(file, block_size);
      uint8_t line[kLineBufferSize];
      while (!source_at_end(source)) {
        std::memset(line, 0xEE, sizeof line);
        if (!read_source_line(source, line)) break;
        const size_t behind = source.line_length + 1;
        const std::string rest(reinterpret_cast<char*>(line) + behind, kLineBufferSize - behind);
        EXPECT_EQ(rest, std::string(kLineBufferSize - behind, '\xEE'))
            << c.name << ", block size " << block_size << ", line of " << source.line_length;
      }
      std::fclose(file);
    }
  }
}

// The file bytes between one line's offset and the next are that line as it stands in the file:
// its CR LF where it reads LF, and a final 0x1A with the last line.
TEST(ReadSourceLine, OffsetsTraceEachLineBackToTheFile) {
  for (const LineCase& c : line_cases()) {
    for (size_t block_size : kBlockSizes) {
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
    for (size_t block_size : kBlockSizes) {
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
      EXPECT_TRUE(result.failed) << "failing after " << fail_after << " bytes";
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

struct Compiled {
  CompileResult result;
  std::string table;
};

Compiled compile(const std::string& source_bytes, MemoryTable device = MemoryTable{},
                 size_t fail_after = SIZE_MAX, size_t block_size = kSourceBlockSize) {
  const MemoryCompilation compilation =
      compile_on_memory(source_bytes, &device, fail_after, block_size);
  return Compiled{compilation.result, bytes_of(device.bytes)};
}

std::string lines(size_t count, const std::string& line) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += line;
  return text;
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
  const std::string filler = lines(991, "\n");
  const std::string filler_strings(991, '\0');
  const Case cases[] = {
      {"992 empty lines", lines(992, "\n"), 992, std::string(992, '\0')},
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
      {"a trailing empty line is one more string", lines(992, "\n") + "\n", 993,
       std::string(993, '\0')},
      {"a long line is two strings", repeat(10000, 'x') + "\n" + lines(990, "\n"), 992,
       repeat(8191, 'x') + std::string(1, '\0') + repeat(1809, 'x') + std::string(991, '\0')},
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
  struct Case {
    const char* name;
    std::string source;
    MemoryTable device;
    size_t fail_after;
    CompileStatus status;
    uint32_t string_count;
  };
  // More than a table block of 256 KiB, so that a block goes out while strings are appended.
  const std::string long_lines = lines(992, repeat(400, 'y') + "\n");
  // How many strings go through before a failing write or read depends on the buffer sizes.
  constexpr uint32_t kSomeStrings = UINT32_MAX;
  const Case cases[] = {
      {"empty source", "", MemoryTable{}, SIZE_MAX, CompileStatus::kTooFewStrings, 0},
      {"991 strings", lines(991, "\n"), MemoryTable{}, SIZE_MAX, CompileStatus::kTooFewStrings,
       991},
      {"output cannot seek", lines(992, "\n"), unseekable, SIZE_MAX, CompileStatus::kSeekError, 0},
      // Strings overflow the stream buffer onto a full device while they are appended.
      {"device full while writing strings", long_lines, small_device, SIZE_MAX,
       CompileStatus::kWriteError, kSomeStrings},
      // All strings fit the stream buffer; writing them out before the header fails, and that
      // is a failed write of the strings, not of the header.
      {"device full when the buffered strings go out", lines(992, "ab\n"), small_device, SIZE_MAX,
       CompileStatus::kWriteError, 992},
      {"source read fails mid-file", lines(992, "ab\n"), MemoryTable{}, 1000,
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

struct DriverRun {
  int exit_status;
  std::string console;
  std::string table;
};

// One run of the driver on in-memory files, its console captured.
DriverRun compile_and_close_in_memory(const std::string& source_bytes, MemoryTable device,
                                      size_t fail_after = SIZE_MAX) {
  MemorySource source_device{source_bytes, fail_after};
  char* console_text = nullptr;
  size_t console_size = 0;
  FILE* console = open_memstream(&console_text, &console_size);
  const int exit_status =
      compile_and_close(open_memory_source(&source_device), open_memory_table(&device), console);
  std::fclose(console);
  DriverRun run{exit_status, std::string(console_text, console_size), bytes_of(device.bytes)};
  std::free(console_text);
  return run;
}

TEST(CompileAndClose, ReportsEveryOutcomeAndClosesBoth) {
  MemoryTable fails_at_close;
  // The strings go out when the header is positioned; the header itself only at the close.
  fails_at_close.writes_allowed = 1;
  struct Case {
    const char* name;
    std::string source;
    MemoryTable device;
    size_t fail_after;
    int exit_status;
    std::string console;
  };
  const Case cases[] = {
      {"992 strings", lines(992, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       success_message(992)},
      {"993 strings", lines(993, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       too_many_message(993) + success_message(993)},
      {"991 strings", lines(991, "ab\n"), MemoryTable{}, SIZE_MAX, kExitFailure,
       too_few_message(991)},
      {"read fails", lines(992, "ab\n"), MemoryTable{}, 100, kExitFailure, kReadError},
      {"header cannot be written out at the close", lines(992, "ab\n"), fails_at_close, SIZE_MAX,
       kExitFailure, kWriteError},
  };
  for (const Case& c : cases) {
    const DriverRun run = compile_and_close_in_memory(c.source, c.device, c.fail_after);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
    EXPECT_EQ(run.console, c.console) << c.name;
    if (c.exit_status == kExitSuccess) {
      // Every line is "ab": three bytes of table for each.
      const auto strings = static_cast<uint32_t>(c.source.size() / 3);
      EXPECT_EQ(run.table, header(strings, strings * 3) + lines(strings, std::string("ab\0", 3)))
          << c.name;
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
      repeat(8190, 'a') + "\r\n",
      repeat(8191, 'b') + "\r\n",
      repeat(10000, 'c') + "\\n\n",
  };
  std::string source;
  // The kinds follow each other in a pseudo-random order, so that each meets every other.
  uint32_t state = 1;
  while (source.size() < 300000) {
    state = state * 1103515245u + 12345u;
    source += kinds[(state >> 16) % (sizeof kinds / sizeof kinds[0])];
  }
  return source + lines(992, "x\n") + "last\x1A";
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

}  // namespace
