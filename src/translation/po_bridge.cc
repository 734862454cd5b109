#include "po_bridge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "decompiler.h"
#include "escape_encoder.h"
#include "escapes.h"
#include "po_file.h"
#include "po_identity.h"
#include "po_update.h"
#include "printf_format.h"
#include "product.h"
#include "source_lines.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

namespace {

// Adds a message of `kind` about `file` and returns it, for the rest of its facts.
PoMessage& add_message(std::vector<PoMessage>* messages, PoMessageKind kind,
                       const std::string& file) {
  PoMessage message{};
  message.kind = kind;
  message.file = file;
  messages->push_back(std::move(message));
  return messages->back();
}

// Adds a message of `kind` at `place` in `file` about string `string_index`, whose reference
// source is `other_file`.
void add_string_message(std::vector<PoMessage>* messages, PoMessageKind kind,
                        const std::string& file, PoPlace place, size_t string_index,
                        const std::string& other_file) {
  PoMessage& message = add_message(messages, kind, file);
  message.place = place;
  message.names_string = true;
  message.string_index = static_cast<uint32_t>(string_index);
  message.other_file = other_file;
}

// Adds the error of a text at `place` in `file` that does not convert between `encoding` and
// UTF-8; `string_index` names its string unless it is SIZE_MAX.
void add_unconvertible(std::vector<PoMessage>* messages, const std::string& file, PoPlace place,
                       size_t string_index, const std::string& encoding,
                       const ConversionResult& result, const uint8_t* bytes, size_t size) {
  PoMessage& message = add_message(messages, PoMessageKind::kUnconvertible, file);
  message.place = place;
  message.names_string = string_index != SIZE_MAX;
  message.string_index = static_cast<uint32_t>(string_index);
  message.encoding = encoding;
  message.conversion = conversion_fault(result, bytes, size);
}

// The editor column of the character or escape in the source that gave decoded byte `offset`.
uint32_t source_column(const SourceString& string, size_t offset) {
  uint8_t buffer[kLineBufferSize];
  for (size_t prefix = 1; prefix <= string.spelling.size(); ++prefix) {
    std::copy(string.spelling.begin(), string.spelling.begin() + prefix, buffer);
    buffer[prefix] = 0;
    if (static_cast<size_t>(decode_escapes(buffer)) > offset) {
      return string.column + static_cast<uint32_t>(prefix - 1);
    }
  }
  return string.column + static_cast<uint32_t>(string.spelling.size());
}

// An outcome that ends the command for want of memory, as the program says it elsewhere.
PoOutcome out_of_memory() {
  PoOutcome outcome{"", {}, kPoUnusable};
  add_message(&outcome.messages, PoMessageKind::kOutOfMemory, "");
  return outcome;
}

std::string text_of(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Converts each string of a source to UTF-8; every string that cannot be converted, or that
// holds a 0x00 byte, is an error at its place. Returns false after any error, and at once, with
// `no_memory` set, when memory ran out.
bool strings_to_utf8(const std::string& name, const SourceStrings& strings,
                     const std::string& encoding, std::vector<std::string>* texts,
                     std::vector<PoMessage>* messages, bool* no_memory) {
  bool ok = true;
  bool unconverted = false;
  const bool utf8 = is_utf8_name(encoding);
  texts->clear();
  texts->reserve(string_count(strings));
  for (size_t index = 0; index < string_count(strings); ++index) {
    const SourceString string = string_at(strings, index);
    const uint8_t* nul = string.decoded.empty()
                             ? nullptr
                             : static_cast<const uint8_t*>(
                                   std::memchr(string.decoded.data(), 0, string.decoded.size()));
    if (nul != nullptr) {
      const size_t offset = static_cast<size_t>(nul - string.decoded.data());
      add_string_message(messages, PoMessageKind::kZeroByteString, name,
                         PoPlace{string.line, source_column(string, offset)}, index, "");
      ok = false;
      texts->push_back("");
      continue;
    }
    if (utf8) {
      // Strings already in UTF-8 need only be well-formed.
      const size_t invalid = first_invalid_utf8(string.decoded.data(), string.decoded.size());
      if (invalid == string.decoded.size()) {
        texts->emplace_back(string.decoded.begin(), string.decoded.end());
        continue;
      }
    }
    const ConversionResult result =
        convert_to_utf8(encoding, string.decoded.data(), string.decoded.size());
    if (result.error == ConversionError::kOutOfMemory) {
      *no_memory = true;
      return false;
    }
    if (result.error != ConversionError::kNone) {
      add_unconvertible(messages, name, PoPlace{string.line, source_column(string, result.offset)},
                        index, encoding, result, string.decoded.data(), string.decoded.size());
      ok = false;
      unconverted = true;
      texts->push_back("");
      continue;
    }
    texts->push_back(text_of(result.output));
  }
  if (unconverted && is_utf8_name(encoding)) {
    add_message(messages, PoMessageKind::kEncodingHint, name);
  }
  return ok;
}

PoString program_string(const std::string& text) { return PoString{text, 0, {}}; }

PoEntry blank_entry() {
  return PoEntry{
      {}, {}, {}, {}, {}, false, program_string(""), program_string(""), program_string("")};
}

// The header entry of a file that `command` ("export", "update") writes.
PoEntry export_header(const std::string& encoding, const char* command = "export") {
  PoEntry header = blank_entry();
  header.translator_comments = {
      "Strings of Veldra " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
          ", written by vldstr po " + command + ".",
      "Empty strings have no message; vldstr po import keeps them empty."};
  header.msgstr = program_string("Project-Id-Version: Veldra " + std::to_string(kVersionMajor) +
                                 "." + std::to_string(kVersionMinor) +
                                 "\n"
                                 "MIME-Version: 1.0\n"
                                 "Content-Type: text/plain; charset=UTF-8\n"
                                 "Content-Transfer-Encoding: 8bit\n" +
                                 std::string(kEncodingField) + ": " + encoding + "\n");
  return header;
}

// Reads a source given to a command; false, with the message that says so, when it cannot be
// split into lines.
bool load_source(const NamedBytes& source, SourceStrings* strings,
                 std::vector<PoMessage>* messages) {
  if (read_source_strings(source.bytes, strings)) return true;
  add_message(messages, PoMessageKind::kUnreadableSource, source.name);
  return false;
}

// How the bytes of a string converted from the PO file's charset to UTF-8 stand for those the
// file spells: the same bytes (a UTF-8 file), one character for each byte (a single-byte
// charset), or no longer to be told apart.
enum class Recoding : uint8_t { kSame, kCharacterPerByte, kUntold };

// The place in `po` of byte `offset` of a string read from it and converted by `recoding`.
PoPlace place_in(const NamedBytes& po, const PoFile& file, const PoString& string,
                 Recoding recoding, size_t offset) {
  if (recoding == Recoding::kUntold)
    return po_string_place(po.bytes.data(), po.bytes.size(), file, string, 0);
  if (recoding == Recoding::kCharacterPerByte) {
    // The character that holds the byte is the one the file's byte gave.
    size_t character = 0;
    for (size_t i = 1; i <= offset && i < string.text.size(); ++i) {
      if ((static_cast<uint8_t>(string.text[i]) & 0xC0) != 0x80) ++character;
    }
    offset = character;
  }
  return po_string_place(po.bytes.data(), po.bytes.size(), file, string, offset);
}

// A string of the PO file converted from the file's charset to UTF-8; `recoding` says how its
// bytes stand for the file's. False after an error, with `no_memory` set when memory ran out.
bool po_string_to_utf8(const NamedBytes& po, const PoFile& file, const std::string& charset,
                       PoString* string, Recoding* recoding, std::vector<PoMessage>* messages,
                       bool* no_memory) {
  *recoding = Recoding::kSame;
  const auto* bytes = reinterpret_cast<const uint8_t*>(string->text.data());
  const size_t size = string->text.size();
  const bool utf8 = is_utf8_name(charset);
  // A UTF-8 file's strings need only be well-formed.
  const size_t invalid = utf8 ? first_invalid_utf8(bytes, size) : size;
  const ConversionResult result =
      !utf8 ? convert_to_utf8(charset, bytes, size)
            : ConversionResult{
                  {},
                  invalid < size ? ConversionError::kInvalidInput : ConversionError::kNone,
                  invalid < size ? invalid : 0};
  if (result.error == ConversionError::kOutOfMemory) {
    *no_memory = true;
    return false;
  }
  if (result.error != ConversionError::kNone) {
    const PoPlace place = place_in(po, file, *string, Recoding::kSame, result.offset);
    add_unconvertible(messages, po.name, place, SIZE_MAX, charset, result, bytes, size);
    return false;
  }
  if (utf8) return true;
  size_t characters = 0;
  for (const uint8_t byte : result.output) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
  *recoding = characters == size ? Recoding::kCharacterPerByte : Recoding::kUntold;
  string->text = text_of(result.output);
  return true;
}

// The msgctxt of a message without one, as the key by which it finds its string.
const std::string kNoContext;

// The encoding of the strings for an import: the option, the header's field, or UTF-8.
std::string import_encoding(const PoFile& file, const std::string& option, const std::string& po,
                            std::vector<PoMessage>* messages) {
  std::string field;
  const bool in_header = header_field(file, kEncodingField, &field) && !field.empty();
  if (option.empty()) return in_header ? field : kUtf8;
  if (in_header && field != option) {
    PoMessage& message = add_message(messages, PoMessageKind::kEncodingOverridden, po);
    message.header_value = field;
    message.encoding = option;
  }
  return option;
}

// Ends `outcome` for an encoding that cannot serve, saying why.
void refuse_encoding(const std::string& encoding, EncodingCheck check, PoOutcome* outcome) {
  PoMessage& message = add_message(&outcome->messages, PoMessageKind::kUnusableEncoding, "");
  message.encoding = encoding;
  message.check = check;
  outcome->status = kPoUnusable;
}

}  // namespace

bool is_c_format(const std::string& text) {
  // The printf rules of compare, which are msgfmt's: a valid format that reads an argument.
  const PrintfSignature& signature =
      printf_signature(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return signature.valid && !signature.arguments.empty();
}

namespace {

// The settings of the checks of an import: `checks`, and the punctuation of `language` (the PO
// header's Language, "" for none) spelled in `encoding`, the strings'.
CompareSettings import_settings(const std::string& language, const std::string& encoding,
                                CheckSet checks) {
  CompareSettings settings;
  settings.checks = checks;
  if (is_language_code(language)) {
    const TextEncoding text_encoding = describe_text_encoding(encoding);
    settings.punctuation = punctuation_rules(language, &text_encoding);
    settings.language = language;
  }
  return settings;
}

// The checks of compare on one imported string, `imported` of string `index` against its
// `reference`, whose msgstr is at `po_line`; the findings go to `findings`. `ready` is its
// canonical spelling, of `ready_size` bytes, when it is known, or nullptr; `spelled_room` and
// `spelling` are room for the string's spelling.
void check_imported_string(size_t index, ByteView reference, ByteView imported, uint32_t po_line,
                           const CompareSettings& settings, const char* ready, size_t ready_size,
                           std::string* spelled_room, std::vector<uint8_t>* spelling,
                           std::vector<ImportFinding>* findings) {
  // The source gets the canonical spelling, which is what the checks of the spelling see.
  if (ready != nullptr) {
    spelling->assign(ready, ready + ready_size);
  } else {
    std::string& spelled = *spelled_room;
    spelled.clear();
    EscapeEncoder encoder;
    encode_escapes_part(&encoder, imported.data(), imported.size(), true, &spelled);
    spelling->assign(spelled.begin(), spelled.end());
  }
  const auto number = static_cast<uint32_t>(index);
  const StringPair pair{number, reference, imported, *spelling, false};
  for (const TranslationFinding& finding : check_pair(pair, settings)) {
    findings->push_back(
        ImportFinding{number, po_line, translation_check_is_error(finding.check), finding});
  }
}

}  // namespace

std::vector<ImportFinding> check_imported_strings(const std::vector<ByteView>& reference,
                                                  const std::vector<ByteView>& imported,
                                                  const std::vector<uint32_t>& po_lines,
                                                  const std::string& language,
                                                  const std::string& encoding, CheckSet checks) {
  std::vector<ImportFinding> findings;
  const CompareSettings settings = import_settings(language, encoding, checks);
  std::string spelled;
  std::vector<uint8_t> spelling;
  for (size_t index = 0; index < imported.size() && index < reference.size(); ++index) {
    if (po_lines[index] == 0) continue;  // the reference's own text: nothing to check
    check_imported_string(index, reference[index], imported[index], po_lines[index], settings,
                          nullptr, 0, &spelled, &spelling, &findings);
  }
  return findings;
}

namespace {

// Makes `string` the program's text `text`, keeping its room.
void set_program_string(const std::string& text, PoString* string) {
  string->text.assign(text);
  string->line = 0;
  string->segments = PoSegments{};
}

// Makes `entry` the message of string `index` of the source `name`, with its number, its line,
// its text and msgctxt, and the c-format flag where it is one; its msgstr is empty. The entry's
// lists and texts keep their room from the message it held before, so that one entry serves
// every message of a file.
void fill_string_entry(const std::string& name, const SourceString& string, size_t index,
                       const std::string& text, const std::string& context, PoEntry* entry) {
  entry->translator_comments.clear();
  entry->extracted_comments.resize(1);
  entry->extracted_comments[0].assign("string ").append(std::to_string(index));
  entry->references.resize(1);
  entry->references[0].assign(name).append(":").append(std::to_string(string.line));
  entry->flags.clear();
  if (is_c_format(text)) entry->flags.push_back("c-format");
  entry->previous.clear();
  entry->has_context = !context.empty();
  set_program_string(context, &entry->context);
  set_program_string(text, &entry->msgid);
  set_program_string("", &entry->msgstr);
}

// Runs the checks of compare on string `index` of a translation about to be written and adds
// each error they find at its place in `translation_name`; true when there is one, so that the
// message is written fuzzy rather than as a finished translation msgfmt -c may refuse.
// `settings` are compare's defaults, made once for all the pairs.
bool check_written_pair(const std::string& translation_name, size_t index,
                        const SourceString& reference, const SourceString& translation,
                        const CompareSettings& settings, std::vector<PoMessage>* messages) {
  const auto number = static_cast<uint32_t>(index);
  const StringPair pair{number,
                        reference.decoded,
                        translation.decoded,
                        translation.spelling,
                        translation.cut_by_nul,
                        translation.split_before};
  bool error = false;
  for (const TranslationFinding& finding : check_pair(pair, settings)) {
    // Warnings leave the message as it is; compare is there to report them.
    const bool is_error = translation_check_is_error(finding.check);
    if (!is_error) continue;
    error = true;
    const size_t offset = finding.spelling_offset == kWholeString ? 0 : finding.spelling_offset;
    PoMessage& message = add_message(messages, PoMessageKind::kPairFinding, translation_name);
    message.place = PoPlace{translation.line, translation.column + static_cast<uint32_t>(offset)};
    message.names_string = true;
    message.string_index = number;
    message.finding = ImportFinding{number, 0, is_error, finding};
  }
  return error;
}

}  // namespace

PoOutcome export_po(const NamedBytes& reference, const NamedBytes& translation,
                    const std::string& encoding) {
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
  bool no_memory = false;
  bool ok =
      strings_to_utf8(reference.name, strings, encoding, &texts, &outcome.messages, &no_memory);
  if (translated && !no_memory) {
    ok = strings_to_utf8(translation.name, translations, encoding, &translated_texts,
                         &outcome.messages, &no_memory) &&
         ok;
    if (string_count(translations) != string_count(strings)) {
      PoMessage& message =
          add_message(&outcome.messages, PoMessageKind::kCountMismatch, translation.name);
      message.other_file = reference.name;
      message.have = string_count(translations);
      message.want = string_count(strings);
      ok = false;
    }
  }
  if (no_memory) return out_of_memory();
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
  append_po_entry(export_header(encoding), &outcome.output);
  const CompareSettings settings;
  PoEntry entry = blank_entry();
  for (size_t index = 0; index < texts.size(); ++index) {
    if (translated && texts[index].empty() && !translated_texts[index].empty()) {
      add_string_message(
          &outcome.messages, PoMessageKind::kEmptyInReference, translation.name,
          PoPlace{translations.records[index].line, translations.records[index].column}, index,
          reference.name);
    }
    if (texts[index].empty()) continue;
    if (translated && translated_texts[index].empty()) {
      add_string_message(
          &outcome.messages, PoMessageKind::kEmptyTranslation, translation.name,
          PoPlace{translations.records[index].line, translations.records[index].column}, index,
          reference.name);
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
                    const NamedBytes& new_reference, const std::string& encoding) {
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
  append_po_entry(export_header(encoding, "update"), &outcome.output);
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

namespace {

// Where a string's spelling stands among the spellings of an import.
struct Span {
  size_t start;
  size_t size;
};
constexpr Span kNoSpan{SIZE_MAX, 0};

// How an import step ends: the import goes on, it stops with what the outcome holds, or
// memory ran out.
enum class ImportStep { kGoOn, kStop, kOutOfMemory };

// What an import works on and gathers: the two files, the encodings, the reference's strings
// and their texts in UTF-8, each string's translation so far, and the outcome's messages.
struct ImportRun {
  const NamedBytes& reference;
  const NamedBytes& po;
  const ImportOptions& options;
  const PoFile* file;  // the PO file, once read
  std::string target;  // the strings' encoding
  bool target_is_utf8;
  std::string charset;  // the PO file's
  SourceStrings strings;
  std::vector<std::string> texts;
  std::vector<std::string> contexts;  // the msgctxt of each string
  // Each string's translation where it has one, as the strings' encoding holds it; empty
  // where po_lines is 0 and the string keeps the reference's text.
  std::vector<std::vector<uint8_t>> imported;
  // Each string's translation where it has one: its msgstr in the PO file when the strings are
  // UTF-8, which is not copied, and otherwise its bytes in `imported`.
  std::vector<ByteView> translations;
  std::vector<uint32_t> po_lines;  // the msgstr line each imported string came from
  std::vector<bool> found;
  // Each string's message: the line of its msgstr, and whether it stays at the reference's
  // text or fuzzy, for the list of those strings.
  std::vector<uint32_t> msgstr_lines;
  std::vector<LeftReason> left;
  std::vector<bool> is_left;
  std::string line;  // room for spelling one translation
  // The canonical spellings of the translations, one behind the other, and where each string's
  // stands; a string without one there is spelled when the source is written.
  std::string spellings;
  std::vector<Span> spelling_at;
  ImportCounts counts;
  PoOutcome outcome;
  bool ok;  // no error so far
  // The string of each msgctxt and msgid, by their hash.
  PoKeyTable index_of;
};

// Settles the strings' encoding and the PO file's charset from `encoding` and the header, and
// checks that iconv knows both and that the strings can be held in the first.
ImportStep choose_import_encodings(const PoFile& file, const std::string& encoding,
                                   ImportRun* run) {
  run->target = import_encoding(file, encoding, run->po.name, &run->outcome.messages);
  run->target_is_utf8 = is_utf8_name(run->target);
  run->charset = header_charset(file);
  if (run->charset.empty() || run->charset == "CHARSET") run->charset = kUtf8;
  // The charset only says how the PO file is to be read; the strings' encoding must also hold
  // them as the product reads them.
  const EncodingCheck target_check = check_encoding(run->target);
  const bool charset_known = encoding_is_known(run->charset);
  if (target_check == EncodingCheck::kOutOfMemory ||
      (!charset_known && check_encoding(run->charset) == EncodingCheck::kOutOfMemory)) {
    return ImportStep::kOutOfMemory;
  }
  for (const auto& [name, field, known] :
       {std::make_tuple(run->target, std::string(kEncodingField),
                        target_check != EncodingCheck::kUnknown),
        std::make_tuple(run->charset, std::string("charset"), charset_known)}) {
    if (known) continue;
    PoMessage& message =
        add_message(&run->outcome.messages, PoMessageKind::kUnknownHeaderName, run->po.name);
    message.field = field;
    message.encoding = name;
    return ImportStep::kStop;
  }
  if (target_check != EncodingCheck::kUsable) {
    PoMessage& message =
        add_message(&run->outcome.messages, PoMessageKind::kUnusableHeaderEncoding, run->po.name);
    message.encoding = run->target;
    message.check = target_check;
    return ImportStep::kStop;
  }
  return ImportStep::kGoOn;
}

// Converts the reference's strings to UTF-8 and indexes them by the msgctxt and msgid that
// export gives them (or, for a file of an earlier version, gave them); each string keeps its
// own text until a translation replaces it.
ImportStep index_reference(const PoFile& file, ImportRun* run) {
  bool no_memory = false;
  run->ok = strings_to_utf8(run->reference.name, run->strings, run->target, &run->texts,
                            &run->outcome.messages, &no_memory);
  if (no_memory) return ImportStep::kOutOfMemory;
  run->contexts = uses_occurrence_contexts(file) ? occurrence_contexts(run->texts)
                                                 : message_contexts(run->texts);
  const std::vector<std::string>& contexts = run->contexts;
  clear_key_table(run->texts.size(), &run->index_of);
  for (size_t index = 0; index < run->texts.size(); ++index) {
    const std::string& text = run->texts[index];
    if (text.empty()) continue;
    const bool has_context = !contexts[index].empty();
    const size_t hash = PoMessageKeyHash{}.key_hash(has_context, contexts[index], text);
    // Of two strings with one key, the later is the one the message finds.
    PoKeyTable::Slot* same = find_key(hash, &run->index_of, [&](uint32_t other) {
      return contexts[other] == contexts[index] && run->texts[other] == text;
    });
    if (same != nullptr) {
      same->item = static_cast<uint32_t>(index);
    } else {
      add_key(hash, static_cast<uint32_t>(index), &run->index_of);
    }
  }
  // Strings in UTF-8 read their translations where they stand, and need no copies.
  if (!run->target_is_utf8) run->imported.resize(string_count(run->strings));
  run->translations.assign(string_count(run->strings), ByteView());
  run->spelling_at.assign(string_count(run->strings), kNoSpan);
  run->po_lines.assign(string_count(run->strings), 0);
  run->found.assign(string_count(run->strings), false);
  run->msgstr_lines.assign(string_count(run->strings), 0);
  run->left.assign(string_count(run->strings), LeftReason::kMissing);
  run->is_left.assign(string_count(run->strings), false);
  return ImportStep::kGoOn;
}

// The text string `index` gets: its translation, or the reference's own.
ByteView imported_text(const ImportRun& run, size_t index) {
  return run.po_lines[index] != 0 ? run.translations[index] : string_at(run.strings, index).decoded;
}

// Records that the translation of string `index` has an error: it keeps the reference's text
// when failing translations are kept, and otherwise the import fails.
void fail_translation(size_t index, ImportRun* run) {
  if (!run->options.keep_failing) {
    run->ok = false;
    return;
  }
  if (!run->target_is_utf8) run->imported[index].clear();
  run->translations[index] = ByteView();
  run->spelling_at[index] = kNoSpan;
  run->po_lines[index] = 0;
  run->left[index] = LeftReason::kFailed;
  run->is_left[index] = true;
  ++run->counts.failed;
}

// Takes the translation `text` of string `index` from the msgstr of `entry`, converted to the
// strings' encoding, unless it does not convert or is too long for a line.
ImportStep take_translation(const PoEntry& entry, Recoding recoding, size_t index, ImportRun* run) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(entry.msgstr.text.data());
  const size_t size = entry.msgstr.text.size();
  // A msgstr is well-formed UTF-8 by now: for UTF-8 strings it is their text as it stands, read
  // where it stands in the file's entry, which outlives the import.
  ConversionResult result = run->target_is_utf8 ? ConversionResult{{}, ConversionError::kNone, 0}
                                                : convert_from_utf8(run->target, bytes, size);
  if (result.error == ConversionError::kOutOfMemory) return ImportStep::kOutOfMemory;
  const std::string& po = run->po.name;
  if (result.error != ConversionError::kNone) {
    const PoPlace place = place_in(run->po, *run->file, entry.msgstr, recoding, result.offset);
    add_unconvertible(&run->outcome.messages, po, place, index, run->target, result, bytes, size);
    fail_translation(index, run);
    return ImportStep::kGoOn;
  }
  const ByteView text = run->target_is_utf8 ? ByteView(bytes, size) : ByteView(result.output);
  // The canonical spelling goes into the spellings, once for the checks and the source; one
  // too long for a line is spelled again, in its shortest form, where the source is written.
  const size_t start = run->spellings.size();
  EscapeEncoder encoder;
  encode_escapes_part(&encoder, text.data(), text.size(), true, &run->spellings);
  const size_t spelled = run->spellings.size() - start;
  if (spelled <= kMaxLineLength - 1) {
    run->spelling_at[index] = Span{start, spelled};
  } else {
    run->spellings.resize(start);
    std::string& line = run->line;
    line.clear();
    if (!append_source_line(text.data(), text.size(), false, &line)) {
      add_string_message(&run->outcome.messages, PoMessageKind::kTooLong, po,
                         PoPlace{entry.msgstr.line, 1}, index, "");
      fail_translation(index, run);
      return ImportStep::kGoOn;
    }
  }
  if (run->target_is_utf8) {
    run->translations[index] = text;
  } else {
    run->imported[index] = std::move(result.output);
    run->translations[index] = ByteView(run->imported[index]);
  }
  run->po_lines[index] = entry.msgstr.line;
  ++run->counts.translated;
  return ImportStep::kGoOn;
}

// Reads one message of the PO file: converts it from the charset, finds its string and takes
// its translation, unless it is empty or fuzzy (and fuzzy ones are not used).
ImportStep import_entry(PoEntry* entry, ImportRun* run) {
  const std::string& po = run->po.name;
  bool no_memory = false;
  Recoding recoding = Recoding::kSame;
  if (!po_string_to_utf8(run->po, *run->file, run->charset, &entry->context, &recoding,
                         &run->outcome.messages, &no_memory) ||
      !po_string_to_utf8(run->po, *run->file, run->charset, &entry->msgid, &recoding,
                         &run->outcome.messages, &no_memory)) {
    if (no_memory) return ImportStep::kOutOfMemory;
    run->ok = false;
    return ImportStep::kGoOn;
  }
  const std::string& context = entry->has_context ? entry->context.text : kNoContext;
  const PoKeyTable::Slot* match =
      find_key(PoMessageKeyHash{}.key_hash(entry->has_context, context, entry->msgid.text),
               &run->index_of, [&](uint32_t other) {
                 return run->contexts[other].empty() != entry->has_context &&
                        run->contexts[other] == context && run->texts[other] == entry->msgid.text;
               });
  if (match == nullptr) {
    PoMessage& message = add_message(&run->outcome.messages, PoMessageKind::kNoSuchString, po);
    message.place = PoPlace{entry->msgid.line, 1};
    message.other_file = run->reference.name;
    message.has_context = entry->has_context;
    return ImportStep::kGoOn;
  }
  const size_t index = match->item;
  run->found[index] = true;
  run->msgstr_lines[index] = entry->msgstr.line;
  const bool fuzzy = has_flag(*entry, "fuzzy");
  // A msgstr that is not valid in the file's charset is a fault of this translation alone.
  if (!po_string_to_utf8(run->po, *run->file, run->charset, &entry->msgstr, &recoding,
                         &run->outcome.messages, &no_memory)) {
    if (no_memory) return ImportStep::kOutOfMemory;
    fail_translation(index, run);
    return ImportStep::kGoOn;
  }
  if (entry->msgstr.text.empty()) {
    ++run->counts.untranslated;
    run->left[index] = LeftReason::kUntranslated;
    run->is_left[index] = true;
    return ImportStep::kGoOn;
  }
  if (fuzzy && !run->options.use_fuzzy) {
    ++run->counts.fuzzy_kept;
    run->left[index] = LeftReason::kFuzzy;
    run->is_left[index] = true;
    return ImportStep::kGoOn;
  }
  const uint32_t translated = run->counts.translated;
  const ImportStep step = take_translation(*entry, recoding, index, run);
  if (fuzzy && run->counts.translated > translated) {
    ++run->counts.fuzzy_used;
    run->left[index] = LeftReason::kFuzzyUsed;
    run->is_left[index] = true;
  }
  return step;
}

// Whether the translator has accepted what `finding` found.
bool is_accepted(const ImportOptions& options, const ImportFinding& finding) {
  for (const AcceptedCheck& accepted : options.accepted) {
    if (accepted.string_index == finding.string_index && accepted.check == finding.finding.check) {
      return true;
    }
  }
  return false;
}

// Counts the empty strings and those the PO file lacks, and checks every translation against
// its reference; errors among those findings fail the import, or, when failing translations
// are kept, give those strings the reference's text.
void finish_import(const PoFile& file, ImportRun* run) {
  std::string language;
  if (!header_field(file, "Language", &language)) language.clear();
  std::vector<ImportFinding> findings;
  const CompareSettings settings = import_settings(language, run->target, run->options.checks);
  std::string spelled;
  std::vector<uint8_t> spelling;
  for (size_t index = 0; index < string_count(run->strings); ++index) {
    if (run->po_lines[index] != 0) {
      const Span span = run->spelling_at[index];
      const char* ready = span.start != SIZE_MAX ? run->spellings.data() + span.start : nullptr;
      check_imported_string(index, string_at(run->strings, index).decoded, run->translations[index],
                            run->po_lines[index], settings, ready, span.size, &spelled, &spelling,
                            &findings);
    }
    if (run->texts[index].empty() && run->strings.records[index].decoded_size == 0) {
      ++run->counts.empty;
    }
    if (!run->texts[index].empty() && !run->found[index]) {
      ++run->counts.missing;
      run->is_left[index] = true;
    }
  }
  for (ImportFinding& finding : findings) {
    const size_t index = finding.string_index;
    if (finding.is_error && run->po_lines[index] != 0 && !is_accepted(run->options, finding)) {
      if (run->options.keep_failing) {
        if (run->left[index] == LeftReason::kFuzzyUsed) --run->counts.fuzzy_used;
        --run->counts.translated;
      }
      fail_translation(index, run);
    }
    add_message(&run->outcome.messages, PoMessageKind::kImportFinding, run->po.name).finding =
        std::move(finding);
  }
}

// The list of the strings left at the reference's text or still fuzzy: each at its message's
// msgstr, or at its line in the reference when the PO file has no message for it.
void list_left_strings(ImportRun* run) {
  for (size_t index = 0; index < string_count(run->strings); ++index) {
    if (!run->is_left[index]) continue;
    const SourceString string = string_at(run->strings, index);
    const bool missing = run->left[index] == LeftReason::kMissing;
    PoMessage& message = add_message(&run->outcome.messages, PoMessageKind::kLeftString,
                                     missing ? run->reference.name : run->po.name);
    message.place =
        missing ? PoPlace{string.line, string.column} : PoPlace{run->msgstr_lines[index], 1};
    message.names_string = true;
    message.string_index = static_cast<uint32_t>(index);
    message.left = run->left[index];
    message.text = bytes_of(string.decoded);
  }
}

// Runs the steps of an import on the parsed PO file.
ImportStep run_import(PoFile* file, const std::string& encoding, ImportRun* run) {
  run->file = file;
  ImportStep step = choose_import_encodings(*file, encoding, run);
  if (step == ImportStep::kGoOn) step = index_reference(*file, run);
  for (size_t i = 0; step == ImportStep::kGoOn && i < file->entries.size(); ++i) {
    step = import_entry(&file->entries[i], run);
  }
  if (step != ImportStep::kGoOn) return step;
  finish_import(*file, run);
  if (!run->ok) return ImportStep::kStop;
  if (run->options.list_left) list_left_strings(run);
  return ImportStep::kGoOn;
}

}  // namespace

PoOutcome import_po(const NamedBytes& reference, const NamedBytes& po, const std::string& encoding,
                    bool use_fuzzy) {
  ImportOptions options;
  options.use_fuzzy = use_fuzzy;
  return import_po(reference, po, encoding, options);
}

PoOutcome import_po(const NamedBytes& reference, const NamedBytes& po, const std::string& encoding,
                    const ImportOptions& options) {
  ImportRun run{reference, po, options, nullptr, "", false, "", {}, {}, {}, {},
                {},        {}, {},      {},      {}, {},    "", "", {}, {}, {"", {}, kPoDone},
                true,      {}};
  PoOutcome& outcome = run.outcome;
  const EncodingCheck check = encoding.empty() ? EncodingCheck::kUsable : check_encoding(encoding);
  if (check != EncodingCheck::kUsable) {
    refuse_encoding(encoding, check, &outcome);
    return std::move(outcome);
  }
  if (!load_source(reference, &run.strings, &outcome.messages)) {
    outcome.status = kPoUnusable;
    return std::move(outcome);
  }
  PoFile file;
  PoError error;
  // Import reads of each message only its flags, keywords and strings.
  if (!parse_po(po.bytes.data(), po.bytes.size(), &file, &error, false)) {
    add_message(&outcome.messages, PoMessageKind::kPoSyntax, po.name).syntax = error;
    outcome.status = kPoFindings;
    return std::move(outcome);
  }
  const ImportStep step = run_import(&file, encoding, &run);
  if (step == ImportStep::kOutOfMemory) return out_of_memory();
  if (step == ImportStep::kStop) {
    outcome.status = kPoFindings;
    return std::move(outcome);
  }
  size_t estimate = 0;
  for (size_t index = 0; index < string_count(run.strings); ++index) {
    estimate += imported_text(run, index).size() + 8;
  }
  outcome.output.reserve(estimate + estimate / 4);
  for (size_t index = 0; index < string_count(run.strings); ++index) {
    const Span span = run.spelling_at[index];
    if (span.start != SIZE_MAX) {
      // A canonical spelling short enough for a line ends with the line end.
      outcome.output.append(run.spellings, span.start, span.size);
      outcome.output.append(kSourceLineEnd);
      continue;
    }
    const ByteView text = imported_text(run, index);
    append_source_line(text.data(), text.size(), index + 1 == string_count(run.strings),
                       &outcome.output);
  }
  PoMessage& summary = add_message(&outcome.messages, PoMessageKind::kImportSummary, po.name);
  summary.other_file = reference.name;
  summary.counts = run.counts;
  if (run.counts.failed > 0) outcome.status = kPoKeptFailing;
  return std::move(outcome);
}
