#include "string_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "scan_bits.h"
#include "translation_check.h"

namespace {

// A number for some bytes, never 0 (which stands for none).
uint32_t key_of(const uint8_t* bytes, size_t size) {
  const uint64_t hash =
      std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const auto folded = static_cast<uint32_t>(hash ^ (hash >> 32));
  return folded == 0 ? 1 : folded;
}

uint32_t key_of(const std::string& text) {
  // "" stands for none.
  return text.empty() ? 0 : key_of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The newlines of a text as the newlines check compares them, "" for none.
std::string newline_layout(ByteView text) {
  constexpr uint8_t kNewline = 0x0A;
  const auto total = static_cast<size_t>(std::count(text.begin(), text.end(), kNewline));
  if (total == 0) return "";
  size_t leading = 0;
  while (leading < text.size() && text[leading] == kNewline) ++leading;
  size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == kNewline) ++trailing;
  return std::to_string(total) + " " + std::to_string(leading) + " " + std::to_string(trailing);
}

bool is_letter(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
}

// The digit runs of a text, one space after each: "2 3 " for "up to 2 of 3".
std::string digit_runs(ByteView text) {
  std::string runs;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!is_digit(text[i])) continue;
    while (i < text.size() && is_digit(text[i])) runs.push_back(static_cast<char>(text[i++]));
    runs.push_back(' ');
  }
  return runs;
}

// The scores, in units: a trait the two strings share counts its weight (for the marks twice 1
// to kMaxWeight, for the newlines and the final punctuation 1 to kMaxWeight, by how rare the
// trait is in the reference; fixed for the digits and the untranslated text); two strings that
// differ in a trait other than the text (one of them may show none) count -kMismatch. Opening a
// gap, on either side, costs kGapOpen, and each string in it kGapString; so a run is taken for
// shifted only where its strings fit the shifted partners better by more than two openings: a
// few distinctive strings.
constexpr int64_t kMaxWeight = 4;
constexpr uint8_t kDigitsWeight = 2;
constexpr uint8_t kTextWeight = 6;
constexpr int64_t kMismatch = 1;
constexpr int64_t kGapOpen = 6;
constexpr int64_t kGapString = 1;

// A unit of score, far above the one point a pair loses for standing off its number: between
// alignments of equal score, the one that pairs the most strings by number wins.
constexpr int64_t kUnit = int64_t{1} << 20;

constexpr int64_t kNone = INT64_MIN / 4;

// The most offsets the search holds for each reference string (its traceback takes two bytes a
// cell, 14 bits of which name an offset), and the most cells it fills: the search's time and
// memory stay in proportion to the strings.
constexpr size_t kMaxBand = size_t{1} << 14;
constexpr size_t kMaxCells = size_t{1} << 25;

// The weight of a trait that occurs `count` times among `total` strings: 1 for a common one,
// up to kMaxWeight for a rare one.
int64_t weight_of(size_t count, size_t total) {
  int64_t weight = 1;
  size_t ratio = (total + 1) / (count + 1);
  while (ratio >= 4 && weight < kMaxWeight) {
    ratio /= 4;
    ++weight;
  }
  return weight;
}

// Each reference string's weight for each trait of its own.
struct ReferenceWeights {
  std::vector<uint8_t> marks;
  std::vector<uint8_t> newlines;
  std::vector<uint8_t> ending;
  std::vector<uint8_t> digits;
  std::vector<uint8_t> text;
};

std::vector<uint8_t> weights_of(const std::vector<StringTraits>& strings,
                                uint32_t StringTraits::*kind, int64_t factor) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (const StringTraits& string : strings) {
    if (string.*kind != 0) ++counts[string.*kind];
  }
  std::vector<uint8_t> weights(strings.size(), 0);
  for (size_t i = 0; i < strings.size(); ++i) {
    const uint32_t trait = strings[i].*kind;
    if (trait == 0) continue;
    weights[i] = static_cast<uint8_t>(factor * weight_of(counts[trait], strings.size()));
  }
  return weights;
}

// The weights of traits that are not counted: `weight` for each string that shows the trait.
std::vector<uint8_t> fixed_weights(const std::vector<StringTraits>& strings,
                                   uint32_t StringTraits::*kind, uint8_t weight) {
  std::vector<uint8_t> weights(strings.size(), 0);
  for (size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].*kind != 0) weights[i] = weight;
  }
  return weights;
}

// The score of one trait kind for a pair: its weight where the two share it, -kMismatch where
// they differ in it and `mismatches` holds for the kind, 0 where neither shows it.
int64_t trait_score(uint32_t reference, uint32_t translation, uint8_t weight, bool mismatches) {
  if (reference == translation) return reference == 0 ? 0 : weight;
  return mismatches ? -kMismatch : 0;
}

// How well the translation string `t` fits the reference string `r`, in units.
int64_t pair_score(const StringTraits& r, const StringTraits& t, const ReferenceWeights& w,
                   size_t i) {
  return trait_score(r.marks, t.marks, w.marks[i], true) +
         trait_score(r.newlines, t.newlines, w.newlines[i], true) +
         trait_score(r.ending, t.ending, w.ending[i], true) +
         trait_score(r.digits, t.digits, w.digits[i], true) +
         trait_score(r.text, t.text, w.text[i], false);
}

// A translation's length is, within a wide margin, its reference's times a ratio that holds
// for the whole file (German runs longer than English, Chinese far shorter). Lengths are
// compared as logarithms, in 1/32 of a doubling, and the ratio is the median over the pairs by
// number, which a few shifted runs do not move. A pair whose translation is more than twice as
// long or less than half as long as that ratio expects costs up to kLengthCost, in proportion
// to the reference's length up to kLengthFull characters, and nothing below kLengthMin: short
// strings vary too much. A close fit earns nothing: on plain texts of like lengths, a bonus
// would move the ends of a shifted run by a string or two, onto strings that are not shifted.
constexpr int64_t kLengthLogUnit = 32;
constexpr int64_t kLengthMargin = kLengthLogUnit;  // a factor of 2
constexpr int64_t kLengthCost = 2 * kUnit;
constexpr uint32_t kLengthFull = 30;
constexpr uint32_t kLengthMin = 8;

// The logarithm of a length, in 1/kLengthLogUnit of a doubling.
int32_t log_length(uint32_t characters) {
  return static_cast<int32_t>(
      std::lround(static_cast<double>(kLengthLogUnit) * std::log2(1.0 + characters)));
}

// The lengths of both sides as logarithms, each reference string's cost of a poor fit, and the
// ratio expected of a translation's length to its reference's (as a difference of logarithms).
struct LengthFit {
  std::vector<int32_t> reference;
  std::vector<int32_t> translation;
  std::vector<int64_t> cost;
  int32_t ratio = 0;
};

LengthFit length_fit(const std::vector<StringTraits>& reference,
                     const std::vector<StringTraits>& translation) {
  LengthFit fit;
  fit.reference.reserve(reference.size());
  fit.cost.reserve(reference.size());
  for (const StringTraits& string : reference) {
    fit.reference.push_back(log_length(string.length));
    fit.cost.push_back(string.length < kLengthMin
                           ? 0
                           : kLengthCost * std::min(string.length, kLengthFull) / kLengthFull);
  }
  fit.translation.reserve(translation.size());
  for (const StringTraits& string : translation) {
    fit.translation.push_back(log_length(string.length));
  }
  std::vector<int32_t> ratios;
  for (size_t i = 0; i < std::min(reference.size(), translation.size()); ++i) {
    if (reference[i].length == 0 || translation[i].length == 0) continue;
    ratios.push_back(fit.translation[i] - fit.reference[i]);
  }
  if (!ratios.empty()) {
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    fit.ratio = *middle;
  }
  return fit;
}

// What the lengths say of pairing the reference's string `i` with the translation's `j`: 0, or
// the cost of a poor fit, in the search's fine score (kUnit a unit).
int64_t length_score(const LengthFit& fit, size_t i, size_t j) {
  const int64_t off = int64_t{fit.translation[j]} - fit.reference[i] - fit.ratio;
  return std::abs(off) > kLengthMargin ? -fit.cost[i] : 0;
}

// The traceback of one cell: the state the best path came from. For the cell's pairing state,
// the offset index it came from (its own, or a lower one across a gap of translation strings)
// and whether that state had left a reference string unpaired; for its unpaired state, whether
// the state before (one offset higher) was unpaired too.
constexpr uint16_t kFromIndex = 0x3FFF;
constexpr uint16_t kPairFromUnpaired = 0x4000;
constexpr uint16_t kUnpairedFromUnpaired = 0x8000;

// The search: offsets (translation number minus reference number) from `low` to `low + band - 1`,
// for each reference string a state that pairs it at each offset and one that leaves it unpaired.
struct Search {
  const std::vector<StringTraits>& reference;
  const std::vector<StringTraits>& translation;
  ReferenceWeights weights;
  LengthFit lengths;
  int64_t low;
  size_t band;
  std::vector<uint16_t> traceback;  // band cells a reference string
};

// Fills the traceback; returns the best final state's offset index and whether it is unpaired.
std::pair<size_t, bool> run_search(Search& s) {
  const size_t n = s.reference.size();
  const auto m = static_cast<int64_t>(s.translation.size());
  const size_t band = s.band;
  // paired[k]: the best score of a path whose last step paired a reference string at offset
  // low + k; unpaired[k]: whose last step left one unpaired, the next translation string being
  // at that offset from the next reference string.
  std::vector<int64_t> paired(band, kNone);
  std::vector<int64_t> unpaired(band, kNone);
  std::vector<int64_t> next_paired(band);
  std::vector<int64_t> next_unpaired(band);
  paired[static_cast<size_t>(-s.low)] = 0;
  for (size_t i = 0; i < n; ++i) {
    uint16_t* cells = s.traceback.data() + i * band;
    // The best state to enter offset k from, across a gap of translation strings from a lower
    // offset, as the scan climbs the band.
    int64_t gap_best = kNone;
    size_t gap_from = 0;
    bool gap_from_unpaired = false;
    for (size_t k = 0; k < band; ++k) {
      const bool own_unpaired = unpaired[k] > paired[k];
      const int64_t own = std::max(paired[k], unpaired[k]);
      const int64_t d = s.low + static_cast<int64_t>(k);
      const int64_t j = static_cast<int64_t>(i) + d;
      int64_t best = own;
      auto cell = static_cast<uint16_t>(k | (own_unpaired ? kPairFromUnpaired : 0));
      if (gap_best != kNone && gap_best > best) {
        best = gap_best;
        cell = static_cast<uint16_t>(gap_from | (gap_from_unpaired ? kPairFromUnpaired : 0));
      }
      if (j >= 0 && j < m && best != kNone) {
        const int64_t score =
            pair_score(s.reference[i], s.translation[static_cast<size_t>(j)], s.weights, i);
        next_paired[k] = best + score * kUnit + length_score(s.lengths, i, static_cast<size_t>(j)) -
                         (d != 0 ? 1 : 0);
      } else {
        next_paired[k] = kNone;
      }
      cells[k] = cell;
      // A gap of translation strings into a higher offset: the one string at this offset first.
      const int64_t enter = own == kNone ? kNone : own - (kGapOpen + kGapString) * kUnit;
      if (gap_best != kNone) gap_best -= kGapString * kUnit;
      if (enter > gap_best) {
        gap_best = enter;
        gap_from = k;
        gap_from_unpaired = own_unpaired;
      }
    }
    // Leaving reference string i unpaired moves the next translation string one offset down.
    for (size_t k = 0; k + 1 < band; ++k) {
      const int64_t open =
          paired[k + 1] == kNone ? kNone : paired[k + 1] - (kGapOpen + kGapString) * kUnit;
      const int64_t extend =
          unpaired[k + 1] == kNone ? kNone : unpaired[k + 1] - kGapString * kUnit;
      next_unpaired[k] = std::max(open, extend);
      if (extend > open) cells[k] |= kUnpairedFromUnpaired;
    }
    next_unpaired[band - 1] = kNone;
    paired.swap(next_paired);
    unpaired.swap(next_unpaired);
  }
  // The translation strings behind the last pair are a gap at the end.
  int64_t best = kNone;
  std::pair<size_t, bool> end{static_cast<size_t>(-s.low), false};
  for (size_t k = 0; k < band; ++k) {
    const int64_t next = static_cast<int64_t>(n) + s.low + static_cast<int64_t>(k);
    if (next > m || next < 0) continue;
    const int64_t rest = m - next;
    const int64_t cost = rest == 0 ? 0 : (kGapOpen + kGapString * rest) * kUnit;
    for (const bool is_unpaired : {false, true}) {
      const int64_t value = is_unpaired ? unpaired[k] : paired[k];
      if (value == kNone || value - cost <= best) continue;
      best = value - cost;
      end = {k, is_unpaired};
    }
  }
  return end;
}

// Walks the traceback back from the final state and collects the runs of pairs.
std::vector<AlignedRun> trace_runs(const Search& s, std::pair<size_t, bool> state) {
  std::vector<AlignedRun> runs;
  size_t k = state.first;
  bool is_unpaired = state.second;
  for (size_t i = s.reference.size(); i-- > 0;) {
    const uint16_t cell = s.traceback[i * s.band + k];
    if (is_unpaired) {
      is_unpaired = (cell & kUnpairedFromUnpaired) != 0;
      ++k;
      continue;
    }
    const auto reference = static_cast<uint32_t>(i);
    const auto translation =
        static_cast<uint32_t>(static_cast<int64_t>(i) + s.low + static_cast<int64_t>(k));
    if (!runs.empty() && runs.back().reference == reference + 1 &&
        runs.back().translation == translation + 1) {
      --runs.back().reference;
      --runs.back().translation;
      ++runs.back().length;
    } else {
      runs.push_back(AlignedRun{reference, translation, 1});
    }
    is_unpaired = (cell & kPairFromUnpaired) != 0;
    k = cell & kFromIndex;
  }
  std::reverse(runs.begin(), runs.end());
  return runs;
}

// The pairing by number.
StringAlignment by_number(size_t reference_count, size_t translation_count) {
  StringAlignment alignment{false, {}};
  const auto common = static_cast<uint32_t>(std::min(reference_count, translation_count));
  if (common > 0) alignment.runs.push_back(AlignedRun{0, 0, common});
  return alignment;
}

}  // namespace

StringTraits string_traits(ByteView text, uint8_t accelerator) {
  PrintfSignature parse;
  return string_traits(text, accelerator, &parse);
}

StringTraits string_traits(ByteView text, uint8_t accelerator, PrintfSignature* parse) {
  StringTraits traits{};
  traits.marks = key_of(kept_marks(text, accelerator, parse));
  // One pass for what the bytes show: letters, digits, newlines.
  bool letter = false;
  bool digit = false;
  bool newline = false;
  size_t at = 0;
  // Eight ASCII bytes at a time: each is a character, and the words tell what they hold.
  constexpr uint64_t kHigh = each_byte(0x80);
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, text.data() + at, 8);
    if ((eight & kHigh) != 0) break;
    traits.length += 8;
    const uint64_t folded = eight | each_byte(0x20);  // 'A' to 'Z' read as 'a' to 'z'
    letter |= ascii_range_marks(folded, 'a', 'z') != 0;
    digit |= ascii_range_marks(eight, '0', '9') != 0;
    newline |= zero_byte_marks(eight ^ each_byte(0x0A)) != 0;
  }
  for (; at < text.size(); ++at) {
    const uint8_t byte = text[at];
    if ((byte & 0xC0) != 0x80) ++traits.length;
    letter |= is_letter(byte);
    digit |= is_digit(byte);
    newline |= byte == 0x0A;
  }
  if (newline) traits.newlines = key_of(newline_layout(text));
  if (digit) traits.digits = key_of(digit_runs(text));
  if (letter) traits.text = key_of(text.data(), text.size());
  // An empty string is an ending of its own: it fits an empty translation.
  traits.ending = text.empty() ? key_of("\n") : key_of(final_punctuation_of(text));
  return traits;
}

namespace {

// The offsets of the search for sources of `n` and `m` strings: from `*low` on, `*band` of
// them; false when the search would pass its bounds, or a source is empty.
bool search_band(size_t n, size_t m, int64_t* low, size_t* band) {
  const int64_t difference = static_cast<int64_t>(m) - static_cast<int64_t>(n);
  int64_t reach = kAlignmentReach;
  // Very many strings get a narrower search, so that the traceback stays within its bound.
  while (reach > 1 && static_cast<size_t>(std::abs(difference) + 2 * reach + 1) * n > kMaxCells) {
    --reach;
  }
  *low = std::min<int64_t>(0, difference) - reach;
  const int64_t high = std::max<int64_t>(0, difference) + reach;
  *band = static_cast<size_t>(high - *low + 1);
  return n != 0 && m != 0 && *band <= kMaxBand && *band * n <= kMaxCells;
}

}  // namespace

bool alignment_searches(size_t reference_count, size_t translation_count) {
  int64_t low = 0;
  size_t band = 0;
  return search_band(reference_count, translation_count, &low, &band);
}

StringAlignment align_strings(const std::vector<StringTraits>& reference,
                              const std::vector<StringTraits>& translation) {
  int64_t low = 0;
  size_t band = 0;
  if (!search_band(reference.size(), translation.size(), &low, &band)) {
    return by_number(reference.size(), translation.size());
  }
  Search search{reference,
                translation,
                {},
                length_fit(reference, translation),
                low,
                band,
                std::vector<uint16_t>(band * reference.size())};
  search.weights.marks = weights_of(reference, &StringTraits::marks, 2);
  search.weights.newlines = weights_of(reference, &StringTraits::newlines, 1);
  search.weights.ending = weights_of(reference, &StringTraits::ending, 1);
  // Digits and untranslated texts seldom repeat, and are not counted.
  search.weights.digits = fixed_weights(reference, &StringTraits::digits, kDigitsWeight);
  search.weights.text = fixed_weights(reference, &StringTraits::text, kTextWeight);
  const std::pair<size_t, bool> end = run_search(search);
  return StringAlignment{true, trace_runs(search, end)};
}

std::vector<ShiftedRun> shifted_runs(const StringAlignment& alignment, uint32_t reference_count,
                                     uint32_t translation_count) {
  std::vector<ShiftedRun> shifted;
  const std::vector<AlignedRun>& runs = alignment.runs;
  // The strings between the end of one run (or the start) and the next run (or the end).
  const auto between = [&](size_t index) {
    const uint32_t reference_end =
        index == 0 ? 0 : runs[index - 1].reference + runs[index - 1].length;
    const uint32_t translation_end =
        index == 0 ? 0 : runs[index - 1].translation + runs[index - 1].length;
    const uint32_t reference_next = index == runs.size() ? reference_count : runs[index].reference;
    const uint32_t translation_next =
        index == runs.size() ? translation_count : runs[index].translation;
    if (translation_next > translation_end) {
      return UnpairedStrings{true, translation_end, translation_next - translation_end};
    }
    return UnpairedStrings{false, reference_end, reference_next - reference_end};
  };
  for (size_t index = 0; index < runs.size(); ++index) {
    const AlignedRun& run = runs[index];
    if (run.reference == run.translation) continue;
    ShiftedRun entry{run, between(index), UnpairedStrings{true, 0, 0}};
    const bool last_shifted =
        index + 1 == runs.size() || runs[index + 1].reference == runs[index + 1].translation;
    if (last_shifted) entry.after = between(index + 1);
    shifted.push_back(entry);
  }
  return shifted;
}

UnpairedStrings unpaired_at_end(const StringAlignment& alignment, uint32_t reference_count,
                                uint32_t translation_count) {
  for (const AlignedRun& run : alignment.runs) {
    if (run.reference != run.translation) return UnpairedStrings{true, 0, 0};
  }
  const uint32_t common = std::min(reference_count, translation_count);
  if (translation_count > common) return UnpairedStrings{true, common, translation_count - common};
  return UnpairedStrings{false, common, reference_count - common};
}
