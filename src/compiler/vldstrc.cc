#include "vldstrc.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform.h"
#include "product.h"
#include "scan_paths.h"
#include "table_compiler.h"
#include "table_file.h"
#include "table_writer.h"

namespace {

// Console messages. Each starts on a new line; errors and warnings are marked with " **".
// %s is a file name, %lu a string count.
constexpr char kBannerMessage[] =
    "\nVeldra resource string compiler"
    "\n Compiles VLDDLL.STR into VLDRES.STR.  For Veldra version %d.%d.\n";
constexpr char kCannotOpenMessage[] = "\n **Can't open %s!\n";
constexpr char kCannotCreateMessage[] = "\n **Can't create %s!\n";
constexpr char kSeekErrorMessage[] = "\n **Seek error on %s!\n";
constexpr char kReadErrorMessage[] = "\n **Read error on %s!\n";
constexpr char kWriteErrorMessage[] = "\n **Write error on %s!\n";
constexpr char kTooManyMessage[] =
    "\n **Warning:  There are more strings in file than there should be -- should be %lu, are "
    "%lu.\n";
constexpr char kTooFewMessage[] =
    "\n **Error -- insufficient strings in file -- should be %lu, are %lu.\n";
constexpr char kHeaderErrorMessage[] = "\n **Error -- bad seek or write to %s!\n";
constexpr char kCannotDeleteMessage[] = "\n **Can't delete %s!\n";
constexpr char kSuccessMessage[] = "\n%s successfully written from %s (%lu strings).\n";
// Said once, when another run has held the table's directory for about a second: the first
// with that run's process id, the second where the system cannot tell it.
constexpr char kWaitingForMessage[] =
    "\nWaiting for another run writing in the directory of %s (process %ld)...\n";
constexpr char kWaitingMessage[] = "\nWaiting for another run writing in the directory of %s...\n";

constexpr char kOutOfMemoryMessage[] = "\n **Out of memory!\n";
// The first %s is the force variable's name, the second its value.
constexpr char kUnknownPathMessage[] =
    "\n **%s names %s, which is none of plain, sse2, avx2 and avx512!\n";
constexpr char kLackedPathMessage[] = "\n **%s names %s, which this processor lacks!\n";
constexpr char kUnknownWriteMessage[] =
    "\n **%s names %s, which is neither plain nor a list of thread, uncached, reserve and "
    "sync!\n";

void print_count_message(FILE* console, const char* message, uint32_t string_count) {
  std::fprintf(console, message, static_cast<unsigned long>(kExpectedStringCount),
               static_cast<unsigned long>(string_count));
}

// The table of a run that is failing, for the new-handler: an allocation that fails anywhere
// ends the run as every other failure does, without an exception leaving main.
TableFile* g_failing_table = nullptr;
// Its writer, which is done with the table's file before the table goes.
TableWriter* g_failing_writer = nullptr;

void out_of_memory() {
  stop_table_writer(g_failing_writer);
  g_failing_writer = nullptr;
  if (g_failing_table != nullptr && g_failing_table->fd >= 0) {
    discard_table(g_failing_table);
  }
  std::fputs(kOutOfMemoryMessage, stdout);
  std::fflush(stdout);
  std::_Exit(kExitFailure);
}

void say_waiting(long holder) {
  if (holder > 0) {
    std::printf(kWaitingForMessage, kTableName, holder);
  } else {
    std::printf(kWaitingMessage, kTableName);
  }
}

// Whether the path that VLDSTRC_FORCE_PATH names, if any, can be taken; says on `console` why
// not otherwise.
bool forced_path_usable(FILE* console) {
  const PathSelection& selection = scan_path_selection();
  if (selection.force != PathForce::kUnknownName && selection.force != PathForce::kUnavailable) {
    return true;
  }
  std::fprintf(
      console,
      selection.force == PathForce::kUnknownName ? kUnknownPathMessage : kLackedPathMessage,
      kForcePathVariable, selection.forced_name);
  return false;
}

// Whether VLDSTRC_FORCE_WRITE, if set, names what the table writer knows; says on `console`
// why not otherwise.
bool forced_write_usable(FILE* console) {
  const WriteSelection& selection = write_selection();
  if (selection.known) return true;
  std::fprintf(console, kUnknownWriteMessage, kForceWriteVariable, selection.forced_name);
  return false;
}

// The size a table of the source open at `source_fd` has at most: every line's end gives the
// string's NUL, and a last line without one gains it.
uint64_t largest_table_of(int source_fd) {
  FileStatus status;
  if (!status_of_open_file(source_fd, &status) || status.kind != FileKind::kRegular) return 0;
  return status.size + kHeaderSize + 1;
}

// Makes the device the new table is written through: its expected size reserved on disk, and
// a writer beside the compile loop, where the system takes them. A table written in place
// keeps the descriptor's own device, so that an interrupt's emptying of it is the last write.
struct FastWrite {
  TableDevice device;
  TableWriter* writer;  // or null
  bool reserved;        // room past the table's end to give back
};

FastWrite fast_table_device(const TableFile& table, int source_fd, TableBlock* block) {
  FastWrite fast{table.device, nullptr, false};
  if (table.in_place) return fast;
  const WriteFeatures& features = write_selection().features;
  fast.reserved = features.reserve && reserve_file_space(table.fd, largest_table_of(source_fd));
  fast.writer = start_table_writer(table.fd, features);
  if (fast.writer == nullptr) return fast;
  fast.device = table_writer_device(fast.writer);
  // The second block is what the writer thread costs; where there is no memory for it, which
  // is no failure of the run, the blocks go out in turn.
  if (fast.device.start_write != nullptr) {
    const std::new_handler handler = std::set_new_handler(nullptr);
    const bool spare = add_spare_block(block);
    std::set_new_handler(handler);
    if (!spare) {
      fast.device.start_write = nullptr;
      fast.device.finish_write = nullptr;
    }
  }
  return fast;
}

void report(FILE* console, const CompileResult& result) {
  if (result.counted && result.string_count > kExpectedStringCount) {
    print_count_message(console, kTooManyMessage, result.string_count);
  }
  switch (result.status) {
    case CompileStatus::kOk:
      break;
    case CompileStatus::kSeekError:
      std::fprintf(console, kSeekErrorMessage, kTableName);
      break;
    case CompileStatus::kReadError:
      std::fprintf(console, kReadErrorMessage, kSourceName);
      break;
    case CompileStatus::kWriteError:
      std::fprintf(console, kWriteErrorMessage, kTableName);
      break;
    case CompileStatus::kTooFewStrings:
      print_count_message(console, kTooFewMessage, result.string_count);
      break;
    case CompileStatus::kHeaderError:
      std::fprintf(console, kHeaderErrorMessage, kTableName);
      break;
  }
}

}  // namespace

bool compile_and_report(SourceReader& source, CompileBuffers& buffers, const TableDevice& table,
                        FILE* console, uint32_t* string_count) {
  const CompileResult result = compile_table(source, buffers, table);
  report(console, result);
  *string_count = result.string_count;
  return result.status == CompileStatus::kOk;
}

void print_success(FILE* console, uint32_t string_count) {
  std::fprintf(console, kSuccessMessage, kTableName, kSourceName,
               static_cast<unsigned long>(string_count));
}

int run_compiler() {
  // A file size limit is to fail the write that passes it, as a full disk does, instead of
  // ending the program before it can report and clean up.
  ignore_size_limit_signal();
  // Nobody reading the messages costs them, not the table.
  ignore_broken_pipe_signal();
  remove_table_on_interrupt();
  std::set_new_handler(out_of_memory);
  // Each message goes out whole as it is printed, so that an interrupt loses none of them.
  buffer_console_by_line(stdout);
  std::printf(kBannerMessage, kVersionMajor, kVersionMinor);
  if (!forced_path_usable(stdout) || !forced_write_usable(stdout)) return kExitFailure;
  FILE* source = open_file(kSourceName, "rb");
  if (source == nullptr) {
    if (errno == ENOMEM) {
      std::fputs(kOutOfMemoryMessage, stdout);
    } else {
      std::printf(kCannotOpenMessage, kSourceName);
    }
    return kExitFailure;
  }
  // All the memory of the run, before any table is touched. Whole blocks go straight from the
  // file into the reader's own buffer, past the stream.
  SourceReader reader = make_source_reader(source_device_of_descriptor(::fileno(source)));
  CompileBuffers buffers = make_compile_buffers(reader);
  TableFile table;
  const TableOpen opened = open_table(::fileno(source), &table, say_waiting);
  if (opened != TableOpen::kOpened) {
    if (opened == TableOpen::kOutOfMemory) {
      std::fputs(kOutOfMemoryMessage, stdout);
    } else {
      std::printf(kCannotCreateMessage, kTableName);
    }
    std::fclose(source);
    close_table_dir(&table);
    return kExitFailure;
  }
  g_failing_table = &table;
  const FastWrite fast = fast_table_device(table, ::fileno(source), &buffers.block);
  g_failing_writer = fast.writer;
  uint32_t string_count = 0;
  bool complete = compile_and_report(reader, buffers, fast.device, stdout, &string_count);
  g_failing_writer = nullptr;
  // An early sync that failed fails the table as the final one would: the file's data may be
  // lost although a sync after it succeeds.
  const bool synced = stop_table_writer(fast.writer) == 0;
  // What was reserved past the table's end goes back to the file system; a failure to give it
  // back costs only room on the disk.
  if (complete && fast.reserved) static_cast<void>(release_reserved_space(table.fd));
  std::fclose(source);
  if (complete && (!synced || !commit_table(&table))) {
    std::printf(kWriteErrorMessage, kTableName);
    complete = false;
  }
  if (complete) {
    print_success(stdout, string_count);
  } else if (!discard_table(&table)) {
    std::printf(kCannotDeleteMessage, kTableName);
  }
  g_failing_table = nullptr;
  close_table_dir(&table);
  return complete ? kExitSuccess : kExitFailure;
}
