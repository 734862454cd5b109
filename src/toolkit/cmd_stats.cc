/*
 * Loads a string table and walks its pieces once, gathering the count, the longest string and the
 * number of empty ones. Nothing is printed until the walk has ended, so a failed read or a table
 * with too few pieces yields only a report and a status. Pieces beyond the header's count are
 * reported after the figures.
 */
#include <string>

#include "commands.h"
#include "product.h"
#include "string_table.h"
#include "table_input.h"
#include "text_format.h"

// stats: prints the header and figures about the strings, found in one pass over them.
int cmd_stats(const Arguments& arguments, Output* output) {
  const char* name = file_or(arguments, 0, kTableName);
  const std::string shown = quote_name(name);
  InputFile file;
  TableReader reader;
  uint64_t nuls = 0;
  const int status = load_table(output, name, &file, &reader, false, &nuls);
  if (status != kVldstrOk) return status;
  const StringTableHeader& header = reader.header;
  // With a string count of 0 these values stay, and the longest string prints as number 0 with 0
  // bytes at offset kHeaderSize.
  TablePiece longest{kHeaderSize, 0, nullptr};
  uint32_t longest_index = 0;
  uint32_t empty = 0;
  uint64_t extra_offset = 0;  // where the first piece beyond the header's strings begins
  TablePiece piece;
  TableRead read = kTableReadOk;
  for (uint64_t index = 0; table_read_ok(read = next_table_piece(&reader, &piece)); ++index) {
    ++nuls;
    if (index == header.string_count) extra_offset = piece.offset;
    // Surplus pieces count in nuls only: with a header count of 3 and 5 pieces, nuls is 5 and
    // extra_offset is that of piece 3.
    if (index >= header.string_count) continue;
    // The first piece is taken even when empty, so the offset is a real one; among equals the
    // earliest stays: lengths 4, 9, 9 give index 1.
    if (index == 0 || piece.length > longest.length) {
      longest = piece;
      longest_index = static_cast<uint32_t>(index);
    }
    empty += piece.length == 0 ? 1 : 0;
  }
  // The loop ends on the normal end as well as on a failure; only the latter makes the figures
  // unusable.
  if (table_read_stopped(read)) {
    report_table_read(output, shown.c_str(), read);
    return kVldstrUsage;
  }
  if (nuls < header.string_count) {
    report_damage(output, shown.c_str(), TableDamage::kTooFewNuls, reader, nuls);
    return kVldstrFindings;
  }
  const unsigned long pieces = static_cast<unsigned long>(nuls);
  print_output(output, "table           %s, %s\n", shown.c_str(),
               counted(reader.file_size, "byte").c_str());
  print_output(output, "string_count    %u\n", header.string_count);
  print_output(output, "data_bytes      %u\n", header.data_bytes);
  print_output(output, "version         %u.%u\n", header.version_major, header.version_minor);
  print_output(output, "0x00 bytes      %lu%s\n", pieces,
               pieces == header.string_count ? ", one per string" : ", more than strings");
  // Each piece accounts for one 0x00 byte, surplus ones included: 10 data bytes in 3 pieces leave
  // 7 of text.
  print_output(output, "text bytes      %lu, without the 0x00 bytes\n", header.data_bytes - pieces);
  print_output(output, "longest string  %u, %s, at offset %llu\n", longest_index,
               counted(longest.length, "byte").c_str(),
               static_cast<unsigned long long>(longest.offset));
  print_output(output, "empty strings   %u\n", empty);
  if (pieces > header.string_count) {
    report_extra_nuls(output, shown.c_str(), header.string_count, pieces - header.string_count,
                      extra_offset);
  }
  // Surplus pieces do not change the exit status, unlike missing ones.
  return kVldstrOk;
}
