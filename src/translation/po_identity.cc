#include "po_identity.h"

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
  // of a text (0 for none), with the hash and a string of that text beside it.
  size_t slots = 16;
  while (slots < 2 * (first.size() + second.size())) slots *= 2;
  std::vector<uint32_t> table(slots, 0);
  std::vector<uint64_t> hashes{0};
  std::vector<const Text*> known{nullptr};
  TextNumbers numbers{{}, {}, 1};
  for (const auto& [texts, out] :
       {std::make_pair(&first, &numbers.first), std::make_pair(&second, &numbers.second)}) {
    out->reserve(texts->size());
    for (const Text& text : *texts) {
      if (text.empty()) {
        out->push_back(0);
        continue;
      }
      const uint64_t hash = std::hash<std::string_view>()(text);
      size_t slot = hash & (slots - 1);
      while (table[slot] != 0 && (hashes[table[slot]] != hash || *known[table[slot]] != text)) {
        slot = (slot + 1) & (slots - 1);
      }
      if (table[slot] == 0) {
        table[slot] = numbers.count++;
        hashes.push_back(hash);
        known.push_back(&text);
      }
      out->push_back(table[slot]);
    }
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

template <typename Text>
std::vector<std::string> message_contexts_of(const std::vector<Text>& texts) {
  const std::vector<uint32_t> numbers = number_texts_of(texts, {}).first;
  std::vector<uint32_t> occurrences(texts.size() + 1, 0);
  for (const uint32_t number : numbers) ++occurrences[number];
  std::vector<size_t> before;
  std::vector<size_t> behind;
  find_neighbours_of(texts, &before, &behind);
  std::vector<std::string> contexts(texts.size());
  // Each step makes the contexts longer only where one text's strings still share one; only
  // the strings of repeated texts take part, so the keys below are few.
  size_t repeated = 0;
  for (const uint32_t number : numbers) repeated += number != 0 && occurrences[number] > 1;
  // Room for every key at once, so that the tables are not built again as they grow.
  std::unordered_map<std::string, uint32_t> uses;
  uses.reserve(repeated);
  const auto key = [&](size_t i) { return contexts[i] + '\0' + std::to_string(numbers[i]); };
  for (size_t i = 0; i < texts.size(); ++i) {
    if (numbers[i] == 0 || occurrences[numbers[i]] < 2) continue;
    contexts[i] = before[i] == SIZE_MAX ? "at the start" : "after: " + shortened(texts[before[i]]);
    ++uses[key(i)];
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (contexts[i].empty() || uses[key(i)] < 2) continue;
    contexts[i] +=
        behind[i] == SIZE_MAX ? "; at the end" : "; before: " + shortened(texts[behind[i]]);
  }
  // Whatever still repeats (the same text between the same neighbours) is told apart by its
  // order, which is all that is left to tell.
  std::unordered_map<std::string, uint32_t> seen;
  seen.reserve(repeated);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (contexts[i].empty()) continue;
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
