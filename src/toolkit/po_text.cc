#include "po_text.h"

#include "escape_encoder.h"
#include "line_format.h"
#include "report.h"
#include "table_text.h"
#include "text_format.h"
#include "translation_text.h"

std::string describe_po_error(const PoError& e) {
  const std::string other_line = std::to_string(e.other_line);
  switch (e.fault) {
    case PoFault::kNone:
      return "";
    case PoFault::kEscapeAtLineEnd:
      return "the line ends in an escape";
    case PoFault::kHexWithoutDigit:
      return "'\\x' without a hex digit";
    case PoFault::kInvalidEscape:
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
  return "";
}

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
      if (f.at_end) return "the text ends inside a character of " + encoding;
      return format_text("byte 0x%02X is not valid %s", f.byte, encoding.c_str());
    case ConversionError::kUnrepresentable:
      if (f.character.empty()) return "a character has no form in " + encoding;
      return format_text("U+%04X '%s' has no form in %s", static_cast<unsigned>(f.code_point),
                         f.character.c_str(), encoding.c_str());
  }
  return "";
}

namespace {

// The word of the list of strings an import left behind for why it left one, which the list
// names as its check.
const char* left_reason_word(LeftReason reason) {
  switch (reason) {
    case LeftReason::kUntranslated:
      return "untranslated";
    case LeftReason::kFuzzy:
      return "fuzzy";
    case LeftReason::kFuzzyUsed:
      return "fuzzy-used";
    case LeftReason::kMissing:
      return "missing";
    case LeftReason::kFailed:
      return "failed";
  }
  return "";
}

// The summary of an import.
std::string import_summary_text(const PoMessage& m) {
  const ImportCounts& counts = m.counts;
  std::string text = m.file + ": " + std::to_string(counts.translated) + " translated";
  if (counts.fuzzy_used > 0) text += " (" + std::to_string(counts.fuzzy_used) + " of them fuzzy)";
  if (counts.failed > 0) text += ", " + std::to_string(counts.failed) + " failed";
  return text + ", " + std::to_string(counts.untranslated) + " untranslated, " +
         std::to_string(counts.fuzzy_kept) + " fuzzy, " + std::to_string(counts.missing) +
         " missing, " + std::to_string(counts.empty) + " empty: all but the translated keep the " +
         "text of " + m.other_file;
}

// The summary of an update.
std::string update_summary_text(const PoMessage& m) {
  const UpdateCounts& counts = m.update;
  std::string text =
      m.file + " carried to " + m.other_file + ": " + std::to_string(counts.kept) + " kept";
  if (counts.failing > 0) {
    text += " (" + std::to_string(counts.failing) + " of them failing a check)";
  }
  text += ", " + std::to_string(counts.fuzzy) + " fuzzy, " + std::to_string(counts.fresh) +
          " untranslated, " + std::to_string(counts.obsolete) + " obsolete, " +
          std::to_string(counts.empty) + " empty";
  if (counts.from_source && counts.identical > 0) {
    text += "; " + std::to_string(counts.identical) +
            " kept identical to their reference, untranslated or translated the same "
            "(--list-identical names them)";
  }
  return text;
}

}  // namespace

bool is_po_finding(const PoMessage& m) {
  switch (m.kind) {
    case PoMessageKind::kZeroByteString:
    case PoMessageKind::kCountMismatch:
    case PoMessageKind::kEmptyInReference:
    case PoMessageKind::kEmptyTranslation:
    case PoMessageKind::kUnconvertible:
    case PoMessageKind::kEncodingOverridden:
    case PoMessageKind::kUnknownHeaderName:
    case PoMessageKind::kUnusableHeaderEncoding:
    case PoMessageKind::kTooLong:
    case PoMessageKind::kNoSuchString:
    case PoMessageKind::kPoSyntax:
    case PoMessageKind::kImportFinding:
    case PoMessageKind::kPairFinding:
    case PoMessageKind::kKeptFinding:
    case PoMessageKind::kIdenticalString:
    case PoMessageKind::kCarriedUnmatched:
    case PoMessageKind::kLeftString:
      return true;
    default:
      return false;
  }
}

namespace {

// A finding of a po command at `place` (1:1 when it names none), with the string of `m` when
// it names one.
ReportFinding po_finding_at(const PoMessage& m, PoPlace place, Severity severity, const char* check,
                            const std::string& message) {
  const bool whole_file = place.line == 0;
  return ReportFinding{m.file,
                       whole_file ? 1u : place.line,
                       whole_file ? 1u : (place.column == 0 ? 1u : place.column),
                       severity,
                       check,
                       m.names_string ? m.string_index : kNoString,
                       message};
}

}  // namespace

ReportFinding po_report_finding(const PoMessage& m) {
  // The severity is the check's in the table of checks, but for a finding of the checks of
  // a pair, which the core judges, and a header's encoding that --encoding overrides, which is
  // only worth a warning.
  const auto severity = [](const char* id) { return check_rule_severity(id, kForImport); };
  PoMessage about_file = m;
  about_file.names_string = false;
  PoMessage about_string = m;
  about_string.names_string = true;
  switch (m.kind) {
    case PoMessageKind::kZeroByteString:
      return po_finding_at(about_string, m.place, severity("nul"), "nul",
                           "an escape gives a 0x00 byte, which ends the string in the table and "
                           "cannot stand in a PO file");
    case PoMessageKind::kCountMismatch:
      return po_finding_at(about_file, {0, 0}, severity("count"), "count",
                           counted(m.have, "string") + ", " + m.other_file + " has " +
                               std::to_string(m.want) + ": strings are matched by their number");
    case PoMessageKind::kEmptyInReference:
      return po_finding_at(
          about_string, m.place, severity("empty-reference"), "empty-reference",
          "the string is empty in " + m.other_file + " and has no message; import keeps it empty");
    case PoMessageKind::kEmptyTranslation:
      return po_finding_at(about_string, m.place, severity("empty"), "empty",
                           "the translation is empty: a PO file cannot tell an empty translation "
                           "from none, so import gives it the text of " +
                               m.other_file);
    case PoMessageKind::kUnconvertible:
      return po_finding_at(m, m.place, severity("encoding"), "encoding",
                           describe_conversion_fault(m.conversion, m.encoding));
    case PoMessageKind::kEncodingOverridden:
      return po_finding_at(about_file, {0, 0}, Severity::kWarning, "header-encoding",
                           std::string("the header's ") + kEncodingField + " is " + m.header_value +
                               "; --encoding " + m.encoding + " is used");
    case PoMessageKind::kUnknownHeaderName:
      return po_finding_at(
          about_file, {0, 0}, severity("header-encoding"), "header-encoding",
          "the header's " + m.field + " names '" + m.encoding + "', which iconv does not know");
    case PoMessageKind::kUnusableHeaderEncoding:
      return po_finding_at(about_file, {0, 0}, severity("header-encoding"), "header-encoding",
                           std::string("the header's ") + kEncodingField + ": " +
                               describe_encoding_problem(m.check, m.encoding));
    case PoMessageKind::kTooLong:
      return po_finding_at(about_string, m.place, severity("line-length"), "line-length",
                           "the translation is too long for a source line, which holds " +
                               std::to_string(kMaxLineLength - 1) + " bytes with its line end");
    case PoMessageKind::kNoSuchString:
      // A translation that would be lost is an error; an untranslated message is the rule's.
      return po_finding_at(about_file, m.place,
                           m.translated ? Severity::kError : severity("unmatched"), "unmatched",
                           "no string of " + m.other_file + " has this " +
                               (m.has_context ? "msgctxt and msgid" : "msgid") +
                               (m.translated ? "; its translation would be lost"
                                             : "; the message is ignored"));
    case PoMessageKind::kPoSyntax:
      return po_finding_at(about_file, m.syntax.place, severity("po-syntax"), "po-syntax",
                           describe_po_error(m.syntax));
    case PoMessageKind::kImportFinding: {
      PoMessage string = about_string;
      string.string_index = m.finding.string_index;
      return po_finding_at(string, {m.finding.po_line, 1},
                           m.finding.is_error ? Severity::kError : Severity::kWarning,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding));
    }
    case PoMessageKind::kLeftString:
      return po_finding_at(about_string, m.place, severity(left_reason_word(m.left)),
                           left_reason_word(m.left),
                           "\"" + encode_escapes(m.text.data(), m.text.size()) + "\"");
    case PoMessageKind::kPairFinding:
      return po_finding_at(about_string, m.place,
                           m.finding.is_error ? Severity::kError : Severity::kWarning,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding) +
                               (m.finding.is_error ? ": its message is written fuzzy" : ""));
    case PoMessageKind::kKeptFinding:
      return po_finding_at(about_string, m.place,
                           m.finding.is_error ? Severity::kError : Severity::kWarning,
                           translation_check_name(m.finding.finding.check),
                           describe_translation_finding(m.finding.finding));
    case PoMessageKind::kIdenticalString:
      return po_finding_at(
          about_string, m.place, check_rule_severity(kIdenticalCheckName, kForCompare),
          kIdenticalCheckName,
          "identical to the reference: \"" + encode_escapes(m.text.data(), m.text.size()) + "\"");
    case PoMessageKind::kCarriedUnmatched:
      return po_finding_at(about_file, m.place, severity("unmatched"), "unmatched",
                           "no string of " + m.other_file + " has this " +
                               (m.has_context ? "msgctxt and msgid" : "msgid") +
                               "; it is kept as an obsolete message");
    default:
      break;
  }
  return po_finding_at(about_file, {0, 0}, Severity::kError, "po", "");
}

std::string format_po_message(const PoMessage& m) {
  if (is_po_finding(m)) return format_finding_line(po_report_finding(m));
  switch (m.kind) {
    case PoMessageKind::kOutOfMemory:
      return "out of memory";
    case PoMessageKind::kUnusableEncoding:
      return describe_encoding_problem(m.check, m.encoding);
    case PoMessageKind::kUnreadableSource:
      return "cannot read " + m.file;
    case PoMessageKind::kEncodingHint:
      return m.file + ": --encoding NAME names the strings' encoding when it is not " + kUtf8 +
             " (ISO-8859-1, CP1252, ...)";
    case PoMessageKind::kImportSummary:
      return import_summary_text(m);
    case PoMessageKind::kUpdateSummary:
      return update_summary_text(m);
    default:
      break;
  }
  return "";
}
