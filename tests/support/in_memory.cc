#include "in_memory.h"

#include <cstdio>
#include <cstring>

#include "device.h"
#include "platform.h"
#include "product.h"

namespace {

// The number of 0x00 bytes in `size` bytes.
size_t count_nul_bytes(const uint8_t* bytes, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i < size; ++i) count += bytes[i] == 0 ? 1 : 0;
  return count;
}

// The bytes of pieces `first` to `last` of the table, joined by their 0x00 bytes.
std::vector<uint8_t> joined_pieces(const std::vector<uint8_t>& bytes, const Table& table,
                                   size_t first, size_t last) {
  const TableString& from = table.pieces[first];
  const TableString& to = table.pieces[last];
  // The 0x00 bytes between pieces come along because pieces lie back to back; the one behind
  // `last` stays out. Pieces of length 1 at offsets 12 and 14 give bytes 12 to 14.
  return std::vector<uint8_t>(bytes.begin() + from.offset, bytes.begin() + to.offset + to.length);
}

// The measure of a piece of the table.
PieceMeasure measure_of(const std::vector<uint8_t>& bytes, const TableString& piece) {
  return measure_piece(bytes.data() + piece.offset, piece.length);
}

}  // namespace

TableDamage read_table(const std::vector<uint8_t>& bytes, Table* table) {
  const StringTableHeader header =
      bytes.size() < kHeaderSize ? StringTableHeader{} : decode_header(bytes.data());
  const TableDamage damage = check_table_header(header, bytes.size());
  if (damage != TableDamage::kNone) return damage;
  // The cutting loop below uses memchr's result without a null test, so it relies on the area
  // ending in 0x00.
  if (header.data_bytes == 0 || bytes.back() != 0) return TableDamage::kNoFinalNul;
  const uint8_t* area = bytes.data() + kHeaderSize;
  if (count_nul_bytes(area, header.data_bytes) < header.string_count)
    return TableDamage::kTooFewNuls;
  // `table` is first touched here, so a damaged file leaves the caller's table as it was.
  table->header = header;
  table->pieces.clear();
  table->pieces.reserve(header.string_count);
  uint32_t start = 0;
  while (start < header.data_bytes) {
    const auto* nul =
        static_cast<const uint8_t*>(std::memchr(area + start, 0, header.data_bytes - start));
    const uint32_t length = static_cast<uint32_t>(nul - (area + start));
    table->pieces.push_back(TableString{kHeaderSize + start, length});
    // Steps over the piece and its 0x00: an area of a 0 b 0 0 gives starts 0, 2 and 4, the last an
    // empty piece.
    start += length + 1;
  }
  return TableDamage::kNone;
}

DecompileResult decompile_table(const std::vector<uint8_t>& bytes, const Table& table) {
  DecompileResult result{std::string(), 0, 0, 0, 0};
  const uint32_t count = table.header.string_count;
  const size_t pieces = table.pieces.size();
  result.extra_nuls = static_cast<uint32_t>(pieces - count);
  result.source.reserve(bytes.size() + bytes.size() / 4 + 2 * count);
  // Without an exact plan, each line but the last takes one piece and the last takes all the rest.
  uint64_t tail_start = count - 1;
  if (pieces > count) {
    TailPlan plan = start_tail_plan(count, pieces);
    // Measures pieces from the last towards the first, until the plan wants no more.
    for (size_t i = pieces;
         i-- > 0 && plan_piece_backward(&plan, measure_of(bytes, table.pieces[i]));) {
    }
    if (plan.exact) tail_start = plan.tail_start;
  }
  result.tail_start = static_cast<uint32_t>(tail_start);
  // Each line: the pieces [first, last] joined; the last line takes what is left.
  size_t first = 0;
  for (uint32_t index = 0; index < count; ++index) {
    size_t last = index + 1 == count ? pieces - 1 : first;
    if (index >= tail_start && index + 1 < count) {
      JoinedLine line;
      join_piece(&line, measure_of(bytes, table.pieces[first]));
      const size_t lines_after = count - index - 1;
      // Joins another piece only while one is left for each later line. With 5 pieces and 3 lines,
      // the first line can take pieces 0 to 2 at most.
      while (last + 2 + lines_after <= pieces &&
             fits_joined(line, measure_of(bytes, table.pieces[last + 1]))) {
        join_piece(&line, measure_of(bytes, table.pieces[++last]));
      }
    }
    const std::vector<uint8_t> text = joined_pieces(bytes, table, first, last);
    if (!append_source_line(text.data(), text.size(), index + 1 == count, &result.source)) {
      // A line that is too long is counted and the loop goes on; only the first one's index is
      // kept.
      if (result.too_long_count == 0) result.first_too_long = index;
      ++result.too_long_count;
    }
    first = last + 1;
  }
  return result;
}

LineView line_view(const SourceLine& line) {
  return LineView{line.bytes.data(), line.bytes.size(), line.line_number,
                  line.column,       line.file_offset,  line.ends_at_lf};
}

bool split_source_lines(const std::vector<uint8_t>& file, std::vector<SourceLine>* lines) {
  lines->clear();
  BytesSource bytes{file.data(), file.size(), 0};
  SourceLines source;
  open_source_lines(source_device_of_bytes(&bytes), &source);
  SourceRead read{};
  while ((read = next_source_line(&source)).status == SourceReadStatus::kLine) {
    lines->push_back(SourceLine{std::vector<uint8_t>(source.bytes, source.bytes + source.length),
                                source.line_number, source.column,
                                static_cast<size_t>(source.file_offset), source.ends_at_lf});
  }
  // After a failed read, `lines` still holds the lines read before it.
  return read.status == SourceReadStatus::kEnd;
}

std::vector<CheckFinding> check_source(const std::vector<SourceLine>& lines,
                                       const SourceCheckSettings& settings) {
  std::vector<CheckFinding> findings;
  CheckProgress progress;
  for (const SourceLine& line : lines) check_line(line_view(line), &progress, &findings, settings);
  // Must follow the loop, as it judges the progress gathered over the lines.
  check_string_count(&progress, &findings);
  return findings;
}
