#include "finding_text.h"

#include "line_format.h"
#include "product.h"
#include "text_format.h"

namespace {

// Pieces of the sentences, appended in place rather than through printf: a source can hold
// millions of findings.
void append_upper_hex(uint32_t value, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  char digits[8];
  size_t count = 0;
  do {
    digits[count++] = kHex[value & 0x0F];
    value >>= 4;
  } while (value != 0);
  // As %02X: two digits at least.
  if (count < 2) digits[count++] = '0';
  while (count > 0) out->push_back(digits[--count]);
}

void append_unsigned(uint64_t value, std::string* out) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out->push_back(digits[--count]);
}

// 'ESCAPE' and what follows it.
void append_quoted_escape(const CheckFinding& f, const char* rest, std::string* out) {
  out->push_back('\'');
  out->append(f.escape);
  out->push_back('\'');
  out->append(rest);
}

// The sentence of a finding about one escape or byte of a line.
void append_escape_text(const CheckFinding& f, std::string* out) {
  switch (f.kind) {
    case CheckKind::kZeroByte:
      append_quoted_escape(f, " gives a 0x00 byte: string ", out);
      append_unsigned(f.count, out);
      out->append(" reads back from the table as two strings, and every later string moves up one");
      return;
    case CheckKind::kHexThirdDigit:
      append_quoted_escape(f, " takes two hex digits only: the '", out);
      out->push_back(static_cast<char>(f.byte));
      out->append("' after it is a character of its own");
      return;
    case CheckKind::kHexWithoutDigit:
      out->append("'\\x' without a hex digit: the compiler keeps the letter x");
      return;
    case CheckKind::kDecimalNotOctal:
      append_quoted_escape(f, " is decimal: it gives 0x", out);
      append_upper_hex(f.value, out);
      out->append(", not octal ");
      out->append(f.escape + 1);
      out->append(" (0x");
      append_upper_hex(f.number, out);
      out->push_back(')');
      return;
    case CheckKind::kDecimalOverflow:
      append_quoted_escape(f, " is over 255: it wraps to 0x", out);
      append_upper_hex(f.value, out);
      out->append(" (");
      append_unsigned(f.number, out);
      out->append(" modulo 256)");
      return;
    case CheckKind::kDecimalFourthDigit:
      append_quoted_escape(f, " takes three digits only: the '", out);
      out->push_back(static_cast<char>(f.byte));
      out->append("' after it is a character of its own");
      return;
    case CheckKind::kUpperCaseLetter:
      out->append("'\\");
      out->push_back(static_cast<char>(f.byte));
      out->append("' is no escape, escape letters are lower case: the compiler keeps the letter ");
      out->push_back(static_cast<char>(f.byte));
      return;
    case CheckKind::kMeaninglessChar:
      out->append("'\\");
      out->push_back(static_cast<char>(f.byte));
      out->append("' has no meaning: the compiler keeps the ");
      out->push_back(static_cast<char>(f.byte));
      return;
    case CheckKind::kMeaninglessByte:
      out->append("backslash before byte 0x");
      append_upper_hex(f.byte, out);
      out->append(" has no meaning: the compiler keeps the byte");
      return;
    case CheckKind::kTrailingBackslash:
      out->append("backslash at the end of the line: the compiler keeps it as a backslash");
      return;
    default:
      return;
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
      out->append(f.number != 0 ? format_text("byte 0x%02X stands for the control character "
                                              "U+%04X in %s, not for text",
                                              f.byte, f.number, f.encoding)
                                : format_text("byte 0x%02X is not valid in %s", f.byte,
                                              f.encoding));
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
      append_escape_text(f, out);
  }
}

std::string check_text(const CheckFinding& finding) {
  std::string text;
  append_check_text(finding, &text);
  return text;
}
