// export: the PO file of a reference, a template or with the translations of a translated
// source, paired by number.
#include <string>
#include <vector>

#include "detail/po_steps.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_identity.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

using namespace po_steps;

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
  SourceStrings strings;
  SourceStrings translations;
  if (!load_source(reference, &strings, &outcome.messages) ||
      (translated && !load_source(translation, &translations, &outcome.messages))) {
    outcome.status = kPoUnusable;
    return outcome;
  }
  std::vector<std::string> texts;
  std::vector<std::string> translated_texts;
  Recoded recoded = strings_to_utf8(reference.name, strings, encoding, &texts, &outcome.messages);
  bool ok = recoded == Recoded::kConverted;
  if (translated && recoded != Recoded::kOutOfMemory) {
    recoded = strings_to_utf8(translation.name, translations, encoding, &translated_texts,
                              &outcome.messages);
    ok = recoded == Recoded::kConverted && ok;
    if (string_count(translations) != string_count(strings)) {
      add_message(&outcome.messages, PoMessageKind::kCountMismatch, translation.name, {0, 0},
                  SIZE_MAX,
                  PoCountMismatch{reference.name, string_count(translations), string_count(strings)});
      ok = false;
    }
  }
  if (recoded == Recoded::kOutOfMemory) return out_of_memory();
  if (!ok) {
    outcome.status = kPoFindings;
    return outcome;
  }
  const std::vector<std::string> contexts = message_contexts(texts);
  // Each entry is written as soon as it is made, into an output that the texts, their
  // spellings and the comments will about fill.
  size_t estimate = 0;
  for (size_t index = 0; index < texts.size(); ++index) {
    estimate += 2 * texts[index].size() + (translated ? 2 * translated_texts[index].size() : 0);
  }
  outcome.output.reserve(estimate + 96 * texts.size() + 512);
  append_po_entry(export_header(encoding, "export", fields), &outcome.output);
  CompareSettings settings;
  settings.accelerator = accelerator;
  PoEntry entry = blank_entry();
  for (size_t index = 0; index < texts.size(); ++index) {
    if (translated && texts[index].empty() && !translated_texts[index].empty()) {
      add_message(&outcome.messages, PoMessageKind::kEmptyInReference, translation.name,
                  PoPlace{translations.records[index].line, translations.records[index].column},
                  index, PoReferenceName{reference.name});
    }
    if (texts[index].empty()) continue;
    if (translated && translated_texts[index].empty()) {
      add_message(&outcome.messages, PoMessageKind::kEmptyTranslation, translation.name,
                  PoPlace{translations.records[index].line, translations.records[index].column},
                  index, PoReferenceName{reference.name});
    }
    fill_string_entry(reference.name, string_at(strings, index), index, texts[index],
                      contexts[index], &entry);
    if (translated) {
      set_program_string(translated_texts[index], &entry.msgstr);
      if (!translated_texts[index].empty() &&
          check_written_pair(translation.name, index, string_at(strings, index),
                             string_at(translations, index), settings, &outcome.messages)) {
        entry.flags.insert(entry.flags.begin(), "fuzzy");
      }
    }
    append_po_entry(entry, &outcome.output);
  }
  return outcome;
}
