// Property: the PO reader takes any bytes without crashing. An error names a line of the file
// and a column from 1. A file it accepts gives strings whose every byte knows its place in the
// file, and what the writer makes of it reads back as the same messages, which the writer then
// writes the same way again. Import of an accepted file against a small reference writes a
// source only when it succeeds; an update from it (read as the old PO file of that reference)
// writes a PO file only when it succeeds, and one the reader accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_writer.h"

namespace {

// Lines of the input, as the reader counts them.
uint32_t line_count(const uint8_t* data, size_t size) {
  uint32_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' ? 1 : 0;
  return lines;
}

// Every byte of the string can be traced to a place in the file, each at or behind the one
// before it.
void check_places(const uint8_t* data, size_t size, const PoFile& file, const PoString& string,
                  uint32_t lines) {
  PoPlace before{0, 0};
  for (size_t offset = 0; offset < string.text.size(); ++offset) {
    const PoPlace place = po_string_place(data, size, file, string, offset);
    FUZZ_CHECK(place.line >= 1 && place.line <= lines && place.column >= 1);
    FUZZ_CHECK(place.line > before.line ||
               (place.line == before.line && place.column >= before.column));
    before = place;
  }
}

bool same_entry(const PoEntry& a, const PoEntry& b) {
  return a.translator_comments == b.translator_comments &&
         a.extracted_comments == b.extracted_comments && a.references == b.references &&
         a.flags == b.flags && a.previous == b.previous && a.has_context == b.has_context &&
         a.context.text == b.context.text && a.msgid.text == b.msgid.text &&
         a.msgstr.text == b.msgstr.text;
}

// The read of the strings alone finds what the full read finds: the same first fault, or each
// message's strings with the same text and every byte at the same place.
void check_strings_alone(const uint8_t* data, size_t size, bool read, const PoFile& full,
                         const PoError& full_error) {
  PoFile lean;
  PoError error;
  FUZZ_CHECK(parse_po_strings(data, size, &lean, &error) == read);
  if (!read) {
    FUZZ_CHECK(error.fault == full_error.fault && error.place.line == full_error.place.line &&
               error.place.column == full_error.place.column &&
               error.other_line == full_error.other_line);
    return;
  }
  FUZZ_CHECK(lean.messages.size() == full.entries.size());
  PoFile pieces;
  PoString got{"", 0, {}};
  for (size_t i = 0; i < full.entries.size(); ++i) {
    const PoMessageStrings& message = lean.messages[i];
    const PoEntry& entry = full.entries[i];
    for (const auto& [at, want] : {std::make_pair(&message.context, &entry.context),
                                   std::make_pair(&message.msgid, &entry.msgid),
                                   std::make_pair(&message.msgstr, &entry.msgstr)}) {
      pieces.segments.clear();
      get_po_string(lean, *at, &got, &pieces.segments);
      FUZZ_CHECK(got.text == want->text && got.line == want->line);
      for (size_t offset = 0; offset < want->text.size(); ++offset) {
        const PoPlace a = po_string_place(data, size, pieces, got, offset);
        const PoPlace b = po_string_place(data, size, full, *want, offset);
        FUZZ_CHECK(a.line == b.line && a.column == b.column);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t lines = line_count(data, size);
  PoFile first;
  PoError error;
  const bool read = parse_po(data, size, &first, &error);
  check_strings_alone(data, size, read, first, error);
  if (!read) {
    FUZZ_CHECK(error.place.line >= 1 && error.place.line <= lines);
    FUZZ_CHECK(error.place.column >= 1);
    FUZZ_CHECK(error.fault != PoFault::kNone);
    return 0;
  }
  for (const PoEntry& entry : first.entries) {
    check_places(data, size, first, entry.context, lines);
    check_places(data, size, first, entry.msgid, lines);
    check_places(data, size, first, entry.msgstr, lines);
    FUZZ_CHECK(entry.has_context || !entry.msgid.text.empty());
  }
  const std::string written = write_po(first);
  PoFile second;
  FUZZ_CHECK(
      parse_po(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &second, &error));
  FUZZ_CHECK(second.has_header == first.has_header);
  FUZZ_CHECK(!first.has_header || same_entry(second.header, first.header));
  FUZZ_CHECK(second.entries.size() == first.entries.size());
  for (size_t i = 0; i < first.entries.size(); ++i) {
    FUZZ_CHECK(same_entry(second.entries[i], first.entries[i]));
  }
  FUZZ_CHECK(second.obsolete_lines == first.obsolete_lines);
  FUZZ_CHECK(write_po(second) == written);

  static const std::string kReference = "Open\r\nCopy\r\n\r\nCopy\r\nDelete %s?\r\n";
  ImportOptions with_fuzzy;
  with_fuzzy.use_fuzzy = true;
  const PoOutcome imported =
      import_po(NamedBytes{"REF.STR", std::vector<uint8_t>(kReference.begin(), kReference.end())},
                NamedBytes{"fuzz.po", std::vector<uint8_t>(data, data + size)}, "", with_fuzzy);
  FUZZ_CHECK(imported.status == 0 || imported.status == 1 || imported.status == 2);
  FUZZ_CHECK(imported.status == 0 || imported.output.empty());

  static const std::string kNext = "Open\r\nCopy\r\nPaste\r\nCopy\r\nDelete %s now?\r\n";
  std::vector<uint8_t> po(data, data + size);
  if (!looks_like_po(po)) po.insert(po.begin(), {'m', 's', 'g', 'i', 'd', ' ', '"', '"', '\n'});
  const PoOutcome updated = update_po(
      NamedBytes{"REF.STR", std::vector<uint8_t>(kReference.begin(), kReference.end())},
      NamedBytes{"fuzz.po", po},
      NamedBytes{"NEXT.STR", std::vector<uint8_t>(kNext.begin(), kNext.end())}, UpdateOptions{});
  FUZZ_CHECK(updated.status == 0 || updated.status == 1 || updated.status == 2);
  FUZZ_CHECK(updated.status == 0 || updated.output.empty());
  if (updated.status == 0) {
    PoFile carried;
    FUZZ_CHECK(parse_po(reinterpret_cast<const uint8_t*>(updated.output.data()),
                        updated.output.size(), &carried, &error));
  }
  return 0;
}
