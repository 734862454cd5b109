// Carrying a translation across a release: each string of the new reference finds its old
// translation by its text, by the rules of gettext's msgmerge. Pure: texts in, a plan out.
//
// - Kept: the same text as an old string, which it is by its identity (po_identity.h): a text
//   that occurs once in both releases, or one string of a repeated text whose neighbour before
//   or behind is the same text as that old string's. Its translation is kept as it is.
// - Fuzzy: a string with the text of old strings of which it is none that way (a repeat
//   inserted, or one whose neighbours changed); a string of a repeated text whose own old
//   string has no translation, from the first old string of its text that has one; or a string
//   without an old text that is similar to an old string, kept by another string or not,
//   wherever that stood (at least 0.6 of their bytes in common, counted as msgmerge counts
//   them): the most similar, and of those as similar the nearest to the place the string would
//   have had. It gets that old string's translation as a draft, to be looked at; one old string
//   may be proposed so to several strings. No string is ever kept with the translation of an
//   old string of another text, or of another string of its own text.
// - New: everything else; it gets no translation.
//
// The search for a similar string compares it with the old strings around the place it would
// have had (as far behind the nearest kept string before it as in the old release, and five
// to each side), and with the few old strings anywhere that share the most runs of four bytes
// with it, found in an index of them made once; it counts the rarest runs first, and passes
// over runs that too many old strings have to say which is alike. It compares at most a fixed
// amount of text for every byte of input and counts at most a fixed number of index entries
// for every byte of the string, so a release of any size is planned in time linear in its
// strings; a similar old string that shares few rare runs with the string can be missed.
#ifndef VLDSTRC_PO_UPDATE_PLAN_H_
#define VLDSTRC_PO_UPDATE_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a string of the new reference gets.
enum class UpdateKind : uint8_t {
  kEmpty,  // the string is empty: it has no message
  kKept,   // the translation of the old string of the same identity
  kFuzzy,  // the translation of a similar or same-text old string, marked fuzzy
  kNew,    // no translation
};

// One string of the new reference: what it gets, and from which old string (SIZE_MAX for
// kEmpty and kNew).
struct UpdatedString {
  UpdateKind kind;
  size_t old_index;
};

// The plan of one update: one entry per string of the new reference, and the old strings whose
// translation no new string took and whose text is gone from the new reference, in their
// order, to be kept as obsolete messages.
struct UpdatePlan {
  std::vector<UpdatedString> strings;
  std::vector<size_t> obsolete;
};

// Plans the update of `old_translations` (string i translates `old_texts[i]`; both the same
// size) to `new_texts`. All texts in UTF-8; an empty translation is none, and is neither kept
// as a fuzzy one nor obsolete.
UpdatePlan plan_update(const std::vector<std::string>& old_texts,
                       const std::vector<std::string>& old_translations,
                       const std::vector<std::string>& new_texts);

// The same of texts viewed where they stand.
UpdatePlan plan_update_in_place(const std::vector<std::string_view>& old_texts,
                                const std::vector<std::string>& old_translations,
                                const std::vector<std::string_view>& new_texts);

// How alike two texts are, as msgmerge measures it: twice the length of their longest common
// subsequence of bytes, divided by the sum of their lengths (1 for two empty texts).
double text_similarity(const std::string& a, const std::string& b);

// The least similarity at which a string takes a fuzzy translation, msgmerge's.
constexpr double kFuzzySimilarity = 0.6;

#endif  // VLDSTRC_PO_UPDATE_PLAN_H_
