/*
 * Makes stdio streams over memory structs and runs compilations through them. With fopencookie the
 * callbacks work on the caller's struct, passed as the cookie; without it tables are refused and a
 * source is opened from its bytes. compile_on_memory uses these streams and reports the close
 * apart from the result, while compile_in_memory uses fmemopen or a temporary file and cuts its
 * output to the used length.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform.h"

#ifdef VLDSTRC_HAVE_FOPENCOOKIE
namespace {

ssize_t write_table(void* cookie, const char* data, size_t size) {
  auto* table = static_cast<MemoryTable*>(cookie);
  if (table->writes_allowed == 0) {
    errno = EIO;
    return -1;
  }
  --table->writes_allowed;
  if (table->position >= table->capacity) {
    errno = ENOSPC;
    return -1;
  }
  // A write that only crosses capacity returns the short count and leaves errno alone: with
  // capacity 1000, 300 bytes at position 900 return 100. ENOSPC is set when a write starts at or
  // past capacity.
  const size_t count = std::min(size, table->capacity - table->position);
  if (table->bytes.size() < table->position + count) table->bytes.resize(table->position + count);
  std::memcpy(table->bytes.data() + table->position, data, count);
  table->position += count;
  return static_cast<ssize_t>(count);
}

int seek_table(void* cookie, off64_t* offset, int whence) {
  auto* table = static_cast<MemoryTable*>(cookie);
  if (!table->seekable) {
    errno = ESPIPE;
    return -1;
  }
  const off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(table->position)
                                            : static_cast<off64_t>(table->bytes.size());
  // Checked before the cast below, which would turn a negative offset into a huge position.
  if (base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  // The cookie interface expects the resulting absolute position back through `offset`. A position
  // past the end is accepted, and the next write that stores bytes there fills the gap.
  table->position = static_cast<size_t>(base + *offset);
  *offset = static_cast<off64_t>(table->position);
  return 0;
}

ssize_t read_source(void* cookie, char* data, size_t size) {
  auto* source = static_cast<MemorySource*>(cookie);
  // This test also keeps fail_after - position below from wrapping. With 10 bytes and fail_after
  // 4, a read of 8 returns 4 bytes without an error, and the next call fails.
  if (source->position >= source->fail_after) {
    errno = EIO;
    return -1;
  }
  const size_t left = source->bytes.size() - std::min(source->position, source->bytes.size());
  const size_t count = std::min({size, left, source->fail_after - source->position});
  std::memcpy(data, source->bytes.data() + source->position, count);
  source->position += count;
  return static_cast<ssize_t>(count);
}

}  // namespace

// No close callback is set, so closing the stream leaves the struct and its bytes to the caller.
FILE* open_memory_table(MemoryTable* table) {
  cookie_io_functions_t functions{};
  functions.write = write_table;
  functions.seek = seek_table;
  return fopencookie(table, "wb", functions);
}

FILE* open_memory_source(MemorySource* source) {
  cookie_io_functions_t functions{};
  functions.read = read_source;
  return fopencookie(source, "rb", functions);
}
#else
// Without fopencookie a stream cannot be a device of the tests' own: a source is a temporary
// file with its bytes, and devices that fail or tables that keep what is written are missing.
FILE* open_memory_table(MemoryTable* table) {
  static_cast<void>(table);
  errno = ENOSYS;
  return nullptr;
}

FILE* open_memory_source(MemorySource* source) {
  if (source->fail_after != SIZE_MAX) {
    errno = ENOSYS;
    return nullptr;
  }
  return open_bytes_for_reading(source->bytes.data(), source->bytes.size());
}
#endif

MemoryCompilation compile_on_memory(const std::string& source, MemoryTable* table,
                                    size_t fail_after, size_t block_size, ScanPath scan_path) {
  MemorySource source_device{source, fail_after};
  FILE* source_file = open_memory_source(&source_device);
  FILE* table_file = open_memory_table(table);
  // This result stands when either stream could not be opened, so a compilation that never ran
  // shows as a failure.
  MemoryCompilation compilation{CompileResult{CompileStatus::kReadError, 0, 0, false}, false};
  if (source_file != nullptr && table_file != nullptr) {
    // setvbuf has to come before the first read of the stream.
    std::setvbuf(source_file, nullptr, _IONBF, 0);
    SourceReader reader = make_source_reader(source_file, block_size, scan_path);
    compilation.result = compile_table(reader, table_file);
  }
  if (table_file != nullptr) compilation.closed = std::fclose(table_file) == 0;
  // With fopencookie the stream points to the local source_device, so it must be closed before
  // this function returns.
  if (source_file != nullptr) std::fclose(source_file);
  return compilation;
}

std::string bytes_of(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table) {
  // No string is longer than its line, and each line adds at most one NUL, so the table fits
  // in the header and twice the source. fmemopen wants writable buffers even for reading.
  std::vector<uint8_t> input(source.begin(), source.end());
  // The extra byte gives even an empty source a buffer to point to; the stream is still opened
  // with the source's own size.
  input.push_back(0);
  std::vector<uint8_t> output(kHeaderSize + 2 * source.size(), 0);
  CompileResult result{CompileStatus::kReadError, 0, 0, false};
#ifdef VLDSTRC_HAVE_FMEMOPEN
  FILE* input_stream = ::fmemopen(input.data(), source.size(), "rb");
  // "r+" writes in place and never adds a NUL behind the written bytes.
  FILE* output_stream = ::fmemopen(output.data(), output.size(), "r+b");
#else
  FILE* input_stream = open_bytes_for_reading(input.data(), source.size());
  FILE* output_stream = std::tmpfile();
#endif
  if (input_stream != nullptr && output_stream != nullptr) {
    SourceReader reader = make_source_reader(input_stream);
    result = compile_table(reader, output_stream);
    // Written bytes may still sit in the stream's buffer, and `output` is used below, so they must
    // go out first. A failed flush turns kOk into kWriteError.
    if (result.status == CompileStatus::kOk && std::fflush(output_stream) != 0) {
      result.status = CompileStatus::kWriteError;
    }
#ifndef VLDSTRC_HAVE_FMEMOPEN
    // The table is in the temporary file here and has to be read back into `output`. The seek is
    // also what stdio requires between writing a stream and reading it.
    if (result.status == CompileStatus::kOk &&
        (std::fseek(output_stream, 0, SEEK_SET) != 0 ||
         std::fread(output.data(), 1, output.size(), output_stream) == 0)) {
      result.status = CompileStatus::kReadError;
    }
#endif
  }
  if (input_stream != nullptr) std::fclose(input_stream);
  if (output_stream != nullptr) std::fclose(output_stream);
  if (result.status == CompileStatus::kOk) {
    // The buffer was sized for the largest possible table, so the unused zeros behind the data are
    // cut off.
    output.resize(kHeaderSize + static_cast<size_t>(result.data_bytes));
    table->swap(output);
  }
  return result;
}
