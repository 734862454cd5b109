// The table reader on a stream must find what read_table finds in memory, at every block size,
// whether the strings are shorter than a block, straddle two or are longer than several, and
// tell each kind of damage from the header, the size, the last byte and the 0x00 count.
#include "table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "in_memory.h"
#include "memory_device.h"
#include "product.h"
#include "string_table.h"
#include "table_text.h"

namespace {

constexpr size_t kBlockSizes[] = {1, 2, 3, 7, 64, kTableReadBlockSize};

// A table of `strings`, each followed by its 0x00, with `count` in its header.
std::vector<uint8_t> make_table(const std::vector<std::string>& strings, uint32_t count) {
  std::vector<uint8_t> bytes(kHeaderSize);
  for (const std::string& text : strings) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  encode_header({count, static_cast<uint32_t>(bytes.size() - kHeaderSize), 3, 4}, bytes.data());
  return bytes;
}

// 992 strings of every length that matters at the small block sizes, one of 150 bytes, the
// last of them holding a 0x00 byte (so there is one piece more than strings).
std::vector<uint8_t> sample_table() {
  std::vector<std::string> strings;
  for (uint32_t i = 0; i < kExpectedStringCount - 2; ++i)
    strings.push_back(std::string(i % 9, 'a' + i % 26));
  strings.push_back(std::string(150, 'L'));
  strings.push_back(std::string("x\0y", 3));
  return make_table(strings, kExpectedStringCount);
}

// A device of `bytes`.
struct MemoryFile {
  explicit MemoryFile(const std::vector<uint8_t>& bytes)
      : source{bytes_of(bytes)}, file(memory_source_device(&source)) {}
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  MemorySource source;
  SourceDevice file;
};

TEST(TableReader, FindsThePiecesReadTableFindsAtEveryBlockSize) {
  const std::vector<uint8_t> bytes = sample_table();
  Table table;
  ASSERT_EQ(read_table(bytes, &table), TableDamage::kNone);
  ASSERT_EQ(table.pieces.size(), kExpectedStringCount + 1u);
  for (const size_t block_size : kBlockSizes) {
    MemoryFile memory(bytes);
    TableReader reader;
    ASSERT_TRUE(table_read_ok(open_table_reader(memory.file, bytes.size(), &reader, block_size)));
    TableDamage damage = TableDamage::kShorterThanHeader;
    uint64_t nuls = 0;
    ASSERT_TRUE(table_read_ok(check_table_file(&reader, true, &damage, &nuls)));
    EXPECT_EQ(damage, TableDamage::kNone);
    EXPECT_EQ(nuls, table.pieces.size());
    size_t index = 0;
    TablePiece piece;
    TableRead read;
    while (table_read_ok(read = next_table_piece(&reader, &piece))) {
      ASSERT_LT(index, table.pieces.size()) << block_size;
      const TableString& want = table.pieces[index];
      EXPECT_EQ(piece.offset, want.offset) << block_size << ", piece " << index;
      EXPECT_EQ(piece.length, want.length) << block_size << ", piece " << index;
      // A piece that did not fit the block is there to read from the file.
      std::vector<uint8_t> text(piece.length);
      if (piece.bytes != nullptr) {
        text.assign(piece.bytes, piece.bytes + piece.length);
      } else {
        EXPECT_GE(piece.length, block_size);
        ASSERT_TRUE(
            table_read_ok(read_table_bytes(&reader, piece.offset, text.data(), text.size())));
      }
      EXPECT_TRUE(std::equal(text.begin(), text.end(), bytes.begin() + want.offset))
          << block_size << ", piece " << index;
      ++index;
    }
    EXPECT_EQ(read.status, TableReadStatus::kEnd) << block_size;
    EXPECT_EQ(index, table.pieces.size()) << block_size;
  }
}

// The 0x00 count of areas longer than the steps count before they sum (255 steps of 16 bytes):
// nothing but 0x00 bytes, and 0x00 bytes among others at every distance, at block sizes that
// split them and at the reader's own.
TEST(TableReader, CountsNulBytesPastWhatOneSumHolds) {
  const auto all_nul = [](size_t extra) {
    return std::vector<std::string>(kExpectedStringCount + extra, std::string());
  };
  const auto mixed = [](size_t count) {
    std::vector<std::string> strings;
    const char kFill[] = {'\x01', '\xFF', 'a', ' '};
    for (size_t i = 0; i < count; ++i) strings.push_back(std::string(i % 41, kFill[i % 4]));
    return strings;
  };
  const struct {
    const char* comment;
    std::vector<std::string> strings;
  } kCases[] = {
      {"only the strings' own", all_nul(0)},
      {"one step's lanes just full", all_nul(255 * 16 - kExpectedStringCount)},
      {"one more than a lane holds", all_nul(255 * 16 * 4 + 1)},
      {"many sums and a tail", all_nul(255 * 16 * 9 + 13)},
      {"among other bytes", mixed(20000)},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> bytes = make_table(c.strings, kExpectedStringCount);
    const uint64_t want = static_cast<uint64_t>(
        std::count(bytes.begin() + kHeaderSize, bytes.end(), uint8_t{0}));
    for (const size_t block_size : {size_t{7}, size_t{4097}, kTableReadBlockSize}) {
      MemoryFile memory(bytes);
      TableReader reader;
      ASSERT_TRUE(table_read_ok(open_table_reader(memory.file, bytes.size(), &reader, block_size)));
      TableDamage damage = TableDamage::kShorterThanHeader;
      uint64_t nuls = 0;
      ASSERT_TRUE(table_read_ok(check_table_file(&reader, true, &damage, &nuls)));
      EXPECT_EQ(nuls, want) << c.comment << ", block " << block_size;
      EXPECT_EQ(damage, TableDamage::kNone) << c.comment;
    }
  }
}

// The sentence for `damage` from the bytes of the whole table, as read_table sees them.
std::string describe_damage(TableDamage damage, const std::vector<uint8_t>& bytes) {
  const bool has_header = bytes.size() >= kHeaderSize;
  const StringTableHeader header = has_header ? decode_header(bytes.data()) : StringTableHeader{};
  uint64_t nuls = 0;
  for (size_t i = kHeaderSize; damage == TableDamage::kTooFewNuls && i < bytes.size(); ++i) {
    nuls += bytes[i] == 0 ? 1 : 0;
  }
  return describe_table_damage(damage, header, bytes.size(), nuls);
}

// The checks on a stream agree with read_table and describe_damage on the same bytes.
TEST(TableReader, TellsDamageAsReadTableTellsIt) {
  const std::vector<uint8_t> whole = sample_table();
  const uint32_t area = static_cast<uint32_t>(whole.size() - kHeaderSize);
  const struct {
    const char* comment;
    std::function<void(std::vector<uint8_t>&)> damage;
  } kCases[] = {
      {"whole", [](std::vector<uint8_t>&) {}},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(7); }},
      {"the last byte cut off", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"a byte behind", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"another version",
       [&](std::vector<uint8_t>& b) {
         encode_header({992, area, 4, 4}, b.data());
       }},
      {"too few strings",
       [&](std::vector<uint8_t>& b) {
         encode_header({991, area, 3, 4}, b.data());
       }},
      {"more strings than 0x00 bytes",
       [&](std::vector<uint8_t>& b) {
         encode_header({994, area, 3, 4}, b.data());
       }},
      {"no final 0x00", [](std::vector<uint8_t>& b) { b.back() = 'z'; }},
      {"an empty string area",
       [](std::vector<uint8_t>& b) {
         b.resize(kHeaderSize);
         encode_header({992, 0, 3, 4}, b.data());
       }},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> bytes = whole;
    c.damage(bytes);
    Table table;
    const TableDamage want = read_table(bytes, &table);
    for (const size_t block_size : kBlockSizes) {
      MemoryFile memory(bytes);
      TableReader reader;
      ASSERT_TRUE(table_read_ok(open_table_reader(memory.file, bytes.size(), &reader, block_size)))
          << c.comment;
      TableDamage damage = TableDamage::kNone;
      uint64_t nuls = 0;
      ASSERT_TRUE(table_read_ok(check_table_file(&reader, true, &damage, &nuls))) << c.comment;
      EXPECT_EQ(damage, want) << c.comment << ", block " << block_size;
      EXPECT_EQ(describe_table_damage(damage, reader.header, reader.file_size, nuls),
                describe_damage(want, bytes))
          << c.comment << ", block " << block_size;
    }
  }
}

// A table whose size says it is whole but whose device ends early, as a file cut while it is
// read, is a failed read, not a table; so is one whose device fails a read, in the header or
// in the string area, or cannot seek; and the reader reads nothing after.
TEST(TableReader, ADeviceThatEndsEarlyOrFailsIsAFailedRead) {
  const std::vector<uint8_t> bytes = sample_table();
  const struct {
    const char* comment;
    size_t cut;         // bytes left on the device
    size_t fail_after;  // offset whose read fails
    bool seekable;
    bool opens;  // the header is read
    TableReadStatus status;
    int error;
  } kCases[] = {
      {"cut 100 bytes short", bytes.size() - 100, SIZE_MAX, true, true, TableReadStatus::kCutShort,
       0},
      {"a read in the header fails", bytes.size(), 5, true, false, TableReadStatus::kFailed, EIO},
      {"a read in the string area fails", bytes.size(), kHeaderSize + 3000, true, true,
       TableReadStatus::kFailed, EIO},
      {"the last byte cannot be read", bytes.size(), bytes.size() - 1, true, true,
       TableReadStatus::kFailed, EIO},
      {"no seek", bytes.size(), SIZE_MAX, false, false, TableReadStatus::kFailed, ESPIPE},
  };
  for (const auto& c : kCases) {
    MemoryFile memory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.cut));
    memory.source.fail_after = c.fail_after;
    memory.source.seekable = c.seekable;
    TableReader reader;
    TableRead read = open_table_reader(memory.file, bytes.size(), &reader, 64);
    ASSERT_EQ(table_read_ok(read), c.opens) << c.comment;
    if (c.opens) {
      TableDamage damage = TableDamage::kNone;
      uint64_t nuls = 0;
      read = check_table_file(&reader, true, &damage, &nuls);
    }
    EXPECT_EQ(read.status, c.status) << c.comment;
    EXPECT_EQ(read.error, c.error) << c.comment;
    TablePiece piece;
    uint8_t byte = 0;
    size_t matched = 1;
    for (const TableRead later :
         {next_table_piece(&reader, &piece), read_table_bytes(&reader, kHeaderSize, &byte, 1),
          match_table_bytes(&reader, &byte, 1, &matched)}) {
      EXPECT_EQ(later.status, c.status) << c.comment;
      EXPECT_EQ(later.error, c.error) << c.comment;
    }
    EXPECT_EQ(matched, 0u) << c.comment;
  }
}

// verify compares the compiled strings with the file: the count that match is where the first
// difference or the file's end lies, wherever the blocks end.
TEST(TableReader, MatchesBytesUpToTheFirstDifference) {
  const std::vector<uint8_t> bytes = sample_table();
  const std::vector<uint8_t> area(bytes.begin() + kHeaderSize, bytes.end());
  const struct {
    const char* comment;
    size_t differs_at;  // offset in the string area of a changed byte, or of the file's end
    bool cut;           // the file ends there instead
  } kCases[] = {
      {"the same bytes", area.size(), false},
      {"the first byte", 0, false},
      {"inside", 1500, false},
      {"the last byte", area.size() - 1, false},
      {"cut inside", 1500, true},
      {"cut at the start", 0, true},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> table = bytes;
    if (c.cut) {
      table.resize(kHeaderSize + c.differs_at);
    } else if (c.differs_at < area.size()) {
      table[kHeaderSize + c.differs_at] ^= 0x20;
    }
    for (const size_t block_size : kBlockSizes) {
      MemoryFile memory(table);
      TableReader reader;
      ASSERT_TRUE(table_read_ok(open_table_reader(memory.file, table.size(), &reader, block_size)));
      // In pieces of 37 bytes, as strings of many lengths would come.
      size_t matched = 0;
      for (size_t at = 0; at < area.size(); at += 37) {
        const size_t size = std::min<size_t>(37, area.size() - at);
        size_t same = 0;
        EXPECT_TRUE(table_read_ok(match_table_bytes(&reader, area.data() + at, size, &same)))
            << c.comment;
        matched += same;
        if (same < size) break;
      }
      EXPECT_EQ(matched, c.differs_at) << c.comment << ", block " << block_size;
    }
  }
}

}  // namespace

namespace {

// The 0x00 bytes are counted many at a step: every count of them, each pattern of NULs and
// other bytes at every offset of a step, and at every block size, counts as byte by byte.
TEST(TableReader, CountsEveryNulByte) {
  for (size_t size = 1; size <= 70; ++size) {
    for (const size_t stride : {1u, 2u, 3u, 17u}) {
      std::vector<uint8_t> data(size, 'a');
      for (size_t i = 0; i < size; i += stride) data[i] = 0;
      data.back() = 0;
      uint64_t expected = 0;
      for (const uint8_t byte : data) expected += byte == 0 ? 1 : 0;
      std::vector<uint8_t> bytes(kHeaderSize);
      // The header asks for more strings than there are NULs, so that they are all counted.
      encode_header(StringTableHeader{kExpectedStringCount, static_cast<uint32_t>(size),
                                      kVersionMajor, kVersionMinor},
                    bytes.data());
      bytes.insert(bytes.end(), data.begin(), data.end());
      for (const size_t block_size : kBlockSizes) {
        MemoryFile memory(bytes);
        TableReader reader;
        ASSERT_TRUE(
            table_read_ok(open_table_reader(memory.file, bytes.size(), &reader, block_size)));
        TableDamage damage = TableDamage::kShorterThanHeader;
        uint64_t nuls = 0;
        ASSERT_TRUE(table_read_ok(check_table_file(&reader, true, &damage, &nuls)));
        ASSERT_EQ(nuls, expected) << size << " bytes, every " << stride << ", block " << block_size;
      }
    }
  }
}

}  // namespace
