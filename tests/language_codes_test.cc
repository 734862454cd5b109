// The language codes that --language and the PO header's Language take: an ISO 639 language,
// a territory and a variant, and the English names that the header's Language-Team gets.
#include <gtest/gtest.h>

#include <string>

#include "language_codes.h"

namespace {

// Runs one table of codes through check_language_code and language_name together. Form and
// language are judged apart: "zz_ZZ@bogus" has a well-formed territory and variant, so it is
// unknown and not malformed, while "de_DEU" is malformed although "de" is known. A territory may
// be three digits, as in "es_419", but not three letters.
TEST(LanguageCodes, KnowsTheLanguagesOfIso639InTheFormsLocalesWrite) {
  const struct {
    const char* code;
    LanguageCode check;
    // Empty for every row that is not kKnown.
    const char* name;
  } kCases[] = {
      {"de", LanguageCode::kKnown, "German"},
      {"pt_BR", LanguageCode::kKnown, "Portuguese"},
      {"pt-BR", LanguageCode::kKnown, "Portuguese"},
      {"sr@latin", LanguageCode::kKnown, "Serbian"},
      {"ca_ES@valencia", LanguageCode::kKnown, "Catalan"},
      {"es_419", LanguageCode::kKnown, "Spanish"},
      {"ast", LanguageCode::kKnown, "Asturian"},
      {"zh_CN", LanguageCode::kKnown, "Chinese"},
      {"zu", LanguageCode::kKnown, "Zulu"},
      {"aa", LanguageCode::kKnown, "Afar"},
      {"zz", LanguageCode::kUnknownLanguage, ""},
      {"zz_ZZ@bogus", LanguageCode::kUnknownLanguage, ""},
      {"qqq", LanguageCode::kUnknownLanguage, ""},
      {"armenian", LanguageCode::kMalformed, ""},
      {"", LanguageCode::kMalformed, ""},
      {"d", LanguageCode::kMalformed, ""},
      {"DE", LanguageCode::kMalformed, ""},
      {"de_de", LanguageCode::kMalformed, ""},
      {"de_", LanguageCode::kMalformed, ""},
      {"de_DEU", LanguageCode::kMalformed, ""},
      {"de@", LanguageCode::kMalformed, ""},
      {"de.UTF-8", LanguageCode::kMalformed, ""},
      {"de_DE@Euro", LanguageCode::kMalformed, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(check_language_code(c.code), c.check) << c.code;
    // Also asked for codes that failed the check, the empty one included: the name must then come
    // back empty.
    EXPECT_EQ(language_name(c.code), c.name) << c.code;
  }
}

}  // namespace
