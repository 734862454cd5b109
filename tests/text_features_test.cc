// The word and number finders of the translation checks: the texts they read, with printf
// directives blanked out, and the room their callers own.
#include "text_features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ByteView view_of(const std::string& text) {
  return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The blanked bytes of `text`, each blank shown as '.'.
std::string shown(ByteView blanked) {
  std::string text(blanked.begin(), blanked.end());
  for (char& byte : text) {
    if (byte == 0x01) byte = '.';
  }
  return text;
}

TEST(FeatureText, BlanksEveryDirectiveAndNothingElse) {
  const struct {
    const char* text;
    const char* blanked;
  } cases[] = {
      {"no directive", "no directive"},   {"%s of %d", ".. of .."},
      {"%1$s and %2$d", ".... and ...."}, {"%-5.2f%% done", "........ done"},
      {"%zu files", "... files"},         {"%s%s", "...."},
      {"a lone %", "a lone %"},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    PrintfSignature parse;
    std::vector<uint8_t> room;
    const FeatureText read = feature_text(view_of(text), &parse, &room);
    EXPECT_EQ(shown(read.blanked), c.blanked) << c.text;
    EXPECT_EQ(read.text, view_of(text)) << c.text;
  }
}

// A text without a '%' is read where it stands: no copy is made, and the room is not touched.
TEST(FeatureText, ReadsATextWithoutDirectivesInPlace) {
  const std::string text = "Delete the file";
  PrintfSignature parse;
  std::vector<uint8_t> room = {'x'};
  const FeatureText read = feature_text(view_of(text), &parse, &room);
  EXPECT_EQ(read.blanked.data(), reinterpret_cast<const uint8_t*>(text.data()));
  EXPECT_EQ(room, std::vector<uint8_t>{'x'});
}

// Texts blanked in rooms of their own stay as they were made however many others are made after
// them: the reference and the translation of a pair are both held while their checks run.
TEST(FeatureText, EachRoomKeepsItsTextWhileOthersAreMade) {
  const std::vector<std::string> texts = {"%s of %d", "%d%% of %s", "%1$s %2$s", "%lu %s"};
  std::vector<PrintfSignature> parses(texts.size());
  std::vector<std::vector<uint8_t>> rooms(texts.size());
  std::vector<FeatureText> read;
  for (size_t i = 0; i < texts.size(); ++i) {
    read.push_back(feature_text(view_of(texts[i]), &parses[i], &rooms[i]));
  }
  const char* const blanked[] = {".. of ..", ".... of ..", ".... ....", "... .."};
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(shown(read[i].blanked), blanked[i]) << i;
}

// What doubled_word and compare_numbers find of a text, as one line.
struct Found {
  size_t doubled;
  size_t length;
  bool differs;
  std::string want;
  std::string have;
  size_t offset;
};

Found found_in(const std::string& reference, const std::string& translation, FeatureRoom* room) {
  PrintfSignature parses[2];
  std::vector<uint8_t> blanked[2];
  const FeatureText want = feature_text(view_of(reference), &parses[0], &blanked[0]);
  const FeatureText have = feature_text(view_of(translation), &parses[1], &blanked[1]);
  Found found{};
  found.doubled = doubled_word(have, '&', false, room, &found.length);
  const NumberDifference numbers = compare_numbers(want, have, room);
  found.differs = numbers.differs;
  found.want = numbers.want;
  found.have = numbers.have;
  found.offset = numbers.offset;
  return found;
}

bool operator==(const Found& a, const Found& b) {
  return a.doubled == b.doubled && a.length == b.length && a.differs == b.differs &&
         a.want == b.want && a.have == b.have && a.offset == b.offset;
}

// One room carried from text to text, in any order, finds what a fresh room finds for each:
// nothing of one call's words, numbers or digits is read by the next.
TEST(FeatureRoom, OneRoomAcrossTextsFindsWhatAFreshRoomFinds) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Small icons (16 x 16)", "Kleine Symbole (16 x 61)"},
      {"Page 12 of %d", "Seite 1 000 von %d"},
      {"&Save the file", "&Sichern s&ichern die Datei Datei"},
      {"1,000 files in 2 folders", "1.000 Dateien in 2 Ordnern"},
      {"Copy %s to %s", "Kopieren %s nach %s %s"},
      {"", ""},
      {"a very long word list with no number at all", "eine sehr sehr lange Liste"},
      {"Move 3 files", "3 Dateien verschieben"},
  };
  std::vector<Found> alone;
  for (const auto& pair : pairs) {
    FeatureRoom fresh;
    alone.push_back(found_in(pair.first, pair.second, &fresh));
  }
  FeatureRoom shared;
  for (size_t i = 0; i < pairs.size(); ++i) {
    for (size_t j = 0; j < pairs.size(); ++j) {
      const Found first = found_in(pairs[i].first, pairs[i].second, &shared);
      const Found second = found_in(pairs[j].first, pairs[j].second, &shared);
      EXPECT_TRUE(first == alone[i]) << pairs[i].second << " before " << pairs[j].second;
      EXPECT_TRUE(second == alone[j]) << pairs[j].second << " after " << pairs[i].second;
    }
  }
  // The figures themselves, so that the comparison above is not of nothing.
  EXPECT_EQ(alone[0].offset, 21u);
  EXPECT_EQ(alone[0].have, "61");
  EXPECT_EQ(alone[2].doubled, 9u);
  EXPECT_EQ(alone[4].doubled, SIZE_MAX);
}

}  // namespace
