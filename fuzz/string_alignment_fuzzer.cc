// Property: the alignment of a translation with its reference takes any two sources without
// crashing. The input's lines up to a line "=" are the reference's strings, the rest the
// translation's (all of them again when there is no "="), their traits with '&' as the
// accelerator.
// - the runs are in order on both sides, none empty, none overlapping another, all within the
//   strings of their side;
// - sources paired by number (not searched) are one run from the first strings;
// - a translation with the reference's own traits is paired by number, in one run;
// - the shifted runs are runs of the alignment, and the strings each names as without a
//   partner are within their side and in no run; so are those at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_lines.h"
#include "string_alignment.h"

namespace {

std::vector<StringTraits> traits_of(const std::vector<std::string>& texts) {
  std::vector<StringTraits> traits;
  for (const std::string& text : texts) {
    traits.push_back(
        string_traits(ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()), '&'));
  }
  return traits;
}

bool same_traits(const StringTraits& a, const StringTraits& b) {
  return a.marks == b.marks && a.newlines == b.newlines && a.ending == b.ending &&
         a.digits == b.digits && a.text == b.text && a.length == b.length;
}

// Whether string `index` of one side (`in_translation`) is in a run.
bool in_a_run(const StringAlignment& alignment, bool in_translation, uint32_t index) {
  for (const AlignedRun& run : alignment.runs) {
    const uint32_t begin = in_translation ? run.translation : run.reference;
    if (index >= begin && index - begin < run.length) return true;
  }
  return false;
}

void check_unpaired(const StringAlignment& alignment, const UnpairedStrings& unpaired,
                    size_t reference_count, size_t translation_count) {
  if (unpaired.count == 0) return;
  const size_t side_count = unpaired.in_translation ? translation_count : reference_count;
  FUZZ_CHECK(unpaired.begin <= side_count && unpaired.count <= side_count - unpaired.begin);
  for (uint32_t k = 0; k < unpaired.count; ++k) {
    FUZZ_CHECK(!in_a_run(alignment, unpaired.in_translation, unpaired.begin + k));
  }
}

void check_alignment(const std::vector<StringTraits>& reference,
                     const std::vector<StringTraits>& translation) {
  const StringAlignment alignment = align_strings(reference, translation);
  const size_t n = reference.size();
  const size_t m = translation.size();
  FUZZ_CHECK(alignment.searched == alignment_searches(n, m));
  uint64_t next_reference = 0;
  uint64_t next_translation = 0;
  for (const AlignedRun& run : alignment.runs) {
    FUZZ_CHECK(run.length > 0);
    FUZZ_CHECK(run.reference >= next_reference && run.translation >= next_translation);
    next_reference = uint64_t{run.reference} + run.length;
    next_translation = uint64_t{run.translation} + run.length;
    FUZZ_CHECK(next_reference <= n && next_translation <= m);
  }
  const size_t paired = std::min(n, m);
  if (!alignment.searched) {
    FUZZ_CHECK(paired == 0 ? alignment.runs.empty() : alignment.runs.size() == 1);
    if (paired > 0) {
      FUZZ_CHECK(alignment.runs[0].reference == 0 && alignment.runs[0].translation == 0 &&
                 alignment.runs[0].length == paired);
    }
  }
  const auto reference_count = static_cast<uint32_t>(n);
  const auto translation_count = static_cast<uint32_t>(m);
  for (const ShiftedRun& shifted : shifted_runs(alignment, reference_count, translation_count)) {
    bool found = false;
    for (const AlignedRun& run : alignment.runs) {
      found =
          found || (run.reference == shifted.run.reference &&
                    run.translation == shifted.run.translation && run.length == shifted.run.length);
    }
    FUZZ_CHECK(found);
    FUZZ_CHECK(shifted.run.reference != shifted.run.translation);
    check_unpaired(alignment, shifted.before, n, m);
    check_unpaired(alignment, shifted.after, n, m);
  }
  check_unpaired(alignment, unpaired_at_end(alignment, reference_count, translation_count), n, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> reference;
  std::vector<std::string> translation;
  bool in_translation = false;
  for (const std::string& line : fuzz_lines(data, size)) {
    if (!in_translation && line == "=") {
      in_translation = true;
    } else {
      (in_translation ? translation : reference).push_back(line);
    }
  }
  if (!in_translation) translation = reference;
  const std::vector<StringTraits> reference_traits = traits_of(reference);
  const std::vector<StringTraits> translation_traits = traits_of(translation);
  check_alignment(reference_traits, translation_traits);
  // The reference against itself is paired by number, whatever its strings show.
  check_alignment(reference_traits, reference_traits);
  const StringAlignment same = align_strings(reference_traits, reference_traits);
  if (!reference.empty()) {
    FUZZ_CHECK(same.runs.size() == 1 && same.runs[0].reference == 0 &&
               same.runs[0].translation == 0 && same.runs[0].length == reference.size());
  }
  bool alike = reference_traits.size() == translation_traits.size();
  for (size_t i = 0; alike && i < reference_traits.size(); ++i) {
    alike = same_traits(reference_traits[i], translation_traits[i]);
  }
  if (alike && !reference.empty()) {
    const StringAlignment paired = align_strings(reference_traits, translation_traits);
    FUZZ_CHECK(paired.runs.size() == 1 && paired.runs[0].length == reference.size());
  }
  return 0;
}
