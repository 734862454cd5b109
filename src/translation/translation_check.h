// The checks of a translated source against its reference: each pair of strings, and what of
// a string its translation keeps, which the strings are lined up by. Pure: strings in, findings
// out.
#ifndef VLDSTRC_TRANSLATION_CHECK_H_
#define VLDSTRC_TRANSLATION_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"
#include "printf_format.h"
#include "source_check.h"
#include "text_encoding.h"
#include "text_features.h"

// Every check, by its name, in the order a pair's findings come in. count to encoding find
// errors, the rest warnings.
enum class TranslationCheck : uint8_t {
  kCount,        // the strings line up: as many in both, none shifted onto another's place
  kPrintf,       // the same printf arguments
  kAccelerator,  // the accelerator mark kept, and none added
  kShortcut,     // the same shortcut behind the first tab, or the same tabs between columns
  kNewlines,     // the same newlines
  kNul,          // no escape that gives a 0x00 byte, which ends the string in the table
  kEncoding,     // only text of the encoding given
  kUtf8,         // no UTF-8 in a translation held in a single-byte encoding
  kBom,          // no UTF-8 byte-order mark at the start of a source
  kWhitespace,   // the same spaces at the start and the end
  kPunctuation,  // the same final punctuation
  kSpacing,      // no doubled space added
  kEmpty,        // not empty where the reference has text
  kLength,       // not more than three times as long
  kEscapes,      // what check warns about in the translation's line, one finding a line
  kDoubledWord,  // no word written twice in a row
  kNumbers,      // the reference's numbers kept
  kUrls,         // the reference's URLs and e-mail addresses kept
};

constexpr size_t kTranslationCheckCount = 18;

// The name of a check as --only, --skip and the findings spell it.
const char* translation_check_name(TranslationCheck check);

// True for the checks whose findings are errors, false for warnings, as the table of checks
// says for compare.
bool translation_check_is_error(TranslationCheck check);

// True for a finding that is an error: one of an error check, but for the kinds that are
// warnings of their check (another count of newlines inside texts that begin and end alike, a
// modifier word the language's table does not know, a conversion where the reference is no
// format, an accelerator mark where the reference has none).
struct TranslationFinding;
bool translation_finding_is_error(const TranslationFinding& finding);

// A set of checks, one bit each, bit N for the check of value N.
using CheckSet = uint32_t;

constexpr CheckSet kAllChecks = (CheckSet{1} << kTranslationCheckCount) - 1;

// The bit of one check.
CheckSet check_bit(TranslationCheck check);

// Reads the set named by a comma-separated list like "printf,accelerator" into `checks`; false
// at the first name that is no check, which is stored in `bad_name` ("" for an empty name).
bool parse_check_list(const std::string& list, CheckSet* checks, std::string* bad_name);

// What the checks are asked to do.
struct CompareSettings {
  CheckSet checks = kAllChecks;
  uint8_t accelerator = '&';  // the byte that marks the next character as the accelerator
  const TextEncoding* encoding = nullptr;  // the encoding the strings are in, if one is given
  PunctuationRules punctuation = punctuation_rules("", nullptr);  // the translation's marks
  std::string language = "";  // the translation's language code, "" when none is given
  KeyboardNames keyboard = keyboard_names("", nullptr);  // the names of its keyboards' keys
};

// One pair of strings: both decoded, and the translation as its line spells it, for the checks
// that look at the spelling.
struct StringPair {
  uint32_t number;            // the string's number, from 0
  ByteView reference;         // decoded
  ByteView translation;       // decoded
  ByteView spelling;          // the translation's string_text, before decoding
  bool cut_by_nul;            // a NUL byte in the line ended the string early
  bool split_before = false;  // the line is the rest of one the compiler split at its length
};

// Marks a finding about a string as a whole rather than one place in it.
constexpr size_t kWholeString = SIZE_MAX;

// What a finding found, one kind for each thing a check can object to.
enum class TranslationKind : uint8_t {
  kPrintf,                   // the arguments differ: `comparison` says how
  kPrintfWithoutFormat,      // `have` arguments, the first read by the directive `have_text`, where
                             // the reference is no format; a warning
  kAcceleratorLost,          // no mark where the reference has one
  kAcceleratorLostLiteral,   // the same, where the reference's mark stands before a space or at
                             // the end, so that it most likely means the literal character
  kAcceleratorExtra,         // `have` marks where the reference has one
  kAcceleratorAdded,         // a mark where the reference has none; a warning: the item gains
                             // a key, which at most clashes with another's
  kAcceleratorAddedLiteral,  // the same before a space or at the end ("Tom & Jerry"), where it
                             // marks no letter and the character meant is not shown; an error
  kShortcutLost,             // no tab; `want_text` is the reference's, from its first tab on
  kShortcutAdded,            // `have_text`, from the first tab on, where the reference has no tab
  kShortcutChanged,          // `have_text` where the reference has `want_text`, each from its tab
  kShortcutModifier,         // the same key, behind the modifier `have_text` that is no name of the
                             // reference's `want_text` the language's keyboards are known to print;
                             // a warning
  kColumnTabs,               // `have` tabs where the reference has `want`
  kNewlineCount,             // `have` newlines where the reference has `want`, both texts beginning
                             // and ending alike; a warning
  kNewlinesAtStart,          // `have` leading newlines where the reference has `want`
  kNewlinesAtEnd,            // `have` trailing newlines where the reference has `want`
  kNulsLost,                 // `have` 0x00 bytes, fewer than the reference's `want`
  kNulEscape,                // `line` is an escape that gives 0x00; `more` others, `want` as above
  kSpacesAtStart,            // `have` leading spaces where the reference has `want`
  kSpacesAtEnd,              // `have` trailing spaces where the reference has `want`
  kPunctuation,              // ends in the mark `have_text` where the reference ends in `want_text`
  kDoubledSpaces,            // `have` doubled spaces inside the text where the reference has `want`
  kEmpty,                    // empty where the reference has text
  kBlank,                    // only spaces, tabs or newlines where the reference has text
  kLength,                   // `have` characters, more than three times the reference's `want`
  kSplitLine,       // the line is the rest of one split at its length; `more` other warnings
  kLineWarning,     // `line` is what check warns about; `more` other warnings in the line
  kCutByNul,        // a NUL byte ends the line's string; `more` other warnings
  kNotInEncoding,   // `line` is check's finding of a byte that is no text in the encoding
  kUtf8InEightBit,  // `line` is check's finding of UTF-8 in a single-byte encoding
  kBackslashTrail,  // `line` is check's finding of a character of a double-byte encoding whose
                    // second byte the compiler reads as a backslash; `more` others like it
  kByteOrderMark,   // the translation starts with a UTF-8 byte-order mark
  kReferenceByteOrderMark,  // the reference starts with one
  kDoubledWord,             // the word `have_text` twice in a row
  kNumberLost,              // no `want_text`, a number of the reference
  kNumberChanged,           // `have_text` where the reference has the number `want_text`
  kAddressLost,             // no `want_text`, a URL or e-mail address of the reference
  kAddressChanged,          // `have_text` where the reference has the address `want_text`
};

// One finding: which check, where in the translation's spelling (an offset into
// StringPair::spelling, or kWholeString), what it found and the figures its kind names.
struct TranslationFinding {
  TranslationCheck check;
  TranslationKind kind;
  size_t spelling_offset;
  size_t have = 0;                 // the translation's count
  size_t want = 0;                 // the reference's count
  std::vector<uint8_t> have_text;  // the translation's shortcut or final punctuation
  std::vector<uint8_t> want_text;  // the reference's
  uint8_t accelerator = 0;         // the accelerator mark of the settings
  uint32_t number = 0;             // the string's number
  CheckFinding line{};             // the finding of check behind kNulEscape and kLineWarning
  size_t more = 0;                 // the further findings of the line that this one stands for
  PrintfComparison comparison{};   // how the arguments differ, for kPrintf
};

// The room the checks of a pair work in, owned by the caller: one kept across a loop over
// many pairs spares each pair the allocations of its parses and lists. Nothing a finding
// depends on carries over from one pair to the next: each pair starts every part it uses
// afresh, and no finding views it.
struct PairScratch {
  PrintfSignature reference_parse;
  PrintfSignature translation_parse;
  std::vector<uint8_t> reference_blanked;  // the reference with its directives blanked out
  std::vector<uint8_t> translation_blanked;
  FeatureRoom features;
  std::vector<CheckFinding> line_found;  // what check finds in the translation's line
  std::vector<uint8_t> line_decoded;
};

// The findings of every check in `settings` on one pair, in the order of the checks, worked
// out in `scratch`. An empty translation of a non-empty string gets only the empty and escapes
// warnings: it reads no argument and shows nothing, so every other check would only restate
// that.
std::vector<TranslationFinding> check_pair(const StringPair& pair, const CompareSettings& settings,
                                           PairScratch* scratch);

// The same in room of its own, for a pair or two; a loop over many keeps one PairScratch.
std::vector<TranslationFinding> check_pair(const StringPair& pair, const CompareSettings& settings);

// The offset in `spelling` of the construct that decodes to the byte `decoded_offset` of its
// string; kWholeString stays kWholeString.
size_t spelling_offset_of(ByteView spelling, size_t decoded_offset);

// What of a string its translation keeps, as the checks compare it: its printf arguments, its
// accelerator marks and its shortcut (or the number of tabs between its columns), as one key
// that is equal for a string and its faithful translation; "" when it has none. `parse` is
// the caller's room for the parse of the text's directives.
std::string kept_marks(ByteView text, uint8_t accelerator, PrintfSignature* parse);

// The same in room of its own, for a string or two.
std::string kept_marks(ByteView text, uint8_t accelerator);

// The final punctuation the punctuation check compares: "...", ".", ":", "?", "!" or "".
std::string final_punctuation_of(ByteView text);

// True when the translation is the reference's own text, and that text has a letter in it, so
// that it was most likely left untranslated rather than meant to stay the same ("%s", "...").
bool is_untranslated(ByteView reference, ByteView translation);

// The figures of the summary line.
struct CompareTotals {
  uint32_t compared;
  uint32_t errors;
  uint32_t warnings;
  uint32_t untranslated;
};

#endif  // VLDSTRC_TRANSLATION_CHECK_H_
