// Which message of a PO file stands for which string of a source. A string whose text occurs
// once has no msgctxt: its text is its identity. Each string of a text that occurs more than
// once gets a msgctxt named after its neighbour, the text of the nearest non-empty string before
// it ("after: &Files"), so that a string inserted or deleted anywhere else changes no msgctxt,
// and msgmerge and po update still find every other message as it was. Pure: texts in,
// contexts out.
#ifndef VLDSTRC_PO_IDENTITY_H_
#define VLDSTRC_PO_IDENTITY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "po_file.h"

// The msgctxt of each string of `texts` (UTF-8, one per string): "" for an empty string and for
// a text that occurs once; otherwise "after: PREVIOUS", PREVIOUS being the first 40 characters
// of the nearest non-empty string before it, or "at the start". Where two strings of one text
// have the same such neighbour, both get "after: PREVIOUS; before: NEXT" (NEXT is the nearest
// non-empty string behind, or "at the end"), and where that is still the same, the second and
// later get " (K)" behind it, K counted among those alone.
std::vector<std::string> message_contexts(const std::vector<std::string>& texts);

// The same of texts viewed where they stand.
std::vector<std::string> message_contexts_in_place(const std::vector<std::string_view>& texts);

// A number for each distinct text of `first` and `second` together, 0 for the empty text, so
// that strings are compared and looked up by their number; `count` is one more than the
// highest.
struct TextNumbers {
  std::vector<uint32_t> first;
  std::vector<uint32_t> second;
  uint32_t count;
};

TextNumbers number_texts(const std::vector<std::string>& first,
                         const std::vector<std::string>& second);
TextNumbers number_texts_in_place(const std::vector<std::string_view>& first,
                                  const std::vector<std::string_view>& second);

// The nearest non-empty string before and behind each string of `texts`, SIZE_MAX where there is
// none: the neighbours that name a string of a repeated text.
void find_neighbours(const std::vector<std::string>& texts, std::vector<size_t>* before,
                     std::vector<size_t>* behind);
void find_neighbours_in_place(const std::vector<std::string_view>& texts,
                              std::vector<size_t>* before, std::vector<size_t>* behind);

// The msgctxt that files of earlier versions gave each string: "" for the first string of each
// text, "occurrence K" for its K-th. It shifts when a string of the same text is inserted or
// deleted before it, so it is only read, never written.
std::vector<std::string> occurrence_contexts(const std::vector<std::string>& texts);
std::vector<std::string> occurrence_contexts_in_place(const std::vector<std::string_view>& texts);

// True when `file` was written with the earlier msgctxt "occurrence K".
bool uses_occurrence_contexts(const PoFile& file);

#endif  // VLDSTRC_PO_IDENTITY_H_
