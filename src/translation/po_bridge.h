// The bridge between sources and PO files, on bytes in memory: export makes a template, or a
// translation from an existing translated source (po_export.cc); update carries a translation
// to a new release (po_update.cc, by the plan of po_update_plan.h); import makes a source from
// the reference and a translated PO file, in the canonical spelling of decompile
// (po_import.cc). The steps they share are in po_bridge.cc.
#ifndef VLDSTRC_PO_BRIDGE_H_
#define VLDSTRC_PO_BRIDGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "byte_view.h"
#include "check_table.h"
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

// What one line for standard error is about. Every message has the common part of PoMessage;
// the facts its kind names beyond those are its PoFacts, listed here by kind.
enum class PoMessageKind : uint8_t {
  kOutOfMemory,             // memory ran out
  kUnusableEncoding,        // PoEncodingRefused: the encoding given cannot hold the strings
  kUnreadableSource,        // `file` cannot be read as a source
  kZeroByteString,          // at `place`, an escape of the string gives 0x00
  kUnconvertible,           // PoUnconverted: at `place` the text does not convert to UTF-8
  kEncodingHint,            // the strings of `file` did not convert from UTF-8: name --encoding
  kCountMismatch,           // PoCountMismatch: `file` and the reference hold different counts
  kEmptyInReference,        // PoReferenceName: the string at `place` is empty in the reference,
                            // so it has no message
  kEmptyTranslation,        // PoReferenceName: the translation at `place` is empty, import
                            // gives it the reference's text
  kEncodingOverridden,      // PoEncodingOverride: --encoding wins over the header's field
  kUnknownHeaderName,       // PoUnknownEncodingName: a header field names what iconv lacks
  kUnusableHeaderEncoding,  // PoEncodingRefused: the header's encoding cannot hold the strings
  kTooLong,                 // the translation at `place` is too long for a source line
  kNoSuchString,            // PoUnmatched: no string of the reference has the message at
                            // `place`; an error when its translation would be lost
  kPoSyntax,                // PoError: `file` is no PO file the reader accepts
  kImportFinding,           // PoCheckFinding: what the checks found in an imported string
  kLeftString,              // PoLeftString: a string import left at its reference's text, or
                            // still fuzzy
  kImportSummary,           // PoImportSummary: the figures of the import of `file`
  kPairFinding,             // PoCheckFinding: an error of the checks in the translation at
                            // `place`, which makes its message fuzzy
  kKeptFinding,             // PoCheckFinding: what the checks found in the translation at
                            // `place`, which update keeps as it is
  kIdenticalString,         // PoIdenticalString: the kept translation at `place` is the very
                            // text of its reference
  kCarriedUnmatched,        // PoUnmatched: no string of the reference has the message at
                            // `place`; update keeps it as an obsolete message
  kUpdateSummary,           // PoUpdateSummary: the figures of the update of `file`
};

// The reference source a message compares `file` with, by the name it has in messages.
struct PoReferenceName {
  std::string reference;
};

// An encoding that cannot serve for the strings, and why.
struct PoEncodingRefused {
  std::string encoding;
  EncodingCheck check;
};

// A text that does not convert between `encoding` and UTF-8.
struct PoUnconverted {
  std::string encoding;
  ConversionFault fault;
};

// `file` holds `have` strings where `reference` holds `want`.
struct PoCountMismatch {
  std::string reference;
  size_t have;
  size_t want;
};

// The header's X-Veldra-Encoding names `header_value`; --encoding `option` is used instead.
struct PoEncodingOverride {
  std::string header_value;
  std::string option;
};

// The header's `field` ("X-Veldra-Encoding" or "charset") names `name`, which iconv lacks.
struct PoUnknownEncodingName {
  std::string field;
  std::string name;
};

// A message of the PO file that no string of `reference` has: with a msgctxt or not, and with
// a translation (a msgstr) or not.
struct PoUnmatched {
  std::string reference;
  bool has_context;
  bool translated;
};

// A finding of the checks of a pair, held apart and shared by the copies of its message: it is
// several times the size of any other kind's facts, which every message would carry otherwise.
struct PoCheckFinding {
  std::shared_ptr<const TranslationFinding> finding;
};

// The facts of a message about `finding`.
PoCheckFinding check_finding_facts(TranslationFinding finding);

// A string import left at its reference's text (or that is still fuzzy), why, and that text.
struct PoLeftString {
  LeftReason reason;
  std::vector<uint8_t> text;
};

// A kept translation's text, the very text of its reference.
struct PoIdenticalString {
  std::vector<uint8_t> text;
};

// The figures of the import of `file` into the strings of `reference`.
struct PoImportSummary {
  std::string reference;
  ImportCounts counts;
};

// The figures of the update of `file` to the strings of `reference`, the new one.
struct PoUpdateSummary {
  std::string reference;
  UpdateCounts counts;
};

// The facts of a message beyond its common part, one type for the kinds that share them
// (PoMessageKind says which); std::monostate for the kinds that have none.
using PoFacts =
    std::variant<std::monostate, PoReferenceName, PoEncodingRefused, PoUnconverted, PoCountMismatch,
                 PoEncodingOverride, PoUnknownEncodingName, PoUnmatched, PoError, PoCheckFinding,
                 PoLeftString, PoIdenticalString, PoImportSummary, PoUpdateSummary>;

// The string_index of a message that names no string.
constexpr uint32_t kNoStringIndex = UINT32_MAX;

// One line for standard error. A finding (a message with a check) is judged here, in the
// core: its check is the id of its row in the table of checks, its severity that row's, or
// what the facts make it (a translation that would be lost is an error; an encoding field
// that --encoding overrides only a warning; a finding of the checks of a pair as that check
// judges its kind).
struct PoMessage {
  PoMessageKind kind;
  Severity severity;      // of a finding; the program's own lines are errors or notes
  const char* check;      // the id of a finding's check; nullptr for the program's own lines
  std::string file;       // the file it is about, by the name it has in messages
  PoPlace place;          // a place in `file`; line 0 for the file as a whole
  uint32_t string_index;  // the string it names, or kNoStringIndex
  PoFacts facts;
};

// A message of `kind` with its facts, its check and its severity judged from them.
PoMessage make_po_message(PoMessageKind kind, const std::string& file, PoPlace place = {0, 0},
                          uint32_t string_index = kNoStringIndex, PoFacts facts = {});

// Whether `message` is a finding about a place in a file (an error, warning or note of a
// check), rather than a message of the program (a summary, a hint, a file it cannot read).
inline bool is_po_finding(const PoMessage& message) { return message.check != nullptr; }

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
