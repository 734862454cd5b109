// update: a translation carried to a new release, as po_update_plan.h plans it, written as a
// PO file. The old translation is the translator's PO file, whose state each kept string keeps,
// or a translated source, which cannot tell a string left untranslated from one translated the
// same.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "detail/po_steps.h"
#include "escape_encoder.h"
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
                          std::string_view text, std::vector<std::string>* lines,
                          bool c_format = false) {
  // The marker and its blank take their columns of the page.
  const std::string formatted =
      format_po_string(keyword, std::string(text), kPoPageWidth - 3, c_format);
  size_t begin = 0;
  while (begin < formatted.size()) {
    const size_t end = formatted.find('\n', begin);
    lines->push_back(prefix + formatted.substr(begin, end - begin));
    begin = end + 1;
  }
}

// The message of an old string that has none in the PO file, or that comes from a source.
constexpr uint32_t kNoEntry = UINT32_MAX;

// What an update works on: the three inputs as they were read, the old translation by old
// string, and the outcome.
struct UpdateRun {
  UpdateRun(const NamedBytes& old_ref, const NamedBytes& old_tr, const NamedBytes& new_ref,
            const UpdateOptions& update_options)
      : old_reference(old_ref),
        old_translation(old_tr),
        new_reference(new_ref),
        options(update_options) {}
  const NamedBytes& old_reference;
  const NamedBytes& old_translation;
  const NamedBytes& new_reference;
  const UpdateOptions& options;
  std::string encoding;
  bool from_po = false;
  PoFile file;  // the old PO file
  SourceStrings old_strings;
  SourceStrings translated_strings;  // the old translated source
  SourceStrings new_strings;
  // The references' texts, viewed in their strings' decoded bytes where those are UTF-8, or
  // in the converted texts of their source.
  std::string old_converted;
  std::string new_converted;
  std::vector<std::string_view> old_texts;
  std::vector<std::string_view> new_texts;
  std::vector<std::string> old_contexts;  // the msgctxt of each old string, as its file has it
  std::vector<std::string> translations;  // one per old string, in UTF-8; empty for none
  std::vector<uint32_t> old_entry;        // one per old string: its entry of the PO file
  std::vector<size_t> unmatched;          // entries of the PO file that name no old string
  std::string language;                   // the PO header's Language
  PoOutcome outcome{"", {}, kPoDone};
};

// How a step of an update ends.
enum class UpdateStep { kGoOn, kFindings, kUnusable, kOutOfMemory };

// Reads a source and converts its strings to UTF-8.
UpdateStep read_source(const NamedBytes& source, const std::string& encoding,
                       SourceStrings* strings, std::vector<std::string>* texts,
                       std::vector<PoMessage>* messages) {
  if (!load_source(source, strings, messages)) return UpdateStep::kUnusable;
  const Recoded recoded = strings_to_utf8(source.name, *strings, encoding, texts, messages);
  if (recoded == Recoded::kOutOfMemory) return UpdateStep::kOutOfMemory;
  return recoded == Recoded::kErrors ? UpdateStep::kFindings : UpdateStep::kGoOn;
}

// The same, with the texts viewed where they stand, as strings_to_utf8_in_place makes them.
UpdateStep read_source_in_place(const NamedBytes& source, const std::string& encoding,
                                SourceStrings* strings, std::string* converted,
                                std::vector<std::string_view>* texts,
                                std::vector<PoMessage>* messages) {
  if (!load_source(source, strings, messages)) return UpdateStep::kUnusable;
  const Recoded recoded =
      strings_to_utf8_in_place(source.name, *strings, encoding, converted, texts, messages);
  if (recoded == Recoded::kOutOfMemory) return UpdateStep::kOutOfMemory;
  return recoded == Recoded::kErrors ? UpdateStep::kFindings : UpdateStep::kGoOn;
}

// Converts a line of comments of the PO file to UTF-8, or leaves it as it was when it does not
// convert (it is written back as it stood). In a double-byte charset only the runs of bytes
// beyond ASCII are converted, each character's second byte with it, and the ASCII bytes stay as
// they are: iconv reads 0x5C as a yen sign in Shift_JIS (a won sign in JOHAB) and 0x7E as an
// overline, which would break the "#~" of an obsolete line and the escapes of its strings.
void comment_to_utf8(const std::string& charset, std::string* line) {
  if (is_utf8_name(charset)) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(line->data());
  const size_t size = line->size();
  const DoubleByteCharset pairs = double_byte_charset(charset);
  if (pairs == DoubleByteCharset::kNone) {
    const ConversionResult result = convert_to_utf8(charset, bytes, size);
    if (result.error == ConversionError::kNone) {
      line->assign(result.output.begin(), result.output.end());
    }
    return;
  }
  std::string converted;
  for (size_t at = 0; at < size;) {
    size_t end = at;
    while (end < size && bytes[end] < 0x80) ++end;
    converted.append(*line, at, end - at);
    at = end;
    while (end < size && bytes[end] >= 0x80) end += starts_pair(pairs, bytes[end]) ? 2 : 1;
    end = std::min(end, size);
    if (end == at) continue;
    const ConversionResult result = convert_to_utf8(charset, bytes + at, end - at);
    if (result.error != ConversionError::kNone) return;
    converted.append(result.output.begin(), result.output.end());
    at = end;
  }
  line->swap(converted);
}

// Indexes the old strings with a text by the msgctxt and msgid of their messages. Of two strings
// with one key, the later is the one the message finds, as in import.
void index_old_strings(const std::vector<std::string_view>& texts,
                       const std::vector<std::string>& contexts, PoKeyTable* index) {
  clear_key_table(texts.size(), index);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    const size_t hash = PoMessageKeyHash{}.key_hash(!contexts[i].empty(), contexts[i], texts[i]);
    PoKeyTable::Slot* same = find_key(hash, index, [&](uint32_t other) {
      return contexts[other] == contexts[i] && texts[other] == texts[i];
    });
    if (same != nullptr) {
      same->item = static_cast<uint32_t>(i);
    } else {
      add_key(hash, static_cast<uint32_t>(i), index);
    }
  }
}

// Reads the old PO file: each message of an old string gives that string its translation and
// state, found by msgctxt and msgid as import finds them.
UpdateStep read_old_po(UpdateRun* run) {
  std::vector<PoMessage>& messages = run->outcome.messages;
  PoFile& file = run->file;
  const NamedBytes& po = run->old_translation;
  std::string charset = header_charset(file);
  if (charset.empty() || charset == "CHARSET") charset = kUtf8;
  if (!encoding_is_known(charset)) {
    add_message(&messages, PoMessageKind::kUnknownHeaderName, po.name, {0, 0}, SIZE_MAX,
                PoUnknownEncodingName{"charset", charset});
    return UpdateStep::kFindings;
  }
  // The header and the obsolete messages are written back as they stand, into a file in UTF-8.
  for (std::string& line : file.obsolete_lines) comment_to_utf8(charset, &line);
  if (file.has_header) {
    PoEntry& header = file.header;
    comment_to_utf8(charset, &header.msgstr.text);
    for (std::vector<std::string>* lines : {&header.translator_comments,
                                            &header.extracted_comments, &header.references}) {
      for (std::string& line : *lines) comment_to_utf8(charset, &line);
    }
  }
  if (!header_field(file, "Language", &run->language)) run->language.clear();
  if (!run->options.fields.language.empty()) run->language = run->options.fields.language;
  run->old_contexts = uses_occurrence_contexts(file) ? occurrence_contexts_in_place(run->old_texts)
                                                     : message_contexts_in_place(run->old_texts);
  const std::vector<std::string>& contexts = run->old_contexts;
  const std::vector<std::string_view>& texts = run->old_texts;
  PoKeyTable index;
  index_old_strings(texts, contexts, &index);
  bool ok = true;
  for (size_t e = 0; e < file.entries.size(); ++e) {
    PoEntry& entry = file.entries[e];
    Recoding recoding = Recoding::kSame;
    Recoded recoded = Recoded::kConverted;
    for (PoString* string : {&entry.context, &entry.msgid, &entry.msgstr}) {
      if (recoded == Recoded::kConverted) {
        recoded = po_string_to_utf8(po, file, charset, string, &recoding, &messages);
      }
    }
    if (recoded == Recoded::kOutOfMemory) return UpdateStep::kOutOfMemory;
    if (recoded == Recoded::kErrors) {
      ok = false;
      continue;
    }
    for (std::string& line : entry.translator_comments) comment_to_utf8(charset, &line);
    for (std::string& line : entry.previous) comment_to_utf8(charset, &line);
    const PoKeyTable::Slot* found = find_key(
        PoMessageKeyHash{}.key_hash(entry.has_context, entry.context.text, entry.msgid.text),
        &index, [&](uint32_t other) {
          return contexts[other].empty() != entry.has_context &&
                 contexts[other] == entry.context.text && texts[other] == entry.msgid.text;
        });
    if (found == nullptr) {
      if (!entry.msgstr.text.empty()) {
        run->unmatched.push_back(e);
        add_message(&messages, PoMessageKind::kCarriedUnmatched, po.name,
                    PoPlace{entry.msgid.line, 1}, SIZE_MAX,
                    PoUnmatched{run->old_reference.name, entry.has_context, true});
      }
      continue;
    }
    const size_t i = found->item;
    // Of two messages of one string (a file of an earlier version), the later counts.
    run->translations[i] = std::move(entry.msgstr.text);
    run->old_entry[i] = static_cast<uint32_t>(e);
  }
  return ok ? UpdateStep::kGoOn : UpdateStep::kFindings;
}

// Reads the three inputs: the references, and the old translation as a PO file or a source.
UpdateStep read_inputs(UpdateRun* run) {
  std::vector<PoMessage>& messages = run->outcome.messages;
  UpdateStep step = read_source_in_place(run->old_reference, run->encoding, &run->old_strings,
                                         &run->old_converted, &run->old_texts, &messages);
  const UpdateStep next = read_source_in_place(run->new_reference, run->encoding,
                                               &run->new_strings, &run->new_converted,
                                               &run->new_texts, &messages);
  if (step == UpdateStep::kGoOn || next == UpdateStep::kOutOfMemory) step = next;
  if (step != UpdateStep::kGoOn) return step;
  run->translations.assign(run->old_texts.size(), "");
  run->old_entry.assign(run->old_texts.size(), kNoEntry);
  if (run->from_po) return read_old_po(run);
  std::vector<std::string> texts;
  step =
      read_source(run->old_translation, run->encoding, &run->translated_strings, &texts, &messages);
  if (step != UpdateStep::kGoOn) return step;
  if (texts.size() != run->old_texts.size()) {
    add_message(&messages, PoMessageKind::kCountMismatch, run->old_translation.name, {0, 0},
                SIZE_MAX,
                PoCountMismatch{run->old_reference.name, texts.size(), run->old_texts.size()});
    return UpdateStep::kFindings;
  }
  run->translations = std::move(texts);
  return UpdateStep::kGoOn;
}

// The encoding of the strings: the option, or the PO header's field, or UTF-8.
std::string update_encoding(const UpdateRun& run) {
  if (!run.options.encoding.empty()) return run.options.encoding;
  std::string field;
  if (run.from_po && header_field(run.file, kEncodingField, &field) && !field.empty()) {
    return field;
  }
  return kUtf8;
}

// Sets the header field `name` in the header's text of fields, replacing its value or adding it.
void set_header_field(const std::string& name, const std::string& value, std::string* fields) {
  const std::string line = name + ": " + value + "\n";
  size_t at = 0;
  while (at < fields->size()) {
    const size_t end = fields->find('\n', at);
    const size_t stop = end == std::string::npos ? fields->size() : end + 1;
    if (fields->compare(at, name.size() + 1, name + ":") == 0) {
      fields->replace(at, stop - at, line);
      return;
    }
    at = stop;
  }
  if (!fields->empty() && fields->back() != '\n') fields->push_back('\n');
  fields->append(line);
}

// The header of the file: the old PO file's, its comments and fields kept, in UTF-8 and with
// the strings' encoding, and with --language its Language and the fields msgfmt -c asks for
// that it lacks; or the one export writes.
PoEntry update_header(const UpdateRun& run) {
  const PoHeaderFields& given = run.options.fields;
  if (!run.from_po || !run.file.has_header) {
    return export_header(run.encoding, "update", given);
  }
  PoEntry header = run.file.header;
  std::string fields = header.msgstr.text;
  // The translator's own fields stay; the language given is the file's.
  for (const auto& field : translation_fields(given)) {
    std::string value;
    if (field.first == "Language" || !header_field(run.file, field.first, &value)) {
      set_header_field(field.first, field.second, &fields);
    }
  }
  std::string content_type;
  if (header_field(run.file, "Content-Type", &content_type) || !header_charset(run.file).empty()) {
    set_header_field("Content-Type", "text/plain; charset=UTF-8", &fields);
  }
  set_header_field(kEncodingField, run.encoding, &fields);
  header.msgstr = program_string(fields);
  header.msgid = program_string("");
  header.context = program_string("");
  header.has_context = false;
  return header;
}

// The bytes of a kept translation in the strings' encoding, for the checks; false when it has
// no form there (import reports that).
bool translation_bytes(const UpdateRun& run, const std::string& text, std::vector<uint8_t>* bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  if (is_utf8_name(run.encoding)) {
    bytes->assign(data, data + text.size());
    return true;
  }
  ConversionResult result = convert_from_utf8(run.encoding, data, text.size());
  if (result.error != ConversionError::kNone) return false;
  *bytes = std::move(result.output);
  return true;
}

// Runs the checks of compare on the kept translation of old string `old` and reports what they
// find at its place in the old translation: its msgstr line in a PO file, or where the checks
// point in a source. The translation is kept whatever they find. `scratch` is room for the
// checks.
void check_kept(UpdateRun* run, size_t old, const CompareSettings& settings, PairScratch* scratch,
                UpdateCounts* counts) {
  const SourceString reference = string_at(run->old_strings, old);
  bool error = false;
  std::vector<TranslationFinding> findings;
  PoPlace place{0, 0};
  uint32_t column = 1;
  if (run->from_po) {
    // A translation in UTF-8 strings is checked where it stands; others in their encoding.
    const std::string& text = run->translations[old];
    ByteView translation(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> bytes;
    if (!is_utf8_name(run->encoding)) {
      if (!translation_bytes(*run, text, &bytes)) return;
      translation = ByteView(bytes);
    }
    const std::string spelling = encode_escapes(translation.data(), translation.size());
    const StringPair pair{
        static_cast<uint32_t>(old), reference.decoded, translation,
        ByteView(reinterpret_cast<const uint8_t*>(spelling.data()), spelling.size()), false};
    findings = check_pair(pair, settings, scratch);
    place = PoPlace{run->file.entries[run->old_entry[old]].msgstr.line, 1};
  } else {
    const SourceString translation = string_at(run->translated_strings, old);
    const StringPair pair{static_cast<uint32_t>(old), reference.decoded,
                          translation.decoded,        translation.spelling,
                          translation.cut_by_nul,     translation.split_before};
    findings = check_pair(pair, settings, scratch);
    place = PoPlace{translation.line, 0};
    column = translation.column;
  }
  for (const TranslationFinding& finding : findings) {
    const bool is_error = translation_finding_is_error(finding);
    error = error || is_error;
    const size_t offset = finding.spelling_offset == kWholeString ? 0 : finding.spelling_offset;
    add_message(&run->outcome.messages, PoMessageKind::kKeptFinding, run->old_translation.name,
                run->from_po ? place : PoPlace{place.line, column + static_cast<uint32_t>(offset)},
                old, check_finding_facts(finding));
  }
  if (error) ++counts->failing;
}

// A kept translation from a translated source that is its reference's very text: counted, and
// listed when asked for.
void note_identical(UpdateRun* run, size_t old, UpdateCounts* counts) {
  const SourceString reference = string_at(run->old_strings, old);
  const SourceString translation = string_at(run->translated_strings, old);
  if (!is_untranslated(reference.decoded, translation.decoded)) return;
  ++counts->identical;
  if (!run->options.list_identical) return;
  add_message(&run->outcome.messages, PoMessageKind::kIdenticalString, run->old_translation.name,
              PoPlace{translation.line, translation.column}, old,
              PoIdenticalString{bytes_of(translation.decoded)});
}

// Gives `entry` the state of the old PO file's message `old` (kNoEntry for none): its
// translator comments and flags other than the format ones, made anew, and, for a string that
// keeps it (`keep_fuzzy`), its fuzzy flag and its "#|" lines.
void carry_state(const PoFile& file, uint32_t old, bool keep_fuzzy, PoEntry* entry) {
  if (old == kNoEntry) return;
  const PoEntry& message = file.entries[old];
  entry->translator_comments = message.translator_comments;
  for (const std::string& flag : message.flags) {
    if (flag != "fuzzy" && flag != "c-format" && flag != "no-c-format")
      entry->flags.push_back(flag);
  }
  if (keep_fuzzy && has_flag(message, "fuzzy")) {
    entry->flags.insert(entry->flags.begin(), "fuzzy");
    entry->previous = message.previous;
  }
}

// Whether old string `old` had a fuzzy message.
bool was_fuzzy(const UpdateRun& run, size_t old) {
  return run.old_entry[old] != kNoEntry && has_flag(run.file.entries[run.old_entry[old]], "fuzzy");
}

// The keys of the messages written so far, so that each key is written once: those of the new
// release's strings, looked up where the strings stand, and those of the obsolete messages
// behind them, kept here. Items below `new_count` are new strings, the others `added` keys.
struct WrittenKeys {
  const std::vector<std::string>* contexts;  // the new strings' msgctxt
  const std::vector<std::string_view>* texts;  // the new strings' texts
  size_t new_count;
  std::vector<PoMessageKey> added;
  PoKeyTable table;
};

// Adds the key, unless it is there; whether it was added.
bool add_written(bool has_context, std::string_view context, std::string_view msgid,
                 WrittenKeys* keys) {
  const size_t hash = PoMessageKeyHash{}.key_hash(has_context, context, msgid);
  const PoKeyTable::Slot* found = find_key(hash, &keys->table, [&](uint32_t item) {
    if (item < keys->new_count) {
      const std::string& other = (*keys->contexts)[item];
      return other.empty() != has_context && other == context && (*keys->texts)[item] == msgid;
    }
    const PoMessageKey& other = keys->added[item - keys->new_count];
    return std::get<0>(other) == has_context && std::get<1>(other) == context &&
           std::get<2>(other) == msgid;
  });
  if (found != nullptr) return false;
  add_key(hash, static_cast<uint32_t>(keys->new_count + keys->added.size()), &keys->table);
  keys->added.emplace_back(has_context, std::string(context), std::string(msgid));
  return true;
}

// The obsolete message of an old translation that no string of the new release took: its
// translator comments and fuzzy flag, then its keywords behind "#~"; nothing when a message of
// its key is in the file already. Whether it was appended.
bool append_obsolete(const std::vector<std::string>& comments, bool fuzzy,
                     const std::string& context, bool has_context, std::string_view text,
                     const std::string& translation, WrittenKeys* written,
                     std::vector<std::string>* lines) {
  if (!add_written(has_context, context, text, written)) return false;
  if (!lines->empty()) lines->push_back("");
  for (const std::string& comment : comments) {
    lines->push_back(comment.empty() ? "#" : "# " + comment);
  }
  if (fuzzy) lines->push_back("#, fuzzy");
  if (has_context) append_keyword_lines("#~ ", "msgctxt", context, lines);
  append_keyword_lines("#~ ", "msgid", text, lines);
  append_keyword_lines("#~ ", "msgstr", translation, lines);
  return true;
}

// The key of the message that obsolete lines (a message's "#~" lines, behind its comments) hold,
// read as the PO file they came from would be without the "#~ " in front; false when they hold
// none that reads.
bool obsolete_message_key(const std::vector<std::string>& message, PoMessageKey* key) {
  std::string text;
  for (const std::string& line : message) {
    if (line.compare(0, 3, "#~ ") != 0) continue;
    text.append(line, 3, std::string::npos);
    text.push_back('\n');
  }
  PoFile file;
  PoError error;
  if (!parse_po(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &file, &error,
                false) ||
      file.entries.size() != 1) {
    return false;
  }
  const PoEntry& entry = file.entries[0];
  *key = PoMessageKey(entry.has_context, entry.context.text, entry.msgid.text);
  return true;
}

// Appends the lines of one obsolete message, with a blank line before it, unless a message of
// its key is in the file already: a PO file holds each key once, live or obsolete.
void append_obsolete_message(const std::vector<std::string>& message,
                             WrittenKeys* written, std::vector<std::string>* lines) {
  PoMessageKey key;
  if (obsolete_message_key(message, &key) &&
      !add_written(std::get<0>(key), std::get<1>(key), std::get<2>(key), written)) {
    return;
  }
  if (!lines->empty()) lines->push_back("");
  lines->insert(lines->end(), message.begin(), message.end());
}

// Appends the old PO file's own obsolete messages, as they stood, each with a blank line before
// it (the reader keeps their lines, not the blank lines between them): a message begins at a
// comment, a "#~|" line or a msgctxt or msgid behind the msgstr of the one before.
void append_old_obsolete(const std::vector<std::string>& old_lines,
                         WrittenKeys* written, std::vector<std::string>* lines) {
  bool after_msgstr = true;  // the lines so far end a message
  std::vector<std::string> message;
  for (const std::string& line : old_lines) {
    const bool obsolete_line = line.compare(0, 3, "#~ ") == 0;
    const bool continued = obsolete_line && line.size() > 3 && line[3] == '"';
    const bool msgstr = obsolete_line && line.compare(3, 6, "msgstr") == 0;
    if (after_msgstr && !msgstr && !continued && !message.empty()) {
      append_obsolete_message(message, written, lines);
      message.clear();
    }
    message.push_back(line);
    if (!continued) after_msgstr = msgstr;
  }
  if (!message.empty()) append_obsolete_message(message, written, lines);
}

// Writes one message for each string of the new release, as the plan has it, and counts it.
void write_messages(UpdateRun* run, const UpdatePlan& plan, const std::vector<std::string>& contexts,
                    const CompareSettings& settings, UpdateCounts* counts_out) {
  UpdateCounts& counts = *counts_out;
  PoOutcome& outcome = run->outcome;
  const std::vector<std::string>& old_contexts = run->old_contexts;
  PoEntry entry = blank_entry();
  PairScratch scratch;
  for (size_t index = 0; index < run->new_texts.size(); ++index) {
    const UpdatedString& planned = plan.strings[index];
    if (planned.kind == UpdateKind::kEmpty) {
      ++counts.empty;
      continue;
    }
    fill_string_entry(run->new_reference.name, string_at(run->new_strings, index), index,
                      run->new_texts[index], contexts[index], &entry);
    const size_t old = planned.old_index;
    if (planned.kind == UpdateKind::kNew) {
      ++counts.fresh;
    } else if (planned.kind == UpdateKind::kKept) {
      carry_state(run->file, run->old_entry[old], true, &entry);
      set_program_string(run->translations[old], &entry.msgstr);
      if (run->translations[old].empty()) {
        ++counts.fresh;
      } else if (was_fuzzy(*run, old)) {
        ++counts.fuzzy;
      } else {
        ++counts.kept;
        check_kept(run, old, settings, &scratch, &counts);
        if (!run->from_po) note_identical(run, old, &counts);
      }
    } else {
      carry_state(run->file, run->old_entry[old], false, &entry);
      set_program_string(run->translations[old], &entry.msgstr);
      entry.flags.insert(entry.flags.begin(), "fuzzy");
      if (!old_contexts[old].empty()) {
        append_keyword_lines("", "msgctxt", old_contexts[old], &entry.previous);
      }
      append_keyword_lines("", "msgid", run->old_texts[old], &entry.previous,
                           has_flag(entry, "c-format"));
      ++counts.fuzzy;
    }
    append_po_entry(entry, &outcome.output);
  }
}

// Writes the obsolete messages behind the others: the old translations of texts that are
// gone, the old PO file's messages that matched no old string, and its own obsolete ones; none
// whose msgctxt and msgid a message written before it has, as a PO file holds each key once.
void write_obsolete(UpdateRun* run, const UpdatePlan& plan,
                    const std::vector<std::string>& contexts, UpdateCounts* counts_out) {
  UpdateCounts& counts = *counts_out;
  PoOutcome& outcome = run->outcome;
  const std::vector<std::string>& old_contexts = run->old_contexts;
  // Looked up by hash, not kept in order: the order of the keys means nothing here, and a tree
  // of 2 million keys costs more than all the rest of the update. The new strings' keys are
  // read where they stand, not copied.
  WrittenKeys written{&contexts, &run->new_texts, run->new_texts.size(), {}, {}};
  clear_key_table(run->new_texts.size() + plan.obsolete.size() + run->unmatched.size(),
                  &written.table);
  for (size_t index = 0; index < run->new_texts.size(); ++index) {
    if (plan.strings[index].kind == UpdateKind::kEmpty) continue;
    const std::string& context = contexts[index];
    const std::string_view text = run->new_texts[index];
    const size_t hash = PoMessageKeyHash{}.key_hash(!context.empty(), context, text);
    const auto same = [&](uint32_t item) {
      return item < written.new_count && contexts[item] == context && run->new_texts[item] == text;
    };
    if (find_key(hash, &written.table, same) == nullptr) {
      add_key(hash, static_cast<uint32_t>(index), &written.table);
    }
  }
  std::vector<std::string> obsolete_lines;
  for (const size_t old : plan.obsolete) {
    static const std::vector<std::string> kNoComments;
    const uint32_t e = run->old_entry[old];
    if (append_obsolete(e == kNoEntry ? kNoComments : run->file.entries[e].translator_comments,
                        was_fuzzy(*run, old), old_contexts[old], !old_contexts[old].empty(),
                        run->old_texts[old], run->translations[old], &written, &obsolete_lines)) {
      ++counts.obsolete;
    }
  }
  for (const size_t e : run->unmatched) {
    const PoEntry& lost = run->file.entries[e];
    if (append_obsolete(lost.translator_comments, has_flag(lost, "fuzzy"), lost.context.text,
                        lost.has_context, lost.msgid.text, lost.msgstr.text, &written,
                        &obsolete_lines)) {
      ++counts.obsolete;
    }
  }
  if (run->from_po) append_old_obsolete(run->file.obsolete_lines, &written, &obsolete_lines);
  if (!obsolete_lines.empty()) {
    outcome.output.push_back('\n');
    for (const std::string& line : obsolete_lines) {
      outcome.output.append(line);
      outcome.output.push_back('\n');
    }
  }
}

// Writes the messages of the new release by the plan, and the obsolete ones behind them.
void write_update(UpdateRun* run) {
  const UpdatePlan plan = plan_update_in_place(run->old_texts, run->translations, run->new_texts);
  // The msgctxt of each old string as the old PO file has it, for the "#|" lines of drafts
  // and the obsolete messages.
  if (!run->from_po) run->old_contexts = message_contexts_in_place(run->old_texts);
  UpdateCounts counts;
  counts.from_source = !run->from_po;
  const CompareSettings settings =
      import_settings(run->language, run->encoding, run->options.checks, run->options.accelerator);
  PoOutcome& outcome = run->outcome;
  // Each message is written as soon as it is made, as export writes them, into an output that
  // the texts, their spellings and the comments will about fill.
  size_t estimate = 0;
  for (size_t index = 0; index < run->new_texts.size(); ++index) {
    const size_t old = plan.strings[index].old_index;
    estimate += 2 * run->new_texts[index].size() +
                (old < run->translations.size() ? 2 * run->translations[old].size() : 0);
  }
  outcome.output.reserve(estimate + 96 * run->new_texts.size() + 512);
  append_po_entry(update_header(*run), &outcome.output);
  outcome.kept_as.assign(run->old_texts.size(), UINT32_MAX);
  for (size_t index = 0; index < run->new_texts.size(); ++index) {
    const UpdatedString& planned = plan.strings[index];
    if (planned.kind == UpdateKind::kKept) {
      outcome.kept_as[planned.old_index] = static_cast<uint32_t>(index);
    }
  }
  const std::vector<std::string> contexts = message_contexts_in_place(run->new_texts);
  write_messages(run, plan, contexts, settings, &counts);
  write_obsolete(run, plan, contexts, &counts);
  add_message(&outcome.messages, PoMessageKind::kUpdateSummary, run->old_translation.name, {0, 0},
              SIZE_MAX, PoUpdateSummary{run->new_reference.name, counts});
}
}  // namespace

bool looks_like_po(const std::vector<uint8_t>& bytes) {
  size_t at = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    size_t first = at;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r')) {
      ++first;
    }
    if (first < end && bytes[first] != '#') {
      for (const char* keyword : {"msgid", "msgctxt"}) {
        const size_t length = std::strlen(keyword);
        const size_t after = first + length;
        if (after < end && std::memcmp(bytes.data() + first, keyword, length) == 0 &&
            (bytes[after] == ' ' || bytes[after] == '\t' || bytes[after] == '"')) {
          return true;
        }
      }
      return false;
    }
    at = end + 1;
  }
  return false;
}

PoOutcome update_po(const NamedBytes& old_reference, const NamedBytes& old_translation,
                    const NamedBytes& new_reference, const UpdateOptions& options) {
  UpdateRun run(old_reference, old_translation, new_reference, options);
  run.from_po = looks_like_po(old_translation.bytes);
  if (run.from_po) {
    PoError error;
    // The messages' "#." and "#:" comments are written anew for the new release's strings.
    if (!parse_po_without_locations(old_translation.bytes.data(), old_translation.bytes.size(),
                                    &run.file, &error)) {
      add_message(&run.outcome.messages, PoMessageKind::kPoSyntax, old_translation.name,
                  error.place, SIZE_MAX, error);
      run.outcome.status = kPoFindings;
      return std::move(run.outcome);
    }
  }
  run.encoding = update_encoding(run);
  const EncodingCheck check = check_encoding(run.encoding);
  if (check != EncodingCheck::kUsable) {
    refuse_encoding(run.encoding, check, &run.outcome);
    return std::move(run.outcome);
  }
  switch (read_inputs(&run)) {
    case UpdateStep::kGoOn:
      break;
    case UpdateStep::kFindings:
      run.outcome.status = kPoFindings;
      return std::move(run.outcome);
    case UpdateStep::kUnusable:
      run.outcome.status = kPoUnusable;
      return std::move(run.outcome);
    case UpdateStep::kOutOfMemory:
      return out_of_memory();
  }
  write_update(&run);
  return std::move(run.outcome);
}
