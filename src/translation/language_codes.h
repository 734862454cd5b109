// The language codes that translations are named by, as gettext's Language header field and
// locale names write them: an ISO 639 language (the two-letter codes, and the three-letter ones
// that locales use for a language without a two-letter code), then, where given, a territory
// behind '_' or '-' (two capital letters of ISO 3166, or three digits of UN M.49: es_419) and
// a variant behind '@' (letters and digits: sr@latin, ca@valencia).
#ifndef VLDSTRC_LANGUAGE_CODES_H_
#define VLDSTRC_LANGUAGE_CODES_H_

#include <string>

enum class LanguageCode {
  kKnown,            // a language of the table, in the form above
  kMalformed,        // not of that form
  kUnknownLanguage,  // of that form, but no language of the table
};

LanguageCode check_language_code(const std::string& code);

// The English name of the code's language ("German" for de_AT), or "" for a code that is not
// kKnown.
std::string language_name(const std::string& code);

#endif  // VLDSTRC_LANGUAGE_CODES_H_
