#include "table_text.h"

#include "line_format.h"
#include "product.h"
#include "report.h"
#include "text_format.h"

namespace {

// The sentence of a finding about one escape or byte of a line.
std::string escape_text(const CheckFinding& f) {
  switch (f.kind) {
    case CheckKind::kZeroByte:
      return format_text(
          "'%s' gives a 0x00 byte: string %llu reads back from the table "
          "as two strings, and every later string moves up one",
          f.escape, static_cast<unsigned long long>(f.count));
    case CheckKind::kHexThirdDigit:
      return format_text(
          "'%s' takes two hex digits only: the '%c' after it is a character of "
          "its own",
          f.escape, f.byte);
    case CheckKind::kHexWithoutDigit:
      return "'\\x' without a hex digit: the compiler keeps the letter x";
    case CheckKind::kDecimalNotOctal:
      return format_text("'%s' is decimal: it gives 0x%02X, not octal %s (0x%02X)", f.escape,
                         f.value, f.escape + 1, f.number);
    case CheckKind::kDecimalOverflow:
      return format_text("'%s' is over 255: it wraps to 0x%02X (%u modulo 256)", f.escape, f.value,
                         f.number);
    case CheckKind::kDecimalFourthDigit:
      return format_text(
          "'%s' takes three digits only: the '%c' after it is a character of "
          "its own",
          f.escape, f.byte);
    case CheckKind::kUpperCaseLetter:
      return format_text(
          "'\\%c' is no escape, escape letters are lower case: the compiler "
          "keeps the letter %c",
          f.byte, f.byte);
    case CheckKind::kMeaninglessChar:
      return format_text("'\\%c' has no meaning: the compiler keeps the %c", f.byte, f.byte);
    case CheckKind::kMeaninglessByte:
      return format_text(
          "backslash before byte 0x%02X has no meaning: the compiler keeps the "
          "byte",
          f.byte);
    case CheckKind::kTrailingBackslash:
      return "backslash at the end of the line: the compiler keeps it as a backslash";
    default:
      return std::string();
  }
}

}  // namespace

void append_check_text(const CheckFinding& f, std::string* out) {
  switch (f.kind) {
    case CheckKind::kLoneCr:
      out->append("CR without LF: the compiler keeps it in the string as 0x0D");
      return;
    case CheckKind::kEarlyEndMarker:
      out->append(
          "0x1A (Ctrl-Z) before the end of the file: the compiler keeps it as data; "
          "only the file's last byte is dropped");
      return;
    case CheckKind::kNotUtf8:
      out->append(
          format_text("%llu %s not UTF-8, the first 0x%02X: the compiler passes bytes "
                      "through as they are",
                      static_cast<unsigned long long>(f.count),
                      f.count == 1 ? "byte is" : "bytes are", f.byte));
      return;
    case CheckKind::kLineSplit:
      out->append(
          format_text("line longer than %zu bytes: the compiler splits it here, the rest "
                      "is string %llu, and every later string moves up one",
                      kMaxLineLength, static_cast<unsigned long long>(f.count)));
      return;
    case CheckKind::kNulCut:
      out->append("NUL byte: the compiler ends the string here and drops the other " +
                  counted(f.count, "byte") + " of the line");
      return;
    case CheckKind::kTooFewStrings:
      out->append(format_text(
          "%s, fewer than the %u of version %d.%d: the compiler refuses the "
          "file",
          counted(f.count, "string").c_str(), kExpectedStringCount, kVersionMajor, kVersionMinor));
      return;
    case CheckKind::kTooManyStrings:
      out->append(
          format_text("%llu strings, more than the %u of version %d.%d: the compiler "
                      "warns and writes them all",
                      static_cast<unsigned long long>(f.count), kExpectedStringCount, kVersionMajor,
                      kVersionMinor));
      return;
    case CheckKind::kByteOrderMark:
      out->append(
          "UTF-8 byte-order mark: the compiler keeps its bytes EF BB BF as the start of "
          "string 0");
      return;
    case CheckKind::kNotInEncoding:
      out->append(f.number != 0
                      ? format_text("byte 0x%02X stands for the control character "
                                    "U+%04X in %s, not for text",
                                    f.byte, f.number, f.encoding)
                      : format_text("byte 0x%02X is not valid in %s", f.byte, f.encoding));
      return;
    case CheckKind::kUtf8InEightBit:
      out->append(format_text(
          "U+%04X '%s' is written in UTF-8, as %llu bytes, which %s shows as %llu characters: "
          "the text was saved in the wrong encoding",
          f.number, f.escape, static_cast<unsigned long long>(f.count), f.encoding,
          static_cast<unsigned long long>(f.count)));
      return;
    case CheckKind::kLoneAmpersand:
      out->append(
          "'&' before a space or at the end marks no letter as the accelerator: a literal '&' "
          "is written '&&'");
      return;
    default:
      out->append(escape_text(f));
  }
}

std::string check_text(const CheckFinding& finding) {
  std::string text;
  append_check_text(finding, &text);
  return text;
}

ReportFinding check_report_finding(const char* source_name, const CheckFinding& finding,
                                   uint64_t string_number) {
  ReportFinding report{};
  fill_check_report_finding(source_name, finding, string_number, &report);
  return report;
}

void fill_check_report_finding(const char* source_name, const CheckFinding& finding,
                               uint64_t string_number, ReportFinding* report) {
  const bool whole_file = finding.line == 0;
  report->file = source_name;
  report->line = whole_file ? 1u : finding.line;
  report->column = whole_file ? 1u : finding.column;
  report->severity = check_severity(finding.kind);
  report->check = check_kind_name(finding.kind);
  report->string_number = string_number;
  report->message.clear();
  append_check_text(finding, &report->message);
}

std::string format_check_finding(const char* source_name, const CheckFinding& finding) {
  return format_finding_line(check_report_finding(source_name, finding, kNoString));
}

std::string format_check_summary(const char* source_name, const CheckProgress& progress) {
  return format_text("%s: %s, %s, %s, %s", source_name, counted(progress.strings, "string").c_str(),
                     counted(progress.errors, "error").c_str(),
                     counted(progress.warnings, "warning").c_str(),
                     counted(progress.notes, "note").c_str());
}

std::string describe_table_damage(TableDamage damage, const StringTableHeader& header,
                                  uint64_t file_size, uint64_t nul_count) {
  if (damage == TableDamage::kShorterThanHeader) {
    return format_text("truncated: %s, shorter than the 12-byte header",
                       counted(file_size, "byte").c_str());
  }
  const uint64_t area = file_size - kHeaderSize;
  switch (damage) {
    case TableDamage::kNone:
      return "no damage";
    case TableDamage::kShorterThanHeader:
      break;
    case TableDamage::kSizeMismatch:
      return format_text("%sthe header gives %s of strings, the file holds %llu",
                         area < header.data_bytes ? "truncated: " : "",
                         counted(header.data_bytes, "byte").c_str(),
                         static_cast<unsigned long long>(area));
    case TableDamage::kWrongVersion:
      return format_text("version %u.%u in the header, not %u.%u", header.version_major,
                         header.version_minor, kVersionMajor, kVersionMinor);
    case TableDamage::kTooFewStrings:
      return format_text("the header counts %s, fewer than the %u a table holds",
                         counted(header.string_count, "string").c_str(), kExpectedStringCount);
    case TableDamage::kNoFinalNul:
      return area == 0 ? "the string area is empty"
                       : "the last byte is not 0x00: the last string has no end";
    case TableDamage::kTooFewNuls:
      return format_text("the header counts %s, the string area ends only %llu",
                         counted(header.string_count, "string").c_str(),
                         static_cast<unsigned long long>(nul_count));
  }
  return "unknown damage";
}

std::string describe_encoding_problem(EncodingCheck check, const std::string& encoding) {
  switch (check) {
    case EncodingCheck::kUsable:
      return "";
    case EncodingCheck::kUnknown:
      return "unknown encoding '" + encoding + "': iconv has no conversion between it and UTF-8";
    case EncodingCheck::kNotAsciiCompatible:
      return "encoding '" + encoding +
             "' does not keep every ASCII character as a byte of its own, and the compiler, "
             "the product's printf and the checks read the strings as bytes; name one that "
             "does, such as UTF-8 or ISO-8859-1";
    case EncodingCheck::kStateful:
      return "encoding '" + encoding +
             "' is stateful: behind a shift sequence its bytes below 0x80 are parts of other "
             "characters (in ISO-2022-JP the katakana \xE3\x83\x95 is the bytes \"%U\"), which the "
             "product's printf and the checks would read as ASCII; name one without shift "
             "states, such as UTF-8 or EUC-JP";
    case EncodingCheck::kOutOfMemory:
      return "out of memory";
  }
  return "";
}
