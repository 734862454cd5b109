// Pairs of a reference string and its translation with the verdict compare gives them: the
// table of the printf rules and the accelerator rules, shared by their unit tests and by the
// cross-check against gettext's msgfmt.
#ifndef VLDSTRC_TESTS_TRANSLATION_PAIRS_H_
#define VLDSTRC_TESTS_TRANSLATION_PAIRS_H_

#include "printf_format.h"

// One pair of printf formats. `compare_only` marks a rule of compare's that msgfmt does not
// have, so that msgfmt accepts what compare refuses.
struct PrintfPair {
  const char* reference;
  const char* translation;
  PrintfVerdict verdict;
  bool compare_only;
};

inline constexpr PrintfPair kPrintfPairs[] = {
    // The same argument types, however they are spelled.
    {"%s", "%s", PrintfVerdict::kSame, false},
    {"%d", "%i", PrintfVerdict::kSame, false},
    {"%u", "%x", PrintfVerdict::kSame, false},
    {"%o", "%X", PrintfVerdict::kSame, false},
    {"%-5.2f", "%f", PrintfVerdict::kSame, false},  // flags, width, precision are no type
    {"%e", "%10.3G", PrintfVerdict::kSame, false},
    {"%#x", "%x", PrintfVerdict::kSame, false},
    {"%+d", "% d", PrintfVerdict::kSame, false},
    {"%'d", "%d", PrintfVerdict::kSame, false},
    {"%f", "%lf", PrintfVerdict::kSame, false},  // l changes nothing for a double
    {"%lld", "%qd", PrintfVerdict::kSame, false},
    {"%lld", "%Ld", PrintfVerdict::kSame, false},
    {"%ls", "%S", PrintfVerdict::kSame, false},
    {"%zu", "%Zu", PrintfVerdict::kSame, false},
    {"%.3s", "%s", PrintfVerdict::kSame, false},
    // %% reads no argument.
    {"100%%", "100 %%", PrintfVerdict::kSame, false},
    {"%d%%", "%d %%", PrintfVerdict::kSame, false},
    {"%%", "%s", PrintfVerdict::kDifferent, false},
    // '*' and '.*' each read an int.
    {"%*d", "%d", PrintfVerdict::kDifferent, false},
    {"%*d", "%d %d", PrintfVerdict::kSame, false},
    {"%.*s", "%s", PrintfVerdict::kDifferent, false},
    {"%.*s", "%d %s", PrintfVerdict::kSame, false},
    {"%*s", "%s %d", PrintfVerdict::kDifferent, false},
    // The size modifier is part of the type.
    {"%lu", "%u", PrintfVerdict::kDifferent, false},
    {"%u", "%lu", PrintfVerdict::kDifferent, false},
    {"%zu", "%u", PrintfVerdict::kDifferent, false},
    {"%hd", "%d", PrintfVerdict::kDifferent, false},
    {"%jd", "%lld", PrintfVerdict::kDifferent, false},
    {"%f", "%Lf", PrintfVerdict::kDifferent, false},
    {"%lc", "%c", PrintfVerdict::kDifferent, false},
    // Another kind of value.
    {"%c", "%d", PrintfVerdict::kDifferent, false},
    {"%d", "%c", PrintfVerdict::kDifferent, false},
    {"%d", "%u", PrintfVerdict::kDifferent, false},
    {"%s", "%d", PrintfVerdict::kDifferent, false},
    {"%p", "%s", PrintfVerdict::kDifferent, false},
    {"%d", "%n", PrintfVerdict::kDifferent, false},
    {"%d: %s", "%s: %d", PrintfVerdict::kDifferent, false},
    // An argument more or fewer.
    {"%s %d", "%s", PrintfVerdict::kDifferent, false},
    {"%s", "%s %s", PrintfVerdict::kDifferent, false},
    {"%s", "kein Name", PrintfVerdict::kDifferent, false},
    {"Done", "100% fertig", PrintfVerdict::kDifferent, false},  // reads as '% f', a double
    {"%d of 100%%", "%d von 100% fertig", PrintfVerdict::kDifferent, false},
    // Malformed directives.
    {"%d", "%d%", PrintfVerdict::kMalformed, false},  // '%' at the very end
    {"50%%", "50%", PrintfVerdict::kMalformed, false},
    {"Ready", "100% bereit", PrintfVerdict::kMalformed, false},  // '% b' is no conversion
    {"%d", "%5Id", PrintfVerdict::kMalformed, false},
    {"%s %s", "%2$s", PrintfVerdict::kMalformed, false},      // argument 1 is never read
    {"%1$s", "%1$s %s", PrintfVerdict::kMalformed, false},    // numbered and not
    {"%1$d", "%1$d %1$s", PrintfVerdict::kMalformed, false},  // one argument, two types
    // Numbered arguments: fine where the reference numbers its own.
    {"%1$s %2$s", "%2$s %1$s", PrintfVerdict::kSame, false},
    {"%1$s %2$d", "%2$d %1$s", PrintfVerdict::kSame, false},
    {"%1$s %2$d", "%2$s %1$d", PrintfVerdict::kDifferent, false},
    {"%1$s %2$s", "%s %s", PrintfVerdict::kSame, false},
    {"%1$s %1$s", "%1$s", PrintfVerdict::kSame, false},
    {"%1$*2$d", "%2$*1$d", PrintfVerdict::kSame, false},  // both read two ints
    {"%s %s", "%2$s %1$s", PrintfVerdict::kPositional, true},
    {"%s", "%1$s", PrintfVerdict::kPositional, true},
    // %m reads no argument either.
    {"Cannot open: %m", "Kann nicht öffnen: %m", PrintfVerdict::kSame, false},
    {"%m", "%s", PrintfVerdict::kDifferent, false},
    // A reference that is no format holds the translation to nothing.
    {"Zoom 100%", "Zoom 100 %d", PrintfVerdict::kNotFormat, false},
    {"%y", "%s", PrintfVerdict::kNotFormat, false},
    // Valid formats that xgettext takes for text (a space or 'I' flag before a word): msgfmt
    // is not asked to check them, and compare holds the translation to nothing.
    {"% of Original", "% des Originals", PrintfVerdict::kDifferent, false},
    {"80% make-up gain", "80 % Aufholverst\xC3\xA4rkung", PrintfVerdict::kDifferent, false},
    {"Error.~%Invalid selection", "Fehler.~%Ung\xC3\xBCltige Auswahl", PrintfVerdict::kMalformed,
     false},
};

// One pair for the accelerator check with '&' as the mark.
struct AcceleratorPair {
  const char* reference;
  const char* translation;
  bool error;
  bool compare_only;  // msgfmt checks only references with exactly one '&' byte
};

inline constexpr AcceleratorPair kAcceleratorPairs[] = {
    {"&Open", "Ö&ffnen", false, false},
    {"&Open", "Öffnen", true, false},
    {"&Open", "&Öff&nen", true, false},
    {"&Open", "&&Öff&nen", false, false},  // && is a literal &
    {"Save &&& Exit", "Speichern && &Ende", false, false},
    {"Save &&& Exit", "Speichern && Ende", true, true},  // msgfmt: only one '&' byte in all
    {"Open&", "&Öffnen", false, false},                  // a mark at the end counts as a mark
    {"Tom && Jerry", "Tom && Jerry", false, false},
    {"Open", "Öffnen", false, false},
    {"Open", "&Öffnen", true, true},
    {"A && B", "A & B", true, true},
    {"&A &B", "C", false, false},  // two marks: not checked
};

#endif  // VLDSTRC_TESTS_TRANSLATION_PAIRS_H_
