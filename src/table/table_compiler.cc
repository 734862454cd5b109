#include "table_compiler.h"

#include "escapes.h"
#include "product.h"
#include "detail/source_cursor.h"
#include "string_table.h"

namespace {

// Where the compile loop must stop and look: at a full block, or where data_bytes would pass
// its 32 bits.
size_t next_check(const TableBlock& block) {
  const uint64_t room = uint64_t{UINT32_MAX} + 1 - block.written;
  return room < block.full_size ? static_cast<size_t>(room) : block.full_size;
}

// Handles the block once its strings reach next_check, `string_count` of them counted so far:
// writes out a full block. Returns the bytes kept in the block, or SIZE_MAX when the strings
// would not fit data_bytes or a write failed. A write under way beside the loop fails the run
// as it would have failed it written in turn: before anything after it is looked at, with the
// count the loop had when its block was full.
__attribute__((noinline)) size_t pass_check(TableBlock& block, size_t used,
                                            uint32_t* string_count) {
  block.used = used;
  if (!finish_table_block_write(block)) {
    *string_count = block.writing_count;
    return SIZE_MAX;
  }
  if (block.written + used > UINT32_MAX) return SIZE_MAX;
  if (used >= block.full_size) {
    block.writing_count = *string_count;
    if (!write_full_table_block(block)) return SIZE_MAX;
  }
  return block.used;
}

}  // namespace

bool fits_in_data_bytes(uint32_t data_bytes, uint32_t length) {
  return static_cast<uint64_t>(data_bytes) + length + 1 <= UINT32_MAX;
}

CompileBuffers make_compile_buffers(const SourceReader& source) {
  CompileBuffers buffers{make_table_block(TableDevice{}), {}};
  if (scan_path_info(source.state->scan_path).runs_of_any_lines) {
    buffers.dropped_bits.resize(source.state->stop_bits.size());
  }
  return buffers;
}

CompileResult compile_table(SourceReader& source, const TableDevice& table) {
  CompileBuffers buffers = make_compile_buffers(source);
  if (table.start_write != nullptr) add_spare_block(&buffers.block);
  return compile_table(source, buffers, table);
}

namespace {

// The compile loop's state: where the strings go, how far they have come, and how the scan
// path takes runs of lines. A local of compile_lines whose address goes only to the loop's
// inline steps, so that it stays in registers, out of reach of the bytes the loop writes.
struct CompileLoop {
  TableBlock* block;
  uint8_t* strings;  // the block's bytes
  size_t used;       // bytes of strings gathered in the block
  size_t check_at;   // where the loop must stop and look (next_check)
  uint32_t string_count;
  bool write_failed;
  RunLines run_lines;  // the runs of lines the path decodes at once
  RunDecoder* decode_run;
  uint64_t* dropped_bits;
};

// What compile_lines leaves behind: the strings counted and gathered, whether one of them did
// not fit data_bytes or go out (it is counted, but not written), and whether a read of the
// source failed.
struct LinesCompiled {
  uint32_t string_count;
  size_t used;
  bool write_failed;
  bool read_failed;
};

CompileLoop open_compile_loop(const SourceReader& source, CompileBuffers& buffers) {
  TableBlock& block = buffers.block;
  const ScanPathInfo& path = scan_path_info(source.state->scan_path);
  return CompileLoop{&block,
                     block.bytes.get(),
                     0,
                     next_check(block),
                     0,
                     false,
                     path.runs_of_any_lines ? RunLines::kAny : RunLines::kPlain,
                     path.decode_run,
                     buffers.dropped_bits.data()};
}

// Adds the string of a line; false once a write failed or data_bytes would overflow.
inline bool add_string(CompileLoop& loop, const BlockLine& line) {
  loop.used += compile_line_string(line, loop.strings + loop.used);
  ++loop.string_count;
  if (loop.used < loop.check_at) return true;
  loop.used = pass_check(*loop.block, loop.used, &loop.string_count);
  // The strings after a block that goes out beside the loop are gathered in the other one.
  loop.strings = loop.block->bytes.get();
  loop.write_failed = loop.used == SIZE_MAX;
  loop.check_at = next_check(*loop.block);
  return !loop.write_failed;
}

// Adds the strings of the lines the cursor walks, until it has none left that end at an LF or
// a string fails.
inline void compile_cursor_lines(CompileLoop& loop, SourceCursor& cursor) {
  for (;;) {
    // Whole lines go as a run, as many as leave `used` short of the next check: decoded a
    // word at a time where the path can, else copied when they need no decoding.
    SourceRun run;
    if (next_cursor_run(cursor, loop.check_at - loop.used - 1, loop.run_lines, &run)) {
      const RunCopy copied =
          loop.decode_run(cursor.block, cursor.lf_bits, cursor.stop_bits, run.begin, run.end,
                          loop.dropped_bits, loop.strings + loop.used);
      loop.used += copied.bytes;
      loop.string_count += static_cast<uint32_t>(copied.lines);
      continue;
    }
    // A view of its own for the loop, whose address goes nowhere, so that it stays in
    // registers.
    BlockLine line;
    if (!next_cursor_line(cursor, &line) || !add_string(loop, line)) return;
  }
}

// Adds the string of every line of `source` to the table block, writing out each full block,
// until the source ends, a read fails or a string fails.
LinesCompiled compile_lines(SourceReader& source, CompileBuffers& buffers) {
  CompileLoop loop = open_compile_loop(source, buffers);
  SourceStep step = SourceStep::kRead;
  for (;;) {
    SourceCursor cursor = open_source_cursor(source);
    compile_cursor_lines(loop, cursor);
    close_source_cursor(source, cursor);
    if (loop.write_failed) break;
    BlockLine past;
    step = step_past_block(source, &past).step;
    if (step == SourceStep::kEnd || step == SourceStep::kFailed ||
        (step == SourceStep::kLine && !add_string(loop, past))) {
      break;
    }
  }
  return LinesCompiled{loop.string_count, loop.used, loop.write_failed,
                       step == SourceStep::kFailed};
}

// Writes out the strings still gathered and then the header of a source that was read whole,
// or says why the table is not to be written.
CompileStatus write_table_end(TableBlock& block, uint32_t string_count, uint32_t data_bytes) {
  if (string_count < kExpectedStringCount) return CompileStatus::kTooFewStrings;
  // The strings still gathered go out before the header, so that a device that fills up under
  // them reports a failed write, not a failed header.
  if (!write_table_block_rest(block)) return CompileStatus::kWriteError;
  if (!write_header(block.table,
                    StringTableHeader{string_count, data_bytes, kVersionMajor, kVersionMinor})) {
    return CompileStatus::kHeaderError;
  }
  return CompileStatus::kOk;
}

// How a compilation ended once compile_lines stopped, the table's end written when it may be.
CompileResult finish_table(TableBlock& block, const LinesCompiled& lines) {
  CompileResult result{CompileStatus::kOk, lines.string_count, 0, false};
  // A block still being written comes before anything the loop found after it.
  if (!lines.write_failed && !finish_table_block_write(block)) {
    result.string_count = block.writing_count;
    result.status = CompileStatus::kWriteError;
    --result.string_count;
    return result;
  }
  if (lines.write_failed) {
    // The string that did not fit or go out is not counted.
    --result.string_count;
    result.status = CompileStatus::kWriteError;
    return result;
  }
  block.used = lines.used;
  result.data_bytes = static_cast<uint32_t>(block.written + lines.used);
  if (lines.read_failed) {
    result.status = CompileStatus::kReadError;
    return result;
  }
  result.counted = true;
  result.status = write_table_end(block, result.string_count, result.data_bytes);
  return result;
}

}  // namespace

CompileResult compile_table(SourceReader& source, CompileBuffers& buffers,
                            const TableDevice& table) {
  if (!reserve_header(table)) return CompileResult{CompileStatus::kSeekError, 0, 0, false};
  buffers.block.table = table;
  const LinesCompiled lines = compile_lines(source, buffers);
  return finish_table(buffers.block, lines);
}
