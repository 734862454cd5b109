/*
 * Runs the PO export and import in memory, first for a template and then for a translation, and
 * stops at the first step that breaks. The template is judged by its source text, the translation
 * by the table it compiles into. An empty table stands for a refused source throughout.
 */
#include "po_round_trip.h"

#include "decompiler.h"
#include "in_memory.h"
#include "memory_device.h"
#include "po_bridge.h"
#include "po_text.h"
#include "table_compiler.h"
#include "table_reader.h"

namespace {

// The table `source` compiles into, or an empty one when the compiler refuses it.
std::vector<uint8_t> compiled(const std::vector<uint8_t>& source) {
  std::vector<uint8_t> table;
  // A refused compilation may leave bytes behind; clearing them keeps empty as the one sign of
  // failure.
  if (compile_in_memory(source, &table).status != CompileStatus::kOk) table.clear();
  return table;
}

std::string joined(const std::vector<PoMessage>& messages) {
  std::string text;
  // Each message starts its own indented line, so the list can follow a colon directly.
  for (const PoMessage& message : messages) text += "\n  " + format_po_message(message);
  return text;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

std::string check_po_round_trip(const std::vector<uint8_t>& reference,
                                const std::vector<uint8_t>& translation,
                                const std::string& encoding) {
  const NamedBytes source{"VLDDLL.STR", reference};
  const std::vector<uint8_t> table = compiled(reference);
  Table parsed;
  if (table.empty() || read_table(table, &parsed) != TableDamage::kNone) {
    return "the reference does not compile";
  }
  const PoOutcome pot = export_po(source, NamedBytes{"", {}}, encoding);
  if (pot.status != 0) return "export of the template failed:" + joined(pot.messages);
  const PoOutcome back =
      import_po(source, NamedBytes{"veldra.pot", bytes_of(pot.output)}, "", ImportOptions());
  if (back.status != 0) return "import of the template failed:" + joined(back.messages);
  if (back.output != decompile_table(table, parsed).source) {
    return "the template imports into another source than decompile writes";
  }

  const std::vector<uint8_t> translated_table = compiled(translation);
  if (translated_table.empty()) return "the translation does not compile";
  const PoOutcome po = export_po(source, NamedBytes{"TRANSLATED.STR", translation}, encoding);
  if (po.status != 0) return "export of the translation failed:" + joined(po.messages);
  // Stricter than for the template: messages fail the check even at status 0.
  if (!po.messages.empty()) return "export of the translation warned:" + joined(po.messages);
  const PoOutcome imported =
      import_po(source, NamedBytes{"xx.po", bytes_of(po.output)}, "", ImportOptions());
  if (imported.status != 0) return "import of the translation failed:" + joined(imported.messages);
  // A refused import compiles to an empty table, which differs here because `translated_table` is
  // known not to be empty.
  if (compiled(bytes_of(imported.output)) != translated_table) {
    return "the imported translation compiles into another table than the translation";
  }
  return "";
}
