#include "table_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "product.h"
#include "scan_bits.h"

namespace {

// The number of 0x00 bytes in `size` bytes. A table holds one a string, tens of bytes apart: they
// are counted sixteen bytes a step where SSE2 is there, else eight, rather than sought one by one.
// No step counts bits with a popcount, which a build for the first x86-64 processors makes a call.
size_t count_nul_bytes(const uint8_t* bytes, size_t size) {
  size_t count = 0;
  size_t i = 0;
#ifdef __SSE2__
  // Each compare gives 0xFF (-1) in a byte lane for a 0x00 byte; subtracting it counts the lane
  // up. A lane holds at most 255, so the lanes are summed (by a sum of absolute differences
  // against zero) after at most 255 steps.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= size) {
    const size_t steps = std::min<size_t>((size - i) / 16, 255);
    __m128i lanes = zero;
    for (size_t step = 0; step < steps; ++step, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, zero));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    // One high bit a 0x00 byte: moved to the low bits and summed into the top byte.
    count += static_cast<size_t>(((zero_byte_marks(word) >> 7) * each_byte(1)) >> 56);
  }
  for (; i < size; ++i) count += bytes[i] == 0 ? 1 : 0;
  return count;
}

// The first 0x00 byte of `size` bytes, or nullptr. The strings of a table are tens of bytes
// long: the search goes sixteen bytes a step in line where SSE2 is there, as a call to memchr
// for each string costs more than the few steps it takes.
const uint8_t* find_nul(const uint8_t* bytes, size_t size) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    if (found != 0) return bytes + i + static_cast<size_t>(__builtin_ctz(found));
  }
#endif
  for (; i < size; ++i) {
    if (bytes[i] == 0) return bytes + i;
  }
  return nullptr;
}

// Moves the device to `offset`; false, the reader stopped, when it cannot.
bool seek_to(TableReader* reader, uint64_t offset) {
  const int error =
      reader->file.seek == nullptr ? ESPIPE : reader->file.seek(reader->file.context, offset);
  if (error != 0) {
    reader->stopped = TableRead{TableReadStatus::kFailed, error};
    return false;
  }
  reader->position = offset;
  return true;
}

// Reads `size` bytes at `offset` into `out`, seeking only where the device does not stand
// there already.
bool read_at(TableReader* reader, uint64_t offset, uint8_t* out, size_t size) {
  if (!table_read_ok(reader->stopped)) return false;
  if (reader->position != offset && !seek_to(reader, offset)) return false;
  const DeviceRead got = reader->file.read(reader->file.context, out, size);
  reader->position += got.count;
  if (got.count == size) return true;
  reader->stopped = got.error != 0 ? TableRead{TableReadStatus::kFailed, got.error}
                                   : TableRead{TableReadStatus::kCutShort, 0};
  return false;
}

// Moves the window's unread bytes to the front of the block and reads behind them, up to the
// block's end but not past file offset `limit`. Returns the number of bytes added: 0 at the
// limit, with the block full, or when a read failed.
size_t fill_window(TableReader* reader, uint64_t limit) {
  if (reader->begin > 0) {
    const size_t unread = reader->end - reader->begin;
    std::memmove(reader->block.data(), reader->block.data() + reader->begin, unread);
    reader->block_offset += reader->begin;
    reader->begin = 0;
    reader->end = unread;
  }
  const uint64_t from = reader->block_offset + reader->end;
  if (from >= limit || reader->end == reader->block.size()) return 0;
  const size_t want =
      static_cast<size_t>(std::min<uint64_t>(reader->block.size() - reader->end, limit - from));
  if (!read_at(reader, from, reader->block.data() + reader->end, want)) return 0;
  reader->end += want;
  return want;
}

// Empties the window and places it at file offset `offset`.
void place_window(TableReader* reader, uint64_t offset) {
  reader->block_offset = offset;
  reader->begin = 0;
  reader->end = 0;
}

}  // namespace

TableDamage check_table_header(const StringTableHeader& header, uint64_t file_size) {
  if (file_size < kHeaderSize) return TableDamage::kShorterThanHeader;
  if (file_size - kHeaderSize != header.data_bytes) return TableDamage::kSizeMismatch;
  if (header.version_major != kVersionMajor || header.version_minor != kVersionMinor) {
    return TableDamage::kWrongVersion;
  }
  if (header.string_count < kExpectedStringCount) return TableDamage::kTooFewStrings;
  return TableDamage::kNone;
}

TableRead open_table_reader(const SourceDevice& file, uint64_t file_size, TableReader* reader,
                            size_t block_size) {
  reader->file = file;
  reader->file_size = file_size;
  reader->header = StringTableHeader{};
  reader->block.resize(block_size);
  reader->position = 0;
  reader->stopped = kTableReadOk;
  place_window(reader, kHeaderSize);
  // The device may stand anywhere; the first read places it.
  if (!seek_to(reader, 0)) return reader->stopped;
  if (file_size < kHeaderSize) return kTableReadOk;
  uint8_t bytes[kHeaderSize];
  if (!read_at(reader, 0, bytes, kHeaderSize)) return reader->stopped;
  reader->header = decode_header(bytes);
  return kTableReadOk;
}

TableRead check_table_file(TableReader* reader, bool count_nuls, TableDamage* damage,
                           uint64_t* nul_count) {
  *nul_count = 0;
  *damage = check_table_header(reader->header, reader->file_size);
  if (*damage != TableDamage::kNone) return reader->stopped;
  uint8_t last = 0;
  if (reader->header.data_bytes > 0 && !read_at(reader, reader->file_size - 1, &last, 1)) {
    return reader->stopped;
  }
  if (reader->header.data_bytes == 0 || last != 0) {
    *damage = TableDamage::kNoFinalNul;
    return kTableReadOk;
  }
  if (!count_nuls) return kTableReadOk;
  for (uint64_t offset = kHeaderSize; offset < reader->file_size;) {
    const size_t size =
        static_cast<size_t>(std::min<uint64_t>(reader->block.size(), reader->file_size - offset));
    if (!read_at(reader, offset, reader->block.data(), size)) return reader->stopped;
    *nul_count += count_nul_bytes(reader->block.data(), size);
    offset += size;
  }
  place_window(reader, kHeaderSize);
  if (*nul_count < reader->header.string_count) *damage = TableDamage::kTooFewNuls;
  return kTableReadOk;
}

TableRead next_table_piece(TableReader* reader, TablePiece* piece) {
  const uint64_t area_end = std::min<uint64_t>(
      kHeaderSize + static_cast<uint64_t>(reader->header.data_bytes), reader->file_size);
  const uint64_t start = reader->block_offset + reader->begin;
  if (!table_read_ok(reader->stopped)) return reader->stopped;
  if (start >= area_end) return TableRead{TableReadStatus::kEnd, 0};
  size_t scanned = 0;   // bytes of the window already searched for the 0x00
  uint64_t passed = 0;  // bytes of a piece longer than the block that were let go
  for (;;) {
    const uint8_t* from = reader->block.data() + reader->begin;
    const uint8_t* nul = find_nul(from + scanned, reader->end - reader->begin - scanned);
    if (nul != nullptr) {
      const size_t in_window = static_cast<size_t>(nul - from);
      piece->offset = start;
      piece->length = static_cast<uint32_t>(passed + in_window);
      piece->bytes = passed == 0 ? from : nullptr;
      reader->begin += in_window + 1;
      return kTableReadOk;
    }
    scanned = reader->end - reader->begin;
    if (reader->begin == 0 && reader->end == reader->block.size()) {
      passed += reader->end;
      place_window(reader, reader->block_offset + reader->end);
      scanned = 0;
    }
    if (fill_window(reader, area_end) == 0) {
      // The area ends before a 0x00, as no checked table's does.
      return table_read_ok(reader->stopped) ? TableRead{TableReadStatus::kEnd, 0} : reader->stopped;
    }
  }
}

TableRead read_table_bytes(TableReader* reader, uint64_t offset, uint8_t* out, size_t size) {
  read_at(reader, offset, out, size);
  return reader->stopped;
}

TableRead match_table_bytes(TableReader* reader, const uint8_t* bytes, size_t size,
                            size_t* matched_bytes) {
  size_t& matched = *matched_bytes;
  matched = 0;
  while (matched < size) {
    if (reader->begin == reader->end && fill_window(reader, reader->file_size) == 0) break;
    const size_t take = std::min(size - matched, reader->end - reader->begin);
    const uint8_t* window = reader->block.data() + reader->begin;
    if (std::memcmp(window, bytes + matched, take) != 0) {
      size_t same = 0;
      while (window[same] == bytes[matched + same]) ++same;
      reader->begin += same;
      matched += same;
      return kTableReadOk;
    }
    reader->begin += take;
    matched += take;
  }
  return reader->stopped;
}
