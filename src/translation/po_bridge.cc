// The steps export, update and import share; see detail/po_steps.h.
#include "po_bridge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "detail/po_steps.h"
#include "escapes.h"
#include "language_codes.h"
#include "printf_format.h"
#include "product.h"
#include "source_lines.h"
#include "text_features.h"

namespace {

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

}  // namespace

bool is_c_format(const std::string& text) {
  // The printf rules of compare, which are msgfmt's on the strings xgettext takes for formats:
  // a likely format that reads an argument.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (text.find('%') == std::string::npos) return false;
  const PrintfSignature signature = parse_printf(bytes, text.size());
  return !signature.arguments.empty() && is_likely_format(signature, bytes, text.size());
}

namespace {

// The id of the check that lists a string import left behind, for why it left it.
const char* left_reason_check(LeftReason reason) {
  switch (reason) {
    case LeftReason::kUntranslated:
      return "untranslated";
    case LeftReason::kFuzzy:
      return "fuzzy";
    case LeftReason::kFuzzyUsed:
      return "fuzzy-used";
    case LeftReason::kMissing:
      return "missing";
    case LeftReason::kFailed:
      return "failed";
  }
  return "failed";
}

// The check of a message of `kind`, as the table of checks names it; nullptr for the kinds
// that are the program's own lines, and for those whose check their facts name.
const char* po_kind_check(PoMessageKind kind) {
  switch (kind) {
    case PoMessageKind::kZeroByteString:
      return "nul";
    case PoMessageKind::kCountMismatch:
      return "count";
    case PoMessageKind::kEmptyInReference:
      return "empty-reference";
    case PoMessageKind::kEmptyTranslation:
      return "empty";
    case PoMessageKind::kUnconvertible:
      return "encoding";
    case PoMessageKind::kEncodingOverridden:
    case PoMessageKind::kUnknownHeaderName:
    case PoMessageKind::kUnusableHeaderEncoding:
      return "header-encoding";
    case PoMessageKind::kTooLong:
      return "line-length";
    case PoMessageKind::kNoSuchString:
    case PoMessageKind::kCarriedUnmatched:
      return "unmatched";
    case PoMessageKind::kPoSyntax:
      return "po-syntax";
    case PoMessageKind::kIdenticalString:
      return kIdenticalCheckName;
    default:
      return nullptr;
  }
}

// Judges `message` from its kind and facts: its check and the severity of its findings.
void judge_po_message(PoMessage* message) {
  const PoMessageKind kind = message->kind;
  message->check = po_kind_check(kind);
  const auto* held = std::get_if<PoCheckFinding>(&message->facts);
  if (held != nullptr && held->finding != nullptr) {
    // The checks of a pair judge each kind of finding; the table holds the check's severity,
    // and a few kinds are only warnings of an error check.
    const TranslationFinding& finding = *held->finding;
    message->check = translation_check_name(finding.check);
    message->severity =
        translation_finding_is_error(finding) ? Severity::kError : Severity::kWarning;
    return;
  }
  if (const auto* left = std::get_if<PoLeftString>(&message->facts)) {
    message->check = left_reason_check(left->reason);
  }
  if (message->check == nullptr) {
    // The program's own lines: an input it cannot use is an error, a hint or a summary a note.
    const bool failure = kind == PoMessageKind::kOutOfMemory ||
                         kind == PoMessageKind::kUnusableEncoding ||
                         kind == PoMessageKind::kUnreadableSource;
    message->severity = failure ? Severity::kError : Severity::kNote;
    return;
  }
  // identical is compare's check, which update reports as compare does.
  message->severity = check_rule_severity(
      message->check, kind == PoMessageKind::kIdenticalString ? kForCompare : kForImport);
  const auto* unmatched = std::get_if<PoUnmatched>(&message->facts);
  if (kind == PoMessageKind::kNoSuchString && unmatched != nullptr && unmatched->translated) {
    message->severity = Severity::kError;  // a translation that would be lost
  }
  if (kind == PoMessageKind::kEncodingOverridden) {
    message->severity = Severity::kWarning;  // the option says which encoding, and wins
  }
}

}  // namespace

PoCheckFinding check_finding_facts(TranslationFinding finding) {
  return PoCheckFinding{std::make_shared<const TranslationFinding>(std::move(finding))};
}

PoMessage make_po_message(PoMessageKind kind, const std::string& file, PoPlace place,
                          uint32_t string_index, PoFacts facts) {
  PoMessage message{kind, Severity::kError, nullptr, file, place, string_index, std::move(facts)};
  judge_po_message(&message);
  return message;
}

namespace po_steps {

void add_message(std::vector<PoMessage>* messages, PoMessageKind kind, const std::string& file,
                 PoPlace place, size_t string_index, PoFacts facts) {
  const uint32_t index =
      string_index == SIZE_MAX ? kNoStringIndex : static_cast<uint32_t>(string_index);
  messages->push_back(make_po_message(kind, file, place, index, std::move(facts)));
}

// Adds the error of a text at `place` in `file` that does not convert between `encoding` and
// UTF-8; `string_index` names its string unless it is SIZE_MAX.
void add_unconvertible(std::vector<PoMessage>* messages, const std::string& file, PoPlace place,
                       size_t string_index, const std::string& encoding,
                       const ConversionResult& result, const uint8_t* bytes, size_t size) {
  add_message(messages, PoMessageKind::kUnconvertible, file, place, string_index,
              PoUnconverted{encoding, conversion_fault(result, bytes, size)});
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

namespace {

// The loop of strings_to_utf8 and strings_to_utf8_in_place: each string's UTF-8 text goes to
// `take(text, converted)`, `converted` telling a text converted by iconv, which lives only for
// the call, from the string's own decoded bytes; a string with an error gives an empty one.
template <typename Take>
Recoded recode_strings(const std::string& name, const SourceStrings& strings,
                       const std::string& encoding, std::vector<PoMessage>* messages, Take take) {
  bool ok = true;
  bool unconverted = false;
  const bool utf8 = is_utf8_name(encoding);
  for (size_t index = 0; index < string_count(strings); ++index) {
    const SourceString string = string_at(strings, index);
    const uint8_t* nul = string.decoded.empty()
                             ? nullptr
                             : static_cast<const uint8_t*>(
                                   std::memchr(string.decoded.data(), 0, string.decoded.size()));
    if (nul != nullptr) {
      const size_t offset = static_cast<size_t>(nul - string.decoded.data());
      add_message(messages, PoMessageKind::kZeroByteString, name,
                  PoPlace{string.line, source_column(string, offset)}, index);
      ok = false;
      take(ByteView(), false);
      continue;
    }
    if (utf8) {
      // Strings already in UTF-8 need only be well-formed.
      const size_t invalid = first_invalid_utf8(string.decoded.data(), string.decoded.size());
      if (invalid == string.decoded.size()) {
        take(string.decoded, false);
        continue;
      }
    }
    const ConversionResult result =
        convert_to_utf8(encoding, string.decoded.data(), string.decoded.size());
    if (result.error == ConversionError::kOutOfMemory) return Recoded::kOutOfMemory;
    if (result.error != ConversionError::kNone) {
      add_unconvertible(messages, name, PoPlace{string.line, source_column(string, result.offset)},
                        index, encoding, result, string.decoded.data(), string.decoded.size());
      ok = false;
      unconverted = true;
      take(ByteView(), false);
      continue;
    }
    take(ByteView(result.output), true);
  }
  if (unconverted && is_utf8_name(encoding)) {
    add_message(messages, PoMessageKind::kEncodingHint, name);
  }
  return ok ? Recoded::kConverted : Recoded::kErrors;
}

std::string_view view_of(ByteView bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

Recoded strings_to_utf8(const std::string& name, const SourceStrings& strings,
                        const std::string& encoding, std::vector<std::string>* texts,
                        std::vector<PoMessage>* messages) {
  texts->clear();
  texts->reserve(string_count(strings));
  return recode_strings(name, strings, encoding, messages, [&](ByteView text, bool) {
    texts->emplace_back(view_of(text));
  });
}

Recoded strings_to_utf8_in_place(const std::string& name, const SourceStrings& strings,
                                 const std::string& encoding, std::string* converted,
                                 std::vector<std::string_view>* texts,
                                 std::vector<PoMessage>* messages) {
  // The converted texts' offsets in `converted` first, as it moves while it grows; the views
  // once it is complete.
  constexpr size_t kOwn = ~(SIZE_MAX >> 1);
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(string_count(strings));
  converted->clear();
  const Recoded recoded =
      recode_strings(name, strings, encoding, messages, [&](ByteView text, bool is_converted) {
        if (text.empty()) {
          spans.emplace_back(0, 0);
        } else if (!is_converted) {
          spans.emplace_back(static_cast<size_t>(text.data() - strings.bytes.data()), text.size());
        } else {
          spans.emplace_back(converted->size() | kOwn, text.size());
          converted->append(view_of(text));
        }
      });
  texts->clear();
  if (recoded == Recoded::kOutOfMemory) return recoded;
  texts->reserve(spans.size());
  const auto* own = converted->data();
  const auto* in_place = reinterpret_cast<const char*>(strings.bytes.data());
  for (const auto& [at, size] : spans) {
    if (size == 0) {
      texts->emplace_back();
    } else if ((at & kOwn) != 0) {
      texts->emplace_back(own + (at & ~kOwn), size);
    } else {
      texts->emplace_back(in_place + at, size);
    }
  }
  return recoded;
}

PoString program_string(const std::string& text) { return PoString{text, 0, {}}; }

PoEntry blank_entry() {
  return PoEntry{
      {}, {}, {}, {}, {}, false, program_string(""), program_string(""), program_string("")};
}

// The header entry of a file that `command` ("export", "update") writes.
std::vector<std::pair<std::string, std::string>> translation_fields(const PoHeaderFields& fields) {
  if (fields.language.empty()) return {};
  const std::string name = language_name(fields.language);
  return {{"PO-Revision-Date", fields.revision_date},
          {"Last-Translator", "Automatically generated"},
          {"Language-Team", name.empty() ? fields.language : name},
          {"Language", fields.language}};
}

PoEntry export_header(const std::string& encoding, const char* command,
                      const PoHeaderFields& fields) {
  PoEntry header = blank_entry();
  header.translator_comments = {
      "Strings of Veldra " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
          ", written by vldstr po " + command + ".",
      "Empty strings have no message; vldstr po import keeps them empty.",
      "A msgctxt \"after: TEXT\" tells apart the strings of a text that occurs more than once,",
      "by the string before each; it is not translated."};
  std::string translation;
  for (const auto& field : translation_fields(fields)) {
    translation += field.first + ": " + field.second + "\n";
  }
  header.msgstr = program_string("Project-Id-Version: Veldra " + std::to_string(kVersionMajor) +
                                 "." + std::to_string(kVersionMinor) + "\n" + translation +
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

// Ends `outcome` for an encoding that cannot serve, saying why.
void refuse_encoding(const std::string& encoding, EncodingCheck check, PoOutcome* outcome) {
  add_message(&outcome->messages, PoMessageKind::kUnusableEncoding, "", {0, 0}, SIZE_MAX,
              PoEncodingRefused{encoding, check});
  outcome->status = kPoUnusable;
}

// Makes `string` the program's text `text`, keeping its room.
void set_program_string(std::string_view text, PoString* string) {
  string->text.assign(text);
  string->line = 0;
  string->segments = PoSegments{};
}

// Makes `entry` the message of string `index` of the source `name`, with its number, its line,
// its text and msgctxt, and the c-format flag where it is one; its msgstr is empty. The entry's
// lists and texts keep their room from the message it held before, so that one entry serves
// every message of a file.
void fill_string_entry(const std::string& name, const SourceString& string, size_t index,
                       std::string_view text, const std::string& context, PoEntry* entry) {
  entry->translator_comments.clear();
  entry->extracted_comments.resize(1);
  entry->extracted_comments[0].assign("string ").append(std::to_string(index));
  entry->references.resize(1);
  entry->references[0].assign(name).append(":").append(std::to_string(string.line));
  entry->previous.clear();
  entry->has_context = !context.empty();
  set_program_string(context, &entry->context);
  set_program_string(text, &entry->msgid);
  set_program_string("", &entry->msgstr);
  entry->flags.clear();
  if (is_c_format(entry->msgid.text)) entry->flags.push_back("c-format");
}

// Runs the checks of compare on string `index` of a translation about to be written and adds
// each error they find at its place in `translation_name`; true when there is one, so that the
// message is written fuzzy rather than as a finished translation msgfmt -c may refuse.
// `settings` are compare's defaults, made once for all the pairs.
bool check_written_pair(const std::string& translation_name, size_t index,
                        const SourceString& reference, const SourceString& translation,
                        const CompareSettings& settings, PairScratch* scratch,
                        std::vector<PoMessage>* messages) {
  const auto number = static_cast<uint32_t>(index);
  const StringPair pair{number,
                        reference.decoded,
                        translation.decoded,
                        translation.spelling,
                        translation.cut_by_nul,
                        translation.split_before};
  bool error = false;
  for (const TranslationFinding& finding : check_pair(pair, settings, scratch)) {
    // Warnings leave the message as it is; compare is there to report them.
    const bool is_error = translation_finding_is_error(finding);
    if (!is_error) continue;
    error = true;
    const size_t offset = finding.spelling_offset == kWholeString ? 0 : finding.spelling_offset;
    add_message(messages, PoMessageKind::kPairFinding, translation_name,
                PoPlace{translation.line, translation.column + static_cast<uint32_t>(offset)},
                number, check_finding_facts(finding));
  }
  return error;
}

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

Recoded po_string_to_utf8(const NamedBytes& po, const PoFile& file, const std::string& charset,
                          PoString* string, Recoding* recoding, std::vector<PoMessage>* messages) {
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
  if (result.error == ConversionError::kOutOfMemory) return Recoded::kOutOfMemory;
  if (result.error != ConversionError::kNone) {
    const PoPlace place = place_in(po, file, *string, Recoding::kSame, result.offset);
    add_unconvertible(messages, po.name, place, SIZE_MAX, charset, result, bytes, size);
    return Recoded::kErrors;
  }
  if (utf8) return Recoded::kConverted;
  size_t characters = 0;
  for (const uint8_t byte : result.output) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
  *recoding = characters == size ? Recoding::kCharacterPerByte : Recoding::kUntold;
  string->text = text_of(result.output);
  return Recoded::kConverted;
}

// The settings of the checks of an import: `checks`, and the punctuation of `language` (the PO
// header's Language, "" for none) spelled in `encoding`, the strings'.
CompareSettings import_settings(const std::string& language, const std::string& encoding,
                                CheckSet checks, uint8_t accelerator) {
  CompareSettings settings;
  settings.checks = checks;
  settings.accelerator = accelerator;
  if (is_language_code(language)) {
    const TextEncoding text_encoding = describe_text_encoding(encoding);
    settings.punctuation = punctuation_rules(language, &text_encoding);
    settings.keyboard = keyboard_names(language, &text_encoding);
    settings.language = language;
  }
  return settings;
}

}  // namespace po_steps
