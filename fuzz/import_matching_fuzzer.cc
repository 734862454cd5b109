// Property: import finds each message's string by its msgctxt and msgid, wherever the message
// stands in the file. The input is a reference source; its translation gives each non-empty
// string its own text behind "T", so that a translation names the string it belongs to. When
// export writes the pair (it refuses strings with a 0x00 byte, text that is not UTF-8, or
// lines that no longer pair up), import of what it wrote, and of the same messages in the
// reverse order:
// - succeed, with no message that finds no string, every string with text translated;
// - give every string its own translation, and the empty strings nothing;
// - write the same source both ways.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "escape_encoder.h"
#include "fuzz_check.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_writer.h"
#include "source_lines.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

PoOutcome import_unchecked(const NamedBytes& reference, const std::string& po) {
  ImportOptions options;
  options.use_fuzzy = true;  // export writes a pair with an error fuzzy
  options.checks = 0;
  return import_po(reference, NamedBytes{"fuzz.po", bytes_of(po)}, "", options);
}

void check_import(const SourceStrings& reference, const PoOutcome& imported) {
  FUZZ_CHECK(imported.status == kPoDone);
  for (const PoMessage& message : imported.messages) {
    FUZZ_CHECK(message.kind != PoMessageKind::kNoSuchString);
  }
  SourceStrings strings;
  FUZZ_CHECK(read_source_strings(bytes_of(imported.output), &strings));
  FUZZ_CHECK(string_count(strings) == string_count(reference));
  for (size_t i = 0; i < string_count(reference); ++i) {
    const ByteView own = string_at(reference, i).decoded;
    const ByteView got = string_at(strings, i).decoded;
    const std::string want = own.empty() ? "" : "T" + std::string(own.begin(), own.end());
    FUZZ_CHECK(std::string(got.begin(), got.end()) == want);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const NamedBytes reference{"REF.STR", std::vector<uint8_t>(data, data + size)};
  SourceStrings strings;
  if (!read_source_strings(reference.bytes, &strings)) return 0;
  std::string translation;
  for (size_t i = 0; i < string_count(strings); ++i) {
    const ByteView text = string_at(strings, i).decoded;
    if (!text.empty()) {
      const std::string own = "T" + std::string(text.begin(), text.end());
      translation += encode_escapes(reinterpret_cast<const uint8_t*>(own.data()), own.size());
    }
    if (i + 1 < string_count(strings)) translation += "\r\n";
  }
  const PoOutcome exported =
      export_po(reference, NamedBytes{"TR.STR", bytes_of(translation)}, "UTF-8");
  if (exported.status != kPoDone) return 0;
  const PoOutcome in_order = import_unchecked(reference, exported.output);
  check_import(strings, in_order);

  PoFile file;
  PoError error;
  FUZZ_CHECK(parse_po(reinterpret_cast<const uint8_t*>(exported.output.data()),
                      exported.output.size(), &file, &error));
  std::reverse(file.entries.begin(), file.entries.end());
  const PoOutcome reversed = import_unchecked(reference, write_po(file));
  check_import(strings, reversed);
  FUZZ_CHECK(reversed.output == in_order.output);
  return 0;
}
