#include "po_update.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "po_identity.h"

namespace {

// How many old strings on each side of a string's expected place the search for a similar one
// looks at.
constexpr size_t kSearchReach = 5;

// The words (64-bit steps of the comparison) the similarity search may spend for every byte of
// both references, so that no input makes the search quadratic.
constexpr uint64_t kSearchWorkPerByte = 64;

// Stands for the missing neighbour of the first or the last string, as no text has this
// number.
constexpr uint32_t kNoNeighbour = UINT32_MAX;

// The strings of each text of one release, as lists: the first string of each text number,
// and behind each string the next of its text (SIZE_MAX at the end), with their counts.
struct TextLists {
  std::vector<size_t> first;
  std::vector<size_t> next;
  std::vector<uint32_t> count;
};

TextLists list_texts(const std::vector<uint32_t>& numbers, uint32_t number_count) {
  TextLists lists{std::vector<size_t>(number_count, SIZE_MAX),
                  std::vector<size_t>(numbers.size(), SIZE_MAX),
                  std::vector<uint32_t>(number_count, 0)};
  for (size_t i = numbers.size(); i-- > 0;) {
    if (numbers[i] == 0) continue;
    lists.next[i] = lists.first[numbers[i]];
    lists.first[numbers[i]] = i;
    ++lists.count[numbers[i]];
  }
  return lists;
}

// The strings of text `number`, in their order.
std::vector<size_t> strings_of(const TextLists& lists, uint32_t number) {
  std::vector<size_t> strings;
  for (size_t i = lists.first[number]; i != SIZE_MAX; i = lists.next[i]) strings.push_back(i);
  return strings;
}

// The bitmaps of a pattern's bytes, one bit per byte of it, for the longest common subsequence
// by bit steps (Allison and Dix; Hyyrö): words of 64 bits, 256 bitmaps.
struct PatternBits {
  size_t words = 0;
  size_t length = 0;
  std::vector<uint64_t> masks;  // masks[byte * words + w]
};

void set_pattern(const std::string& pattern, PatternBits* bits) {
  bits->length = pattern.size();
  bits->words = (pattern.size() + 63) / 64;
  bits->masks.assign(256 * bits->words, 0);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto byte = static_cast<uint8_t>(pattern[i]);
    bits->masks[byte * bits->words + i / 64] |= uint64_t{1} << (i % 64);
  }
}

// The length of the longest common subsequence of the pattern and `text`.
size_t common_length(const PatternBits& bits, const std::string& text) {
  if (bits.words == 0) return 0;
  std::vector<uint64_t> row(bits.words, ~uint64_t{0});
  for (const char c : text) {
    const uint64_t* mask = &bits.masks[static_cast<uint8_t>(c) * bits.words];
    uint64_t carry = 0;
    for (size_t w = 0; w < bits.words; ++w) {
      const uint64_t matched = row[w] & mask[w];
      const uint64_t sum = row[w] + matched;
      const uint64_t total = sum + carry;
      carry = (sum < row[w] || total < sum) ? 1 : 0;
      row[w] = total | (row[w] & ~mask[w]);
    }
  }
  size_t ones = 0;
  for (size_t w = 0; w < bits.words; ++w) {
    uint64_t word = row[w];
    if (w + 1 == bits.words && bits.length % 64 != 0) {
      word |= ~uint64_t{0} << (bits.length % 64);  // bits past the pattern count as no match
    }
    ones += static_cast<size_t>(__builtin_popcountll(word));
  }
  return bits.words * 64 - ones;
}

double similarity_of(size_t common, size_t a, size_t b) {
  return a + b == 0 ? 1.0 : 2.0 * static_cast<double>(common) / static_cast<double>(a + b);
}

// What the planning works on: the texts, their numbers and lists.
struct Planner {
  const std::vector<std::string>& old_texts;
  const std::vector<std::string>& old_translations;
  const std::vector<std::string>& new_texts;
  TextNumbers numbers;
  TextLists old_lists;
  TextLists new_lists;
  UpdatePlan plan;
  std::vector<bool> kept;   // an old string that a new string keeps
  std::vector<bool> taken;  // an old string whose translation some new string took
};

void assign(Planner* planner, size_t new_index, UpdateKind kind, size_t old_index) {
  planner->plan.strings[new_index] = UpdatedString{kind, old_index};
  if (kind == UpdateKind::kKept) planner->kept[old_index] = true;
  planner->taken[old_index] = true;
}

// The text number of a string's neighbour, or kNoNeighbour.
uint32_t neighbour_text(const std::vector<uint32_t>& numbers, size_t neighbour) {
  return neighbour == SIZE_MAX ? kNoNeighbour : numbers[neighbour];
}

// Pairs the strings of one text that occurs more than once in either release: first those whose
// neighbours before are the same text, then those whose neighbours behind are; the rest are
// fuzzy, with the translation of an old string of the text that nobody kept, or of the first.
void match_repeated_text(const std::vector<size_t>& olds, const std::vector<size_t>& news,
                         const std::vector<size_t> (&old_near)[2],
                         const std::vector<size_t> (&new_near)[2], Planner* planner) {
  std::vector<bool> new_done(news.size(), false);
  for (int side = 0; side < 2; ++side) {
    std::unordered_map<uint32_t, std::vector<size_t>> by_neighbour;
    for (size_t k = olds.size(); k-- > 0;) {
      if (planner->kept[olds[k]]) continue;
      by_neighbour[neighbour_text(planner->numbers.first, old_near[side][olds[k]])].push_back(
          olds[k]);
    }
    for (size_t k = 0; k < news.size(); ++k) {
      if (new_done[k]) continue;
      auto found =
          by_neighbour.find(neighbour_text(planner->numbers.second, new_near[side][news[k]]));
      if (found == by_neighbour.end() || found->second.empty()) continue;
      assign(planner, news[k], UpdateKind::kKept, found->second.back());
      found->second.pop_back();
      new_done[k] = true;
    }
  }
  size_t spare = 0;  // the next old string that may still be unkept
  for (size_t k = 0; k < news.size(); ++k) {
    if (new_done[k]) continue;
    while (spare < olds.size() &&
           (planner->kept[olds[spare]] || planner->old_translations[olds[spare]].empty())) {
      ++spare;
    }
    size_t source = spare < olds.size() ? olds[spare] : SIZE_MAX;
    for (size_t o = 0; source == SIZE_MAX && o < olds.size(); ++o) {
      if (!planner->old_translations[olds[o]].empty()) source = olds[o];
    }
    if (source == SIZE_MAX) continue;  // no old string of the text has a translation: new
    assign(planner, news[k], UpdateKind::kFuzzy, source);
    if (spare < olds.size()) ++spare;
  }
}

// Every new string with the text of an old one: kept or fuzzy.
void match_same_texts(Planner* planner) {
  std::vector<size_t> old_near[2];
  std::vector<size_t> new_near[2];
  find_neighbours(planner->old_texts, &old_near[0], &old_near[1]);
  find_neighbours(planner->new_texts, &new_near[0], &new_near[1]);
  for (size_t j = 0; j < planner->new_texts.size(); ++j) {
    const uint32_t number = planner->numbers.second[j];
    // The strings of a text are paired at its first.
    if (number == 0 || planner->new_lists.first[number] != j) continue;
    const uint32_t old_count = planner->old_lists.count[number];
    if (old_count == 0) continue;
    if (old_count == 1 && planner->new_lists.count[number] == 1) {
      assign(planner, j, UpdateKind::kKept, planner->old_lists.first[number]);
    } else {
      match_repeated_text(strings_of(planner->old_lists, number),
                          strings_of(planner->new_lists, number), old_near, new_near, planner);
    }
  }
}

// Every new string left without a translation that is similar enough to an old string near its
// expected place: the old string as far behind the nearest kept string before it as the new
// string is behind that string's partner, and kSearchReach strings to each side.
void match_similar_texts(Planner* planner) {
  uint64_t bytes = 0;
  for (const std::string& text : planner->old_texts) bytes += text.size();
  for (const std::string& text : planner->new_texts) bytes += text.size();
  uint64_t budget = kSearchWorkPerByte * bytes;
  const size_t old_count = planner->old_texts.size();
  size_t anchor_new = SIZE_MAX;  // the last kept new string so far, and its old partner
  size_t anchor_old = SIZE_MAX;
  PatternBits bits;
  for (size_t j = 0; j < planner->new_texts.size(); ++j) {
    const UpdatedString& string = planner->plan.strings[j];
    if (string.kind == UpdateKind::kKept) {
      anchor_new = j;
      anchor_old = string.old_index;
      continue;
    }
    const std::string& text = planner->new_texts[j];
    const uint32_t number = planner->numbers.second[j];
    if (number == 0 || string.kind != UpdateKind::kNew || planner->old_lists.count[number] != 0) {
      continue;
    }
    const size_t expected = anchor_new == SIZE_MAX ? j : anchor_old + (j - anchor_new);
    set_pattern(text, &bits);
    double best = kFuzzySimilarity;
    size_t best_old = SIZE_MAX;
    for (size_t step = 0; step <= 2 * kSearchReach; ++step) {
      // expected, expected - 1, expected + 1, expected - 2, ...
      const size_t distance = (step + 1) / 2;
      if (step % 2 == 1 ? expected < distance : expected + distance >= old_count) continue;
      const size_t i = step % 2 == 1 ? expected - distance : expected + distance;
      const std::string& old_text = planner->old_texts[i];
      if (planner->kept[i] || old_text.empty() || planner->old_translations[i].empty()) continue;
      const size_t shorter = std::min(old_text.size(), text.size());
      if (similarity_of(shorter, old_text.size(), text.size()) < best) continue;
      const uint64_t work = static_cast<uint64_t>(old_text.size()) * bits.words;
      if (work > budget) continue;
      budget -= work;
      const double similarity =
          similarity_of(common_length(bits, old_text), bits.length, old_text.size());
      if (similarity > best || (similarity == best && best_old == SIZE_MAX)) {
        best = similarity;
        best_old = i;
      }
    }
    if (best_old != SIZE_MAX) assign(planner, j, UpdateKind::kFuzzy, best_old);
  }
}

}  // namespace

double text_similarity(const std::string& a, const std::string& b) {
  PatternBits bits;
  set_pattern(a, &bits);
  return similarity_of(common_length(bits, b), a.size(), b.size());
}

UpdatePlan plan_update(const std::vector<std::string>& old_texts,
                       const std::vector<std::string>& old_translations,
                       const std::vector<std::string>& new_texts) {
  TextNumbers numbers = number_texts(old_texts, new_texts);
  TextLists old_lists = list_texts(numbers.first, numbers.count);
  TextLists new_lists = list_texts(numbers.second, numbers.count);
  Planner planner{old_texts,
                  old_translations,
                  new_texts,
                  std::move(numbers),
                  std::move(old_lists),
                  std::move(new_lists),
                  UpdatePlan{},
                  std::vector<bool>(old_texts.size(), false),
                  std::vector<bool>(old_texts.size(), false)};
  planner.plan.strings.resize(new_texts.size());
  for (size_t j = 0; j < new_texts.size(); ++j) {
    planner.plan.strings[j] =
        UpdatedString{new_texts[j].empty() ? UpdateKind::kEmpty : UpdateKind::kNew, SIZE_MAX};
  }
  match_same_texts(&planner);
  match_similar_texts(&planner);
  for (size_t i = 0; i < old_texts.size(); ++i) {
    const uint32_t number = planner.numbers.first[i];
    if (number == 0 || old_translations[i].empty() || planner.taken[i]) continue;
    if (planner.new_lists.count[number] == 0) planner.plan.obsolete.push_back(i);
  }
  return std::move(planner.plan);
}
