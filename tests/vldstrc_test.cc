// The driver of vldstrc on in-memory files: what it reports for every outcome, and that it
// hands every byte of a complete table to its stream. The real files are the end-to-end tests'.
#include "vldstrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "expected_output.h"
#include "memory_stream.h"

namespace {

struct DriverRun {
  int exit_status;
  std::string console;
  std::string table;
};

// One run of the driver on in-memory files, its console captured: the report, and the success
// line when the table was complete.
DriverRun compile_and_report_in_memory(const std::string& source_bytes, MemoryTable device,
                                       size_t fail_after = SIZE_MAX) {
  MemorySource source_device{source_bytes, fail_after};
  char* console_text = nullptr;
  size_t console_size = 0;
  FILE* console = open_memstream(&console_text, &console_size);
  FILE* source = open_memory_source(&source_device);
  FILE* table = open_memory_table(&device);
  SourceReader reader = make_source_reader(source);
  CompileBuffers buffers = make_compile_buffers(reader);
  uint32_t string_count = 0;
  const bool complete = compile_and_report(reader, buffers, table, console, &string_count);
  if (complete) print_success(console, string_count);
  std::fclose(source);
  std::fclose(table);
  std::fclose(console);
  DriverRun run{complete ? kExitSuccess : kExitFailure, std::string(console_text, console_size),
                bytes_of(device.bytes)};
  std::free(console_text);
  return run;
}

TEST(CompileAndReport, ReportsEveryOutcome) {
  MemoryTable fails_at_close;
  // The strings go out when the header is positioned; the header itself only at the flush.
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
      {"992 strings", repeated(992, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       success_message(992)},
      {"993 strings", repeated(993, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       too_many_message(993) + success_message(993)},
      {"991 strings", repeated(991, "ab\n"), MemoryTable{}, SIZE_MAX, kExitFailure,
       too_few_message(991)},
      {"read fails", repeated(992, "ab\n"), MemoryTable{}, 100, kExitFailure, kReadError},
      {"header cannot be written out at the flush", repeated(992, "ab\n"), fails_at_close, SIZE_MAX,
       kExitFailure, kWriteError},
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
