/*
 * Validates a compiled table held in memory, cuts its string area into pieces at each 0x00, and
 * words the verdict for a user. Each check leans on the ones before it: the header is decoded only
 * once its bytes are there, and the area is scanned only once its size agrees with the header. The
 * wording step decodes the header again, so it needs the same bytes that gave the verdict.
 */
#include "table_reader.h"

#include <cstring>

#include "product.h"
#include "text_format.h"

namespace {

// The number of 0x00 bytes in `size` bytes.
size_t count_nuls(const uint8_t* bytes, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i < size; ++i) count += bytes[i] == 0 ? 1 : 0;
  return count;
}

}  // namespace

TableDamage read_table(const std::vector<uint8_t>& bytes, Table* table) {
  if (bytes.size() < kHeaderSize) return TableDamage::kShorterThanHeader;
  const StringTableHeader header = decode_header(bytes.data());
  // The length check above keeps this subtraction from wrapping.
  if (bytes.size() - kHeaderSize != header.data_bytes) return TableDamage::kSizeMismatch;
  if (header.version_major != kVersionMajor || header.version_minor != kVersionMinor) {
    return TableDamage::kWrongVersion;
  }
  if (header.string_count < kExpectedStringCount) return TableDamage::kTooFewStrings;
  // The empty area is tested first, since back() would then be a header byte.
  if (header.data_bytes == 0 || bytes.back() != 0) return TableDamage::kNoFinalNul;
  const uint8_t* area = bytes.data() + kHeaderSize;
  if (count_nuls(area, header.data_bytes) < header.string_count) return TableDamage::kTooFewNuls;
  // The caller's table stays untouched until every check has passed.
  table->header = header;
  table->pieces.clear();
  table->pieces.reserve(header.string_count);
  uint32_t start = 0;
  while (start < header.data_bytes) {
    // Never null: the area's last byte is known to be 0x00.
    const auto* nul =
        static_cast<const uint8_t*>(std::memchr(area + start, 0, header.data_bytes - start));
    const uint32_t length = static_cast<uint32_t>(nul - (area + start));
    // Offsets count from the file's start: an area of "ab", 0, 0, "c", 0 gives (12, 2), (15, 0),
    // (16, 1).
    table->pieces.push_back(TableString{kHeaderSize + start, length});
    start += length + 1;
  }
  return TableDamage::kNone;
}

std::string describe_damage(TableDamage damage, const std::vector<uint8_t>& bytes) {
  // Answered before the decode below, which needs a full header.
  if (damage == TableDamage::kShorterThanHeader) {
    return format_text("truncated: %s, shorter than the 12-byte header",
                       counted(bytes.size(), "byte").c_str());
  }
  const StringTableHeader header = decode_header(bytes.data());
  const size_t area = bytes.size() - kHeaderSize;
  switch (damage) {
    case TableDamage::kNone:
      return "no damage";
    case TableDamage::kShorterThanHeader:
      break;
    case TableDamage::kSizeMismatch:
      // Only a short file is called truncated; one with surplus bytes gets the bare counts.
      return format_text("%sthe header gives %s of strings, the file holds %zu",
                         area < header.data_bytes ? "truncated: " : "",
                         counted(header.data_bytes, "byte").c_str(), area);
    case TableDamage::kWrongVersion:
      return format_text("version %u.%u in the header, not %u.%u", header.version_major,
                         header.version_minor, kVersionMajor, kVersionMinor);
    case TableDamage::kTooFewStrings:
      return format_text("the header counts %s, fewer than the %u a table holds",
                         counted(header.string_count, "string").c_str(), kExpectedStringCount);
    case TableDamage::kNoFinalNul:
      return area == 0 ? "the string area is empty"
                       : "the last byte is not 0x00: the last string has no end";
    case TableDamage::kTooFewNuls:
      return format_text("the header counts %s, the string area ends only %zu",
                         counted(header.string_count, "string").c_str(),
                         count_nuls(bytes.data() + kHeaderSize, area));
  }
  return "unknown damage";
}
