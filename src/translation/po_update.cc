// update: a translation carried to a new release, as po_update_plan.h plans it, written as a
// PO file.
#include <string>
#include <vector>

#include "detail/po_steps.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_identity.h"
#include "po_update_plan.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

using namespace po_steps;

namespace {

// The lines of a keyword and its string as format_po_string writes them, each behind `prefix`
// and without its line end: "#~ " for an obsolete message, "" for the "#|" comments of a
// previous msgid, whose marker the writer puts in front.
void append_keyword_lines(const std::string& prefix, const std::string& keyword,
                          const std::string& text, std::vector<std::string>* lines,
                          bool c_format = false) {
  // The marker and its blank take their columns of the page.
  const std::string formatted = format_po_string(keyword, text, kPoPageWidth - 3, c_format);
  size_t begin = 0;
  while (begin < formatted.size()) {
    const size_t end = formatted.find('\n', begin);
    lines->push_back(prefix + formatted.substr(begin, end - begin));
    begin = end + 1;
  }
}

// The sources of an update, read and converted to UTF-8.
struct UpdateInput {
  SourceStrings strings;
  std::vector<std::string> texts;
};

// Reads and converts the three sources of an update; the step's end as import's steps end.
enum class UpdateStep { kGoOn, kFindings, kUnusable, kOutOfMemory };

UpdateStep read_update_inputs(const NamedBytes* const (&sources)[3], const std::string& encoding,
                              UpdateInput (&inputs)[3], std::vector<PoMessage>* messages) {
  for (int k = 0; k < 3; ++k) {
    if (!load_source(*sources[k], &inputs[k].strings, messages)) return UpdateStep::kUnusable;
  }
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    bool no_memory = false;
    ok = strings_to_utf8(sources[k]->name, inputs[k].strings, encoding, &inputs[k].texts, messages,
                         &no_memory) &&
         ok;
    if (no_memory) return UpdateStep::kOutOfMemory;
  }
  if (string_count(inputs[1].strings) != string_count(inputs[0].strings)) {
    PoMessage& message = add_message(messages, PoMessageKind::kCountMismatch, sources[1]->name);
    message.other_file = sources[0]->name;
    message.have = string_count(inputs[1].strings);
    message.want = string_count(inputs[0].strings);
    ok = false;
  }
  return ok ? UpdateStep::kGoOn : UpdateStep::kFindings;
}

// The obsolete message of an old translation that no string of the new release took.
void append_obsolete(const std::string& context, const std::string& text,
                     const std::string& translation, std::vector<std::string>* lines) {
  if (!lines->empty()) lines->push_back("");
  if (!context.empty()) append_keyword_lines("#~ ", "msgctxt", context, lines);
  append_keyword_lines("#~ ", "msgid", text, lines);
  append_keyword_lines("#~ ", "msgstr", translation, lines);
}

}  // namespace

PoOutcome update_po(const NamedBytes& old_reference, const NamedBytes& old_translation,
                    const NamedBytes& new_reference, const std::string& encoding,
                    const PoHeaderFields& fields) {
  PoOutcome outcome{"", {}, kPoDone};
  const EncodingCheck check = check_encoding(encoding);
  if (check != EncodingCheck::kUsable) {
    refuse_encoding(encoding, check, &outcome);
    return outcome;
  }
  const NamedBytes* const sources[3] = {&old_reference, &old_translation, &new_reference};
  UpdateInput inputs[3];
  switch (read_update_inputs(sources, encoding, inputs, &outcome.messages)) {
    case UpdateStep::kGoOn:
      break;
    case UpdateStep::kFindings:
      outcome.status = kPoFindings;
      return outcome;
    case UpdateStep::kUnusable:
      outcome.status = kPoUnusable;
      return outcome;
    case UpdateStep::kOutOfMemory:
      return out_of_memory();
  }
  const UpdateInput& old_ref = inputs[0];
  const UpdateInput& old_tr = inputs[1];
  const UpdateInput& next = inputs[2];
  const UpdatePlan plan = plan_update(old_ref.texts, old_tr.texts, next.texts);
  const std::vector<std::string> contexts = message_contexts(next.texts);
  const std::vector<std::string> old_contexts = message_contexts(old_ref.texts);
  UpdateCounts counts;
  const CompareSettings settings;
  // Each message is written as soon as it is made, as export writes them, and the obsolete
  // ones behind them all, into an output that the texts, their spellings and the comments
  // will about fill.
  size_t estimate = 0;
  for (size_t index = 0; index < next.texts.size(); ++index) {
    const size_t old = plan.strings[index].old_index;
    estimate += 2 * next.texts[index].size() +
                (old < old_tr.texts.size() ? 2 * old_tr.texts[old].size() : 0);
  }
  outcome.output.reserve(estimate + 96 * next.texts.size() + 512);
  append_po_entry(export_header(encoding, "update", fields), &outcome.output);
  std::vector<std::string> obsolete_lines;
  PoEntry entry = blank_entry();
  for (size_t index = 0; index < next.texts.size(); ++index) {
    const UpdatedString& planned = plan.strings[index];
    if (planned.kind == UpdateKind::kEmpty) {
      ++counts.empty;
      continue;
    }
    fill_string_entry(new_reference.name, string_at(next.strings, index), index, next.texts[index],
                      contexts[index], &entry);
    const size_t old = planned.old_index;
    if (planned.kind == UpdateKind::kNew || old_tr.texts[old].empty()) {
      ++counts.fresh;
    } else if (planned.kind == UpdateKind::kKept) {
      set_program_string(old_tr.texts[old], &entry.msgstr);
      if (check_written_pair(old_translation.name, old, string_at(old_ref.strings, old),
                             string_at(old_tr.strings, old), settings, &outcome.messages)) {
        entry.flags.insert(entry.flags.begin(), "fuzzy");
        ++counts.failing;
        ++counts.fuzzy;
      } else {
        ++counts.kept;
      }
    } else {
      set_program_string(old_tr.texts[old], &entry.msgstr);
      entry.flags.insert(entry.flags.begin(), "fuzzy");
      if (!old_contexts[old].empty()) {
        append_keyword_lines("", "msgctxt", old_contexts[old], &entry.previous);
      }
      append_keyword_lines("", "msgid", old_ref.texts[old], &entry.previous,
                           has_flag(entry, "c-format"));
      ++counts.fuzzy;
    }
    append_po_entry(entry, &outcome.output);
  }
  for (const size_t old : plan.obsolete) {
    append_obsolete(old_contexts[old], old_ref.texts[old], old_tr.texts[old], &obsolete_lines);
    ++counts.obsolete;
  }
  if (!obsolete_lines.empty()) {
    outcome.output.push_back('\n');
    for (const std::string& line : obsolete_lines) {
      outcome.output.append(line);
      outcome.output.push_back('\n');
    }
  }
  PoMessage& summary =
      add_message(&outcome.messages, PoMessageKind::kUpdateSummary, old_translation.name);
  summary.other_file = new_reference.name;
  summary.update = counts;
  return outcome;
}
