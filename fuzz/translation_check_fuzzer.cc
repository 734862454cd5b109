// Property: the checks of a pair take any two strings without crashing. The input's first byte
// chooses the accelerator ('&' or '_') and the language of the punctuation; the rest, up to the
// first 0x1E byte, is the reference, and behind it the translation, spelled canonically.
// - findings come in the order of the checks, each of a check that was asked for and about the
//   pair's string, at a place within the translation's spelling or about the whole string;
// - each check run alone finds what it found among all of them;
// - a scratch carried over from every input before finds what a fresh one finds;
// - a string paired with itself has no error, unless it holds a 0x00 byte (which the nul
//   check objects to in any translation).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "escape_encoder.h"
#include "fuzz_check.h"
#include "translation_check.h"

namespace {

ByteView view_of(const std::string& text) {
  return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool same_finding(const TranslationFinding& a, const TranslationFinding& b) {
  return a.check == b.check && a.kind == b.kind && a.spelling_offset == b.spelling_offset &&
         a.have == b.have && a.want == b.want && a.have_text == b.have_text &&
         a.want_text == b.want_text;
}

void check_findings(const StringPair& pair, const CompareSettings& settings) {
  const std::vector<TranslationFinding> findings = check_pair(pair, settings);
  // Kept from one input to the next on purpose: nothing of an earlier pair may show.
  static PairScratch carried;
  const std::vector<TranslationFinding> with_carried = check_pair(pair, settings, &carried);
  FUZZ_CHECK(with_carried.size() == findings.size());
  for (size_t k = 0; k < findings.size() && k < with_carried.size(); ++k) {
    FUZZ_CHECK(same_finding(with_carried[k], findings[k]));
  }
  for (size_t k = 0; k < findings.size(); ++k) {
    const TranslationFinding& finding = findings[k];
    FUZZ_CHECK((settings.checks & check_bit(finding.check)) != 0);
    FUZZ_CHECK(k == 0 || findings[k - 1].check <= finding.check);
    FUZZ_CHECK(finding.number == pair.number);
    FUZZ_CHECK(finding.spelling_offset == kWholeString ||
               finding.spelling_offset <= pair.spelling.size());
  }
  for (size_t c = 0; c < kTranslationCheckCount; ++c) {
    const auto check = static_cast<TranslationCheck>(c);
    CompareSettings alone = settings;
    alone.checks = check_bit(check);
    const std::vector<TranslationFinding> own = check_pair(pair, alone);
    size_t k = 0;
    for (const TranslationFinding& finding : findings) {
      if (finding.check != check) continue;
      FUZZ_CHECK(k < own.size() && same_finding(own[k], finding));
      ++k;
    }
    FUZZ_CHECK(k == own.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CompareSettings settings;
  settings.accelerator = (data[0] & 1) != 0 ? '_' : '&';
  static const char* const kLanguages[] = {"", "de", "fr", "ja", "ar", "el"};
  settings.language = kLanguages[(data[0] >> 1) % 6];
  settings.punctuation = punctuation_rules(settings.language, nullptr);
  const auto* rest = reinterpret_cast<const char*>(data + 1);
  const char* separator = static_cast<const char*>(std::memchr(rest, 0x1E, size - 1));
  const std::string reference(rest, separator != nullptr ? separator : rest + size - 1);
  const std::string translation =
      separator != nullptr ? std::string(separator + 1, rest + size - 1) : reference;
  const std::string spelling = encode_escapes(view_of(translation).data(), translation.size());
  check_findings(StringPair{7, view_of(reference), view_of(translation), view_of(spelling), false},
                 settings);

  const std::string own_spelling = encode_escapes(view_of(reference).data(), reference.size());
  const StringPair same{3, view_of(reference), view_of(reference), view_of(own_spelling), false};
  if (std::memchr(reference.data(), 0, reference.size()) == nullptr) {
    for (const TranslationFinding& finding : check_pair(same, settings)) {
      FUZZ_CHECK(!translation_check_is_error(finding.check));
    }
  }
  return 0;
}
