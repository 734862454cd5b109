// The bridge between sources and PO files, on bytes in memory: export makes a template, or a
// translation from an existing translated source (po_export.cc); update carries a translation
// to a new release (po_update.cc, by the plan of po_update_plan.h); import makes a source from
// the reference and a translated PO file, in the canonical spelling of decompile
// (po_import.cc). The steps they share are in po_bridge.cc.
#ifndef VLDSTRC_PO_BRIDGE_H_
#define VLDSTRC_PO_BRIDGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"
#include "po_file.h"
#include "text_encoding.h"
#include "translation_check.h"

// The header field that names the encoding of the strings in the sources.
constexpr char kEncodingField[] = "X-Veldra-Encoding";

// A source file as the commands get it: its name for messages, and its bytes.
struct NamedBytes {
  std::string name;
  std::vector<uint8_t> bytes;
};

// How an export or import ended.
enum PoStatus {
  kPoDone = 0,         // the output is complete
  kPoFindings = 1,     // the strings have errors: nothing is to be written
  kPoUnusable = 2,     // an input or an encoding that cannot be used
  kPoKeptFailing = 3,  // the output is complete, but strings with errors kept the reference's
                       // text (import with keep_failing): it is written, and the run fails
};

// A fault that the checks of a translation found in one imported string.
struct ImportFinding {
  uint32_t string_index;  // the string's number, from 0
  uint32_t po_line;       // the line of its msgstr in the PO file
  bool is_error;          // an error withholds the whole source; a warning does not
  TranslationFinding finding;
};

// The figures of one import, for its summary.
struct ImportCounts {
  uint32_t translated = 0;
  uint32_t fuzzy_used = 0;
  uint32_t untranslated = 0;
  uint32_t fuzzy_kept = 0;
  uint32_t missing = 0;
  uint32_t empty = 0;
  uint32_t failed = 0;  // translations with errors that kept the reference's text
};

// Why a string of an import was left at the reference's text, or is still fuzzy.
enum class LeftReason : uint8_t {
  kUntranslated,  // its message has an empty msgstr
  kFuzzy,         // its message is fuzzy, and fuzzy ones are not used
  kFuzzyUsed,     // its message is fuzzy and was used (use_fuzzy): translated, not reviewed
  kMissing,       // the PO file has no message for it
  kFailed,        // its translation had errors and was left out (keep_failing)
};

// How an import treats the messages and the findings of the checks.
// One check of one string whose findings the translator has accepted: they are still reported,
// but an accepted error neither withholds the source nor keeps the string at the reference's
// text.
struct AcceptedCheck {
  uint32_t string_index;
  TranslationCheck check;
};

struct ImportOptions {
  bool use_fuzzy = false;        // take fuzzy translations as well
  CheckSet checks = kAllChecks;  // the checks of compare run on each translation
  bool keep_failing = false;     // a translation with errors keeps the reference's text, and
                                 // the source is still written; otherwise nothing is written
  bool list_left = false;        // a kLeftString message for each string left at the reference's
                                 // text or still fuzzy, in the order of the strings
  std::vector<AcceptedCheck> accepted;  // the checks whose errors fail nothing
  uint8_t accelerator = '&';             // the accelerator mark the checks read
};

// The figures of one update, for its summary: strings whose translation was kept (`failing`
// of them with an error of the checks of compare, reported and kept all the same; `identical`
// of them, from a translated source, the very text of their reference), fuzzy (a fuzzy
// translation carried on, or a draft to be looked at), left without one, the old translations
// kept as obsolete messages, and the empty strings.
struct UpdateCounts {
  uint32_t kept = 0;
  uint32_t fuzzy = 0;
  uint32_t failing = 0;
  uint32_t identical = 0;
  uint32_t fresh = 0;
  uint32_t obsolete = 0;
  uint32_t empty = 0;
  bool from_source = false;  // the old translation was a translated source, not a PO file
};

// What the header of a file that export or update writes says of its translation. With a
// language, the fields msgfmt -c asks of a translation, as msginit fills them: Language, the
// language's team by name, PO-Revision-Date, and Last-Translator as "Automatically generated"
// until a translator names themself. Without one (a template) none of them.
struct PoHeaderFields {
  std::string language;       // "de", "pt_BR"; a code language_codes.h knows, or ""
  std::string revision_date;  // "2027-01-03 19:20+0000"
};

// How an update reads its old translation and checks the translations it keeps.
struct UpdateOptions {
  // The strings' encoding; "" means the PO file's X-Veldra-Encoding, or UTF-8.
  std::string encoding;
  CheckSet checks = kAllChecks;  // the checks of compare run on each kept translation
  uint8_t accelerator = '&';     // the accelerator mark they read
  bool list_identical = false;   // a kIdenticalString note for each kept string identical to
                                 // its reference, from a translated source
  PoHeaderFields fields;         // with a language, the header fields of the translation
};

// What one line for standard error says. `file` is the file it is about, `other_file` the
// reference source, `place` a place in `file`, `string_index` a string's number.
enum class PoMessageKind : uint8_t {
  kOutOfMemory,             // memory ran out
  kUnusableEncoding,        // `encoding` cannot hold the strings, for `check`
  kUnreadableSource,        // `file` cannot be read as a source
  kZeroByteString,          // at `place`, an escape of the string gives 0x00
  kUnconvertible,           // at `place` (in the string when `names_string`), the text does not
                            // convert between `encoding` and UTF-8, for `conversion`
  kEncodingHint,            // the strings of `file` did not convert from UTF-8: name --encoding
  kCountMismatch,           // `file` has `have` strings, `other_file` `want`
  kEmptyInReference,        // the string at `place` is empty in `other_file`: no message
  kEmptyTranslation,        // the translation at `place` is empty: import gives the reference's
  kEncodingOverridden,      // the header's encoding field names `header_value`, --encoding wins
  kUnknownHeaderName,       // the header's `field` names `encoding`, which iconv does not know
  kUnusableHeaderEncoding,  // the header's encoding field names `encoding`, for `check`
  kTooLong,                 // the translation at `place` is too long for a source line
  kNoSuchString,            // no string of `other_file` has the message at `place`; an error
                            // when it has a translation (`translated`), which would be lost
  kPoSyntax,                // `file` is no PO file the reader accepts, for `syntax`
  kImportFinding,           // `finding` is what the checks found in a string imported from `file`
  kLeftString,              // string `string_index` at `place` in `file` was left for `left`;
                            // `text` is its reference's text
  kImportSummary,           // the import of `file` into `other_file`'s strings, by `counts`
  kPairFinding,             // `finding` is what the checks found in the translation at `place`
                            // in `file`; an error makes its message fuzzy
  kKeptFinding,             // `finding` is what the checks found in the translation at `place`
                            // in `file`, which update keeps as it is
  kIdenticalString,         // the kept translation at `place` in `file` is `text`, the very text
                            // of its reference
  kCarriedUnmatched,        // no string of `other_file` has the message at `place` in `file`:
                            // update keeps it as an obsolete message
  kUpdateSummary,           // the update of `file` to `other_file`'s strings, by `update`
};

// One line for standard error, with the facts its kind names.
struct PoMessage {
  PoMessageKind kind;
  std::string file;
  std::string other_file;
  PoPlace place;
  bool names_string;
  uint32_t string_index;
  std::string encoding;
  std::string field;         // kUnknownHeaderName: "X-Veldra-Encoding" or "charset"
  std::string header_value;  // kEncodingOverridden
  EncodingCheck check;
  size_t have;
  size_t want;
  bool has_context;  // kNoSuchString: the message has a msgctxt
  bool translated;   // kNoSuchString: the message has a msgstr
  ConversionFault conversion;
  PoError syntax;
  ImportFinding finding;
  ImportCounts counts;
  LeftReason left;            // kLeftString
  std::vector<uint8_t> text;  // kLeftString, kIdenticalString
  UpdateCounts update;
};

// What a command made: the file to write (nothing is written unless status is kPoDone), the
// lines for standard error in their order, and how it ended.
struct PoOutcome {
  std::string output;
  std::vector<PoMessage> messages;
  PoStatus status;
  // update: for each old string, the number of the new string that keeps it, or UINT32_MAX,
  // so that what names old strings by number (an --accept file) can be carried to the new ones.
  std::vector<uint32_t> kept_as = {};
};

// export: one entry per non-empty string of `reference`, msgstr from `translation` when it has
// a name, paired by number; each pair goes through the checks of compare, reading `accelerator`
// as the accelerator mark, and one with an error is written fuzzy. `encoding` is that of the
// sources.
PoOutcome export_po(const NamedBytes& reference, const NamedBytes& translation,
                    const std::string& encoding, const PoHeaderFields& fields = {},
                    uint8_t accelerator = '&');

// update: the translation `old_translation` of `old_reference` carried to the strings of
// `new_reference`, as po_update_plan.h plans it. The old translation is a PO file (its first
// line that is neither blank nor a comment a msgctxt or msgid) whose messages name the strings
// of `old_reference` as import finds them, or a translated source paired by number. A kept
// string keeps its translation and its state: untranslated, fuzzy with its "#|" lines, its
// translator comments and flags; its findings are reported, never made fuzzy. A draft is fuzzy
// with the old msgid as "#| msgid". Old translations of texts the new reference lacks that no
// string took, the PO file's obsolete messages and its messages that match no string are
// written as obsolete messages; the PO file's header is kept.
PoOutcome update_po(const NamedBytes& old_reference, const NamedBytes& old_translation,
                    const NamedBytes& new_reference, const UpdateOptions& options);

// Whether `bytes` read as a PO file rather than a source: the first line that is neither blank
// nor a comment starts with the keyword msgctxt or msgid.
bool looks_like_po(const std::vector<uint8_t>& bytes);

// import: the reference's strings, each replaced by its translation from `po` where it has
// one (fuzzy ones only with `use_fuzzy`). `encoding` empty means the header's X-Veldra-Encoding,
// or UTF-8 without one.
PoOutcome import_po(const NamedBytes& reference, const NamedBytes& po, const std::string& encoding,
                    const ImportOptions& options);

// The checks of `vldstr compare` on the imported strings: `reference[i]` and `imported[i]` are
// string i's decoded bytes in the sources' encoding, `po_lines[i]` the PO line of its msgstr, or
// 0 where the string kept the reference's text. `language`, the PO header's Language, names
// the marks the punctuation check reads ("" for none), spelled in `encoding`, the strings';
// `checks` are the checks to run.
std::vector<ImportFinding> check_imported_strings(const std::vector<ByteView>& reference,
                                                  const std::vector<ByteView>& imported,
                                                  const std::vector<uint32_t>& po_lines,
                                                  const std::string& language = "",
                                                  const std::string& encoding = kUtf8,
                                                  CheckSet checks = kAllChecks);

// True when `text` is a C format string with at least one conversion that takes an argument,
// as msgfmt -c reads c-format strings: every '%' starts a valid directive, arguments are either
// all numbered (without gaps) or none. "%%" alone does not make a format string.
bool is_c_format(const std::string& text);

#endif  // VLDSTRC_PO_BRIDGE_H_
