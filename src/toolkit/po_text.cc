/*
 * Turns the structured results of reading, importing and updating PO files into English text. A
 * PoMessage carries a kind and, in a variant, the facts of that kind; facts_of reads them, and
 * helpers word each group of kinds. format_po_message is the way in for a whole message: it sends
 * findings through po_report_finding, which adds place, severity and check to the sentence, and
 * words the other kinds itself. The functions keep no changing state between calls, so they need
 * no order.
 */
#include "po_text.h"

#include "escape_encoder.h"
#include "line_format.h"
#include "report.h"
#include "table_text.h"
#include "text_format.h"
#include "translation_text.h"

// Gives the sentence alone, without file or line. The fault decides which other fields of `e` are
// read: `byte`, `word` and `other_line` each matter for just some of the faults.
std::string describe_po_error(const PoError& e) {
  // Made ahead of the switch because three cases use it: the second header, the duplicate message
  // and the file that ends in an entry.
  const std::string other_line = std::to_string(e.other_line);
  switch (e.fault) {
    case PoFault::kNone:
      return "";
    case PoFault::kEscapeAtLineEnd:
      return "the line ends in an escape";
    case PoFault::kHexWithoutDigit:
      return "'\\x' without a hex digit";
    case PoFault::kInvalidEscape:
      // 0x21 to 0x7E are the ASCII characters that show on a terminal, so they are printed as
      // themselves: 0x71 gives '\q'. A space, a control byte or a byte over 0x7E goes to the next
      // line as a number, 0x20 as "byte 0x20".
      if (e.byte >= 0x21 && e.byte <= 0x7E) return format_text("invalid escape '\\%c'", e.byte);
      return format_text("invalid escape: byte 0x%02X behind a backslash", e.byte);
    case PoFault::kEscapeOverFF:
      return "the escape gives a value over 0xFF";
    case PoFault::kEscapeZero:
      return "the escape gives 0x00, which ends a string in a compiled catalog";
    case PoFault::kQuoteExpected:
      return "a string in double quotes expected";
    case PoFault::kNoClosingQuote:
      return "the string has no closing quote";
    case PoFault::kTextBehindQuote:
      return "text behind the closing quote";
    case PoFault::kSecondHeader:
      return "a second header entry; the first is at line " + other_line;
    case PoFault::kDuplicateMessage:
      return "the same msgctxt and msgid as the message at line " + other_line;
    case PoFault::kCommentInEntry:
      return "a comment between the keywords of an entry";
    case PoFault::kPluralForms:
      return e.word + ": plural forms are not supported, the strings have none";
    case PoFault::kKeywordExpected:
      return "a keyword or a comment expected";
    case PoFault::kUnknownKeyword:
      return "unknown keyword '" + e.word + "'";
    case PoFault::kMsgstrWithoutMsgid:
      return "msgstr without msgid";
    case PoFault::kNoMsgstr:
      return e.word + " behind a msgid that has no msgstr";
    case PoFault::kSecondMsgctxt:
      return "a second msgctxt in the entry";
    case PoFault::kStrayString:
      return "a string that continues no msgctxt, msgid or msgstr";
    case PoFault::kNulByte:
      return "a 0x00 byte";
    case PoFault::kLoneCr:
      return "a CR that does not end a line";
    case PoFault::kEndsInEntry:
      return "the file ends in an entry without msgstr (its msgid or msgctxt is at line " +
             other_line + ")";
  }
  // Each case returns, so control gets here just for a value that no case names. The switch has no
  // default, which lets a compiler that checks enum switches point out an enumerator added later.
  return "";
}

// `encoding` is the side of the conversion that is not fixed to UTF-8; the wording serves both
// directions for unknown encodings and system failures.
std::string describe_conversion_fault(const ConversionFault& f, const std::string& encoding) {
  switch (f.error) {
    case ConversionError::kNone:
      return "";
    case ConversionError::kUnknownEncoding:
      return "there is no conversion between " + encoding + " and UTF-8";
    case ConversionError::kOutOfMemory:
      return "out of memory";
    case ConversionError::kSystem:
      return "the conversion between " + encoding + " and UTF-8 failed";
    case ConversionError::kInvalidInput:
      // Tested before the byte is used: a text that stops inside a character is described by its
      // end, not by a byte value. Otherwise 0x81 with CP1252 reads "byte 0x81 is not valid
      // CP1252".
      if (f.at_end) return "the text ends inside a character of " + encoding;
      return format_text("byte 0x%02X is not valid %s", f.byte, encoding.c_str());
    case ConversionError::kUnrepresentable:
      // Without the character's text neither it nor its code point is named. With it, %04X pads to
      // at least four digits: 0xE9 shows as U+00E9, 0x1F600 as U+1F600.
      if (f.character.empty()) return "a character has no form in " + encoding;
      return format_text("U+%04X '%s' has no form in %s", static_cast<unsigned>(f.code_point),
                         f.character.c_str(), encoding.c_str());
  }
  return "";
}

namespace {

// The facts of `m`'s kind; empty ones should a message lack them.
template <typename Facts>
const Facts& facts_of(const PoMessage& m) {
  // Static because a reference to it is returned and must outlive the call; there is one for each
  // Facts type.
  static const Facts kNone{};
  // std::get_if gives a null pointer when the variant holds another type, where std::get would
  // throw. Asking for the wrong type for a kind therefore shows up as blank or default values in
  // the text, not as a failure.
  const Facts* facts = std::get_if<Facts>(&m.facts);
  return facts != nullptr ? *facts : kNone;
}

// The summary of an import.
std::string import_summary_text(const std::string& file, const PoImportSummary& summary) {
  const ImportCounts& counts = summary.counts;
  std::string text = file + ": " + std::to_string(counts.translated) + " translated";
  // These are part of the translated count, not added to it: 10 translated with 2 fuzzy used reads
  // "10 translated (2 of them fuzzy)". The fuzzy count further on is fuzzy_kept, a separate
  // number.
  if (counts.fuzzy_used > 0) text += " (" + std::to_string(counts.fuzzy_used) + " of them fuzzy)";
  if (counts.failed > 0) text += ", " + std::to_string(counts.failed) + " failed";
  // These four counts are printed even at zero, unlike the two above.
  return text + ", " + std::to_string(counts.untranslated) + " untranslated, " +
         std::to_string(counts.fuzzy_kept) + " fuzzy, " + std::to_string(counts.missing) +
         " missing, " + std::to_string(counts.empty) + " empty: all but the translated keep the " +
         "text of " + summary.reference;
}

// The summary of an update.
std::string update_summary_text(const std::string& file, const PoUpdateSummary& summary) {
  const UpdateCounts& counts = summary.counts;
  std::string text =
      file + " carried to " + summary.reference + ": " + std::to_string(counts.kept) + " kept";
  // Failing messages are counted within the kept ones, so the clause stands directly behind that
  // number.
  if (counts.failing > 0) {
    text += " (" + std::to_string(counts.failing) + " of them failing a check)";
  }
  text += ", " + std::to_string(counts.fuzzy) + " fuzzy, " + std::to_string(counts.fresh) +
          " untranslated, " + std::to_string(counts.obsolete) + " obsolete, " +
          std::to_string(counts.empty) + " empty";
  // Needs both: a count of identical strings is left out when from_source is not set, even if it
  // is above zero.
  if (counts.from_source && counts.identical > 0) {
    text += "; " + std::to_string(counts.identical) +
            " kept identical to their reference, untranslated or translated the same "
            "(--list-identical names them)";
  }
  return text;
}

// A message of the PO file that matches no string: what import or update (`carried`) does
// with it.
std::string unmatched_sentence(const PoUnmatched& unmatched, bool carried) {
  // `carried` is tested first, so for an update it makes no difference whether the message was
  // translated.
  const char* outcome = carried                ? "; it is kept as an obsolete message"
                        : unmatched.translated ? "; its translation would be lost"
                                               : "; the message is ignored";
  return "no string of " + unmatched.reference + " has this " +
         (unmatched.has_context ? "msgctxt and msgid" : "msgid") + outcome;
}

// What is wrong with the encoding the header of a PO file names.
std::string header_encoding_sentence(const PoMessage& m) {
  if (m.kind == PoMessageKind::kEncodingOverridden) {
    const PoEncodingOverride& override = facts_of<PoEncodingOverride>(m);
    return std::string("the header's ") + kEncodingField + " is " + override.header_value +
           "; --encoding " + override.option + " is used";
  }
  if (m.kind == PoMessageKind::kUnknownHeaderName) {
    const PoUnknownEncodingName& unknown = facts_of<PoUnknownEncodingName>(m);
    return "the header's " + unknown.field + " names '" + unknown.name +
           "', which iconv does not know";
  }
  // The one kind left here is kUnusableHeaderEncoding, as po_finding_sentence, the sole caller,
  // passes just three kinds. A further kind sent here would be read as PoEncodingRefused.
  const PoEncodingRefused& refused = facts_of<PoEncodingRefused>(m);
  return std::string("the header's ") + kEncodingField + ": " +
         describe_encoding_problem(refused.check, refused.encoding);
}

// The text of a string between double quotes, in escapes.
std::string quoted(const std::vector<uint8_t>& text) {
  return "\"" + encode_escapes(text.data(), text.size()) + "\"";
}

// What the checks of a pair found, as the sentence of its finding.
std::string check_finding_sentence(const PoMessage& m) {
  // The pointer is borrowed from `m`, which keeps ownership. It is null when the message lacks
  // these facts, and the sentence is then empty.
  const TranslationFinding* finding = facts_of<PoCheckFinding>(m).finding.get();
  return finding != nullptr ? describe_translation_finding(*finding) : "";
}

// The sentence of a finding, behind its place, severity, check and string.
std::string po_finding_sentence(const PoMessage& m) {
  // Must have a case for each kind that is_po_finding accepts: one without a case falls to the
  // default and is reported with its place but an empty sentence.
  switch (m.kind) {
    case PoMessageKind::kZeroByteString:
      return "an escape gives a 0x00 byte, which ends the string in the table and cannot stand "
             "in a PO file";
    // The braces give the reference a scope of its own; without them the later case labels would
    // jump over its initialization, which C++ rejects.
    case PoMessageKind::kCountMismatch: {
      const PoCountMismatch& count = facts_of<PoCountMismatch>(m);
      return counted(count.have, "string") + ", " + count.reference + " has " +
             std::to_string(count.want) + ": strings are matched by their number";
    }
    case PoMessageKind::kEmptyInReference:
      return "the string is empty in " + facts_of<PoReferenceName>(m).reference +
             " and has no message; import keeps it empty";
    case PoMessageKind::kEmptyTranslation:
      return "the translation is empty: a PO file cannot tell an empty translation from none, "
             "so import gives it the text of " +
             facts_of<PoReferenceName>(m).reference;
    case PoMessageKind::kUnconvertible: {
      const PoUnconverted& unconverted = facts_of<PoUnconverted>(m);
      return describe_conversion_fault(unconverted.fault, unconverted.encoding);
    }
    case PoMessageKind::kEncodingOverridden:
    case PoMessageKind::kUnknownHeaderName:
    case PoMessageKind::kUnusableHeaderEncoding:
      return header_encoding_sentence(m);
    case PoMessageKind::kTooLong:
      return "the translation is too long for a source line, which holds " +
             std::to_string(kMaxLineLength - 1) + " bytes with its line end";
    case PoMessageKind::kNoSuchString:
    case PoMessageKind::kCarriedUnmatched:
      // Both kinds carry the same facts, so the kind itself tells whether the message is carried
      // over.
      return unmatched_sentence(facts_of<PoUnmatched>(m),
                                m.kind == PoMessageKind::kCarriedUnmatched);
    case PoMessageKind::kPoSyntax:
      return describe_po_error(facts_of<PoError>(m));
    case PoMessageKind::kImportFinding:
    case PoMessageKind::kKeptFinding:
      return check_finding_sentence(m);
    case PoMessageKind::kPairFinding:
      // The clause is added for errors alone; a pair finding of another severity keeps just the
      // sentence of its check.
      return check_finding_sentence(m) +
             (m.severity == Severity::kError ? ": its message is written fuzzy" : "");
    case PoMessageKind::kLeftString:
      return quoted(facts_of<PoLeftString>(m).text);
    case PoMessageKind::kIdenticalString:
      return "identical to the reference: " + quoted(facts_of<PoIdenticalString>(m).text);
    default:
      return "";
  }
}

}  // namespace

ReportFinding po_report_finding(const PoMessage& m) {
  // A finding about a file as a whole stands at 1:1, and one without a column at column 1.
  const bool whole_file = m.place.line == 0;
  return ReportFinding{m.file,
                       whole_file ? 1u : m.place.line,
                       whole_file || m.place.column == 0 ? 1u : m.place.column,
                       m.severity,
                       m.check != nullptr ? m.check : "po",
                       m.string_index == kNoStringIndex ? kNoString : m.string_index,
                       po_finding_sentence(m)};
}

std::string format_po_message(const PoMessage& m) {
  // Findings leave here, so the switch below needs cases just for the other kinds.
  if (is_po_finding(m)) return format_finding_line(po_report_finding(m));
  switch (m.kind) {
    case PoMessageKind::kOutOfMemory:
      return "out of memory";
    case PoMessageKind::kUnusableEncoding: {
      // The same facts as for a refused header encoding, but worded without "the header's", and
      // without a place.
      const PoEncodingRefused& refused = facts_of<PoEncodingRefused>(m);
      return describe_encoding_problem(refused.check, refused.encoding);
    }
    case PoMessageKind::kUnreadableSource:
      return "cannot read " + m.file;
    case PoMessageKind::kEncodingHint:
      return m.file + ": --encoding NAME names the strings' encoding when it is not " + kUtf8 +
             " (ISO-8859-1, CP1252, ...)";
    case PoMessageKind::kImportSummary:
      return import_summary_text(m.file, facts_of<PoImportSummary>(m));
    case PoMessageKind::kUpdateSummary:
      return update_summary_text(m.file, facts_of<PoUpdateSummary>(m));
    default:
      break;
  }
  // Reached through the default: a kind that is no finding and has no case gives an empty string,
  // which the caller must expect.
  return "";
}
