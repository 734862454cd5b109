// The driver of vldstrc on in-memory files: what it reports for every outcome, and that it
// closes both streams. The real files are the end-to-end tests'.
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
      {"992 strings", repeated(992, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       success_message(992)},
      {"993 strings", repeated(993, "ab\n"), MemoryTable{}, SIZE_MAX, kExitSuccess,
       too_many_message(993) + success_message(993)},
      {"991 strings", repeated(991, "ab\n"), MemoryTable{}, SIZE_MAX, kExitFailure,
       too_few_message(991)},
      {"read fails", repeated(992, "ab\n"), MemoryTable{}, 100, kExitFailure, kReadError},
      {"header cannot be written out at the close", repeated(992, "ab\n"), fails_at_close, SIZE_MAX,
       kExitFailure, kWriteError},
  };
  for (const Case& c : cases) {
    const DriverRun run = compile_and_close_in_memory(c.source, c.device, c.fail_after);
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
