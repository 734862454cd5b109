/*
 * Judges whether a locale code such as pt_BR is well formed and names a listed language, and gives
 * that language's English name. A code is cut into its leading lowercase letters and the rest: the
 * rest is checked by its form alone, while the letters are looked up by binary search in a
 * constant sorted table. The form is checked before the table, so a malformed code is reported as
 * such even when its language is listed. The name lookup goes through the same check first, so
 * both public functions agree on which codes count as known. Nothing here keeps state between
 * calls.
 */
#include "language_codes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// One table row; both pointers refer to string literals, so a row stays valid for the whole run.
// Rows must stay in ascending byte order of `code`, because find_language halves the table on that
// order and could miss a misplaced row.
struct Language {
  const char* code;
  const char* name;
};

// The languages by their codes, in the order of the codes: ISO 639-1, and the ISO 639-2 and
// 639-3 codes that locales and translation teams use.
constexpr Language kLanguages[] = {
    {"aa", "Afar"}, {"ab", "Abkhazian"}, {"ace", "Achinese"}, {"af", "Afrikaans"}, {"ak", "Akan"},
    {"am", "Amharic"}, {"an", "Aragonese"}, {"ar", "Arabic"}, {"as", "Assamese"},
    {"ast", "Asturian"}, {"av", "Avaric"}, {"ay", "Aymara"}, {"az", "Azerbaijani"},
    {"ba", "Bashkir"}, {"be", "Belarusian"}, {"bem", "Bemba"}, {"ber", "Berber"},
    {"bg", "Bulgarian"}, {"bi", "Bislama"}, {"bm", "Bambara"}, {"bn", "Bengali"},
    {"bo", "Tibetan"}, {"br", "Breton"}, {"brx", "Bodo"}, {"bs", "Bosnian"}, {"byn", "Bilin"},
    {"ca", "Catalan"}, {"ce", "Chechen"}, {"ch", "Chamorro"}, {"ckb", "Central Kurdish"},
    {"co", "Corsican"}, {"cr", "Cree"}, {"crh", "Crimean Tatar"}, {"cs", "Czech"},
    {"csb", "Kashubian"}, {"cu", "Church Slavic"}, {"cv", "Chuvash"}, {"cy", "Welsh"},
    {"da", "Danish"}, {"de", "German"}, {"doi", "Dogri"}, {"dsb", "Lower Sorbian"},
    {"dv", "Divehi"}, {"dz", "Dzongkha"}, {"ee", "Ewe"}, {"el", "Greek"}, {"en", "English"},
    {"eo", "Esperanto"}, {"es", "Spanish"}, {"et", "Estonian"}, {"eu", "Basque"},
    {"fa", "Persian"}, {"ff", "Fulah"}, {"fi", "Finnish"}, {"fil", "Filipino"}, {"fj", "Fijian"},
    {"fo", "Faroese"}, {"fr", "French"}, {"fur", "Friulian"}, {"fy", "Western Frisian"},
    {"ga", "Irish"}, {"gd", "Scottish Gaelic"}, {"gez", "Geez"}, {"gl", "Galician"},
    {"gn", "Guarani"}, {"gu", "Gujarati"}, {"gv", "Manx"}, {"ha", "Hausa"}, {"haw", "Hawaiian"},
    {"he", "Hebrew"}, {"hi", "Hindi"}, {"hne", "Chhattisgarhi"}, {"ho", "Hiri Motu"},
    {"hr", "Croatian"}, {"hsb", "Upper Sorbian"}, {"ht", "Haitian"}, {"hu", "Hungarian"},
    {"hy", "Armenian"}, {"hz", "Herero"}, {"ia", "Interlingua"}, {"id", "Indonesian"},
    {"ie", "Interlingue"}, {"ig", "Igbo"}, {"ii", "Sichuan Yi"}, {"ik", "Inupiaq"}, {"io", "Ido"},
    {"is", "Icelandic"}, {"it", "Italian"}, {"iu", "Inuktitut"}, {"ja", "Japanese"},
    {"jv", "Javanese"}, {"ka", "Georgian"}, {"kab", "Kabyle"}, {"kg", "Kongo"}, {"ki", "Kikuyu"},
    {"kj", "Kuanyama"}, {"kk", "Kazakh"}, {"kl", "Kalaallisut"}, {"km", "Central Khmer"},
    {"kn", "Kannada"}, {"ko", "Korean"}, {"kok", "Konkani"}, {"kr", "Kanuri"}, {"ks", "Kashmiri"},
    {"ku", "Kurdish"}, {"kv", "Komi"}, {"kw", "Cornish"}, {"ky", "Kirghiz"}, {"la", "Latin"},
    {"lb", "Luxembourgish"}, {"lg", "Ganda"}, {"li", "Limburgan"}, {"lij", "Ligurian"},
    {"ln", "Lingala"}, {"lo", "Lao"}, {"lt", "Lithuanian"}, {"lu", "Luba-Katanga"},
    {"lv", "Latvian"}, {"mai", "Maithili"}, {"mg", "Malagasy"}, {"mh", "Marshallese"},
    {"mi", "Maori"}, {"mk", "Macedonian"}, {"ml", "Malayalam"}, {"mn", "Mongolian"},
    {"mni", "Manipuri"}, {"mr", "Marathi"}, {"ms", "Malay"}, {"mt", "Maltese"}, {"my", "Burmese"},
    {"na", "Nauru"}, {"nb", "Norwegian Bokmal"}, {"nd", "North Ndebele"}, {"nds", "Low German"},
    {"ne", "Nepali"}, {"ng", "Ndonga"}, {"nl", "Dutch"}, {"nn", "Norwegian Nynorsk"},
    {"no", "Norwegian"}, {"nr", "South Ndebele"}, {"nso", "Northern Sotho"}, {"nv", "Navajo"},
    {"ny", "Chichewa"}, {"oc", "Occitan"}, {"oj", "Ojibwa"}, {"om", "Oromo"}, {"or", "Oriya"},
    {"os", "Ossetian"}, {"pa", "Panjabi"}, {"pap", "Papiamento"}, {"pi", "Pali"}, {"pl", "Polish"},
    {"ps", "Pushto"}, {"pt", "Portuguese"}, {"qu", "Quechua"}, {"rm", "Romansh"}, {"rn", "Rundi"},
    {"ro", "Romanian"}, {"ru", "Russian"}, {"rw", "Kinyarwanda"}, {"sa", "Sanskrit"},
    {"sah", "Yakut"}, {"sat", "Santali"}, {"sc", "Sardinian"}, {"sco", "Scots"}, {"sd", "Sindhi"},
    {"se", "Northern Sami"}, {"sg", "Sango"}, {"shn", "Shan"}, {"si", "Sinhala"}, {"sk", "Slovak"},
    {"sl", "Slovenian"}, {"sm", "Samoan"}, {"sn", "Shona"}, {"so", "Somali"}, {"sq", "Albanian"},
    {"sr", "Serbian"}, {"ss", "Swati"}, {"st", "Southern Sotho"}, {"su", "Sundanese"},
    {"sv", "Swedish"}, {"sw", "Swahili"}, {"szl", "Silesian"}, {"ta", "Tamil"}, {"te", "Telugu"},
    {"tg", "Tajik"}, {"th", "Thai"}, {"ti", "Tigrinya"}, {"tig", "Tigre"}, {"tk", "Turkmen"},
    {"tl", "Tagalog"}, {"tn", "Tswana"}, {"to", "Tonga"}, {"tok", "Toki Pona"}, {"tr", "Turkish"},
    {"ts", "Tsonga"}, {"tt", "Tatar"}, {"tw", "Twi"}, {"ty", "Tahitian"}, {"ug", "Uighur"},
    {"uk", "Ukrainian"}, {"ur", "Urdu"}, {"uz", "Uzbek"}, {"ve", "Venda"}, {"vi", "Vietnamese"},
    {"vo", "Volapuk"}, {"wa", "Walloon"}, {"wal", "Wolaytta"}, {"wo", "Wolof"}, {"xh", "Xhosa"},
    {"yi", "Yiddish"}, {"yo", "Yoruba"}, {"yue", "Yue Chinese"}, {"za", "Zhuang"},
    {"zgh", "Standard Moroccan Tamazight"}, {"zh", "Chinese"}, {"zu", "Zulu"},
};

// These tests compare ASCII ranges directly, so the result does not depend on the C locale, and a
// byte of a multibyte UTF-8 character fails all three.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The language part of `code`: its leading lowercase letters.
std::string language_part(const std::string& code) {
  // Stops at the first other character: "pt_BR" gives "pt", "PT" gives an empty string, and
  // "english" gives all seven letters, which the caller then refuses by length.
  size_t letters = 0;
  while (letters < code.size() && is_lower(code[letters])) ++letters;
  return code.substr(0, letters);
}

// Whether `rest`, what follows the language, is a territory and a variant, each optional.
bool is_territory_and_variant(const std::string& rest) {
  // `at` marks how much of `rest` has been accepted; each optional part moves it on, and an empty
  // `rest` passes with it still at 0.
  size_t at = 0;
  if (at < rest.size() && (rest[at] == '_' || rest[at] == '-')) {
    ++at;
    size_t end = at;
    while (end < rest.size() && (is_upper(rest[end]) || is_digit(rest[end]))) ++end;
    // Takes the whole run of capitals and digits before judging it, so "_BRA" is refused as three
    // letters instead of being accepted as "BR" with a remainder.
    const std::string territory = rest.substr(at, end - at);
    // Two capitals, as in "_BR", or three digits, as in "-419"; a mixture such as "_B1" fits
    // neither, nor does a separator with nothing behind it.
    const bool letters = territory.size() == 2 && is_upper(territory[0]) && is_upper(territory[1]);
    const bool digits = territory.size() == 3 && is_digit(territory[0]) &&
                        is_digit(territory[1]) && is_digit(territory[2]);
    if (!letters && !digits) return false;
    at = end;
  }
  if (at < rest.size() && rest[at] == '@') {
    ++at;
    // An "@" must be followed by at least one character, all of them lowercase letters or digits:
    // "@latin" passes, "@" and "@Latin" do not.
    if (at == rest.size()) return false;
    for (; at < rest.size(); ++at) {
      if (!is_lower(rest[at]) && !is_digit(rest[at])) return false;
    }
  }
  // Anything left over makes the code malformed, such as the ".UTF-8" of "_BR.UTF-8".
  return at == rest.size();
}

// Returns the row whose code equals `language` exactly, or null; the row belongs to the static
// table and is not to be freed.
const Language* find_language(const std::string& language) {
  const Language* found = std::lower_bound(
      std::begin(kLanguages), std::end(kLanguages), language,
      [](const Language& entry, const std::string& code) { return entry.code < code; });
  // lower_bound gives the first row not below the key, which need not match: "fx" lands on "fy". A
  // key above every row, such as "zz", gives the end, so that is tested before the row is read.
  return found != std::end(kLanguages) && language == found->code ? found : nullptr;
}

}  // namespace

// The length test comes first and the table last: "e" and "zh-Hans" are malformed, while "xx_YY"
// has a good form but no row and is an unknown language.
LanguageCode check_language_code(const std::string& code) {
  const std::string language = language_part(code);
  if (language.size() < 2 || language.size() > 3 ||
      !is_territory_and_variant(code.substr(language.size()))) {
    return LanguageCode::kMalformed;
  }
  return find_language(language) != nullptr ? LanguageCode::kKnown
                                            : LanguageCode::kUnknownLanguage;
}

// Territory and variant do not affect the name, so "pt_BR" and "pt" both give "Portuguese". A
// malformed code and an unknown language both give an empty string; a caller that must tell them
// apart needs check_language_code.
std::string language_name(const std::string& code) {
  if (check_language_code(code) != LanguageCode::kKnown) return "";
  const Language* found = find_language(language_part(code));
  return found != nullptr ? found->name : "";
}
