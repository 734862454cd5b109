#include "po_update_plan.h"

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

// The search among all old strings: how many postings of its keys a string may count for each
// of its bytes, how many of the old strings that share the most keys with it are looked at
// (all that share as many keys as the last of them), and with how many of those that may be
// similar by their lengths it is compared.
constexpr uint64_t kPostingsPerByte = 8;
constexpr size_t kIndexPool = 32;
constexpr size_t kIndexCandidates = 8;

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
  std::vector<uint64_t> row;    // the steps' state, kept to be reused
};

void set_pattern(std::string_view pattern, PatternBits* bits) {
  bits->length = pattern.size();
  bits->words = (pattern.size() + 63) / 64;
  bits->masks.assign(256 * bits->words, 0);
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto byte = static_cast<uint8_t>(pattern[i]);
    bits->masks[byte * bits->words + i / 64] |= uint64_t{1} << (i % 64);
  }
}

// The length of the longest common subsequence of the pattern and `text`.
size_t common_length(PatternBits* pattern, std::string_view text) {
  const PatternBits& bits = *pattern;
  if (bits.words == 0) return 0;
  std::vector<uint64_t>& row = pattern->row;
  row.assign(bits.words, ~uint64_t{0});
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
  const std::vector<std::string_view>& old_texts;
  const std::vector<std::string>& old_translations;
  const std::vector<std::string_view>& new_texts;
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

// A kept string of a repeated text whose own old translation is empty is proposed, fuzzy, the
// translation of another old string of its text: the first one that has one.
void lend_to_untranslated_repeats(Planner* planner) {
  std::vector<size_t> first_translated(planner->old_lists.first.size(), SIZE_MAX);
  for (size_t i = planner->old_texts.size(); i-- > 0;) {
    const uint32_t number = planner->numbers.first[i];
    if (number != 0 && !planner->old_translations[i].empty()) first_translated[number] = i;
  }
  for (size_t j = 0; j < planner->new_texts.size(); ++j) {
    const UpdatedString string = planner->plan.strings[j];
    if (string.kind != UpdateKind::kKept || !planner->old_translations[string.old_index].empty()) {
      continue;
    }
    const size_t lender = first_translated[planner->numbers.second[j]];
    if (lender == SIZE_MAX) continue;
    planner->plan.strings[j] = UpdatedString{UpdateKind::kFuzzy, lender};
    planner->taken[lender] = true;
  }
}

// Every new string with the text of an old one: kept or fuzzy.
void match_same_texts(Planner* planner) {
  std::vector<size_t> old_near[2];
  std::vector<size_t> new_near[2];
  find_neighbours_in_place(planner->old_texts, &old_near[0], &old_near[1]);
  find_neighbours_in_place(planner->new_texts, &new_near[0], &new_near[1]);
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

// The old strings a string without an old text may take a similar translation from, as a
// draft: those with a text and a translation, kept by another string or not ("Quit" kept,
// "Quit!" new: "Quit!" is proposed the translation of "Quit").
bool lends_similar(const Planner& planner, size_t i) {
  return !planner.old_texts[i].empty() && !planner.old_translations[i].empty();
}

// The similarity search for one string: its pattern, the place its old string would have had,
// and the most similar old string so far (SIZE_MAX while none is similar enough).
struct SimilarSearch {
  PatternBits bits;
  size_t expected = 0;
  double best = kFuzzySimilarity;
  size_t best_old = SIZE_MAX;
};

size_t distance_between(size_t a, size_t b) { return a < b ? b - a : a - b; }

// Whether the longer of two texts of these lengths leaves room for the least similarity, their
// common subsequence being at most the shorter: 2 * shorter / (a + b) >= 3 / 5, in integers.
static_assert(kFuzzySimilarity == 3.0 / 5.0, "may_be_similar counts with 3 / 5");
bool may_be_similar(uint64_t a, uint64_t b) { return 10 * std::min(a, b) >= 3 * (a + b); }

// Compares old string `i` with the searched string, within what is left of `budget`, and makes
// it the best if it is more similar, or as similar and nearer the expected place (the earlier
// at the same distance).
void compare_with(const Planner& planner, size_t i, SimilarSearch* search, uint64_t* budget) {
  const std::string_view old_text = planner.old_texts[i];
  const size_t length = search->bits.length;
  if (similarity_of(std::min(old_text.size(), length), old_text.size(), length) < search->best) {
    return;
  }
  const uint64_t work = static_cast<uint64_t>(old_text.size()) * search->bits.words;
  if (work > *budget) return;
  *budget -= work;
  const double similarity =
      similarity_of(common_length(&search->bits, old_text), length, old_text.size());
  if (similarity < search->best) return;
  if (similarity == search->best && search->best_old != SIZE_MAX) {
    const size_t distance = distance_between(i, search->expected);
    const size_t best_distance = distance_between(search->best_old, search->expected);
    if (distance > best_distance || (distance == best_distance && i > search->best_old)) return;
  }
  search->best = similarity;
  search->best_old = i;
}

// The keys of a text for finding similar ones: its runs of four bytes, of the text with two
// marks before it and one behind it (so that even a text of one byte has one, and each byte
// begins one), hashed to `bits` bits. A key the same as the one before it (in a run of one
// byte) is left out.
template <typename Take>
void for_each_key(std::string_view text, int bits, Take take) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  uint32_t window = size == 0 ? 0 : bytes[0];  // the marks are zero bytes
  uint32_t last = UINT32_MAX;
  for (size_t k = 1; k <= size; ++k) {
    window = window << 8 | (k < size ? bytes[k] : 0);
    const uint32_t key = (window * 0x9E3779B1u) >> (32 - bits);
    if (key != last) take(key);
    last = key;
  }
}

void text_keys(std::string_view text, int bits, std::vector<uint32_t>* keys) {
  keys->clear();
  for_each_key(text, bits, [keys](uint32_t key) { keys->push_back(key); });
}

// The old strings that may lend a similar translation, listed under each key of their texts.
struct SimilarIndex {
  int bits = 0;
  std::vector<size_t> olds;        // the old strings, in their order
  std::vector<uint32_t> lengths;   // the lengths of their texts
  std::vector<uint32_t> before;    // for each old string, how many of `olds` are before it
  std::vector<uint32_t> starts;    // the postings of key k: starts[k] to starts[k + 1]
  std::vector<uint32_t> postings;  // positions in `olds`, in their order
};

// What the searches in the index work in: the keys of the searched string and their postings,
// how many keys each indexed old string shares with it (by position in the index, up to 255,
// below the number of the search that counted it, so that a new search needs no clearing and
// the counts stay in the cache), those that share two or more, and the first kIndexPool that
// share one.
struct IndexScratch {
  std::vector<uint32_t> keys;
  std::vector<uint64_t> by_length;  // the count of postings of each key, above the key
  std::vector<uint16_t> shared;     // the search's number in the high byte, the count below
  uint16_t search = 0;              // the number of the search, 1 to 255
  std::vector<uint32_t> several;
  std::vector<uint32_t> first_ones;
  std::vector<uint64_t> candidates;
};

// Whether new string `j` is searched for a similar old string: one with a text that no old
// string has, and nothing yet.
bool is_searched(const Planner& planner, size_t j) {
  const uint32_t number = planner.numbers.second[j];
  return number != 0 && planner.plan.strings[j].kind == UpdateKind::kNew &&
         planner.old_lists.count[number] == 0;
}

SimilarIndex index_similar(const Planner& planner) {
  SimilarIndex index;
  uint64_t keys = 0;
  for (size_t i = 0; i < planner.old_texts.size(); ++i) {
    if (!lends_similar(planner, i)) continue;
    const uint64_t own_keys = planner.old_texts[i].size();
    if (keys + own_keys > UINT32_MAX) break;  // the postings are counted in 32 bits
    index.olds.push_back(i);
    index.lengths.push_back(static_cast<uint32_t>(own_keys));
    keys += own_keys;
  }
  index.before.resize(planner.old_texts.size() + 1);
  for (size_t i = 0, position = 0; i <= planner.old_texts.size(); ++i) {
    index.before[i] = static_cast<uint32_t>(position);
    if (position < index.olds.size() && index.olds[position] == i) ++position;
  }
  index.bits = 10;  // some four keys for each bucket, up to 2^18 buckets
  while (index.bits < 18 && (uint64_t{1} << index.bits) < keys / 4) ++index.bits;
  index.starts.assign((size_t{1} << index.bits) + 1, 0);
  // Only the keys of the strings that will be searched are ever looked up: the postings of the
  // others are left out.
  std::vector<uint8_t> wanted(size_t{1} << index.bits, 0);
  for (size_t j = 0; j < planner.new_texts.size(); ++j) {
    if (!is_searched(planner, j)) continue;
    for_each_key(planner.new_texts[j], index.bits, [&wanted](uint32_t key) { wanted[key] = 1; });
  }
  const uint8_t* is_wanted = wanted.data();
  uint32_t* starts = index.starts.data();
  for (const size_t i : index.olds) {
    for_each_key(planner.old_texts[i], index.bits,
                 [starts, is_wanted](uint32_t key) { starts[key + 1] += is_wanted[key]; });
  }
  for (size_t k = 1; k < index.starts.size(); ++k) index.starts[k] += index.starts[k - 1];
  index.postings.resize(index.starts.back());
  std::vector<uint32_t> filled(index.starts.begin(), index.starts.end() - 1);
  uint32_t* postings = index.postings.data();
  uint32_t* next = filled.data();
  for (size_t position = 0; position < index.olds.size(); ++position) {
    const auto at = static_cast<uint32_t>(position);
    for_each_key(planner.old_texts[index.olds[position]], index.bits,
                 [postings, next, at, is_wanted](uint32_t key) {
                   if (is_wanted[key]) postings[next[key]++] = at;
                 });
  }
  return index;
}

// Compares the searched string with the few indexed old strings that share the most keys with
// it. Its keys are taken from the rarest on, those whose postings fit in kPostingsPerByte for
// each byte of it: a key that many strings have says little about which is alike.
void search_index(const Planner& planner, const SimilarIndex& index, std::string_view text,
                  SimilarSearch* search, IndexScratch* scratch, uint64_t* budget) {
  std::vector<uint32_t>& keys = scratch->keys;
  text_keys(text, index.bits, &keys);
  std::vector<uint64_t>& by_length = scratch->by_length;
  by_length.clear();
  for (const uint32_t key : keys) {
    const uint64_t postings = index.starts[key + 1] - index.starts[key];
    if (postings != 0) by_length.push_back(postings << 32 | key);
  }
  std::sort(by_length.begin(), by_length.end());
  if (scratch->search == UINT8_MAX) {
    std::fill(scratch->shared.begin(), scratch->shared.end(), 0);
    scratch->search = 0;
  }
  const uint16_t search_mark = static_cast<uint16_t>(++scratch->search << 8);
  scratch->several.clear();
  scratch->first_ones.clear();
  uint64_t allowance = kPostingsPerByte * static_cast<uint64_t>(text.size());
  size_t with_count[UINT8_MAX + 1] = {};  // how many old strings share each count of keys
  size_t most = 0;                        // the most keys an old string shares
  for (size_t k = 0; k < by_length.size(); ++k) {
    if (k > 0 && by_length[k - 1] == by_length[k]) continue;  // a key the text has more than once
    const uint64_t postings = by_length[k] >> 32;
    const auto key = static_cast<uint32_t>(by_length[k] & UINT32_MAX);
    if (postings > allowance) break;
    allowance -= postings;
    for (uint32_t p = index.starts[key]; p < index.starts[key + 1]; ++p) {
      const uint32_t position = index.postings[p];
      uint16_t& shared = scratch->shared[position];
      if ((shared & 0xFF00) != search_mark) shared = search_mark;
      const uint8_t count = shared & 0xFF;
      if (count == UINT8_MAX) continue;
      if (count == 0 && scratch->first_ones.size() < kIndexPool) {
        scratch->first_ones.push_back(position);
      }
      if (count == 1) scratch->several.push_back(position);
      if (count != 0) --with_count[count];
      ++with_count[count + 1];
      most = std::max<size_t>(most, count + 1);
      ++shared;
    }
  }
  // The candidates: of those that share the most keys, kIndexPool or more (all that share as
  // many as the last, of those that share one the first kIndexPool), the ones that may be
  // similar by their lengths. Each is one number that orders them: the most keys in common
  // first, then the nearest to the expected place, the earlier at the same distance, counted in
  // positions of the index from the first old string at or behind that place. Below the count
  // of keys (8 bits) are the distance and, in the lowest bit, whether the string is at or
  // behind that, which give its position back.
  size_t least = most;  // the fewest keys in common that make the pool
  for (size_t pool = with_count[least]; least > 1 && pool < kIndexPool;) {
    pool += with_count[--least];
  }
  const uint32_t middle = index.before[std::min(search->expected, index.before.size() - 1)];
  std::vector<uint64_t>& candidates = scratch->candidates;
  candidates.clear();
  const auto consider = [&](uint32_t position, bool one_key) {
    const uint8_t count = scratch->shared[position] & 0xFF;
    if (count < least || (count == 1) != one_key) return;
    if (!may_be_similar(index.lengths[position], text.size())) return;
    candidates.push_back(static_cast<uint64_t>(UINT8_MAX - count) << 56 |
                         (position >= middle ? uint64_t{position - middle} << 1 | 1
                                             : uint64_t{middle - 1 - position} << 1));
  };
  for (const uint32_t position : scratch->several) consider(position, false);
  if (least == 1) {
    for (const uint32_t position : scratch->first_ones) consider(position, true);
  }
  const size_t chosen = std::min(candidates.size(), kIndexCandidates);
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(chosen),
                    candidates.end());
  for (size_t c = 0; c < chosen; ++c) {
    const auto distance = static_cast<uint32_t>((candidates[c] & ((uint64_t{1} << 56) - 1)) >> 1);
    const uint32_t position = candidates[c] & 1 ? middle + distance : middle - 1 - distance;
    compare_with(planner, index.olds[position], search, budget);
  }
}

// Every new string left without a translation that is similar enough to an old string, the
// most similar of those near its expected place (as far behind the nearest kept string before
// it as the new string is behind that string's partner, and kSearchReach strings to each side)
// and of those anywhere that share the most keys with it; of two as similar, the nearer.
void match_similar_texts(Planner* planner) {
  uint64_t bytes = 0;
  for (const std::string_view text : planner->old_texts) bytes += text.size();
  for (const std::string_view text : planner->new_texts) bytes += text.size();
  uint64_t budget = kSearchWorkPerByte * bytes;
  const size_t old_count = planner->old_texts.size();
  size_t anchor_new = SIZE_MAX;  // the last kept new string so far, and its old partner
  size_t anchor_old = SIZE_MAX;
  SimilarSearch search;
  SimilarIndex index;  // made when a string first needs it
  bool indexed = false;
  IndexScratch scratch;
  for (size_t j = 0; j < planner->new_texts.size(); ++j) {
    const UpdatedString& string = planner->plan.strings[j];
    if (string.kind == UpdateKind::kKept) {
      anchor_new = j;
      anchor_old = string.old_index;
      continue;
    }
    if (!is_searched(*planner, j)) continue;
    search.expected = anchor_new == SIZE_MAX ? j : anchor_old + (j - anchor_new);
    search.best = kFuzzySimilarity;
    search.best_old = SIZE_MAX;
    set_pattern(planner->new_texts[j], &search.bits);
    for (size_t step = 0; step <= 2 * kSearchReach; ++step) {
      // expected, expected - 1, expected + 1, expected - 2, ...: the expected place may lie
      // past the last old string (strings appended at the end), so each side is checked
      // against both ends.
      const size_t distance = (step + 1) / 2;
      const size_t expected = search.expected;
      if (step % 2 == 1 && expected < distance) continue;
      const size_t i = step % 2 == 1 ? expected - distance : expected + distance;
      if (i >= old_count) continue;
      if (lends_similar(*planner, i)) compare_with(*planner, i, &search, &budget);
    }
    // No kept string changes after the strings of the same texts are paired, so one index of
    // the old strings that may lend serves every search.
    if (!indexed) {
      index = index_similar(*planner);
      scratch.shared.assign(index.olds.size(), 0);
      indexed = true;
    }
    search_index(*planner, index, planner->new_texts[j], &search, &scratch, &budget);
    if (search.best_old != SIZE_MAX) assign(planner, j, UpdateKind::kFuzzy, search.best_old);
  }
}

}  // namespace

double text_similarity(const std::string& a, const std::string& b) {
  PatternBits bits;
  set_pattern(a, &bits);
  return similarity_of(common_length(&bits, b), a.size(), b.size());
}

UpdatePlan plan_update(const std::vector<std::string>& old_texts,
                       const std::vector<std::string>& old_translations,
                       const std::vector<std::string>& new_texts) {
  const std::vector<std::string_view> old_views(old_texts.begin(), old_texts.end());
  const std::vector<std::string_view> new_views(new_texts.begin(), new_texts.end());
  return plan_update_in_place(old_views, old_translations, new_views);
}

UpdatePlan plan_update_in_place(const std::vector<std::string_view>& old_texts,
                                const std::vector<std::string>& old_translations,
                                const std::vector<std::string_view>& new_texts) {
  TextNumbers numbers = number_texts_in_place(old_texts, new_texts);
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
  lend_to_untranslated_repeats(&planner);
  match_similar_texts(&planner);
  for (size_t i = 0; i < old_texts.size(); ++i) {
    const uint32_t number = planner.numbers.first[i];
    if (number == 0 || old_translations[i].empty() || planner.taken[i]) continue;
    if (planner.new_lists.count[number] == 0) planner.plan.obsolete.push_back(i);
  }
  return std::move(planner.plan);
}
