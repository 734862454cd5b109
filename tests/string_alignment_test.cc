// The alignment of a translation with its reference: pairing by number where nothing shows
// otherwise, shifted runs where the strings' traits show them, and the runs and leftover
// strings the findings name.
#include "string_alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<StringTraits> traits_of(const std::vector<std::string>& texts) {
  std::vector<StringTraits> traits;
  for (const std::string& text : texts) {
    traits.push_back(string_traits(std::vector<uint8_t>(text.begin(), text.end()), '&'));
  }
  return traits;
}

// The runs as "REFERENCE/TRANSLATIONxLENGTH", separated by spaces.
std::string runs_of(const StringAlignment& alignment) {
  std::string text;
  for (const AlignedRun& run : alignment.runs) {
    text += (text.empty() ? "" : " ") + std::to_string(run.reference) + "/" +
            std::to_string(run.translation) + "x" + std::to_string(run.length);
  }
  return text;
}

std::string align(const std::vector<std::string>& reference,
                  const std::vector<std::string>& translation) {
  return runs_of(align_strings(traits_of(reference), traits_of(translation)));
}

// A reference of `count` user-interface strings, most of them with marks of their own, and
// its faithful translation.
void make_pair(size_t count, std::vector<std::string>* reference,
               std::vector<std::string>* translation) {
  for (size_t k = 0; k < count; ++k) {
    const std::string n = std::to_string(k % 7);
    switch (k % 6) {
      case 0:
        reference->push_back("&Item " + n);
        translation->push_back("&Eintrag " + n);
        break;
      case 1:
        reference->push_back("%d files");
        translation->push_back("%d Dateien");
        break;
      case 2:
        reference->push_back("Plain text");
        translation->push_back("Einfacher Text");
        break;
      case 3:
        reference->push_back("&Open...\tF" + std::to_string(k % 12 + 1));
        translation->push_back("Ö&ffnen...\tF" + std::to_string(k % 12 + 1));
        break;
      case 4:
        reference->push_back("Name: %s");
        translation->push_back("Name: %s");
        break;
      default:
        reference->push_back("Really delete?\n%lu bytes");
        translation->push_back("Wirklich entfernen?\n%lu Bytes");
        break;
    }
  }
}

template <typename T>
void erase_at(std::vector<T>* strings, size_t index) {
  strings->erase(strings->begin() + static_cast<std::ptrdiff_t>(index));
}

template <typename T>
void insert_at(std::vector<T>* strings, size_t index, const T& value) {
  strings->insert(strings->begin() + static_cast<std::ptrdiff_t>(index), value);
}

// A string and its faithful translation share their traits; a string that lost its newline,
// or has it at the other end, does not share that one.
TEST(StringTraits, AreSharedByAFaithfulTranslation) {
  const auto traits = [](const std::string& text) {
    return string_traits(std::vector<uint8_t>(text.begin(), text.end()), '&');
  };
  const StringTraits line = traits("Line 2\nline.");
  EXPECT_EQ(line.newlines, traits("Zeile 2\nZeile.").newlines);
  EXPECT_EQ(line.ending, traits("Zeile 2\nZeile.").ending);
  EXPECT_EQ(line.digits, traits("Zeile 2\nZeile.").digits);
  EXPECT_NE(line.newlines, traits("Zeile 2 Zeile.").newlines);
  EXPECT_NE(traits("Line\n").newlines, traits("\nZeile").newlines);
  EXPECT_NE(line.digits, traits("Zeile 3\nZeile.").digits);
  EXPECT_NE(line.ending, traits("Zeile 2\nZeile!").ending);
  EXPECT_NE(line.text, traits("Zeile 2\nZeile.").text);
  EXPECT_EQ(line.text, traits("Line 2\nline.").text);
  const StringTraits plain = traits(" - ");
  EXPECT_EQ(plain.text, 0u);  // no letter: the same text tells nothing
  EXPECT_EQ(plain.ending, 0u);
  EXPECT_NE(traits("").ending, 0u);  // an empty string fits an empty translation
}

// A letter, a digit or a newline counts wherever it stands, eight bytes at a time or in the
// bytes behind, and the length counts characters, not bytes.
TEST(StringTraits, SeeEachByteOfTheText) {
  const auto traits = [](const std::string& text) {
    return string_traits(std::vector<uint8_t>(text.begin(), text.end()), '&');
  };
  for (size_t at = 0; at < 20; ++at) {
    const std::string blank(20, '-');
    for (const char shown : {'a', 'Z', '0', '9', '\n'}) {
      std::string text = blank;
      text[at] = shown;
      const StringTraits seen = traits(text);
      EXPECT_EQ(seen.text != 0, shown == 'a' || shown == 'Z') << at << shown;
      EXPECT_EQ(seen.digits != 0, shown == '0' || shown == '9') << at << shown;
      EXPECT_EQ(seen.newlines != 0, shown == '\n') << at << shown;
      EXPECT_EQ(seen.length, 20u) << at << shown;
    }
    for (const char none : {'@', '[', '`', '{', '/', ':'}) {
      std::string text = blank;
      text[at] = none;
      const StringTraits seen = traits(text);
      EXPECT_EQ(seen.text, 0u) << at << none;
      EXPECT_EQ(seen.digits, 0u) << at << none;
    }
    EXPECT_EQ(traits(blank.substr(0, at) + "\xC3\xA4" + blank.substr(at)).length, 21u) << at;
  }
}

// Where one string was added or lost, the strings behind it pair shifted, from the place the
// marks show; strings added or lost at the end leave the pairing by number as it is.
TEST(AlignStrings, FindsWhereAStringWasAddedOrLost) {
  const std::vector<std::string> reference = {"Veldra",   "&File", "&Open...\tCtrl+O", "Open %s",
                                              "%d files", "&Save", "Size: %lu"};
  const struct {
    const char* comment;
    std::vector<std::string> translation;
    const char* runs;
  } kCases[] = {
      {"the same count",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu"},
       "0/0x7"},
      {"a string added in the middle",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "Neu", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu"},
       "0/0x3 3/4x4"},
      {"two strings lost, and a fault before them that does not move the gap",
       {"Veldra", "Datei", "Ö&ffnen...\tCtrl+O", "&Speichern", "Größe: %lu"},
       "0/0x3 5/3x2"},
      {"a string added at the end",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu", "Mehr"},
       "0/0x7"},
      {"the last two lost",
       {"Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien"},
       "0/0x5"},
      {"the first one lost",
       {"&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern", "Größe: %lu"},
       "1/0x6"},
      {"one added at the start",
       {"Neu", "Veldra", "&Datei", "Ö&ffnen...\tCtrl+O", "%s öffnen", "%d Dateien", "&Speichern",
        "Größe: %lu"},
       "0/1x7"},
      {"no translation at all", {}, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(align(reference, c.translation), c.runs) << c.comment;
  EXPECT_EQ(align({}, {"Neu"}), "");
}

// With the counts equal, a string lost in one place and another added elsewhere shift the run
// between them; several edits give several runs.
TEST(AlignStrings, FindsShiftedRunsWhateverTheCounts) {
  std::vector<std::string> reference;
  std::vector<std::string> translation;
  make_pair(600, &reference, &translation);
  const struct {
    const char* comment;
    std::vector<size_t> lost;   // reference strings lost from the translation, in this order
    std::vector<size_t> added;  // translation places where a string is added, then
    const char* runs;
  } kCases[] = {
      {"unchanged", {}, {}, "0/0x600"},
      {"lost at 100, added at 400", {100}, {400}, "0/0x100 101/100x300 401/401x199"},
      {"added at 100, lost at 400", {400}, {100}, "0/0x100 100/101x300 401/401x199"},
      {"two lost, one added far apart",
       {500, 100},
       {300},
       "0/0x100 101/100x200 301/301x199 501/500x99"},
      {"three added in one place", {}, {200, 200, 200}, "0/0x200 200/203x400"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> edited = translation;
    for (const size_t index : c.lost) erase_at(&edited, index);
    for (const size_t index : c.added) insert_at(&edited, index, std::string("Neu %x"));
    EXPECT_EQ(align(reference, edited), c.runs) << c.comment;
  }
}

// Pairing by number stands where the traits do not clearly show a shift: faults in single
// strings, a run of strings that show nothing, a run with a single distinctive string.
TEST(AlignStrings, KeepsThePairingByNumberOnWeakEvidence) {
  std::vector<std::string> reference;
  std::vector<std::string> translation;
  make_pair(120, &reference, &translation);
  std::vector<std::string> faulty = translation;
  faulty[10] = "Eintrag 3";       // the accelerator lost
  faulty[13] = "%s Dateien";      // another type
  faulty[14] = "Einfacher Text";  // a plain text where the reference has a mark
  faulty[15] = "Ö&ffnen...\tF6";  // the shortcut changed
  faulty[40] = faulty[41] = faulty[42] = "&Eintrag";
  EXPECT_EQ(align(reference, faulty), "0/0x120");
  // The same string lost and added three strings later, where the strings in between are
  // plain: nothing tells the two pairings apart.
  std::vector<std::string> plain(120, "Plain text");
  std::vector<std::string> plain_translation(120, "Schlichter Text");
  plain[50] = "&Open %s";
  plain_translation[50] = "&Öffnen %s";
  std::vector<std::string> edited = plain_translation;
  erase_at(&edited, 30);
  insert_at(&edited, 33, std::string("Neu"));
  EXPECT_EQ(align(plain, edited), "0/0x120");
  // One distinctive string in the run between the two edits is not enough.
  edited = plain_translation;
  plain[31] = "&Delete";
  plain_translation[31] = edited[31] = "&Entfernen";
  erase_at(&edited, 30);
  insert_at(&edited, 33, std::string("Neu"));
  EXPECT_EQ(align(plain, edited), "0/0x120");
}

// Plain texts show their lengths alone: a run shifted among strings of unlike lengths is found
// where its pairs by number would be far off the file's ratio of lengths (whatever that ratio
// is); strings of like lengths, and short ones, say nothing.
TEST(AlignStrings, FindsAShiftAmongPlainTextsOfUnlikeLengths) {
  // Long and short plain texts in turn, translated `stretch` times as long; `short_length`
  // characters for the short ones, four times as many for the long ones.
  const auto plain_pair = [](size_t short_length, size_t stretch, std::vector<std::string>* r,
                             std::vector<std::string>* t) {
    for (size_t k = 0; k < 80; ++k) {
      const size_t length = k % 2 == 0 ? short_length : 4 * short_length;
      r->push_back(std::string(length, static_cast<char>('a' + k % 26)));
      t->push_back(std::string(length * stretch, static_cast<char>('A' + k % 26)));
    }
  };
  const struct {
    const char* comment;
    size_t short_length;
    size_t stretch;
    bool edited;  // lost at 20, added at 50
    const char* runs;
  } kCases[] = {
      {"unedited", 12, 1, false, "0/0x80"},
      {"unedited, the translation three times as long", 12, 3, false, "0/0x80"},
      {"shifted", 12, 1, true, "0/0x20 21/20x30 51/51x29"},
      {"shifted, the translation three times as long", 12, 3, true, "0/0x20 21/20x30 51/51x29"},
      {"shifted, the strings too short to tell", 1, 1, true, "0/0x80"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> reference;
    std::vector<std::string> translation;
    plain_pair(c.short_length, c.stretch, &reference, &translation);
    if (c.edited) {
      erase_at(&translation, 20);
      insert_at(&translation, 50, std::string("Neu"));
    }
    EXPECT_EQ(align(reference, translation), c.runs) << c.comment;
  }
  // Like lengths: the run between a string lost and one added stays paired by number.
  std::vector<std::string> like(80, "Plain text of a length");
  std::vector<std::string> like_translation(80, "Schlichter Text einer Länge");
  erase_at(&like_translation, 20);
  insert_at(&like_translation, 50, std::string("Neu"));
  EXPECT_EQ(align(like, like_translation), "0/0x80");
}

// Counts that differ by far are still searched where the strings are few, and paired by
// number where the search would pass its bound.
TEST(AlignStrings, PairsByNumberBeyondItsReach) {
  std::vector<std::string> reference;
  std::vector<std::string> translation;
  make_pair(300, &reference, &translation);
  translation.erase(translation.begin() + 100, translation.begin() + 200);
  const StringAlignment cut = align_strings(traits_of(reference), traits_of(translation));
  EXPECT_TRUE(cut.searched);
  EXPECT_EQ(runs_of(cut), "0/0x100 200/100x100");
  const std::vector<StringTraits> many(1000000, StringTraits{1, 0, 0, 0, 0, 0});
  const std::vector<StringTraits> few(100, StringTraits{1, 0, 0, 0, 0, 0});
  const StringAlignment far = align_strings(many, few);
  EXPECT_FALSE(far.searched);
  EXPECT_EQ(runs_of(far), "0/0x100");
  // alignment_searches tells beforehand what align_strings does, so that a caller can spare
  // the traits of sources it pairs by number.
  EXPECT_TRUE(alignment_searches(reference.size(), translation.size()));
  EXPECT_FALSE(alignment_searches(many.size(), few.size()));
  EXPECT_FALSE(alignment_searches(0, 5));
  EXPECT_FALSE(alignment_searches(5, 0));
}

// The shifted runs name the strings without a partner before each and, where the pairing by
// number or the end follows, behind it.
TEST(ShiftedRuns, NameTheStringsWithoutAPartner) {
  const StringAlignment alignment{true, {{0, 0, 479}, {479, 480, 3}, {483, 483, 509}}};
  const std::vector<ShiftedRun> shifted = shifted_runs(alignment, 992, 992);
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_EQ(shifted[0].run.translation, 480u);
  EXPECT_TRUE(shifted[0].before.in_translation);
  EXPECT_EQ(shifted[0].before.begin, 479u);
  EXPECT_EQ(shifted[0].before.count, 1u);
  EXPECT_FALSE(shifted[0].after.in_translation);
  EXPECT_EQ(shifted[0].after.begin, 482u);
  EXPECT_EQ(shifted[0].after.count, 1u);
  EXPECT_EQ(unpaired_at_end(alignment, 992, 992).count, 0u);
  // Two shifted runs in a row: the strings between them are named once, before the second.
  const StringAlignment two{true, {{0, 0, 10}, {12, 10, 5}, {18, 15, 5}}};
  const std::vector<ShiftedRun> runs = shifted_runs(two, 23, 20);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].before.count, 2u);
  EXPECT_EQ(runs[0].after.count, 0u);
  EXPECT_FALSE(runs[1].before.in_translation);
  EXPECT_EQ(runs[1].before.begin, 17u);
  EXPECT_EQ(runs[1].before.count, 1u);
  EXPECT_EQ(runs[1].after.count, 0u);
  // No shifted run: the strings at the end are the count's.
  const StringAlignment tail{true, {{0, 0, 7}}};
  EXPECT_TRUE(shifted_runs(tail, 7, 9).empty());
  const UnpairedStrings at_end = unpaired_at_end(tail, 7, 9);
  EXPECT_TRUE(at_end.in_translation);
  EXPECT_EQ(at_end.begin, 7u);
  EXPECT_EQ(at_end.count, 2u);
}

}  // namespace
