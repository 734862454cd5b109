// import: the reference's strings, each replaced by its translation from a PO file, checked
// as compare checks a pair, written as a source.
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "decompiler.h"
#include "detail/po_steps.h"
#include "escape_encoder.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_identity.h"
#include "source_lines.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

using namespace po_steps;

namespace {

// The msgctxt of a message without one, as the key by which it finds its string.
const std::string kNoContext;

// The encoding of the strings for an import: the option, the header's field, or UTF-8.
std::string import_encoding(const PoFile& file, const std::string& option, const std::string& po,
                            std::vector<PoMessage>* messages) {
  std::string field;
  const bool in_header = header_field(file, kEncodingField, &field) && !field.empty();
  if (option.empty()) return in_header ? field : kUtf8;
  if (in_header && field != option) {
    add_message(messages, PoMessageKind::kEncodingOverridden, po, {0, 0}, SIZE_MAX,
                PoEncodingOverride{field, option});
  }
  return option;
}

// The checks of compare on one imported string, `imported` of string `index` against its
// `reference`, whose msgstr is at `po_line`; the findings go to `findings`. `ready` is its
// canonical spelling, of `ready_size` bytes, when it is known, or nullptr; `spelled_room` and
// `spelling` are room for the string's spelling, `scratch` for the checks.
void check_imported_string(size_t index, ByteView reference, ByteView imported, uint32_t po_line,
                           const CompareSettings& settings, const char* ready, size_t ready_size,
                           std::string* spelled_room, std::vector<uint8_t>* spelling,
                           PairScratch* scratch, std::vector<ImportFinding>* findings) {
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
  for (const TranslationFinding& finding : check_pair(pair, settings, scratch)) {
    findings->push_back(
        ImportFinding{number, po_line, translation_finding_is_error(finding), finding});
  }
}

}  // namespace

std::vector<ImportFinding> check_imported_strings(const std::vector<ByteView>& reference,
                                                  const std::vector<ByteView>& imported,
                                                  const std::vector<uint32_t>& po_lines,
                                                  const std::string& language,
                                                  const std::string& encoding, CheckSet checks) {
  std::vector<ImportFinding> findings;
  const CompareSettings settings = import_settings(language, encoding, checks, '&');
  std::string spelled;
  std::vector<uint8_t> spelling;
  PairScratch scratch;
  for (size_t index = 0; index < imported.size() && index < reference.size(); ++index) {
    if (po_lines[index] == 0) continue;  // the reference's own text: nothing to check
    check_imported_string(index, reference[index], imported[index], po_lines[index], settings,
                          nullptr, 0, &spelled, &spelling, &scratch, &findings);
  }
  return findings;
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
  // The reference's strings in UTF-8: views of their decoded bytes in `strings` where those
  // are UTF-8 already, else of their conversions in `converted_texts`.
  std::string converted_texts;
  std::vector<std::string_view> texts;
  // The msgctxt of each string: the number of its msgctxt among `contexts`, from 1, or 0 for
  // none, as most strings have.
  std::vector<uint32_t> context_of;
  std::vector<std::string> contexts;
  // Each string's translation where it has one, as the strings' encoding holds it; empty
  // where po_lines is 0 and the string keeps the reference's text.
  std::vector<std::vector<uint8_t>> imported;
  // Each string's translation where it has one: its msgstr in the PO file when the strings are
  // UTF-8, which is not copied, and otherwise its bytes in `imported`.
  std::vector<ByteView> translations;
  // The translations into UTF-8 strings that differ from their msgstr as the PO file holds it
  // (converted from the file's charset, or with escapes undone), each a string that never
  // moves.
  std::deque<std::string> changed_msgstrs;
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
  bool indexed = false;  // index_of is made
  // The strings of the message being read, each keeping its room for the next, and their
  // quoted pieces as the segments of `pieces`, where their places are found.
  PoFile pieces{false, {}, {}, {}, {}, {}, {}, nullptr};
  PoString context{"", 0, {}};
  PoString msgid{"", 0, {}};
  PoString msgstr{"", 0, {}};
  bool unmatched_kept = false;  // a translated message matched no string (keep_failing)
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
    add_message(&run->outcome.messages, PoMessageKind::kUnknownHeaderName, run->po.name, {0, 0},
                SIZE_MAX, PoUnknownEncodingName{field, name});
    return ImportStep::kStop;
  }
  if (target_check != EncodingCheck::kUsable) {
    add_message(&run->outcome.messages, PoMessageKind::kUnusableHeaderEncoding, run->po.name,
                {0, 0}, SIZE_MAX, PoEncodingRefused{run->target, target_check});
    return ImportStep::kStop;
  }
  return ImportStep::kGoOn;
}

// Converts the reference's strings to UTF-8 and indexes them by the msgctxt and msgid that
// export gives them (or, for a file of an earlier version, gave them); each string keeps its
// own text until a translation replaces it.
ImportStep index_reference(const PoFile& file, ImportRun* run) {
  const Recoded recoded =
      strings_to_utf8_in_place(run->reference.name, run->strings, run->target,
                               &run->converted_texts, &run->texts, &run->outcome.messages);
  if (recoded == Recoded::kOutOfMemory) return ImportStep::kOutOfMemory;
  run->ok = recoded == Recoded::kConverted;
  std::vector<std::string> contexts = uses_occurrence_contexts(file)
                                          ? occurrence_contexts_in_place(run->texts)
                                          : message_contexts_in_place(run->texts);
  run->context_of.assign(contexts.size(), 0);
  for (size_t index = 0; index < contexts.size(); ++index) {
    if (contexts[index].empty()) continue;
    run->contexts.push_back(std::move(contexts[index]));
    run->context_of[index] = static_cast<uint32_t>(run->contexts.size());
  }
  // Strings in UTF-8 read their translations where they stand, and need no copies.
  if (!run->target_is_utf8) run->imported.resize(string_count(run->strings));
  run->translations.assign(string_count(run->strings), ByteView());
  run->spelling_at.assign(string_count(run->strings), kNoSpan);
  // The spellings of the translations take about what their msgstr take in the file: room for
  // that once, so that the spellings are not moved as they grow. Room never written takes no
  // memory.
  run->spellings.reserve(run->po.bytes.size());
  run->po_lines.assign(string_count(run->strings), 0);
  run->found.assign(string_count(run->strings), false);
  run->msgstr_lines.assign(string_count(run->strings), 0);
  run->left.assign(string_count(run->strings), LeftReason::kMissing);
  run->is_left.assign(string_count(run->strings), false);
  return ImportStep::kGoOn;
}

// The msgctxt of string `index`, "" for none.
std::string_view context_at(const ImportRun& run, size_t index) {
  const uint32_t number = run.context_of[index];
  return number == 0 ? std::string_view() : std::string_view(run.contexts[number - 1]);
}

// Indexes the reference's strings by their msgctxt and msgid, for the messages that do not name
// their string by number.
void index_strings(ImportRun* run) {
  const auto context = [&](size_t index) { return context_at(*run, index); };
  clear_key_table(run->texts.size(), &run->index_of);
  for (size_t index = 0; index < run->texts.size(); ++index) {
    const std::string_view text = run->texts[index];
    if (text.empty()) continue;
    const bool has_context = !context(index).empty();
    const size_t hash = PoMessageKeyHash{}.key_hash(has_context, context(index), text);
    // Of two strings with one key, the later is the one the message finds.
    PoKeyTable::Slot* same = find_key(hash, &run->index_of, [&](uint32_t other) {
      return context(other) == context(index) && run->texts[other] == text;
    });
    if (same != nullptr) {
      same->item = static_cast<uint32_t>(index);
    } else {
      add_key(hash, static_cast<uint32_t>(index), &run->index_of);
    }
  }
  run->indexed = true;
}

// The string whose msgctxt and msgid are those of the message being read, or SIZE_MAX. The
// string its "#. string N" comment names is tried first, as export writes it: no two strings
// have one msgctxt and msgid (a repeated text gets a msgctxt of its own at each string), so
// that string is the one the index would find. The index is made for the first message that
// does not name its string so.
size_t find_string(const PoMessageStrings& entry, ImportRun* run) {
  const std::string& context = entry.has_context ? run->context.text : kNoContext;
  const auto same = [&](size_t other) {
    return context_at(*run, other).empty() != entry.has_context &&
           context_at(*run, other) == context &&
           run->texts[other] == run->msgid.text;
  };
  const size_t named = entry.string_number;
  if (named < run->texts.size() && !run->texts[named].empty() && same(named)) return named;
  if (!run->indexed) index_strings(run);
  const PoKeyTable::Slot* match =
      find_key(PoMessageKeyHash{}.key_hash(entry.has_context, context, run->msgid.text),
               &run->index_of, same);
  return match != nullptr ? match->item : SIZE_MAX;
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
ImportStep take_translation(const PoMessageStrings& entry, Recoding recoding, size_t index,
                            ImportRun* run) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(run->msgstr.text.data());
  const size_t size = run->msgstr.text.size();
  // A msgstr is well-formed UTF-8 by now: for UTF-8 strings it is their text as it stands, read
  // where it stands in the file's entry, which outlives the import.
  ConversionResult result = run->target_is_utf8 ? ConversionResult{{}, ConversionError::kNone, 0}
                                                : convert_from_utf8(run->target, bytes, size);
  if (result.error == ConversionError::kOutOfMemory) return ImportStep::kOutOfMemory;
  const std::string& po = run->po.name;
  if (result.error != ConversionError::kNone) {
    const PoPlace place = place_in(run->po, run->pieces, run->msgstr, recoding, result.offset);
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
      add_message(&run->outcome.messages, PoMessageKind::kTooLong, po,
                  PoPlace{run->msgstr.line, 1}, index);
      fail_translation(index, run);
      return ImportStep::kGoOn;
    }
  }
  if (run->target_is_utf8) {
    // The msgstr as the file holds it, where it stands, unless reading it changed it.
    const std::string_view held = po_text(*run->file, entry.msgstr);
    if (held == run->msgstr.text) {
      run->translations[index] = ByteView(reinterpret_cast<const uint8_t*>(held.data()), held.size());
    } else {
      run->changed_msgstrs.push_back(run->msgstr.text);
      const std::string& changed = run->changed_msgstrs.back();
      run->translations[index] =
          ByteView(reinterpret_cast<const uint8_t*>(changed.data()), changed.size());
    }
  } else {
    run->imported[index] = std::move(result.output);
    run->translations[index] = ByteView(run->imported[index]);
  }
  run->po_lines[index] = run->msgstr.line;
  ++run->counts.translated;
  return ImportStep::kGoOn;
}

// The string that the message's "#. string N" comment numbers, or SIZE_MAX.
// Whether `byte` is a control byte that a converter through XML writes as its C escape (XML
// 1.0 holds no control character but tab, LF and CR).
bool escaped_through_xml(uint8_t byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
}

// The letter of the C escape of `byte` that XML cannot hold and the PO writer spells with a
// letter, or 0.
char control_letter(uint8_t byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

// `text` with each control byte that XML cannot hold written as the PO writer escapes it:
// \a \b \f \v, else three octal digits.
std::string with_control_escapes(const std::string& text) {
  std::string spelled;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (!escaped_through_xml(byte)) {
      spelled.push_back(c);
      continue;
    }
    spelled.push_back('\\');
    if (control_letter(byte) != 0) {
      spelled.push_back(control_letter(byte));
    } else {
      spelled.push_back(static_cast<char>('0' + (byte >> 6)));
      spelled.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
      spelled.push_back(static_cast<char>('0' + (byte & 7)));
    }
  }
  return spelled;
}

// Undoes with_control_escapes on a translation: each such escape back to its byte.
std::string without_control_escapes(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      bool lettered = false;
      for (const uint8_t byte : {'\a', '\b', '\f', '\v'}) {
        if (text[i + 1] == control_letter(byte)) {
          bytes.push_back(static_cast<char>(byte));
          lettered = true;
        }
      }
      if (lettered) {
        ++i;
        continue;
      }
      const auto octal = [&](size_t k) { return text[k] >= '0' && text[k] <= '7'; };
      if (i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        const unsigned value = ((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                               static_cast<unsigned>(text[i + 3] - '0');
        if (value < 0x100 && escaped_through_xml(static_cast<uint8_t>(value))) {
          bytes.push_back(static_cast<char>(value));
          i += 3;
          continue;
        }
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

// The string a message that matched none by its msgctxt and msgid stands for, as a converter
// through XLIFF (Translate Toolkit's po2xliff and xliff2po) gives it back: its "#. string N"
// comment survives, its "after:" msgctxt does not (it comes back as none or as SOURCE:LINE), and
// the control bytes XML cannot hold come back as their C escapes, backslash doubled. The
// string must have the message's text, or that text with such escapes, and no message yet; the
// translation's escapes are then undone as well. SIZE_MAX when there is no such string.
size_t string_through_xml(const PoMessageStrings& entry, ImportRun* run) {
  const size_t index = entry.string_number;
  if (index >= run->texts.size() || run->found[index] || run->texts[index].empty()) {
    return SIZE_MAX;
  }
  const std::string_view text = run->texts[index];
  if (text == run->msgid.text) return index;
  if (with_control_escapes(std::string(text)) != run->msgid.text) return SIZE_MAX;
  run->msgstr.text = without_control_escapes(run->msgstr.text);
  return index;
}

// Reports a message of the PO file that matches no string. A translation that reaches no
// string is lost work (a msgctxt that a converter rewrote, a PO file of another release): the
// import fails, or with --keep-failing is written and fails all the same. An untranslated
// message that matches nothing loses nothing.
void report_unmatched(const PoMessageStrings& entry, ImportRun* run) {
  const bool translated = !run->msgstr.text.empty();
  add_message(&run->outcome.messages, PoMessageKind::kNoSuchString, run->po.name,
              PoPlace{run->msgid.line, 1}, SIZE_MAX,
              PoUnmatched{run->reference.name, entry.has_context, translated});
  if (!translated) return;
  if (run->options.keep_failing) {
    run->unmatched_kept = true;
  } else {
    run->ok = false;
  }
}

// Reads one message of the PO file: converts it from the charset, finds its string and takes
// its translation, unless it is empty or fuzzy (and fuzzy ones are not used).
ImportStep import_entry(const PoMessageStrings& entry, ImportRun* run) {
  std::vector<PoSegment>& pieces = run->pieces.segments;
  pieces.clear();
  get_po_string(*run->file, entry.context, &run->context, &pieces);
  get_po_string(*run->file, entry.msgid, &run->msgid, &pieces);
  get_po_string(*run->file, entry.msgstr, &run->msgstr, &pieces);
  Recoding recoding = Recoding::kSame;
  Recoded recoded = po_string_to_utf8(run->po, run->pieces, run->charset, &run->context, &recoding,
                                      &run->outcome.messages);
  if (recoded == Recoded::kConverted) {
    recoded = po_string_to_utf8(run->po, run->pieces, run->charset, &run->msgid, &recoding,
                                &run->outcome.messages);
  }
  if (recoded == Recoded::kOutOfMemory) return ImportStep::kOutOfMemory;
  if (recoded == Recoded::kErrors) {
    run->ok = false;
    return ImportStep::kGoOn;
  }
  const size_t match = find_string(entry, run);
  const size_t through_xml = match == SIZE_MAX ? string_through_xml(entry, run) : SIZE_MAX;
  if (match == SIZE_MAX && through_xml == SIZE_MAX) {
    report_unmatched(entry, run);
    return ImportStep::kGoOn;
  }
  const size_t index = match != SIZE_MAX ? match : through_xml;
  run->found[index] = true;
  run->msgstr_lines[index] = run->msgstr.line;
  const bool fuzzy = entry.fuzzy;
  // A msgstr that is not valid in the file's charset is a fault of this translation alone.
  recoded = po_string_to_utf8(run->po, run->pieces, run->charset, &run->msgstr, &recoding,
                              &run->outcome.messages);
  if (recoded == Recoded::kOutOfMemory) return ImportStep::kOutOfMemory;
  if (recoded == Recoded::kErrors) {
    fail_translation(index, run);
    return ImportStep::kGoOn;
  }
  if (run->msgstr.text.empty()) {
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
  const ImportStep step = take_translation(entry, recoding, index, run);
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
  const CompareSettings settings =
      import_settings(language, run->target, run->options.checks, run->options.accelerator);
  std::string spelled;
  std::vector<uint8_t> spelling;
  PairScratch scratch;
  for (size_t index = 0; index < string_count(run->strings); ++index) {
    if (run->po_lines[index] != 0) {
      const Span span = run->spelling_at[index];
      const char* ready = span.start != SIZE_MAX ? run->spellings.data() + span.start : nullptr;
      check_imported_string(index, string_at(run->strings, index).decoded, run->translations[index],
                            run->po_lines[index], settings, ready, span.size, &spelled, &spelling,
                            &scratch, &findings);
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
    add_message(&run->outcome.messages, PoMessageKind::kImportFinding, run->po.name,
                PoPlace{finding.po_line, 1}, index,
                check_finding_facts(std::move(finding.finding)));
  }
}

// The list of the strings left at the reference's text or still fuzzy: each at its message's
// msgstr, or at its line in the reference when the PO file has no message for it.
void list_left_strings(ImportRun* run) {
  for (size_t index = 0; index < string_count(run->strings); ++index) {
    if (!run->is_left[index]) continue;
    const SourceString string = string_at(run->strings, index);
    const bool missing = run->left[index] == LeftReason::kMissing;
    add_message(
        &run->outcome.messages, PoMessageKind::kLeftString,
        missing ? run->reference.name : run->po.name,
        missing ? PoPlace{string.line, string.column} : PoPlace{run->msgstr_lines[index], 1}, index,
        PoLeftString{run->left[index], bytes_of(string.decoded)});
  }
}

// Runs the steps of an import on the parsed PO file.
ImportStep run_import(PoFile* file, const std::string& encoding, ImportRun* run) {
  run->file = file;
  ImportStep step = choose_import_encodings(*file, encoding, run);
  if (step == ImportStep::kGoOn) step = index_reference(*file, run);
  for (size_t i = 0; step == ImportStep::kGoOn && i < file->messages.size(); ++i) {
    step = import_entry(file->messages[i], run);
  }
  if (step != ImportStep::kGoOn) return step;
  finish_import(*file, run);
  if (!run->ok) return ImportStep::kStop;
  if (run->options.list_left) list_left_strings(run);
  return ImportStep::kGoOn;
}

// Gives back what only reading the messages needed, before the source is written beside what
// it is written from: the messages and their pieces, the reference's texts and contexts and
// their index. The translations stay where they are viewed: the file's bytes and texts.
void release_lookups(PoFile* file, ImportRun* run) {
  std::vector<PoMessageStrings>().swap(file->messages);
  std::vector<PoSegment>().swap(file->segments);
  std::vector<PoKeyTable::Slot>().swap(run->index_of.slots);
  std::vector<uint32_t>().swap(run->context_of);
  std::vector<std::string>().swap(run->contexts);
  std::vector<std::string_view>().swap(run->texts);
  std::string().swap(run->converted_texts);
  std::vector<bool>().swap(run->found);
  std::vector<uint32_t>().swap(run->msgstr_lines);
  std::vector<LeftReason>().swap(run->left);
  std::vector<bool>().swap(run->is_left);
}

}  // namespace

PoOutcome import_po(const NamedBytes& reference, const NamedBytes& po, const std::string& encoding,
                    const ImportOptions& options) {
  ImportRun run{reference, po, options, nullptr, "", false, "", {}, {}, {}, {}, {}, {},
                {},        {}, {},      {},      {}, {},    {}, "", "", {}, {},
                {"", {}, kPoDone},      true,    {}};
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
  // Import reads of each message only its fuzzy flag and its strings.
  if (!parse_po_strings(po.bytes.data(), po.bytes.size(), &file, &error)) {
    add_message(&outcome.messages, PoMessageKind::kPoSyntax, po.name, error.place, SIZE_MAX, error);
    outcome.status = kPoFindings;
    return std::move(outcome);
  }
  const ImportStep step = run_import(&file, encoding, &run);
  if (step == ImportStep::kOutOfMemory) return out_of_memory();
  if (step == ImportStep::kStop) {
    outcome.status = kPoFindings;
    return std::move(outcome);
  }
  release_lookups(&file, &run);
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
  add_message(&outcome.messages, PoMessageKind::kImportSummary, po.name, {0, 0}, SIZE_MAX,
              PoImportSummary{reference.name, run.counts});
  if (run.counts.failed > 0 || run.unmatched_kept) outcome.status = kPoKeptFailing;
  return std::move(outcome);
}
