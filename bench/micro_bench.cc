// Micro-benchmarks of the decoder, the line reader and the whole compile loop (from a file in the
// page cache, and memory to memory), in source bytes per second. The lines come from the
// benchmark source generator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "device.h"
#include "escapes.h"
#include "product.h"
#include "source_reader.h"
#include "source_text.h"
#include "table_compiler.h"

namespace {

constexpr size_t kPoolBytes = 4 << 20;  // larger than the caches, as a real source is

// The lines of a generated text without their CR LF, each NUL-terminated in its own slot of a
// line buffer's size, so that the decoder may run in place on any of them.
struct LinePool {
  std::vector<uint8_t> slots;
  std::vector<size_t> lengths;
  size_t text_bytes = 0;
};

LinePool make_line_pool(uint32_t escape_share, size_t line_slot) {
  SourceText text = make_source_text(1);
  std::string source;
  append_source_lines(text, source, kPoolBytes / line_slot * 64, escape_share);
  LinePool pool;
  size_t start = 0;
  while (start < source.size()) {
    const size_t lf = source.find('\n', start);
    pool.lengths.push_back(lf - 1 - start);
    start = lf + 1;
  }
  pool.slots.assign(pool.lengths.size() * line_slot, 0);
  start = 0;
  for (size_t i = 0; i < pool.lengths.size(); ++i) {
    std::memcpy(&pool.slots[i * line_slot], source.data() + start, pool.lengths[i]);
    start += pool.lengths[i] + 2;
    pool.text_bytes += pool.lengths[i];
  }
  return pool;
}

// Lines without a backslash are left as they are by the decoder, so each is decoded in place
// again and again; only the decoder's own work is timed.
void BM_DecodePlainLines(benchmark::State& state) {
  constexpr size_t kSlot = 96;
  LinePool pool = make_line_pool(0, kSlot);
  for (auto _ : state) {
    for (size_t i = 0; i < pool.lengths.size(); ++i) {
      benchmark::DoNotOptimize(decode_escapes(&pool.slots[i * kSlot]));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pool.text_bytes));
}
BENCHMARK(BM_DecodePlainLines);

// Every line holds escapes; since decoding shortens it, each is first copied into the line
// buffer, as the reader does, and the copy is timed too.
void BM_DecodeEscapedLines(benchmark::State& state) {
  constexpr size_t kSlot = 96;
  LinePool pool = make_line_pool(100, kSlot);
  uint8_t line[kLineBufferSize];
  for (auto _ : state) {
    for (size_t i = 0; i < pool.lengths.size(); ++i) {
      std::memcpy(line, &pool.slots[i * kSlot], pool.lengths[i] + 1);
      benchmark::DoNotOptimize(decode_escapes(line));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pool.text_bytes));
}
BENCHMARK(BM_DecodeEscapedLines);

// A generated source as it lies in the file, CR LF endings and final 0x1A included, with
// `escape_share` percent of its lines holding escapes.
std::string make_source_bytes(uint32_t escape_share = 25) {
  SourceText text = make_source_text(1);
  std::string source;
  append_source_lines(text, source, kPoolBytes, escape_share);
  source += '\x1A';
  return source;
}

// A temporary file holding `source`, unbuffered as the program opens its source, so that whole
// blocks go from the page cache into the reader's buffer.
FILE* make_source_file(const std::string& source) {
  FILE* file = std::tmpfile();
  std::fwrite(source.data(), 1, source.size(), file);
  std::fflush(file);
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// Splits a source into lines through the reader, the block reads from the page cache included.
void BM_ReadSourceLines(benchmark::State& state) {
  const std::string source = make_source_bytes();
  FILE* file = make_source_file(source);
  uint8_t line[kLineBufferSize];
  for (auto _ : state) {
    std::rewind(file);
    SourceReader reader = make_source_reader(source_device_of_stream(file));
    size_t lines = 0;
    while (!source_at_end(reader) &&
           read_source_line(reader, line).status == SourceReadStatus::kLine) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  std::fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_ReadSourceLines);

// Reading, decoding and writing together, into a table on the null device so that no disk is
// timed; the argument is the percentage of lines with escapes.
void BM_CompileTable(benchmark::State& state) {
  const std::string source = make_source_bytes(static_cast<uint32_t>(state.range(0)));
  FILE* file = make_source_file(source);
  FILE* table = std::fopen("/dev/null", "wb");
  const TableDevice device = table_device_of_descriptor(::fileno(table));
  for (auto _ : state) {
    std::rewind(file);
    SourceReader reader = make_source_reader(source_device_of_stream(file));
    benchmark::DoNotOptimize(compile_table(reader, device).string_count);
  }
  std::fclose(table);
  std::fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CompileTable)->Arg(0)->Arg(25);

// A source file in memory, read by plain copies: no system call.
struct MemoryFile {
  const std::string* bytes;
  size_t position;
};

DeviceRead read_memory_file(void* context, uint8_t* data, size_t size) {
  auto* file = static_cast<MemoryFile*>(context);
  const size_t count = std::min(size, file->bytes->size() - file->position);
  std::memcpy(data, file->bytes->data() + file->position, count);
  file->position += count;
  return DeviceRead{count, 0};
}

// A table in memory, written by plain copies into room enough for any table of the source.
struct MemoryTableFile {
  std::vector<uint8_t> bytes;
  size_t position;
};

int write_memory_table(void* context, const uint8_t* data, size_t size) {
  auto* table = static_cast<MemoryTableFile*>(context);
  const size_t count = std::min(size, table->bytes.size() - table->position);
  std::memcpy(table->bytes.data() + table->position, data, count);
  table->position += count;
  return count < size ? ENOSPC : 0;
}

int seek_memory_table(void* context, uint64_t offset) {
  static_cast<MemoryTableFile*>(context)->position = static_cast<size_t>(offset);
  return 0;
}

// Bytes of the source that the memory-to-memory compile loop runs on: many blocks, and few
// enough that the source and the table stay in the caches, as the blocks that a read brings in
// are.
constexpr size_t kInMemorySourceBytes = 1 << 20;

// The compile loop alone: a source in memory into a table in memory, no system call and no
// page cache, by `path`; `escape_share` is the percentage of lines with escapes.
void compile_in_memory_by(benchmark::State& state, uint32_t escape_share, ScanPath path) {
  if (!scan_path_available(path)) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  SourceText text = make_source_text(1);
  std::string source;
  append_source_lines(text, source, kInMemorySourceBytes, escape_share);
  source += '\x1A';
  MemoryTableFile table{std::vector<uint8_t>(source.size() + 4096), 0};
  TableDevice table_device;
  table_device.context = &table;
  table_device.write = write_memory_table;
  table_device.seek = seek_memory_table;
  for (auto _ : state) {
    MemoryFile file{&source, 0};
    SourceDevice source_device;
    source_device.context = &file;
    source_device.read = read_memory_file;
    SourceReader reader = make_source_reader(source_device, kSourceBlockSize, path);
    benchmark::DoNotOptimize(compile_table(reader, table_device).string_count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

// By the path the program takes; the argument is the percentage of lines with escapes.
void BM_CompileInMemory(benchmark::State& state) {
  compile_in_memory_by(state, static_cast<uint32_t>(state.range(0)), selected_scan_path());
}
BENCHMARK(BM_CompileInMemory)->Arg(0)->Arg(25)->Unit(benchmark::kMillisecond);

// The same by each path, for processors without the one this one takes: the arguments are the
// percentage of lines with escapes and the path, by its place in kScanPaths.
void BM_CompileInMemoryByPath(benchmark::State& state) {
  const ScanPath path = kScanPaths[state.range(1)];
  state.SetLabel(scan_path_name(path));
  compile_in_memory_by(state, static_cast<uint32_t>(state.range(0)), path);
}
BENCHMARK(BM_CompileInMemoryByPath)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
      for (const int64_t share : {0, 25}) {
        for (size_t path = 0; path < std::size(kScanPaths); ++path) {
          benchmark->Args({share, static_cast<int64_t>(path)});
        }
      }
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
