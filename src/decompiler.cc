#include "decompiler.h"

#include "escape_encoder.h"
#include "source_reader.h"

namespace {

// The bytes of string `index`: its piece, or for the last string with extra 0x00 bytes every
// remaining piece joined by 0x00.
std::vector<uint8_t> string_bytes(const std::vector<uint8_t>& bytes, const Table& table,
                                  uint32_t index) {
  const TableString& first = table.pieces[index];
  const bool joins_rest = index + 1 == table.header.string_count;
  const TableString& last = joins_rest ? table.pieces.back() : first;
  const auto begin = bytes.begin() + first.offset;
  return std::vector<uint8_t>(begin, bytes.begin() + last.offset + last.length);
}

}  // namespace

bool append_source_line(const uint8_t* text, size_t size, bool is_last, std::string* source) {
  // A line and its CR LF must fit the compiler's line length, the LF counted.
  const size_t room = kMaxLineLength - 1;
  const size_t start = source->size();
  EscapeEncoder encoder;
  encode_escapes_part(&encoder, text, size, true, source);
  if (source->size() - start > room) {
    source->resize(start);
    encode_escapes_compact_part(text, size, true, source);
  }
  const size_t length = source->size() - start;
  if (length != kMaxLineLength) {
    source->append(kSourceLineEnd);
    return length <= room;
  }
  // The compiler ends this line by its length. A last line that ends in 0x1A gets another
  // 0x1A, since the file's very last 0x1A is not read.
  if (is_last && source->back() == static_cast<char>(kEndMarker)) {
    source->push_back(static_cast<char>(kEndMarker));
  }
  return true;
}

size_t append_long_line_part(const uint8_t* bytes, size_t size, bool is_end, std::string* source) {
  const size_t used = encode_escapes_compact_part(bytes, size, is_end, source);
  if (is_end) source->append(kSourceLineEnd);
  return used;
}

DecompileResult decompile_table(const std::vector<uint8_t>& bytes, const Table& table) {
  DecompileResult result{std::string(), 0, 0, 0};
  const uint32_t count = table.header.string_count;
  result.extra_nuls = static_cast<uint32_t>(table.pieces.size()) - count;
  result.source.reserve(bytes.size() + bytes.size() / 4 + 2 * count);
  for (uint32_t index = 0; index < count; ++index) {
    const std::vector<uint8_t> text = string_bytes(bytes, table, index);
    if (!append_source_line(text.data(), text.size(), index + 1 == count, &result.source)) {
      if (result.too_long_count == 0) result.first_too_long = index;
      ++result.too_long_count;
    }
  }
  return result;
}
