#include "po_identity.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The most characters of a neighbour that a msgctxt names.
constexpr size_t kNeighbourCharacters = 40;

// The first kNeighbourCharacters characters of `text`, with "..." behind when it is longer, and
// each control character a space, as a name a translator reads in an editor's context line.
std::string shortened(std::string_view text) {
  std::string name;
  size_t characters = 0;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // A character starts at every byte that is no UTF-8 continuation byte.
    if ((byte & 0xC0) != 0x80 && characters++ == kNeighbourCharacters) return name + "...";
    name.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
  return name;
}

// number_texts of texts of either kind, strings or views.
template <typename Text>
TextNumbers number_texts_of(const std::vector<Text>& first, const std::vector<Text>& second) {
  // An open-addressed table of the texts seen so far, at most half full: each slot the number
  // of a text (0 for none) in its low half and the high half of the text's hash above, so that
  // a probe reads one slot and strings are compared only where their hashes agree. On millions
  // of strings every probe misses the cache: the hashes are made first, and the slot of the
  // text kAhead places on is fetched while this one is looked up.
  constexpr size_t kAhead = 16;
  const size_t total = first.size() + second.size();
  size_t slots = 16;
  while (slots < 2 * total) slots *= 2;
  const size_t mask = slots - 1;
  std::vector<uint64_t> table(slots, 0);
  std::vector<uint64_t> hashes;
  hashes.reserve(total);
  for (const std::vector<Text>* list : {&first, &second}) {
    for (const Text& text : *list) {
      hashes.push_back(text.empty() ? 0 : std::hash<std::string_view>()(text));
    }
  }
  std::vector<const Text*> known{nullptr};
  known.reserve(total + 1);
  TextNumbers numbers{{}, {}, 1};
  numbers.first.reserve(first.size());
  numbers.second.reserve(second.size());
  for (size_t i = 0; i < total; ++i) {
    if (i + kAhead < total) __builtin_prefetch(&table[hashes[i + kAhead] & mask]);
    std::vector<uint32_t>& out = i < first.size() ? numbers.first : numbers.second;
    const Text& text = i < first.size() ? first[i] : second[i - first.size()];
    if (text.empty()) {
      out.push_back(0);
      continue;
    }
    const uint64_t high = hashes[i] >> 32;
    size_t slot = hashes[i] & mask;
    uint32_t number = 0;
    for (; table[slot] != 0; slot = (slot + 1) & mask) {
      const auto candidate = static_cast<uint32_t>(table[slot]);
      if (table[slot] >> 32 == high && *known[candidate] == text) {
        number = candidate;
        break;
      }
    }
    if (number == 0) {
      number = numbers.count++;
      table[slot] = high << 32 | number;
      known.push_back(&text);
    }
    out.push_back(number);
  }
  return numbers;
}

template <typename Text>
void find_neighbours_of(const std::vector<Text>& texts, std::vector<size_t>* before,
                        std::vector<size_t>* behind) {
  before->assign(texts.size(), SIZE_MAX);
  behind->assign(texts.size(), SIZE_MAX);
  size_t last = SIZE_MAX;
  for (size_t i = 0; i < texts.size(); ++i) {
    (*before)[i] = last;
    if (!texts[i].empty()) last = i;
  }
  last = SIZE_MAX;
  for (size_t i = texts.size(); i-- > 0;) {
    (*behind)[i] = last;
    if (!texts[i].empty()) last = i;
  }
}

// For each of `items` (strings of repeated texts, in order), the key of its context and its
// text's number, each context numbered by its bytes; and the same keys in order, so that how
// many items share one is two binary searches away. Strings are compared once each, in
// number_texts, instead of being hashed as keys of a map each time.
struct ContextKeys {
  std::vector<uint64_t> keys;
  std::vector<uint64_t> sorted;
};

ContextKeys context_keys(const std::vector<size_t>& items, const std::vector<uint32_t>& numbers,
                         std::vector<std::string>* contexts) {
  std::vector<std::string> named(items.size());
  for (size_t j = 0; j < items.size(); ++j) named[j] = std::move((*contexts)[items[j]]);
  const std::vector<uint32_t> ids = number_texts_of(named, {}).first;
  ContextKeys keys;
  keys.keys.reserve(items.size());
  for (size_t j = 0; j < items.size(); ++j) {
    (*contexts)[items[j]] = std::move(named[j]);
    keys.keys.push_back(uint64_t{ids[j]} << 32 | numbers[items[j]]);
  }
  keys.sorted = keys.keys;
  std::sort(keys.sorted.begin(), keys.sorted.end());
  return keys;
}

// How many items have `key`.
size_t key_uses(const ContextKeys& keys, uint64_t key) {
  const auto range = std::equal_range(keys.sorted.begin(), keys.sorted.end(), key);
  return static_cast<size_t>(range.second - range.first);
}

template <typename Text>
std::vector<std::string> message_contexts_of(const std::vector<Text>& texts) {
  const std::vector<uint32_t> numbers = number_texts_of(texts, {}).first;
  std::vector<uint32_t> occurrences(texts.size() + 1, 0);
  for (const uint32_t number : numbers) ++occurrences[number];
  // Only the strings of repeated texts take part in what follows.
  std::vector<size_t> repeated;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (numbers[i] != 0 && occurrences[numbers[i]] >= 2) repeated.push_back(i);
  }
  // The neighbours of those strings alone (SIZE_MAX for none), as find_neighbours finds them.
  std::vector<size_t> before(repeated.size(), SIZE_MAX);
  std::vector<size_t> behind(repeated.size(), SIZE_MAX);
  size_t last = SIZE_MAX;
  for (size_t i = 0, j = 0; j < repeated.size(); ++i) {
    if (i == repeated[j]) before[j++] = last;
    if (!texts[i].empty()) last = i;
  }
  last = SIZE_MAX;
  for (size_t i = texts.size(), j = repeated.size(); j > 0;) {
    --i;
    if (i == repeated[j - 1]) behind[--j] = last;
    if (!texts[i].empty()) last = i;
  }
  std::vector<std::string> contexts(texts.size());
  // Each step makes the contexts longer only where one text's strings still share one.
  for (size_t j = 0; j < repeated.size(); ++j) {
    contexts[repeated[j]] =
        before[j] == SIZE_MAX ? "at the start" : "after: " + shortened(texts[before[j]]);
  }
  const ContextKeys first = context_keys(repeated, numbers, &contexts);
  for (size_t j = 0; j < repeated.size(); ++j) {
    if (key_uses(first, first.keys[j]) < 2) continue;
    const size_t i = repeated[j];
    contexts[i] +=
        behind[j] == SIZE_MAX ? "; at the end" : "; before: " + shortened(texts[behind[j]]);
  }
  // Whatever still repeats (the same text between the same neighbours) is told apart by its
  // order, which is all that is left to tell: the second and later get " (K)", unless that is
  // taken too. Only the strings of a text with such a repeat take part, as a context made
  // here is looked up among those of its own text alone.
  const ContextKeys second = context_keys(repeated, numbers, &contexts);
  std::vector<bool> doubled(occurrences.size(), false);
  for (size_t j = 0; j < repeated.size(); ++j) {
    if (key_uses(second, second.keys[j]) >= 2) doubled[numbers[repeated[j]]] = true;
  }
  std::unordered_map<std::string, uint32_t> seen;
  std::string key_text;
  const auto key = [&](size_t i) -> const std::string& {
    key_text.assign(contexts[i]);
    key_text.push_back('\0');
    key_text.append(std::to_string(numbers[i]));
    return key_text;
  };
  for (const size_t i : repeated) {
    if (!doubled[numbers[i]]) continue;
    const std::string base = contexts[i];
    for (uint32_t k = ++seen[key(i)]; k > 1; k = ++seen[key(i)]) {
      contexts[i] = base + " (" + std::to_string(k) + ")";
    }
  }
  return contexts;
}

template <typename Text>
std::vector<std::string> occurrence_contexts_of(const std::vector<Text>& texts) {
  std::unordered_map<std::string_view, uint32_t> seen;
  std::vector<std::string> contexts;
  for (const Text& text : texts) {
    const uint32_t occurrence = text.empty() ? 0 : ++seen[std::string_view(text)];
    contexts.push_back(occurrence > 1 ? "occurrence " + std::to_string(occurrence) : "");
  }
  return contexts;
}

}  // namespace

TextNumbers number_texts(const std::vector<std::string>& first,
                         const std::vector<std::string>& second) {
  return number_texts_of(first, second);
}

void find_neighbours(const std::vector<std::string>& texts, std::vector<size_t>* before,
                     std::vector<size_t>* behind) {
  find_neighbours_of(texts, before, behind);
}

TextNumbers number_texts_in_place(const std::vector<std::string_view>& first,
                                  const std::vector<std::string_view>& second) {
  return number_texts_of(first, second);
}

void find_neighbours_in_place(const std::vector<std::string_view>& texts,
                              std::vector<size_t>* before, std::vector<size_t>* behind) {
  find_neighbours_of(texts, before, behind);
}

std::vector<std::string> message_contexts(const std::vector<std::string>& texts) {
  return message_contexts_of(texts);
}

std::vector<std::string> message_contexts_in_place(const std::vector<std::string_view>& texts) {
  return message_contexts_of(texts);
}

std::vector<std::string> occurrence_contexts(const std::vector<std::string>& texts) {
  return occurrence_contexts_of(texts);
}

std::vector<std::string> occurrence_contexts_in_place(const std::vector<std::string_view>& texts) {
  return occurrence_contexts_of(texts);
}

namespace {

// Whether a message's msgctxt is "occurrence N".
bool is_occurrence_context(bool has_context, std::string_view context) {
  static const std::string_view kPrefix = "occurrence ";
  return has_context && context.size() > kPrefix.size() &&
         context.compare(0, kPrefix.size(), kPrefix) == 0 &&
         context.find_first_not_of("0123456789", kPrefix.size()) == std::string_view::npos;
}

}  // namespace

bool uses_occurrence_contexts(const PoFile& file) {
  for (const PoEntry& entry : file.entries) {
    if (is_occurrence_context(entry.has_context, entry.context.text)) return true;
  }
  for (const PoMessageStrings& message : file.messages) {
    if (is_occurrence_context(message.has_context, po_text(file, message.context))) return true;
  }
  return false;
}
