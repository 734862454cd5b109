/*
 * Holds a constant table of checks and answers two questions about it: which row an id has under a
 * command, and how severe that row is. An id alone does not name a row, because several ids occur
 * twice with different command bits, so a lookup needs both the id and the command. The severity
 * lookup goes through the row lookup and adds a fallback for a pair that has no row. Nothing here
 * changes at run time and no call has to come before another.
 */
#include "check_table.h"

#include <cstring>

// The table's last row takes its id from this array, so code that reports under the name and the
// row it looks up cannot drift apart in spelling. The extern declaration in the header gives the
// const array external linkage; without it the array would be local to this file.
const char kAcceptCheckName[] = "accept";
// Its row carries the bits for compare and update but not for import, so looking this name up with
// kForImport gives nullptr.
const char kIdenticalCheckName[] = "identical";

namespace {

// Severity is a scoped enum, whose values need their prefix; these short names keep the rows
// readable and stay local to this file.
constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;
constexpr Severity kNote = Severity::kNote;
// The bits are 2 | 4 | 8 = 14, so a row marked with it is found under any one of the three
// commands but not under check, whose bit is 1. That is what lets check have a row of its own for
// ids such as nul, encoding, utf8 and bom.
constexpr uint8_t kPair = kForCompare | kForImport | kForUpdate;  // the checks of pairs
// The bits are 4 | 8 = 12. Rows that concern import alone, such as fuzzy or missing, use
// kForImport instead and are not found for update.
constexpr uint8_t kPo = kForImport | kForUpdate;  // what the po commands find in a PO file

}  // namespace

// Rows are filled by position: id, commands, severity, description, help. The last two are both
// strings, so swapping them still compiles. A comma lost between them also compiles: the two
// literals merge into one description and help becomes nullptr. The untranslated row leaves out a
// comma on purpose, to join two literals into one description. Two rows may share an id only if
// their command bits do not overlap, since a lookup stops at the first match and would never reach
// the second. The accept row has 1 | 2 | 12 = 15, every command bit, so a new command must be
// added there too.
const CheckRule kCheckTable[] = {
    // check: the constructs of a source.
    {"nul", kForCheck, kError,
     "no escape that gives a 0x00 byte, which ends the string for the table's readers",
     "an escape that gives a 0x00 byte (\\0, \\x00, \\256): the table keeps\n"
     "it, but its readers end the string there and number the rest one higher"},
    {"encoding", kForCheck, kError, "only bytes that are text in the encoding given (--encoding)",
     "with --encoding, a byte that is no text in it, or a C1 control there,\n"
     "or a character of CP932, CP936 or CP950 whose second byte, 0x5C, the\n"
     "compiler reads as a backslash"},
    {"hex-escape", kForCheck, kWarning, "\\x takes one or two hex digits, and needs one",
     "\\x with a third hex digit behind it, which is a character of its own,\n"
     "or \\x without a digit, which is the letter x"},
    {"decimal-escape", kForCheck, kWarning,
     "\\NNN is decimal, takes at most three digits and wraps above 255",
     "\\NNN is decimal (\\101 is 0x65, not octal 'A'), over 255 it wraps, and\n"
     "a fourth digit is a character of its own"},
    {"backslash", kForCheck, kWarning, "a backslash that makes no escape is kept as it stands",
     "a backslash before a letter or byte that makes no escape (\\q, \\N), or\n"
     "at the end of the line: the compiler keeps both"},
    {"lone-cr", kForCheck, kWarning, "a CR without LF stays in the string",
     "a CR without LF, which stays in the string as 0x0D"},
    {"end-marker", kForCheck, kWarning, "a 0x1A before the file's last byte stays in the string",
     "a 0x1A (Ctrl-Z) before the file's last byte, which stays in the string"},
    {"line-length", kForCheck, kWarning,
     "a line longer than the compiler reads is split into two strings",
     "a line longer than 8191 bytes: the compiler splits it, and every later\n"
     "string moves up one"},
    {"nul-byte", kForCheck, kWarning, "a NUL byte ends the string and drops the rest of the line",
     "a NUL byte in a line: the string ends there, the rest of the line is\n"
     "dropped"},
    {"string-count", kForCheck, kWarning, "the source holds as many strings as the product reads",
     "a string count other than the product's, at the first string too many\n"
     "or at the last line"},
    {"bom", kForCheck, kWarning,
     "no UTF-8 byte-order mark at the start, which the compiler keeps as text",
     "a UTF-8 byte-order mark at the start, whose bytes EF BB BF the compiler\n"
     "keeps as the start of string 0"},
    {"ampersand", kForCheck, kWarning, "no '&' before a space or at the end, which marks no letter",
     "an '&' before a space or at the end of a string (\"Black & White\"): the\n"
     "product takes the space for the accelerator; a literal '&' is '&&'"},
    {"utf8", kForCheck, kWarning, "no UTF-8 in a single-byte encoding (--encoding)",
     "with a single-byte --encoding, a string of UTF-8 (a translation saved\n"
     "in the wrong encoding)"},
    {"not-utf8", kForCheck, kNote, "bytes that are not UTF-8 (a note)",
     "bytes that are not UTF-8, one note a line, where no --encoding is given"},

    // compare and po import: the checks of each pair of strings, in the order a pair's
    // findings come in.
    {"count", kPair, kError, "both sources hold the same number of strings",
     "the strings line up: as many in both, and none shifted. Strings are\n"
     "lined up by their printf arguments, accelerator, shortcut, newlines,\n"
     "final punctuation, digits, untranslated text and length; each run\n"
     "that fits the reference only shifted is named with both ends\n"
     "(\"strings 101 to 400 of the translation fit the reference's 100 to\n"
     "399\"), and the other checks pair the strings as they line up. Plain\n"
     "texts of like lengths fit anything: a shift among them alone cannot\n"
     "be seen"},
    {"printf", kPair, kError, "the same printf arguments of the same types in the same order",
     "where the reference is a format, as xgettext decides it ('% of' and\n"
     "'100% done' are text): the same printf arguments of the same types in\n"
     "the same order, no malformed conversion (%d von 100% fertig reads\n"
     "'% f'), and no numbered one (%1$s) unless the reference numbers its\n"
     "own; a conversion where the reference is no format is a warning"},
    {"accelerator", kPair, kError,
     "one accelerator mark where the reference has one, none where it has none",
     "one & where the reference has one (&& is a literal &); one where it\n"
     "has none is a warning, but an error before a space or at the end"},
    {"shortcut", kPair, kError,
     "the reference's shortcut behind the first tab, and the tabs of its columns",
     "the tab and the key of the shortcut behind it (\\tAlt+F5), and the same\n"
     "modifiers in any order; modifiers and keys may be named as the\n"
     "keyboards of --language print them (Strg, Umschalt, Entf; Maj, Suppr),\n"
     "a modifier word no table knows is a warning; a second column behind\n"
     "the tab (a description) keeps its tabs"},
    {"newlines", kPair, kError, "as many newlines at the start and at the end",
     "as many at the start and at the end; another number inside a text\n"
     "that begins and ends alike is a warning"},
    {"nul", kPair, kError,
     "no escape that gives a 0x00 byte, which ends the string for the table's readers",
     "no escape that gives a 0x00 byte (\\0, \\x00, \\256): the table keeps it,\n"
     "but its readers end the string there and number the rest one higher"},
    {"encoding", kPair, kError, "only bytes that are text in the encoding given (--encoding)",
     "with --encoding, no byte that is no text in it (nor a C1 control),\n"
     "and in CP932, CP936 and CP950 no character whose second byte, 0x5C,\n"
     "the compiler reads as a backslash"},
    {"utf8", kPair, kWarning, "no UTF-8 in a translation held in a single-byte encoding",
     "with a single-byte --encoding, a translation of UTF-8 where the\n"
     "reference is ASCII (&Schlie\\xC3\\x9Fen in ISO-8859-1)"},
    {"bom", kPair, kWarning, "no UTF-8 byte-order mark at the start of a source",
     "a UTF-8 byte-order mark at the start of either source"},
    {"whitespace", kPair, kWarning, "the spaces at the start and at the end kept",
     "spaces at the start or the end added or lost"},
    {"punctuation", kPair, kWarning, "the same final punctuation",
     "the final . : ? ! or ... changed, of the text before the tab where a\n"
     "shortcut follows it, else of the whole text"},
    {"spacing", kPair, kWarning, "no doubled space added", "a doubled space added"},
    {"empty", kPair, kWarning, "no empty translation of a string with text",
     "an empty translation, or one of spaces, of a string with text"},
    {"length", kPair, kWarning, "not more than three times as many characters as the reference",
     "more than three times as many characters as the reference"},
    {"escapes", kPair, kWarning, "what vldstr check warns about in the translation's line",
     "what 'vldstr check' warns about in the translation's line"},
    {"doubled-word", kPair, kWarning, "no word written twice in a row",
     "the same word twice in a row, where the reference has none"},
    {"numbers", kPair, kWarning, "the reference's numbers kept",
     "a number of the reference lost or changed"},
    {"urls", kPair, kWarning, "the reference's URLs and e-mail addresses kept",
     "a URL or e-mail address of the reference lost or changed"},

    // compare alone.
    {kIdenticalCheckName, kForCompare | kForUpdate, kNote,
     "a string left identical to the reference (a note, listed with --list-identical)",
     "with --list-identical, each string left identical to the reference"},

    // po import and update: what they find in the PO file, and the strings import leaves.
    {"po-syntax", kPo, kError, "the PO file is one the reader accepts",
     "a PO file the reader does not accept: a bad escape, a missing quote,\n"
     "plural forms, a second header"},
    {"header-encoding", kPo, kError, "the PO header names an encoding that can be used",
     "a PO header whose charset or X-Veldra-Encoding names no encoding that\n"
     "can be used (a warning where --encoding overrides it)"},
    {"line-length", kForImport, kError, "a translation fits on one source line",
     "a translation too long for one source line"},
    {"unmatched", kPo, kWarning, "every message of the PO file matches a string",
     "a message of the PO file that matches no string: import ignores it (an error where it\n"
     "has a translation, which would be lost), update keeps it as an obsolete message"},
    {"empty-reference", kForImport, kWarning, "a string empty in the reference has no message",
     "a string empty in the reference, which keeps empty"},
    {"untranslated", kForImport, kNote,
     "a string left at the reference's text: its msgstr is empty (a note, listed with "
     "--list-untranslated)",
     "with --list-untranslated, a string whose msgstr is empty"},
    {"fuzzy", kForImport, kNote,
     "a string left at the reference's text: its message is fuzzy (a note)",
     "with --list-untranslated, a string whose message is fuzzy"},
    {"fuzzy-used", kForImport, kNote, "a string whose fuzzy translation was used (a note)",
     "with --list-untranslated and --use-fuzzy, a string whose fuzzy\n"
     "translation was used"},
    {"missing", kForImport, kNote, "a string that the PO file lacks (a note)",
     "with --list-untranslated, a string that the PO file lacks"},
    {"failed", kForImport, kNote, "a string kept at the reference's text for its errors (a note)",
     "with --list-untranslated and --keep-failing, a string kept at the\n"
     "reference's text for its errors"},

    // Every command with --accept.
    {kAcceptCheckName, kForCheck | kForCompare | kPo, kWarning,
     "an accepted finding that no longer occurs (a warning)",
     "a line of the --accept file that no finding met, which can go"},
};

// The header declares the table without a bound, so other files cannot take its sizeof and need
// this count to walk it. It has to stand behind the table's definition, where the bound is known,
// and it follows added or removed rows by itself.
const size_t kCheckTableSize = sizeof kCheckTable / sizeof kCheckTable[0];

// Walks the rows from the top and returns a pointer into the table itself, which stays valid for
// the whole run and is not the caller's to free. Pass a single command bit: with several, the
// first row sharing any of them wins, so nul with 1 | 4 gives check's row and hides import's.
const CheckRule* find_check_rule(const char* id, uint8_t command) {
  for (const CheckRule& rule : kCheckTable) {
    // Both conditions are needed. For line-length with kForImport, check's row comes first, but 1
    // & 4 is 0, so it is passed over and the later row with bit 4 is returned. The id must match
    // exactly, case included, and must not be null, since strcmp reads it.
    if ((rule.commands & command) != 0 && std::strcmp(rule.id, id) == 0) return &rule;
  }
  // Reached for an unknown id and also for a known one under the wrong command: fuzzy with
  // kForCompare ends here, as 4 & 2 is 0. Callers must test for it before they use the row.
  return nullptr;
}

// The answer depends on the command as well as the id: line-length is a warning under kForCheck
// and an error under kForImport. It is the row's one fixed level, so printf gives kError even for
// the cases its help text calls a warning.
Severity check_rule_severity(const char* id, uint8_t command) {
  const CheckRule* rule = find_check_rule(id, command);
  // A pair without a row gets the highest severity, so a misspelled id or a forgotten command bit
  // shows up as an error instead of passing as a note. Asking for fuzzy under kForCheck therefore
  // gives kError, although its import row says kNote.
  return rule == nullptr ? Severity::kError : rule->severity;
}
