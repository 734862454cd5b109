// The plan of an update and the identity of repeated texts, on texts in memory: what each new
// string gets, from which old string, and what is kept as obsolete.
#include "po_update_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "po_identity.h"

namespace {

using Texts = std::vector<std::string>;

// The plan as one letter per new string (K kept, F fuzzy, N new, E empty) and the old string
// each takes, "K0 F2 N E", with the obsolete old strings behind a bar: "| 3 4".
std::string plan_text(const UpdatePlan& plan) {
  std::string text;
  for (const UpdatedString& string : plan.strings) {
    if (!text.empty()) text += ' ';
    text += "EKFN"[static_cast<int>(string.kind)];
    if (string.old_index != SIZE_MAX) text += std::to_string(string.old_index);
  }
  if (!plan.obsolete.empty()) text += " |";
  for (const size_t old : plan.obsolete) text += " " + std::to_string(old);
  return text;
}

// Each old string's translation: its text behind "de:".
Texts translations_of(const Texts& texts) {
  Texts translations;
  for (const std::string& text : texts) translations.push_back(text.empty() ? "" : "de:" + text);
  return translations;
}

// Texts "Item 1" to "Item n", behind `before`.
Texts items(Texts before, int n) {
  for (int k = 1; k <= n; ++k) before.push_back("Item " + std::to_string(k));
  return before;
}

Texts with_last(Texts texts, const std::string& last) {
  texts.push_back(last);
  return texts;
}

// The plan of `n` new strings: "N N N".
std::string all_new(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += k == 0 ? "N" : " N";
  return text;
}

TEST(PoUpdate, PlansEachKindOfReleaseEdit) {
  const struct {
    const char* what;
    Texts old_texts;
    Texts new_texts;
    std::string plan;
  } kCases[] = {
      {"nothing changed", {"Open", "", "Save"}, {"Open", "", "Save"}, "K0 E K2"},
      {"a string deleted, one inserted elsewhere",
       {"Open", "Newer on the left", "Newer on the right", "Save"},
       {"Open", "Newer on the right", "Save", "Quantum zebra"},
       "K0 K2 K3 N | 1"},
      {"a reworded string is fuzzy with its old translation",
       {"Open", "Delete the selected files?", "Save"},
       {"Open", "Delete all the selected files?", "Save"},
       "K0 F1 K2"},
      {"a string too unlike any near it is new",
       {"Open", "Delete the selected files?", "Save"},
       {"Open", "Quantum zebra crossing", "Save"},
       "K0 N K2 | 1"},
      {"a string split into two: the part alike enough is fuzzy, the short one new",
       {"Open", "The disk is full. Free some space and try again.", "Save"},
       {"Open", "The disk is full.", "Free some space and try again.", "Save"},
       "K0 N F1 K2"},
      {"a repeat inserted after the first: the first keeps its own, the repeat is fuzzy",
       {"Menu", "&Start", "Help", "Button", "&Start"},
       {"Menu", "&Start", "Help", "Other", "&Start", "Button", "&Start"},
       "K0 K1 K2 N F1 K3 K4"},
      {"a repeat inserted before the first",
       {"Menu", "&Start", "Help"},
       {"Other", "&Start", "Menu", "&Start", "Help"},
       "N F1 K0 K1 K2"},
      {"the first of two deleted: the second keeps its own",
       {"Menu", "&Start", "Help", "Button", "&Start", "Quit"},
       {"Menu", "Help", "Button", "&Start", "Quit"},
       "K0 K2 K3 K4 K5"},
      {"a repeated text whose neighbour behind tells it apart",
       {"A", "Edit", "B", "C", "Edit", "D"},
       {"X", "Edit", "B", "Y", "Edit", "D"},
       "N K1 K2 N K4 K5 | 0 3"},
      // The commonest release: strings appended at the end, far past the last old string,
      // which the search near the expected place must not read beyond.
      {"strings appended at the end", {"Open"}, items({"Open"}, 100), "K0 " + all_new(100)},
      {"strings appended behind two old ones",
       {"Open", "Save"},
       items({"Open", "Save"}, 12),
       "K0 K1 " + all_new(12)},
      {"strings prepended", {"Open"}, with_last(items({}, 12), "Open"), all_new(12) + " K0"},
      {"a text deleted and re-added elsewhere keeps its translation",
       {"Open", "Delete the selected files?", "Save", "Quit"},
       {"Open", "Save", "Quit", "Delete the selected files?"},
       "K0 K2 K3 K1"},
      {"a repeat deleted and re-added: the one whose neighbour behind is the same keeps its own",
       {"Menu", "&Start", "Help", "&Start"},
       {"Menu", "Help", "Quit", "&Start", "&Start"},
       "K0 K2 N F1 K3"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(plan_text(plan_update(c.old_texts, translations_of(c.old_texts), c.new_texts)),
              c.plan)
        << c.what;
  }
}

TEST(PoUpdate, UntranslatedOldStringsLendNothing) {
  const Texts old_texts{"Open", "Delete the selected files?", "Save", "Gone for good"};
  const Texts translations{"", "", "de:Save", ""};
  // Kept as untranslated, never fuzzy from an empty translation, and nothing obsolete.
  EXPECT_EQ(plan_text(plan_update(old_texts, translations,
                                  {"Open", "Delete all the selected files?", "Save"})),
            "K0 N K2");
}

TEST(PoUpdate, DraftsAsMsgmergeMakesThem) {
  const struct {
    const char* what;
    Texts old_texts;
    Texts translations;
    Texts new_texts;
    const char* plan;
  } kCases[] = {
      {"a kept string's translation is proposed to a similar new string",
       {"Open", "Quit", "Save"},
       {"de:Open", "de:Quit", "de:Save"},
       {"Open", "Quit", "Quit!", "Save"},
       "K0 K1 F1 K2"},
      {"a repeat whose own translation is empty gets its text's translation, fuzzy",
       {"Menu", "&Start", "Help", "&Start"},
       {"de:Menu", "", "de:Help", "de:&Start"},
       {"Menu", "&Start", "Help", "&Start"},
       "K0 F3 K2 K3"},
      {"a text that occurs once with no translation stays untranslated",
       {"Menu", "&Start", "Help"},
       {"de:Menu", "", "de:Help"},
       {"Menu", "&Start", "Help"},
       "K0 K1 K2"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(plan_text(plan_update(c.old_texts, c.translations, c.new_texts)), c.plan) << c.what;
  }
}

TEST(PoUpdate, NoOldStringIsEverGivenToTwoKeptStrings) {
  // Three new repeats of a text that had two: at most two kept, each old string once.
  const Texts old_texts{"a", "x", "b", "x"};
  const UpdatePlan plan =
      plan_update(old_texts, translations_of(old_texts), {"a", "x", "b", "x", "c", "x"});
  std::vector<int> kept_from(old_texts.size(), 0);
  for (const UpdatedString& string : plan.strings) {
    if (string.kind == UpdateKind::kKept) ++kept_from[string.old_index];
  }
  EXPECT_EQ(kept_from, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(plan.strings[5].kind, UpdateKind::kFuzzy);
}

// Forty strings that both releases have as they are, with `placed` texts put in at their
// places, in order.
Texts among_unchanged(const std::vector<std::pair<size_t, std::string>>& placed) {
  Texts texts;
  for (int k = 0; k < 40; ++k) texts.push_back("Unchanged message number " + std::to_string(k));
  for (const auto& [at, text] : placed) texts.insert(texts.begin() + static_cast<long>(at), text);
  return texts;
}

TEST(PoUpdate, FindsASimilarStringFarFromItsPlace) {
  const std::string kDelete = "Delete the selected files?";
  const struct {
    const char* what;
    std::vector<std::pair<size_t, std::string>> old_placed;
    std::vector<std::pair<size_t, std::string>> new_placed;
    const char* plan;  // of the placed new strings, and the obsolete old strings
  } kCases[] = {
      {"moved far and reworded: fuzzy with its old translation",
       {{2, kDelete}},
       {{30, "Delete all the selected files?"}},
       "F2"},
      {"a text of two bytes, which shares one run of four with its new text",
       {{2, "OK"}},
       {{30, "OK!"}},
       "F2"},
      {"moved far and unrelated: new",
       {{2, kDelete}},
       {{30, "Quantum zebra crossing"}},
       "N | 2"},
      {"two as similar: the one nearer the place it would have had",
       {{2, "Delete the selected file A"}, {21, "Delete the selected file B"}},
       {{35, "Delete the selected file C"}},
       "F21 | 2"},
      {"the same two, the string nearer the other",
       {{2, "Delete the selected file A"}, {21, "Delete the selected file B"}},
       {{10, "Delete the selected file C"}},
       "F2 | 21"},
      {"more similar far than near: the far one",
       {{2, kDelete}, {28, "Delete the files?"}},
       {{30, "Delete all the selected files?"}},
       "F2 | 28"},
      {"alike in common words only, below 0.6: new",
       {{2, "The file could not be saved to the disk"}},
       {{30, "Print the file on the default printer"}},
       "N | 2"},
      {"one old string is proposed to two strings alike",
       {{2, kDelete}},
       {{20, "Delete all the selected files?"}, {35, "Delete the selected files now?"}},
       "F2 F2"},
  };
  for (const auto& c : kCases) {
    const Texts old_texts = among_unchanged(c.old_placed);
    const UpdatePlan plan =
        plan_update(old_texts, translations_of(old_texts), among_unchanged(c.new_placed));
    UpdatePlan placed;
    for (const auto& [at, text] : c.new_placed) placed.strings.push_back(plan.strings[at]);
    placed.obsolete = plan.obsolete;
    EXPECT_EQ(plan_text(placed), c.plan) << c.what;
  }
  EXPECT_LT(text_similarity("The file could not be saved to the disk",
                            "Print the file on the default printer"),
            kFuzzySimilarity);
}

// The plain dynamic-programming length of a longest common subsequence, to hold the bit steps
// against.
size_t plain_common_length(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1, 0);
  for (const char x : a) {
    size_t diagonal = 0;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

TEST(PoUpdate, SimilarityIsMsgmergesMeasure) {
  EXPECT_DOUBLE_EQ(text_similarity("", ""), 1.0);
  EXPECT_DOUBLE_EQ(text_similarity("abc", "abc"), 1.0);
  EXPECT_DOUBLE_EQ(text_similarity("abc", "xyz"), 0.0);
  EXPECT_DOUBLE_EQ(text_similarity("abcd", "abxd"), 0.75);
  // Patterns of one word and of several, where the steps carry from word to word.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string a(random() % 200, ' ');
    std::string b(random() % 200, ' ');
    for (char& c : a) c = static_cast<char>('a' + random() % 3);
    for (char& c : b) c = static_cast<char>('a' + random() % 3);
    const double plain = a.empty() && b.empty()
                             ? 1.0
                             : 2.0 * static_cast<double>(plain_common_length(a, b)) /
                                   static_cast<double>(a.size() + b.size());
    EXPECT_DOUBLE_EQ(text_similarity(a, b), plain) << a << " / " << b;
  }
}

TEST(PoIdentity, RepeatedTextsAreNamedByTheirNeighbours) {
  const Texts texts{"Copy", "Menu", "Copy", "", "Copy", "Edit", "Menu", "Copy", "Unique"};
  EXPECT_EQ(message_contexts(texts),
            (Texts{"at the start", "after: Copy", "after: Menu; before: Copy", "", "after: Copy",
                   "", "after: Edit", "after: Menu; before: Unique", ""}));
  // The same text between the same neighbours is told apart by its order alone.
  EXPECT_EQ(message_contexts({"A", "x", "B", "A", "x", "B"}),
            (Texts{"at the start", "after: A; before: B", "after: x; before: A", "after: B",
                   "after: A; before: B (2)", "after: x; at the end"}));
  // A long neighbour is named by its first 40 characters, control characters as spaces.
  const std::string line = "\xC3\xA4\tline " + std::string(60, 'z');
  EXPECT_EQ(message_contexts({line, "Copy", "Copy"})[1],
            "after: \xC3\xA4 line " + std::string(33, 'z') + "...");
}

TEST(PoIdentity, ContextsThatMeetAreToldApartExactly) {
  // Two long neighbours that differ only behind their first 40 characters name one context,
  // so their strings go on to the neighbour behind.
  const std::string long_a = std::string(45, 'q') + "a";
  const std::string long_b = std::string(45, 'q') + "b";
  const Texts shortened =
      message_contexts({long_a, "Copy", "One", long_b, "Copy", "Two"});
  EXPECT_EQ(shortened[1], "after: " + std::string(40, 'q') + "...; before: One");
  EXPECT_EQ(shortened[4], "after: " + std::string(40, 'q') + "...; before: Two");
  // A context counted " (2)" that another string of its text has already is counted on; one
  // of another text is no matter.
  const Texts counted = message_contexts(
      {"A", "x", "B", "A", "x", "B", "A", "x", "B (2)", "A", "y", "B (2)", "A", "y", "B"});
  EXPECT_EQ(counted[1], "after: A; before: B");
  EXPECT_EQ(counted[4], "after: A; before: B (2)");
  EXPECT_EQ(counted[7], "after: A; before: B (2) (2)");
  EXPECT_EQ(counted[10], "after: A; before: B (2)");
  EXPECT_EQ(counted[13], "after: A; before: B");
}

// The contexts as the three steps name them, with maps of the contexts as written: what the
// numbered keys of message_contexts must give on any texts.
Texts contexts_by_maps(const Texts& texts) {
  std::map<std::string, int> occurrences;
  for (const std::string& text : texts) ++occurrences[text];
  const auto neighbour = [&](size_t i, int step) -> std::string {
    for (size_t j = i + step; j < texts.size(); j += step) {
      if (!texts[j].empty()) {
        std::string name;
        size_t characters = 0;
        for (const char c : texts[j]) {
          if ((static_cast<uint8_t>(c) & 0xC0) != 0x80 && characters++ == 40) return name + "...";
          name.push_back(c);
        }
        return name;
      }
    }
    return "";
  };
  Texts contexts(texts.size());
  std::map<std::pair<std::string, std::string>, int> uses;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty() || occurrences[texts[i]] < 2) continue;
    const bool first = i == 0 || neighbour(i, -1).empty();
    contexts[i] = first ? "at the start" : "after: " + neighbour(i, -1);
    ++uses[{contexts[i], texts[i]}];
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (contexts[i].empty() || uses[{contexts[i], texts[i]}] < 2) continue;
    const std::string next = neighbour(i, 1);
    contexts[i] += next.empty() ? "; at the end" : "; before: " + next;
  }
  std::map<std::pair<std::string, std::string>, int> seen;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (contexts[i].empty()) continue;
    const std::string base = contexts[i];
    for (int k = ++seen[{contexts[i], texts[i]}]; k > 1; k = ++seen[{contexts[i], texts[i]}]) {
      contexts[i] = base + " (" + std::to_string(k) + ")";
    }
  }
  return contexts;
}

TEST(PoIdentity, ContextsOfRandomTextsAreThoseOfTheSteps) {
  // Few words, so that texts and neighbours repeat, contexts meet and counted ones collide.
  const Texts words{"A", "B", "B (2)", "", "x", std::string(41, 'w') + "1",
                    std::string(41, 'w') + "2"};
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    Texts texts(1 + random() % 40);
    for (std::string& text : texts) text = words[random() % words.size()];
    EXPECT_EQ(message_contexts(texts), contexts_by_maps(texts)) << "round " << round;
  }
}

TEST(PoIdentity, TextsAreNumberedAcrossBothListsInOrderOfFirstUse) {
  const TextNumbers numbers = number_texts({"b", "", "a", "b"}, {"a", "c", "", "b"});
  EXPECT_EQ(numbers.first, (std::vector<uint32_t>{1, 0, 2, 1}));
  EXPECT_EQ(numbers.second, (std::vector<uint32_t>{2, 3, 0, 1}));
  EXPECT_EQ(numbers.count, 4u);
  // Enough texts that the table's probes run into each other and wrap around its end.
  Texts many;
  for (int k = 0; k < 20000; ++k) many.push_back("text " + std::to_string(k % 7919));
  const TextNumbers big = number_texts(many, many);
  ASSERT_EQ(big.count, 7920u);
  for (size_t k = 0; k < many.size(); ++k) {
    ASSERT_EQ(big.first[k], k % 7919 + 1) << k;
    ASSERT_EQ(big.second[k], big.first[k]) << k;
  }
}

TEST(PoIdentity, AnInsertionElsewhereChangesNoContext) {
  const Texts before{"File", "&Start", "Help", "Options", "&Start", "Quit"};
  Texts after = before;
  after.insert(after.begin() + 3, "Quantum zebra");
  after.insert(after.begin(), "&Start");
  const Texts old_contexts = message_contexts(before);
  const Texts new_contexts = message_contexts(after);
  EXPECT_EQ(new_contexts[2], old_contexts[1]);
  EXPECT_EQ(new_contexts[6], old_contexts[4]);
  // The order-counted contexts of earlier files did shift.
  EXPECT_NE(occurrence_contexts(after)[2], occurrence_contexts(before)[1]);
}

}  // namespace
