#include "translation_check.h"

#include <algorithm>
#include <cstring>

#include "check_table.h"
#include "escapes.h"
#include "printf_format.h"
#include "scan_bits.h"
#include "source_check.h"
#include "utf8.h"

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kSpace = 0x20;

// The checks in the order of TranslationCheck, with their names.
constexpr const char* kCheckNames[kTranslationCheckCount] = {
    "count",    "printf", "accelerator", "shortcut",     "newlines",    "nul",
    "encoding", "utf8",   "bom",         "whitespace",   "punctuation", "spacing",
    "empty",    "length", "escapes",     "doubled-word", "numbers",     "urls",
};

using Bytes = ByteView;

// The bytes of `text` from `begin` on.
std::vector<uint8_t> tail(const Bytes& text, size_t begin) {
  return std::vector<uint8_t>(text.begin() + static_cast<std::ptrdiff_t>(begin), text.end());
}

// The accelerator marks of a text: how many, and where the first two stand (SIZE_MAX for one
// it lacks), which is all the checks need of them.
struct Marks {
  size_t count;
  size_t first;
  size_t second;
};

// The accelerator marks: every mark byte not doubled; a doubled one is the literal character,
// and a mark at the very end still counts, as msgfmt counts it.
Marks accelerator_marks(const Bytes& text, uint8_t mark) {
  Marks marks{0, SIZE_MAX, SIZE_MAX};
  for (size_t i = 0; i < text.size(); ++i) {
    const void* found = std::memchr(text.data() + i, mark, text.size() - i);
    if (found == nullptr) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(found) - text.data());
    if (i + 1 < text.size() && text[i + 1] == mark) {
      ++i;
    } else {
      if (marks.count == 0) marks.first = i;
      if (marks.count == 1) marks.second = i;
      ++marks.count;
    }
  }
  return marks;
}

// The offset of the first tab, or SIZE_MAX.
size_t first_tab(const Bytes& text) {
  const void* tab = text.empty() ? nullptr : std::memchr(text.data(), kTab, text.size());
  return tab == nullptr ? SIZE_MAX
                        : static_cast<size_t>(static_cast<const uint8_t*>(tab) - text.data());
}

// True when `text` starts with `word`, ignoring the case of ASCII letters.
bool starts_with_word(const uint8_t* text, size_t size, const char* word) {
  const size_t length = std::strlen(word);
  if (length > size) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto lower = [](uint8_t byte) {
      return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + 32) : byte;
    };
    if (lower(text[i]) != lower(static_cast<uint8_t>(word[i]))) return false;
  }
  return true;
}

// The names of the keys in every language of the table, spelled in UTF-8.
const KeyboardNames& every_keyboard() {
  static const KeyboardNames names = keyboard_names("", nullptr);
  return names;
}

// True when `size` bytes name one key: a function key F1 to F24, a key of the numeric keypad
// ("Num +"), a named key, or a single character.
bool is_key(const uint8_t* text, size_t size) {
  static const char* const kNamedKeys[] = {
      "Enter",       "Return",     "Esc",     "Escape",   "Tab",  "Space", "Backspace", "Del",
      "Delete",      "Ins",        "Insert",  "Home",     "End",  "PgUp",  "PgDn",      "PageUp",
      "PageDown",    "Left",       "Right",   "Up",       "Down", "Pause", "Break",     "PrtScr",
      "PrintScreen", "ScrollLock", "NumLock", "CapsLock", "Menu", "Plus",  "Minus",
  };
  if (size == 0) return false;
  if (std::max<size_t>(1, utf8_sequence_length(text, size)) == size) return true;
  if (text[0] == 'F' && size <= 3) {
    unsigned number = 0;
    for (size_t i = 1; i < size; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      number = number * 10 + (text[i] - '0');
    }
    return number >= 1 && number <= 24 && text[1] != '0';
  }
  if (starts_with_word(text, size, "Num ")) return is_key(text + 4, size - 4);
  for (const char* name : kNamedKeys) {
    if (std::strlen(name) == size && starts_with_word(text, size, name)) return true;
  }
  // A key as the keyboards of some language name it ("Entf", "Bild ab", "Suppr").
  const ShortcutKey key = shortcut_key_named(text, size, every_keyboard());
  return key != ShortcutKey::kNone && !is_modifier_key(key);
}

// True when `size` bytes read as a keyboard shortcut: a key, behind any number of modifiers
// each followed by '+' ("Ctrl+Shift+F5", "Alt+Num -", "Del"). Behind a modifier any key name
// without a space counts, so that keys this list lacks are still taken for keys.
bool is_shortcut(const uint8_t* text, size_t size) {
  static const char* const kModifiers[] = {"Ctrl+",  "Control+", "Alt+", "AltGr+",
                                           "Shift+", "Cmd+",     "Win+", "Meta+"};
  bool modified = false;
  for (;;) {
    bool found = false;
    for (const char* modifier : kModifiers) {
      const size_t length = std::strlen(modifier);
      if (length < size && starts_with_word(text, size, modifier)) {
        text += length;
        size -= length;
        modified = found = true;
        break;
      }
    }
    if (!found) {
      // A modifier as the keyboards of some language name it ("Strg+", "Umschalt+", "Maj+").
      const uint8_t* plus = std::find(text, text + size, static_cast<uint8_t>('+'));
      const size_t length = static_cast<size_t>(plus - text);
      if (length == 0 || length + 1 >= size ||
          !is_modifier_key(shortcut_key_named(text, length, every_keyboard()))) {
        break;
      }
      text += length + 1;
      size -= length + 1;
      modified = true;
    }
  }
  if (is_key(text, size)) return true;
  return modified && size > 0 && std::find(text, text + size, kSpace) == text + size;
}

size_t leading(const Bytes& text, uint8_t byte) {
  size_t count = 0;
  while (count < text.size() && text[count] == byte) ++count;
  return count;
}

size_t trailing(const Bytes& text, uint8_t byte) {
  size_t count = 0;
  while (count < text.size() && text[text.size() - 1 - count] == byte) ++count;
  return count;
}

// From `at` on, the first place before `end` where two spaces may start: eight places at a
// time are passed over where none does.
size_t next_space_pair(const Bytes& text, size_t at, size_t end) {
  constexpr uint64_t kSpaces = each_byte(kSpace);
  for (; at + 9 <= end; at += 8) {
    uint64_t here = 0;
    uint64_t behind = 0;
    std::memcpy(&here, text.data() + at, 8);
    std::memcpy(&behind, text.data() + at + 1, 8);
    if ((zero_byte_marks(here ^ kSpaces) & zero_byte_marks(behind ^ kSpaces)) != 0) break;
  }
  return at;
}

// Where each run of two or more spaces starts that has text on both sides.
std::vector<size_t> inner_doubled_spaces(const Bytes& text) {
  std::vector<size_t> runs;
  const size_t begin = leading(text, kSpace);
  const size_t end = text.size() - std::min(text.size(), trailing(text, kSpace));
  for (size_t i = begin; i + 1 < end; ++i) {
    i = next_space_pair(text, i, end);
    if (i + 1 >= end) break;
    if (text[i] != kSpace || text[i + 1] != kSpace) continue;
    runs.push_back(i);
    while (i + 1 < end && text[i + 1] == kSpace) ++i;
  }
  return runs;
}

// Characters as a reader counts them: a well-formed UTF-8 sequence is one, any other byte too.
size_t character_count(const Bytes& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    i += std::max<size_t>(1, utf8_sequence_length(text.data() + i, text.size() - i));
  }
  return count;
}

// A finding of `check` and `kind` at `offset` in the spelling of string `number`, its figures
// still zero.
TranslationFinding new_finding(TranslationCheck check, TranslationKind kind, size_t offset,
                               uint32_t number) {
  TranslationFinding finding{};
  finding.check = check;
  finding.kind = kind;
  finding.spelling_offset = offset;
  finding.number = number;
  return finding;
}

// One side of a pair, as the checks read it.
enum class Side : uint8_t { kReference, kTranslation };

// Collects the findings of one pair; offsets given in decoded bytes are traced back to the
// translation's spelling. The parses of the two texts and their blanked forms are made once
// for the pair, in the caller's scratch, when a check first asks for them.
struct PairCheck {
  const StringPair& pair;
  const CompareSettings& settings;
  PairScratch& scratch;
  std::vector<TranslationFinding> findings;
  bool parsed[2] = {false, false};
  bool blanked[2] = {false, false};
  FeatureText features[2] = {};

  ByteView text(Side side) const {
    return side == Side::kReference ? pair.reference : pair.translation;
  }

  // The printf directives of one side's text.
  const PrintfSignature& directives(Side side) {
    const size_t i = static_cast<size_t>(side);
    PrintfSignature& parse =
        side == Side::kReference ? scratch.reference_parse : scratch.translation_parse;
    if (!parsed[i]) {
      parse_printf_into(text(side).data(), text(side).size(), &parse);
      parsed[i] = true;
    }
    return parse;
  }

  // One side's text beside its directives blanked out, for the word and number finders.
  const FeatureText& feature_text_of(Side side) {
    const size_t i = static_cast<size_t>(side);
    if (!blanked[i]) {
      const ByteView bytes = text(side);
      std::vector<uint8_t>& room =
          side == Side::kReference ? scratch.reference_blanked : scratch.translation_blanked;
      const bool percent =
          !bytes.empty() && std::memchr(bytes.data(), '%', bytes.size()) != nullptr;
      features[i] =
          percent ? feature_text(bytes, directives(side), &room) : FeatureText{bytes, bytes};
      blanked[i] = true;
    }
    return features[i];
  }

  bool wanted(TranslationCheck check) const { return (settings.checks & check_bit(check)) != 0; }

  // Adds a finding at `decoded_offset` and returns it, for its figures.
  TranslationFinding& add(TranslationCheck check, TranslationKind kind, size_t decoded_offset) {
    // The end of the text is the end of its spelling.
    const size_t offset = decoded_offset == pair.translation.size() && decoded_offset > 0
                              ? pair.spelling.size()
                              : spelling_offset_of(pair.spelling, decoded_offset);
    findings.push_back(new_finding(check, kind, offset, pair.number));
    return findings.back();
  }

  // Adds a finding with the two counts it compares.
  void add_counts(TranslationCheck check, TranslationKind kind, size_t decoded_offset, size_t have,
                  size_t want) {
    TranslationFinding& finding = add(check, kind, decoded_offset);
    finding.have = have;
    finding.want = want;
  }
};

void check_printf(PairCheck& c) {
  const ByteView reference_text = c.pair.reference;
  const ByteView translation_text = c.pair.translation;
  // Most pairs hold no '%' at all, and need no parse.
  const auto holds_percent = [](ByteView text) {
    return !text.empty() && std::memchr(text.data(), '%', text.size()) != nullptr;
  };
  if (!holds_percent(reference_text) && !holds_percent(translation_text)) return;
  const PrintfSignature& reference = c.directives(Side::kReference);
  const PrintfSignature& translation = c.directives(Side::kTranslation);
  // A reference that is no format ("80% make-up gain", "% of Original") is most likely never
  // handed to printf, and its '%' is a percent sign: there is nothing to hold the translation
  // to. A translation that reads as a format of its own may yet be handed arguments the
  // reference does not show: a warning.
  if (!is_likely_format(reference, reference_text.data(), reference_text.size())) {
    if (translation.arguments.empty() ||
        !is_likely_format(translation, translation_text.data(), translation_text.size())) {
      return;
    }
    const PrintfDirective& directive = translation.directives[translation.arguments[0].directive];
    TranslationFinding& finding =
        c.add(TranslationCheck::kPrintf, TranslationKind::kPrintfWithoutFormat, directive.offset);
    finding.have_text.assign(directive.spelling.begin(), directive.spelling.end());
    finding.have = translation.arguments.size();
    return;
  }
  const PrintfComparison comparison = compare_printf(reference, translation);
  if (comparison.verdict == PrintfVerdict::kSame) return;
  c.add(TranslationCheck::kPrintf, TranslationKind::kPrintf, comparison.offset).comparison =
      comparison;
}

void check_accelerator(PairCheck& c) {
  const uint8_t mark = c.settings.accelerator;
  const Marks want = accelerator_marks(c.pair.reference, mark);
  const Marks have = accelerator_marks(c.pair.translation, mark);
  TranslationKind kind;
  size_t offset;
  if (want.count == 1 && have.count == 0) {
    // "Black & White": a mark before a space or at the end marks no letter; the reference
    // most likely means a literal '&', which is written doubled.
    const size_t next = want.first + 1;
    const bool literal = next == c.pair.reference.size() || c.pair.reference[next] == kSpace;
    kind = literal ? TranslationKind::kAcceleratorLostLiteral : TranslationKind::kAcceleratorLost;
    offset = kWholeString;
  } else if (want.count == 1 && have.count > 1) {
    kind = TranslationKind::kAcceleratorExtra;
    offset = have.second;
  } else if (want.count == 0 && have.count > 0) {
    // A mark before a space or at the end marks no letter: the character meant is lost.
    const size_t next = have.first + 1;
    const bool literal = next == c.pair.translation.size() || c.pair.translation[next] == kSpace;
    kind = literal ? TranslationKind::kAcceleratorAddedLiteral : TranslationKind::kAcceleratorAdded;
    offset = have.first;
  } else {
    return;
  }
  TranslationFinding& finding = c.add(TranslationCheck::kAccelerator, kind, offset);
  finding.accelerator = mark;
  finding.have = have.count;
  finding.want = want.count;
}

// A shortcut split into its modifiers and its key: "Ctrl+Shift+Num +" into Ctrl, Shift and
// "Num +". A '+' divides where text stands on both sides of it, so that "Ctrl++" is Ctrl and +.
struct ShortcutParts {
  std::vector<std::pair<size_t, size_t>> modifiers;  // offset and length of each word
  size_t key;                                        // where the key starts
};

ShortcutParts shortcut_parts(const Bytes& text, size_t begin) {
  ShortcutParts parts{{}, begin};
  for (size_t i = begin; i + 1 < text.size(); ++i) {
    if (text[i] != '+' || i == parts.key) continue;
    parts.modifiers.emplace_back(parts.key, i - parts.key);
    parts.key = i + 1;
  }
  return parts;
}

// True when the shortcut of `translation` from `have` on presses the keys of the one of
// `reference` from `want` on: the same key, by its English name, its name in `names` or as
// written (ASCII letters without case), and as many modifiers, each the same as one of the
// reference's or a word no table knows. The first such word goes to `modifier`, the reference's
// modifier it most likely stands for to `stands_for`; both stay empty where every word is known.
bool same_keys(const Bytes& reference, size_t want, const Bytes& translation, size_t have,
               const KeyboardNames& names, std::vector<uint8_t>* modifier,
               std::vector<uint8_t>* stands_for) {
  static const KeyboardNames kEnglish{};
  const ShortcutParts wanted = shortcut_parts(reference, want);
  const ShortcutParts had = shortcut_parts(translation, have);
  if (wanted.modifiers.size() != had.modifiers.size()) return false;
  const uint8_t* want_key = reference.data() + wanted.key;
  const size_t want_size = reference.size() - wanted.key;
  const uint8_t* have_key = translation.data() + had.key;
  const size_t have_size = translation.size() - had.key;
  const ShortcutKey key = shortcut_key_named(want_key, want_size, kEnglish);
  if (key != ShortcutKey::kNone) {
    if (shortcut_key_named(have_key, have_size, names) != key) return false;
  } else if (!starts_with_word(have_key, have_size,
                               std::string(want_key, want_key + want_size).c_str()) ||
             have_size != want_size) {
    return false;
  }
  // The reference's modifiers not yet matched, then matched against the translation's words.
  std::vector<std::pair<size_t, size_t>> left = wanted.modifiers;
  std::vector<std::pair<size_t, size_t>> unknown;
  for (const auto& word : had.modifiers) {
    const ShortcutKey pressed =
        shortcut_key_named(translation.data() + word.first, word.second, names);
    if (pressed == ShortcutKey::kNone) {
      unknown.push_back(word);
      continue;
    }
    const auto match =
        std::find_if(left.begin(), left.end(), [&](const std::pair<size_t, size_t>& w) {
          return shortcut_key_named(reference.data() + w.first, w.second, kEnglish) == pressed;
        });
    if (match == left.end()) return false;
    left.erase(match);
  }
  if (!unknown.empty()) {
    const auto at = [](const Bytes& text, std::pair<size_t, size_t> word) {
      return std::vector<uint8_t>(
          text.begin() + static_cast<std::ptrdiff_t>(word.first),
          text.begin() + static_cast<std::ptrdiff_t>(word.first + word.second));
    };
    *modifier = at(translation, unknown.front());
    *stands_for = at(reference, left.front());
  }
  return true;
}

void check_shortcut(PairCheck& c) {
  const Bytes& reference = c.pair.reference;
  const Bytes& translation = c.pair.translation;
  const size_t want = first_tab(reference);
  const size_t have = first_tab(translation);
  if (want == SIZE_MAX && have == SIZE_MAX) return;
  if (have == SIZE_MAX && !is_shortcut(reference.data() + want + 1, reference.size() - want - 1)) {
    // The tabs of columns lost, not a shortcut.
    c.add_counts(TranslationCheck::kShortcut, TranslationKind::kColumnTabs, kWholeString, 0,
                 static_cast<size_t>(std::count(reference.begin(), reference.end(), kTab)));
  } else if (have == SIZE_MAX) {
    c.add(TranslationCheck::kShortcut, TranslationKind::kShortcutLost, kWholeString).want_text =
        tail(reference, want);
  } else if (want == SIZE_MAX) {
    c.add(TranslationCheck::kShortcut, TranslationKind::kShortcutAdded, have).have_text =
        tail(translation, have);
  } else if (is_shortcut(reference.data() + want + 1, reference.size() - want - 1)) {
    if (std::equal(reference.begin() + want, reference.end(), translation.begin() + have,
                   translation.end())) {
      return;
    }
    std::vector<uint8_t> modifier;
    std::vector<uint8_t> stands_for;
    if (same_keys(reference, want + 1, translation, have + 1, c.settings.keyboard, &modifier,
                  &stands_for)) {
      if (modifier.empty()) return;
      TranslationFinding& finding =
          c.add(TranslationCheck::kShortcut, TranslationKind::kShortcutModifier, have);
      finding.have_text = std::move(modifier);
      finding.want_text = std::move(stands_for);
      return;
    }
    TranslationFinding& finding =
        c.add(TranslationCheck::kShortcut, TranslationKind::kShortcutChanged, have);
    finding.have_text = tail(translation, have);
    finding.want_text = tail(reference, want);
  } else {
    // Behind the tab stands a second column (a description, a field's value): it is
    // translated, and only the tabs that divide the columns must stay.
    const auto tabs = [](const Bytes& text) {
      return static_cast<size_t>(std::count(text.begin(), text.end(), kTab));
    };
    if (tabs(reference) != tabs(translation)) {
      c.add_counts(TranslationCheck::kShortcut, TranslationKind::kColumnTabs, kWholeString,
                   tabs(translation), tabs(reference));
    }
  }
}

// msgfmt's rule: both texts begin and end alike as to newlines, an error where they do not, as
// the text then runs into what the product prints before or after it. Another count inside
// the text is a warning only: a translator rewraps a long message for the words of the
// language ("exists.\n\nReplace?" on one line).
void check_newlines(PairCheck& c) {
  const Bytes& reference = c.pair.reference;
  const Bytes& translation = c.pair.translation;
  const struct {
    TranslationKind kind;
    size_t (*count)(const Bytes&, uint8_t);
  } kEnds[] = {{TranslationKind::kNewlinesAtStart, leading},
               {TranslationKind::kNewlinesAtEnd, trailing}};
  bool ends_differ = false;
  for (const auto& end : kEnds) {
    const size_t reference_count = end.count(reference, kLf);
    const size_t translation_count = end.count(translation, kLf);
    // A text of newlines alone has them all at its start.
    if (end.kind == TranslationKind::kNewlinesAtEnd &&
        (reference_count == reference.size() || translation_count == translation.size())) {
      continue;
    }
    if (reference_count == translation_count) continue;
    ends_differ = true;
    c.add_counts(TranslationCheck::kNewlines, end.kind, kWholeString, translation_count,
                 reference_count);
  }
  if (ends_differ) return;
  const size_t want = static_cast<size_t>(std::count(reference.begin(), reference.end(), kLf));
  const size_t have = static_cast<size_t>(std::count(translation.begin(), translation.end(), kLf));
  if (want != have) {
    c.add_counts(TranslationCheck::kNewlines, TranslationKind::kNewlineCount, kWholeString, have,
                 want);
  }
}

void check_whitespace(PairCheck& c) {
  const Bytes& reference = c.pair.reference;
  const Bytes& translation = c.pair.translation;
  const size_t want_start = leading(reference, kSpace);
  const size_t have_start = leading(translation, kSpace);
  if (want_start != have_start) {
    c.add_counts(TranslationCheck::kWhitespace, TranslationKind::kSpacesAtStart,
                 have_start > 0 ? 0 : kWholeString, have_start, want_start);
  }
  // A string of spaces alone was counted at its start.
  if (have_start == translation.size() || want_start == reference.size()) return;
  const size_t want_end = trailing(reference, kSpace);
  const size_t have_end = trailing(translation, kSpace);
  if (want_end != have_end) {
    c.add_counts(TranslationCheck::kWhitespace, TranslationKind::kSpacesAtEnd,
                 have_end > 0 ? translation.size() - have_end : kWholeString, have_end, want_end);
  }
}

// Whether the text behind the first tab of `text` reads as a shortcut.
bool has_shortcut(const Bytes& text) {
  const size_t tab = first_tab(text);
  return tab != SIZE_MAX && is_shortcut(text.data() + tab + 1, text.size() - tab - 1);
}

// The final punctuation of both texts: of the label before the tab where a shortcut follows
// it on either side, else of the whole text, as the tab then divides two columns of text.
void check_punctuation(PairCheck& c) {
  const Bytes& reference = c.pair.reference;
  const Bytes& translation = c.pair.translation;
  const bool labels = has_shortcut(reference) || has_shortcut(translation);
  size_t reference_offset = 0;
  size_t translation_offset = 0;
  const std::string want =
      final_punctuation(reference, labels ? first_tab(reference) : reference.size(),
                        c.settings.punctuation, &reference_offset);
  const std::string have =
      final_punctuation(translation, labels ? first_tab(translation) : translation.size(),
                        c.settings.punctuation, &translation_offset);
  if (punctuation_matches(want, have, translation, c.settings.punctuation)) return;
  TranslationFinding& finding =
      c.add(TranslationCheck::kPunctuation, TranslationKind::kPunctuation, translation_offset);
  finding.have_text.assign(have.begin(), have.end());
  finding.want_text.assign(want.begin(), want.end());
}

void check_spacing(PairCheck& c) {
  const std::vector<size_t> want = inner_doubled_spaces(c.pair.reference);
  const std::vector<size_t> have = inner_doubled_spaces(c.pair.translation);
  if (have.size() <= want.size()) return;
  c.add_counts(TranslationCheck::kSpacing, TranslationKind::kDoubledSpaces, have[want.size()],
               have.size(), want.size());
}

void check_length(PairCheck& c) {
  const size_t want = character_count(c.pair.reference);
  const size_t have = character_count(c.pair.translation);
  // An empty reference gives nothing to measure against.
  if (want == 0 || have <= 3 * want) return;
  c.add_counts(TranslationCheck::kLength, TranslationKind::kLength, kWholeString, have, want);
}

// What vldstr check finds of `severity` in the translation's line.
std::vector<CheckFinding> line_findings(PairCheck& c, Severity severity) {
  std::vector<CheckFinding>& found = c.scratch.line_found;
  std::vector<uint8_t>& decoded = c.scratch.line_decoded;
  found.clear();
  decoded.clear();
  scan_string_text(c.pair.spelling, 1, 1, c.pair.number, &found, &decoded);
  std::vector<CheckFinding> findings;
  for (const CheckFinding& finding : found) {
    if (check_severity(finding.kind) == severity) findings.push_back(finding);
  }
  return findings;
}

// An escape that gives 0x00 is an error of its own, never one of the escapes warnings: the
// table keeps the byte, and a reader that counts 0x00 bytes numbers every later string one
// higher. Only as many as the reference's string holds keep the two tables in step. One
// finding a line, at the first such escape.
void check_nul(PairCheck& c) {
  const auto zeros = [](const Bytes& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), uint8_t{0}));
  };
  const size_t want = zeros(c.pair.reference);
  const size_t have = zeros(c.pair.translation);
  if (have == want) return;
  if (have < want) {
    c.add_counts(TranslationCheck::kNul, TranslationKind::kNulsLost, kWholeString, have, want);
    return;
  }
  const std::vector<CheckFinding> errors = line_findings(c, Severity::kError);
  if (errors.empty()) return;  // not reached: only escapes give 0x00 bytes
  TranslationFinding finding = new_finding(TranslationCheck::kNul, TranslationKind::kNulEscape,
                                           errors.front().column - 1u, c.pair.number);
  finding.have = have;
  finding.want = want;
  finding.line = errors.front();
  finding.more = errors.size() - 1;
  c.findings.push_back(std::move(finding));
}

// One finding for the line, at its first surprise: every finding quotes the whole string, so a
// finding for each surprise would make the report grow with the square of a line's length.
// vldstr check lists them all.
void check_escapes(PairCheck& c) {
  std::vector<CheckFinding> warnings = line_findings(c, Severity::kWarning);
  // The backslash that is the second byte of a character is the encoding check's error.
  const TextEncoding* encoding = c.settings.encoding;
  if (encoding != nullptr && !encoding->single_byte && !encoding->utf8 && !warnings.empty()) {
    const ByteView& spelling = c.pair.spelling;
    std::vector<size_t> backslashes;  // the columns of those backslashes, in order
    CheckFinding trail{};
    for (size_t at = next_backslash_trail(spelling.data(), spelling.size(), 0, *encoding, &trail);
         at != SIZE_MAX;
         at = next_backslash_trail(spelling.data(), spelling.size(), at + 2, *encoding, &trail)) {
      backslashes.push_back(at + 2);
    }
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(),
                                  [&](const CheckFinding& w) {
                                    return std::binary_search(backslashes.begin(),
                                                              backslashes.end(), w.column);
                                  }),
                   warnings.end());
  }
  const size_t total =
      (c.pair.split_before ? 1 : 0) + warnings.size() + (c.pair.cut_by_nul ? 1 : 0);
  if (total == 0) return;
  TranslationFinding finding =
      new_finding(TranslationCheck::kEscapes, TranslationKind::kSplitLine, 0, c.pair.number);
  if (!c.pair.split_before && !warnings.empty()) {
    finding.kind = TranslationKind::kLineWarning;
    finding.spelling_offset = warnings.front().column - 1u;
    finding.line = warnings.front();
  } else if (!c.pair.split_before) {
    finding.kind = TranslationKind::kCutByNul;
    finding.spelling_offset = c.pair.spelling.size();
  }
  finding.more = total - 1;
  c.findings.push_back(std::move(finding));
}

// Bytes that are no text in the encoding given, or UTF-8 in a single-byte encoding where the
// reference is plain ASCII, so that the translator's editor must have written it. One finding
// for the string, at its first fault.
void check_encoding_of(PairCheck& c) {
  if (c.settings.encoding == nullptr) return;
  // A character of a double-byte encoding whose second byte is a backslash, as the line spells
  // it: the compiler reads an escape out of it, and the decoded text is garbled from there on.
  if (c.wanted(TranslationCheck::kEncoding) && !c.settings.encoding->single_byte &&
      !c.settings.encoding->utf8) {
    const ByteView& spelling = c.pair.spelling;
    CheckFinding line{};
    const size_t at =
        next_backslash_trail(spelling.data(), spelling.size(), 0, *c.settings.encoding, &line);
    if (at != SIZE_MAX) {
      TranslationFinding finding = new_finding(TranslationCheck::kEncoding,
                                               TranslationKind::kBackslashTrail, at, c.pair.number);
      CheckFinding other{};
      for (size_t next = next_backslash_trail(spelling.data(), spelling.size(), at + 2,
                                              *c.settings.encoding, &other);
           next != SIZE_MAX; next = next_backslash_trail(spelling.data(), spelling.size(), next + 2,
                                                         *c.settings.encoding, &other)) {
        ++finding.more;
      }
      finding.line = line;
      c.findings.push_back(std::move(finding));
      return;
    }
  }
  const Bytes& translation = c.pair.translation;
  const Bytes& reference = c.pair.reference;
  const bool ascii_reference =
      std::all_of(reference.begin(), reference.end(), [](uint8_t byte) { return byte < 0x80; });
  CheckFinding line{};
  size_t offset = 0;
  if (!check_string_encoding(translation.data(), translation.size(), *c.settings.encoding,
                             ascii_reference && c.wanted(TranslationCheck::kUtf8), &line,
                             &offset)) {
    return;
  }
  const bool error = line.kind == CheckKind::kNotInEncoding;
  const TranslationCheck check = error ? TranslationCheck::kEncoding : TranslationCheck::kUtf8;
  if (!c.wanted(check)) return;
  c.add(check, error ? TranslationKind::kNotInEncoding : TranslationKind::kUtf8InEightBit, offset)
      .line = line;
}

// A UTF-8 byte-order mark at the start of either source: the compiler keeps its three bytes as
// the start of string 0, which the product then shows.
void check_bom(PairCheck& c) {
  if (c.pair.number != 0) return;
  const Bytes& translation = c.pair.translation;
  const Bytes& reference = c.pair.reference;
  if (starts_with_byte_order_mark(translation.data(), translation.size())) {
    c.add(TranslationCheck::kBom, TranslationKind::kByteOrderMark, 0);
  }
  if (starts_with_byte_order_mark(reference.data(), reference.size())) {
    c.add(TranslationCheck::kBom, TranslationKind::kReferenceByteOrderMark, kWholeString);
  }
}

// The same word twice in a row, which the reference does not have.
void check_doubled_word(PairCheck& c) {
  if (language_doubles_words(c.settings.language)) return;
  const uint8_t mark = c.settings.accelerator;
  size_t length = 0;
  FeatureRoom& room = c.scratch.features;
  if (doubled_word(c.feature_text_of(Side::kReference), mark, true, &room, &length) != SIZE_MAX) {
    return;
  }
  const Bytes& translation = c.pair.translation;
  const size_t at =
      doubled_word(c.feature_text_of(Side::kTranslation), mark, false, &room, &length);
  if (at == SIZE_MAX) return;
  c.add(TranslationCheck::kDoubledWord, TranslationKind::kDoubledWord, at).have_text =
      tail(translation, at);
  c.findings.back().have_text.resize(length);
}

void check_numbers(PairCheck& c) {
  const NumberDifference difference =
      compare_numbers(c.feature_text_of(Side::kReference), c.feature_text_of(Side::kTranslation),
                      &c.scratch.features);
  if (!difference.differs) return;
  const bool changed = !difference.have.empty();
  TranslationFinding& finding =
      c.add(TranslationCheck::kNumbers,
            changed ? TranslationKind::kNumberChanged : TranslationKind::kNumberLost,
            changed ? difference.offset : kWholeString);
  finding.want_text.assign(difference.want.begin(), difference.want.end());
  finding.have_text.assign(difference.have.begin(), difference.have.end());
}

// Each URL and e-mail address of the reference, byte for byte: a changed one leads nowhere.
void check_urls(PairCheck& c) {
  const std::vector<TextAddress> want = text_addresses(c.pair.reference);
  if (want.empty()) return;
  const Bytes& translation = c.pair.translation;
  const std::vector<TextAddress> have = text_addresses(translation);
  // A translation may lead to a page of its own below the reference's address
  // (".../team/" to ".../team/de.html").
  const auto in = [](const std::vector<TextAddress>& addresses, const std::string& text) {
    return std::any_of(addresses.begin(), addresses.end(), [&](const TextAddress& address) {
      return address.text.compare(0, text.size(), text) == 0 ||
             text.compare(0, address.text.size(), address.text) == 0;
    });
  };
  for (const TextAddress& address : want) {
    if (in(have, address.text)) continue;
    const TextAddress* other = nullptr;
    bool replaced = false;
    for (const TextAddress& candidate : have) {
      if (in(want, candidate.text)) continue;
      if (candidate.email == address.email) {
        other = &candidate;
        break;
      }
      replaced = true;
    }
    // An e-mail address where the reference has a URL, or the other way round, is no slip of
    // the keyboard but an address chosen for the translation's readers (a team's own).
    if (other == nullptr && replaced) continue;
    TranslationFinding& finding =
        c.add(TranslationCheck::kUrls,
              other != nullptr ? TranslationKind::kAddressChanged : TranslationKind::kAddressLost,
              other != nullptr ? other->offset : kWholeString);
    finding.want_text.assign(address.text.begin(), address.text.end());
    if (other != nullptr) finding.have_text.assign(other->text.begin(), other->text.end());
    return;
  }
}

// Whether `text` holds something besides spaces, tabs and newlines.
bool has_text(const Bytes& text) {
  return std::any_of(text.begin(), text.end(), [](uint8_t byte) {
    return byte != kSpace && byte != kTab && byte != kLf && byte != '\r';
  });
}

}  // namespace

const char* translation_check_name(TranslationCheck check) {
  return kCheckNames[static_cast<size_t>(check)];
}

bool translation_finding_is_error(const TranslationFinding& finding) {
  switch (finding.kind) {
    case TranslationKind::kPrintfWithoutFormat:
    case TranslationKind::kAcceleratorAdded:
    case TranslationKind::kNewlineCount:
    case TranslationKind::kShortcutModifier:
      return false;
    default:
      return translation_check_is_error(finding.check);
  }
}

bool translation_check_is_error(TranslationCheck check) {
  return check_rule_severity(translation_check_name(check), kForCompare) == Severity::kError;
}

CheckSet check_bit(TranslationCheck check) { return CheckSet{1} << static_cast<unsigned>(check); }

bool parse_check_list(const std::string& list, CheckSet* checks, std::string* bad_name) {
  *checks = 0;
  size_t begin = 0;
  for (;;) {
    const size_t comma = list.find(',', begin);
    const std::string name =
        list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    size_t index = 0;
    while (index < kTranslationCheckCount && name != kCheckNames[index]) ++index;
    if (index == kTranslationCheckCount) {
      *bad_name = name;
      return false;
    }
    *checks |= CheckSet{1} << index;
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

size_t spelling_offset_of(ByteView spelling, size_t decoded_offset) {
  if (decoded_offset == kWholeString) return kWholeString;
  // Decoding never makes a prefix longer when more of the line is added, and the first byte of
  // an escape already decodes to its byte (a lone backslash, \x and \1 each give one). So the
  // shortest prefix that decodes to more than `decoded_offset` bytes ends one byte into the
  // construct sought.
  std::vector<uint8_t> prefix;
  const auto decoded_length = [&](size_t length) {
    prefix.assign(spelling.begin(), spelling.begin() + static_cast<std::ptrdiff_t>(length));
    prefix.push_back(0);
    return static_cast<size_t>(decode_escapes(prefix.data()));
  };
  size_t low = 1;
  size_t high = spelling.size();
  if (high == 0 || decoded_length(high) <= decoded_offset) return kWholeString;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (decoded_length(middle) > decoded_offset) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low - 1;
}

std::vector<TranslationFinding> check_pair(const StringPair& pair,
                                           const CompareSettings& settings) {
  PairScratch scratch;
  return check_pair(pair, settings, &scratch);
}

std::vector<TranslationFinding> check_pair(const StringPair& pair, const CompareSettings& settings,
                                           PairScratch* scratch) {
  PairCheck c{pair, settings, *scratch, {}};
  // A translation of nothing but spaces shows as little as an empty one.
  if (!has_text(pair.translation) && has_text(pair.reference)) {
    if (c.wanted(TranslationCheck::kEmpty)) {
      c.add(TranslationCheck::kEmpty,
            pair.translation.empty() ? TranslationKind::kEmpty : TranslationKind::kBlank,
            kWholeString);
    }
    if (c.wanted(TranslationCheck::kEscapes)) check_escapes(c);
    return c.findings;
  }
  // The encoding's two checks share one pass, run as the encoding check's turn comes.
  static void (*const kChecks[])(PairCheck&) = {
      nullptr,        check_printf,     check_accelerator, check_shortcut,
      check_newlines, check_nul,        check_encoding_of, nullptr,
      check_bom,      check_whitespace, check_punctuation, check_spacing,
      nullptr,        check_length,     check_escapes,     check_doubled_word,
      check_numbers,  check_urls,
  };
  static_assert(sizeof kChecks / sizeof kChecks[0] == kTranslationCheckCount, "every check");
  for (size_t i = 0; i < kTranslationCheckCount; ++i) {
    const auto check = static_cast<TranslationCheck>(i);
    const bool encoding_pass = check == TranslationCheck::kEncoding &&
                               (c.wanted(check) || c.wanted(TranslationCheck::kUtf8));
    if (kChecks[i] != nullptr && (c.wanted(check) || encoding_pass)) kChecks[i](c);
  }
  return c.findings;
}

namespace {

// The keys a shortcut presses, the same however the keyboards of a language name them: each
// modifier and a named key as its number in ShortcutKey, the modifiers in order, another key or
// word as written, ASCII letters in lower case.
std::string shortcut_key(const Bytes& text, size_t begin) {
  const KeyboardNames& kEveryLanguage = every_keyboard();
  const ShortcutParts parts = shortcut_parts(text, begin);
  const auto named = [&](size_t at, size_t size) {
    const ShortcutKey key = shortcut_key_named(text.data() + at, size, kEveryLanguage);
    if (key != ShortcutKey::kNone) return "#" + std::to_string(static_cast<int>(key));
    std::string word(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + size));
    for (char& byte : word) {
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
    }
    return word;
  };
  std::vector<std::string> modifiers;
  for (const auto& word : parts.modifiers) modifiers.push_back(named(word.first, word.second));
  std::sort(modifiers.begin(), modifiers.end());
  std::string key;
  for (const std::string& modifier : modifiers) key += modifier + "+";
  return key + named(parts.key, text.size() - parts.key);
}

}  // namespace

std::string kept_marks(ByteView text, uint8_t accelerator) {
  PrintfSignature parse;
  return kept_marks(text, accelerator, &parse);
}

std::string kept_marks(ByteView text, uint8_t accelerator, PrintfSignature* parse) {
  std::string key;
  // Most strings hold none of the bytes that start a mark, and need no closer look.
  const auto holds = [&text](uint8_t byte) {
    return !text.empty() && std::memchr(text.data(), byte, text.size()) != nullptr;
  };
  const bool has_percent = holds('%');
  if (!has_percent && !holds(accelerator) && !holds(kTab)) return key;
  if (has_percent) {
    PrintfSignature& signature = *parse;
    parse_printf_into(text.data(), text.size(), &signature);
    if (is_likely_format(signature, text.data(), text.size())) {
      for (const PrintfArgument& argument : signature.arguments) {
        key += "%" + std::to_string(static_cast<int>(argument.type.kind)) + "." +
               std::to_string(static_cast<int>(argument.type.size));
      }
    }
  }
  const size_t marks = accelerator_marks(text, accelerator).count;
  if (marks > 0) key += "&" + std::to_string(marks);
  const size_t tab = first_tab(text);
  if (tab != SIZE_MAX && is_shortcut(text.data() + tab + 1, text.size() - tab - 1)) {
    key += "\t" + shortcut_key(text, tab + 1);
  } else if (tab != SIZE_MAX) {
    key += "\t" + std::to_string(std::count(text.begin(), text.end(), kTab));
  }
  return key;
}

std::string final_punctuation_of(ByteView text) {
  static const PunctuationRules shared_marks = punctuation_rules("", nullptr);
  size_t offset = 0;
  return final_punctuation(text, text.size(), shared_marks, &offset);
}

bool is_untranslated(ByteView reference, ByteView translation) {
  if (reference != translation) return false;
  // The letters of printf directives are no text.
  std::vector<bool> in_directive(reference.size(), false);
  for (const PrintfDirective& directive : parse_printf(reference.data(), reference.size()).directives) {
    std::fill_n(in_directive.begin() + static_cast<std::ptrdiff_t>(directive.offset),
                directive.spelling.size(), true);
  }
  for (size_t i = 0; i < reference.size(); ++i) {
    const uint8_t byte = reference[i];
    const bool letter =
        (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
    if (letter && !in_directive[i]) return true;
  }
  return false;
}
