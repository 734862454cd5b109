// The driver of vldstrc on in-memory files: what it reports for every outcome, and that it
// writes every byte of a complete table to its device. The real files are the end-to-end tests'.
#include "vldstrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "expected_output.h"
#include "memory_device.h"

namespace {

struct DriverRun {
  int exit_status;
  std::string console;
  std::string table;
};

// What was written to `file`, read back from its start.
std::string text_of(FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  return text;
}

// One run of the driver on memory devices, its console captured in a temporary file: the
// report, and the success line when the table was complete.
DriverRun compile_and_report_in_memory(const std::string& source_bytes, MemoryTable device,
                                       size_t fail_after = SIZE_MAX) {
  MemorySource source_device{source_bytes, fail_after};
  FILE* console = std::tmpfile();
  if (console == nullptr) {
    ADD_FAILURE() << "no temporary file for the console";
    return DriverRun{-1, "", ""};
  }
  SourceReader reader = make_source_reader(memory_source_device(&source_device));
  CompileBuffers buffers = make_compile_buffers(reader);
  uint32_t string_count = 0;
  const bool complete =
      compile_and_report(reader, buffers, memory_table_device(&device), console, &string_count);
  if (complete) print_success(console, string_count);
  DriverRun run{complete ? kExitSuccess : kExitFailure, text_of(console), bytes_of(device.bytes)};
  std::fclose(console);
  return run;
}

TEST(CompileAndReport, ReportsEveryOutcome) {
  MemoryTable refuses_the_header;
  // The strings go out in one write, the header in the next.
  refuses_the_header.writes_allowed = 1;
  MemoryTable unseekable;
  unseekable.seekable = false;
  MemoryTable full;
  full.capacity = 100;
  struct Case {
    const char* name;
    std::string source;
    MemoryTable device;
    size_t fail_after;
    int exit_status;
    std::string console;
  };
  const Case cases[] = {
      {"992 strings", repeated(992, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       success_message(992)},
      {"993 strings", repeated(993, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       too_many_message(993) + success_message(993)},
      {"991 strings", repeated(991, "ab\n"), MemoryTable{}, SIZE_MAX, kExitFailure,
       too_few_message(991)},
      {"read fails", repeated(992, "ab\n"), MemoryTable{}, 100, kExitFailure, kReadError},
      {"header cannot be written", repeated(992, "ab\n"), refuses_the_header, SIZE_MAX,
       kExitFailure, kHeaderError},
      {"table cannot seek", repeated(992, "ab\n"), unseekable, SIZE_MAX, kExitFailure, kSeekError},
      {"table device full", repeated(992, "ab\n"), full, SIZE_MAX, kExitFailure, kWriteError},
  };
  for (const Case& c : cases) {
    const DriverRun run = compile_and_report_in_memory(c.source, c.device, c.fail_after);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
    EXPECT_EQ(run.console, c.console) << c.name;
    if (c.exit_status == kExitSuccess) {
      // Every line is "ab": three bytes of table for each.
      const auto strings = static_cast<uint32_t>(c.source.size() / 3);
      EXPECT_EQ(run.table,
                table_header(strings, strings * 3) + repeated(strings, std::string("ab\0", 3)))
          << c.name;
    }
  }
}

}  // namespace
