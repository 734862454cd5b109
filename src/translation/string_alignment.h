// How the strings of a translation line up with those of its reference: which translation
// string is the translation of which reference string, found from what a translation keeps of
// its string (conversions, accelerator, shortcut, newlines, final punctuation, digits, the text
// itself where it stayed untranslated, and roughly its length). Strings added or lost on either
// side, in several places, shift the strings behind them; the alignment says where. Pure:
// traits in, runs out.
#ifndef VLDSTRC_STRING_ALIGNMENT_H_
#define VLDSTRC_STRING_ALIGNMENT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_view.h"
#include "printf_format.h"

// What a string shows that a faithful translation keeps, each as a number (a hash) that is
// equal for the two where they agree, and 0 where the string shows nothing of that kind. Only
// strings a few places apart are compared, so a hash of 32 bits seldom meets another by chance,
// and a single chance meeting does not make a shift.
struct StringTraits {
  uint32_t marks;     // printf arguments, accelerator, shortcut or column tabs
  uint32_t newlines;  // the newlines: how many, and how many at the start and the end
  uint32_t ending;    // the final punctuation, or that the string is empty
  uint32_t digits;    // the digits of the text, in order
  uint32_t text;      // the text itself, when it holds a letter: an untranslated string is its own
  uint32_t length;    // the characters (bytes other than UTF-8 continuation bytes)
};

// The traits of one decoded string, with `accelerator` as the accelerator mark; `parse` is the
// caller's room for the parse of its directives, kept across the strings.
StringTraits string_traits(ByteView text, uint8_t accelerator, PrintfSignature* parse);

// The same in room of its own, for a string or two.
StringTraits string_traits(ByteView text, uint8_t accelerator);

// Strings paired one to one: the reference's `reference` to `reference + length - 1` with the
// translation's `translation` to `translation + length - 1`.
struct AlignedRun {
  uint32_t reference;
  uint32_t translation;
  uint32_t length;
};

// The farthest the two sources are searched for a shift, in strings, on either side of the
// pairing by number and of the pairing of their ends (less for millions of strings). Sources
// whose counts differ by so much that the search would pass its bound of cells (2^25, some
// 33 million strings times the offsets searched) are paired by number.
constexpr uint32_t kAlignmentReach = 8;

// How two sources line up: runs of pairs in order, none empty. A string in no run has no
// partner: it was added to its side, or lost from the other.
struct StringAlignment {
  bool searched;  // false: the counts differ too much, and strings pair by number
  std::vector<AlignedRun> runs;
};

// Lines the translation up with its reference. Pairing by number stands unless the traits
// show otherwise: a run is shifted only where its strings fit their shifted partners clearly
// better, by more than a few distinctive strings or by many lengths far off the file's ratio
// of translation to reference; strings that show nothing, of like lengths, fit anything.
// Takes time and memory in proportion to the number of strings.
StringAlignment align_strings(const std::vector<StringTraits>& reference,
                              const std::vector<StringTraits>& translation);

// Whether align_strings searches sources of these counts for shifts; when it does not, it pairs
// their strings by number, whatever their traits.
bool alignment_searches(size_t reference_count, size_t translation_count);

// Strings of one side with no partner on the other: `count` strings from `begin` of the
// translation (`in_translation`) or of the reference.
struct UnpairedStrings {
  bool in_translation;
  uint32_t begin;
  uint32_t count;  // 0: none
};

// A run of strings that pair otherwise than by number, with the strings left without a partner
// right before it, and, where the pairing by number or the end follows, right behind it.
struct ShiftedRun {
  AlignedRun run;
  UnpairedStrings before;
  UnpairedStrings after;
};

// The shifted runs of an alignment of `reference_count` and `translation_count` strings.
std::vector<ShiftedRun> shifted_runs(const StringAlignment& alignment, uint32_t reference_count,
                                     uint32_t translation_count);

// The strings at the end without a partner when no run is shifted (the counts differ only by
// strings at the end), else none.
UnpairedStrings unpaired_at_end(const StringAlignment& alignment, uint32_t reference_count,
                                uint32_t translation_count);

#endif  // VLDSTRC_STRING_ALIGNMENT_H_
