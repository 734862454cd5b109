// Property: the plan of an update takes any two releases without crashing, and never gives a
// string another text's translation. The input's lines up to a line "=" are the old texts (a
// line behind "~" is a text left untranslated), the rest the new ones; each old string's
// translation names its own text, so that a translation can be traced to the text it is of.
// - one entry per new string; an empty string, and only an empty one, gets nothing;
// - a kept string has the text of its old string, and no old string is kept twice;
// - a string that is the only one of its text in both releases (an unchanged string) keeps
//   that old string's translation, or none where it had none;
// - a fuzzy string has a translation, from an old string of the same text or of one at least
//   as similar as the least similarity;
// - the obsolete strings are in order, each once, translated, taken by no string, and of a
//   text the new release lacks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_lines.h"
#include "po_update_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> old_texts;
  std::vector<std::string> translations;
  std::vector<std::string> new_texts;
  bool in_new = false;
  for (const std::string& line : fuzz_lines(data, size)) {
    if (!in_new && line == "=") {
      in_new = true;
    } else if (in_new) {
      new_texts.push_back(line);
    } else if (!line.empty() && line[0] == '~') {
      old_texts.push_back(line.substr(1));
      translations.push_back("");
    } else {
      old_texts.push_back(line);
      translations.push_back(line.empty() ? "" : "tr:" + line);
    }
  }
  const UpdatePlan plan = plan_update(old_texts, translations, new_texts);
  std::map<std::string, size_t> old_count;
  std::map<std::string, size_t> new_count;
  for (const std::string& text : old_texts) ++old_count[text];
  for (const std::string& text : new_texts) ++new_count[text];
  FUZZ_CHECK(plan.strings.size() == new_texts.size());
  std::vector<bool> kept(old_texts.size(), false);
  std::vector<bool> taken(old_texts.size(), false);
  for (size_t j = 0; j < new_texts.size(); ++j) {
    const UpdatedString& string = plan.strings[j];
    const std::string& text = new_texts[j];
    FUZZ_CHECK((string.kind == UpdateKind::kEmpty) == text.empty());
    if (string.kind == UpdateKind::kEmpty || string.kind == UpdateKind::kNew) {
      FUZZ_CHECK(string.old_index == SIZE_MAX);
    } else {
      FUZZ_CHECK(string.old_index < old_texts.size());
      taken[string.old_index] = true;
    }
    if (string.kind == UpdateKind::kKept) {
      FUZZ_CHECK(old_texts[string.old_index] == text);
      FUZZ_CHECK(!kept[string.old_index]);
      kept[string.old_index] = true;
    }
    if (string.kind == UpdateKind::kFuzzy) {
      const std::string& translation = translations[string.old_index];
      FUZZ_CHECK(!translation.empty());
      FUZZ_CHECK(old_texts[string.old_index] == text ||
                 text_similarity(old_texts[string.old_index], text) >= kFuzzySimilarity);
    }
    if (!text.empty() && old_count[text] == 1 && new_count[text] == 1) {
      FUZZ_CHECK(string.kind == UpdateKind::kKept);
    }
  }
  size_t previous = SIZE_MAX;
  for (const size_t old : plan.obsolete) {
    FUZZ_CHECK(old < old_texts.size());
    FUZZ_CHECK(previous == SIZE_MAX || old > previous);
    previous = old;
    FUZZ_CHECK(!translations[old].empty() && !taken[old]);
    FUZZ_CHECK(new_count.count(old_texts[old]) == 0);
  }
  return 0;
}
