#include "table_compiler.h"

#include "escapes.h"
#include "product.h"
#include "string_table.h"

namespace {

// Where the compile loop must stop and look: at a full block, or where data_bytes would pass
// its 32 bits.
size_t next_check(const TableBlock& block) {
  const uint64_t room = uint64_t{UINT32_MAX} + 1 - block.written;
  return room < block.full_size ? static_cast<size_t>(room) : block.full_size;
}

// Handles the block once its strings reach next_check: writes out a full block. Returns the
// bytes kept in the block, or SIZE_MAX when the strings would not fit data_bytes or the write
// failed.
__attribute__((noinline)) size_t pass_check(TableBlock& block, size_t used) {
  block.used = used;
  if (block.written + used > UINT32_MAX) return SIZE_MAX;
  if (used >= block.full_size && !write_full_table_block(block)) return SIZE_MAX;
  return block.used;
}

}  // namespace

bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length) {
  return static_cast<uint64_t>(data_bytes) + length + 1 <= UINT32_MAX;
}

CompileBuffers make_compile_buffers(const SourceReader& source) {
  CompileBuffers buffers{make_table_block(nullptr), {}};
  if (scan_path_info(source.scan_path).runs_of_any_lines) {
    buffers.dropped_bits.resize(source.stop_bits.size());
  }
  return buffers;
}

CompileResult compile_table(SourceReader& source, FILE* table) {
  CompileBuffers buffers = make_compile_buffers(source);
  return compile_table(source, buffers, table);
}

CompileResult compile_table(SourceReader& source, CompileBuffers& buffers, FILE* table) {
  CompileResult result{CompileStatus::kOk, 0, 0, false};
  if (!reserve_header(table)) {
    result.status = CompileStatus::kSeekError;
    return result;
  }
  TableBlock& block = buffers.block;
  block.table = table;
  // The loop's state lives in locals, out of reach of the bytes it writes.
  uint8_t* const strings = block.bytes.get();
  size_t used = 0;
  size_t check_at = next_check(block);
  uint32_t string_count = 0;
  bool write_failed = false;
  const ScanPathInfo& path = scan_path_info(source.scan_path);
  const RunLines run_lines = path.runs_of_any_lines ? RunLines::kAny : RunLines::kPlain;
  RunDecoder* const decode_run = path.decode_run;
  uint64_t* const dropped_bits = buffers.dropped_bits.data();
  // Adds the string of a line; false once a write failed or data_bytes would overflow.
  const auto add_string = [&](const BlockLine& line) {
    used += compile_line_string(line, strings + used);
    ++string_count;
    if (used < check_at) return true;
    used = pass_check(block, used);
    write_failed = used == SIZE_MAX;
    check_at = next_check(block);
    return !write_failed;
  };
  for (;;) {
    SourceCursor cursor = open_source_cursor(source);
    for (;;) {
      // Whole lines go as a run, as many as leave `used` short of the next check: decoded a
      // word at a time where the path can, else copied when they need no decoding.
      SourceRun run;
      if (next_cursor_run(cursor, check_at - used - 1, run_lines, &run)) {
        const RunCopy copied = decode_run(cursor.block, cursor.lf_bits, cursor.stop_bits, run.begin,
                                          run.end, dropped_bits, strings + used);
        used += copied.bytes;
        string_count += static_cast<uint32_t>(copied.lines);
        continue;
      }
      // A view of its own for the loop, whose address goes nowhere, so that it stays in
      // registers.
      BlockLine line;
      if (!next_cursor_line(cursor, &line) || !add_string(line)) break;
    }
    close_source_cursor(source, cursor);
    if (write_failed) break;
    BlockLine past;
    const SourceStep step = step_past_block(source, &past);
    if (step == SourceStep::kDone || (step == SourceStep::kLine && !add_string(past))) break;
  }
  result.string_count = string_count;
  if (write_failed) {
    // The string that did not fit or go out is not counted.
    --result.string_count;
    result.status = CompileStatus::kWriteError;
    return result;
  }
  block.used = used;
  result.data_bytes = static_cast<uint32_t>(block.written + used);
  if (source_failed(source)) {
    result.status = CompileStatus::kReadError;
    return result;
  }
  result.counted = true;
  if (result.string_count < kExpectedStringCount) {
    result.status = CompileStatus::kTooFewStrings;
  } else if (!write_table_block_rest(block) || std::fflush(table) != 0) {
    // The strings still gathered or in the stream's buffer go out before the header, so that a
    // device that fills up under them reports a failed write, not a failed header.
    result.status = CompileStatus::kWriteError;
  } else if (!write_header(table, StringTableHeader{result.string_count, result.data_bytes,
                                                    kVersionMajor, kVersionMinor})) {
    result.status = CompileStatus::kHeaderError;
  }
  return result;
}
