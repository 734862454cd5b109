/*
 * Builds the text in file order, leaving each entry's layout to append_po_entry.
 */
#include "po_writer.h"

std::string write_po(const PoFile& file) {
  std::string out;
  if (file.has_header) append_po_entry(file.header, &out);
  for (const PoEntry& entry : file.entries) append_po_entry(entry, &out);
  if (!file.obsolete_lines.empty()) {
    // Obsolete lines alone get no leading blank line.
    if (!out.empty()) out.push_back('\n');
    for (const std::string& line : file.obsolete_lines) out.append(line + "\n");
  }
  return out;
}
