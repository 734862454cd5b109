// export: the PO file of a reference, a template or with the translations of a translated
// source, paired by number.
#include <string>
#include <string_view>
#include <vector>

#include "detail/po_steps.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_identity.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

using namespace po_steps;

namespace {

// The strings of an export: the reference's and, when it has a translation, the translated
// source's, each as read and converted to UTF-8: a text in UTF-8 as its source holds it viewed
// there, any other in the `converted` text of its source.
struct ExportStrings {
  SourceStrings strings;
  SourceStrings translations;
  std::string converted;
  std::string translated_converted;
  std::vector<std::string_view> texts;
  std::vector<std::string_view> translated_texts;
};

// How reading the sources of an export ended.
enum class ExportRead { kGoOn, kUnreadable, kFindings, kOutOfMemory };

// Reads and converts the sources of an export, which has a translation when it is `translated`.
ExportRead read_export_strings(const NamedBytes& reference, const NamedBytes& translation,
                               bool translated, const std::string& encoding, ExportStrings* in,
                               std::vector<PoMessage>* messages) {
  if (!load_source(reference, &in->strings, messages) ||
      (translated && !load_source(translation, &in->translations, messages))) {
    return ExportRead::kUnreadable;
  }
  Recoded recoded = strings_to_utf8_in_place(reference.name, in->strings, encoding,
                                             &in->converted, &in->texts, messages);
  bool ok = recoded == Recoded::kConverted;
  if (translated && recoded != Recoded::kOutOfMemory) {
    recoded = strings_to_utf8_in_place(translation.name, in->translations, encoding,
                                       &in->translated_converted, &in->translated_texts, messages);
    ok = recoded == Recoded::kConverted && ok;
    const size_t have = string_count(in->translations);
    const size_t want = string_count(in->strings);
    if (have != want) {
      add_message(messages, PoMessageKind::kCountMismatch, translation.name, {0, 0}, SIZE_MAX,
                  PoCountMismatch{reference.name, have, want});
      ok = false;
    }
  }
  if (recoded == Recoded::kOutOfMemory) return ExportRead::kOutOfMemory;
  return ok ? ExportRead::kGoOn : ExportRead::kFindings;
}

// The warnings of string `index` of a translation whose text or whose reference's is empty,
// which a PO file cannot carry as they are.
void note_empty_pair(const NamedBytes& reference, const NamedBytes& translation,
                     const ExportStrings& in, size_t index, std::vector<PoMessage>* messages) {
  const bool reference_empty = in.texts[index].empty();
  if (reference_empty == in.translated_texts[index].empty()) return;
  const SourceStringRecord& record = in.translations.records[index];
  add_message(messages,
              reference_empty ? PoMessageKind::kEmptyInReference : PoMessageKind::kEmptyTranslation,
              translation.name, PoPlace{record.line, record.column}, index,
              PoReferenceName{reference.name});
}

}  // namespace

PoOutcome export_po(const NamedBytes& reference, const NamedBytes& translation,
                    const std::string& encoding, const PoHeaderFields& fields,
                    uint8_t accelerator) {
  PoOutcome outcome{"", {}, kPoDone};
  const EncodingCheck check = check_encoding(encoding);
  if (check != EncodingCheck::kUsable) {
    refuse_encoding(encoding, check, &outcome);
    return outcome;
  }
  const bool translated = !translation.name.empty();
  ExportStrings in;
  const ExportRead read =
      read_export_strings(reference, translation, translated, encoding, &in, &outcome.messages);
  if (read == ExportRead::kOutOfMemory) return out_of_memory();
  if (read != ExportRead::kGoOn) {
    outcome.status = read == ExportRead::kUnreadable ? kPoUnusable : kPoFindings;
    return outcome;
  }
  const std::vector<std::string_view>& texts = in.texts;
  const std::vector<std::string> contexts = message_contexts_in_place(texts);
  // Each entry is written as soon as it is made, into an output that the texts, their
  // spellings and the comments will about fill.
  size_t estimate = 0;
  for (size_t index = 0; index < texts.size(); ++index) {
    estimate += 2 * texts[index].size() + (translated ? 2 * in.translated_texts[index].size() : 0);
  }
  outcome.output.reserve(estimate + 96 * texts.size() + 512);
  append_po_entry(export_header(encoding, "export", fields), &outcome.output);
  CompareSettings settings;
  settings.accelerator = accelerator;
  PoEntry entry = blank_entry();
  PairScratch scratch;  // room for the checks of every pair
  for (size_t index = 0; index < texts.size(); ++index) {
    if (translated) note_empty_pair(reference, translation, in, index, &outcome.messages);
    if (texts[index].empty()) continue;
    fill_string_entry(reference.name, string_at(in.strings, index), index, texts[index],
                      contexts[index], &entry);
    if (translated) {
      set_program_string(in.translated_texts[index], &entry.msgstr);
      if (!in.translated_texts[index].empty() &&
          check_written_pair(translation.name, index, string_at(in.strings, index),
                             string_at(in.translations, index), settings, &scratch,
                             &outcome.messages)) {
        entry.flags.insert(entry.flags.begin(), "fuzzy");
      }
    }
    append_po_entry(entry, &outcome.output);
  }
  return outcome;
}
