/*
 * Turns findings, counts, table damage and encoding checks into the English text that users read.
 * The text of a finding starts in append_check_text, which words some kinds itself and passes the
 * rest to append_escape_text; both add to the caller's string. fill_check_report_finding puts that
 * text beside place, severity and check name, and format_check_finding makes an output line of the
 * result. The only state kept between calls is the per-thread cache in backslash_trail_text.
 */
#include "table_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "line_format.h"
#include "product.h"
#include "report.h"
#include "text_encoding.h"
#include "text_format.h"

namespace {

// Pieces of the sentences, appended in place rather than through printf: a source can hold
// millions of findings.
void append_upper_hex(uint32_t value, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  // Eight hex digits hold the largest uint32_t. They come out lowest first, so 0x1A5 is stored as
  // 5, A, 1 and written from the back; 7 gets a padding zero and becomes "07".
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
  // The largest uint64_t, 18446744073709551615, has exactly 20 digits. The loop tests its
  // condition last, so that 0 still gives one digit.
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

// A character of two bytes whose second is 0x5C, as the compiler reads it.
std::string backslash_trail_text(const CheckFinding& f) {
  // A source with many such characters names the same few over and over: each is converted
  // once for the encoding.
  static thread_local std::string cached_encoding;
  // The second byte is 0x5C for every entry, so the first byte alone is the index. Being per
  // thread, the cache needs no lock.
  static thread_local std::string shown_of[256];
  static thread_local bool known[256];
  // Another encoding gives the same bytes other characters. Clearing the flags is enough: an old
  // text in `shown_of` is overwritten before it is used again.
  if (cached_encoding != f.encoding) {
    cached_encoding = f.encoding;
    std::fill(std::begin(known), std::end(known), false);
  }
  // In Shift_JIS, for example, 0x83 0x5C is one katakana character. A failed conversion is
  // remembered too, as an empty text, so it is not tried again for each finding.
  if (!known[f.byte]) {
    const uint8_t pair[] = {f.byte, 0x5C};
    const ConversionResult character = convert_to_utf8(f.encoding, pair, 2);
    shown_of[f.byte] =
        character.error == ConversionError::kNone
            ? "'" + std::string(character.output.begin(), character.output.end()) + "' "
            : std::string();
    known[f.byte] = true;
  }
  const std::string& shown = shown_of[f.byte];
  std::string escape;
  // Lists the bytes of the escape in hex: a backslash and the letter n give "0x5C 0x6E". Without
  // the cast, a byte from 0x80 up would be sign-extended where char is signed, and 0xE9 would
  // print as 0xFFFFFFE9.
  for (size_t i = 0; i < std::strlen(f.escape); ++i) {
    escape += format_text(i == 0 ? "0x%02X" : " 0x%02X", static_cast<uint8_t>(f.escape[i]));
  }
  // The four backslashes of the literal print as two, which is the spelling the user has to type.
  return format_text(
      "%sis 0x%02X 0x5C in %s, but the compiler reads the 0x5C as a backslash: the escape %s "
      "gives 0x%02X, and the string comes out garbled; the byte is written \\\\ (po import and "
      "decompile write it so)",
      shown.c_str(), f.byte, f.encoding, escape.c_str(), f.value);
}

// The sentence of a finding about one escape or byte of a line.
void append_escape_text(const CheckFinding& f, std::string* out) {
  // The fields of a finding change their meaning with its kind, so each case has to be read
  // together with the code that fills that kind.
  switch (f.kind) {
    // Here `count` is the number of the string that holds the escape, not an amount.
    case CheckKind::kZeroByte:
      append_quoted_escape(f, " gives a 0x00 byte: string ", out);
      append_unsigned(f.count, out);
      out->append(" reads back from the table as two strings, and every later string moves up one");
      return;
    // `byte` is the character behind the escape: for \x414 the escape is \x41 and the byte is '4'.
    case CheckKind::kHexThirdDigit:
      append_quoted_escape(f, " takes two hex digits only: the '", out);
      out->push_back(static_cast<char>(f.byte));
      out->append("' after it is a character of its own");
      return;
    case CheckKind::kHexWithoutDigit:
      out->append("'\\x' without a hex digit: the compiler keeps the letter x");
      return;
    // `number` is the value the digits would have in octal, and `escape + 1` skips the backslash.
    // For \101 the text says that it gives 0x65, not octal 101 (0x41).
    case CheckKind::kDecimalNotOctal:
      append_quoted_escape(f, " is decimal: it gives 0x", out);
      append_upper_hex(f.value, out);
      out->append(", not octal ");
      out->append(f.escape + 1);
      out->append(" (0x");
      append_upper_hex(f.number, out);
      out->push_back(')');
      return;
    // `number` is the value before the wrap and `value` the one after it: \300 gives 300 modulo
    // 256 = 44, shown as 0x2C.
    case CheckKind::kDecimalOverflow:
      append_quoted_escape(f, " is over 255: it wraps to 0x", out);
      append_upper_hex(f.value, out);
      out->append(" (");
      append_unsigned(f.number, out);
      out->append(" modulo 256)");
      return;
    // For \1234 the escape is \123 and `byte` is the '4' that stays an ordinary character.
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
    // The byte is shown in hex, unlike in the two cases above, which put `byte` into the message
    // as a character.
    case CheckKind::kMeaninglessByte:
      out->append("backslash before byte 0x");
      append_upper_hex(f.byte, out);
      out->append(" has no meaning: the compiler keeps the byte");
      return;
    case CheckKind::kTrailingBackslash:
      out->append("backslash at the end of the line: the compiler keeps it as a backslash");
      return;
    // Reached by a kind that neither switch words; its message stays empty without any error. A
    // new CheckKind therefore needs a case in one of the two.
    default:
      return;
  }
}

}  // namespace

// Text is added behind what `out` already holds, so a caller that reuses a string has to clear it
// first.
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
    // `count` is the number of offending bytes and also picks the verb: "1 byte is" or "3 bytes
    // are".
    case CheckKind::kNotUtf8:
      out->append(
          format_text("%llu %s not UTF-8, the first 0x%02X: the compiler passes bytes "
                      "through as they are",
                      static_cast<unsigned long long>(f.count),
                      f.count == 1 ? "byte is" : "bytes are", f.byte));
      return;
    // `count` is the number of the string that the rest of the line becomes, not a length.
    case CheckKind::kLineSplit:
      out->append(
          format_text("line longer than %zu bytes: the compiler splits it here, the rest "
                      "is string %llu, and every later string moves up one",
                      kMaxLineLength, static_cast<unsigned long long>(f.count)));
      return;
    // `count` is the number of bytes lost behind the NUL.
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
    // `number` tells two cases apart. A byte that decodes to a control character carries its code
    // point, as 0x85 in ISO-8859-1 does with U+0085; 0 means that the byte stands for nothing in
    // the encoding.
    case CheckKind::kNotInEncoding:
      out->append(f.number != 0
                      ? format_text("byte 0x%02X stands for the control character "
                                    "U+%04X in %s, not for text",
                                    f.byte, f.number, f.encoding)
                      : format_text("byte 0x%02X is not valid in %s", f.byte, f.encoding));
      return;
    // `escape` holds the character itself here, not an escape. `count` appears twice because an
    // eight-bit encoding shows each byte as one character: U+00E9 is the two bytes C3 A9 in UTF-8
    // and shows as two characters.
    case CheckKind::kUtf8InEightBit:
      out->append(format_text(
          "U+%04X '%s' is written in UTF-8, as %llu bytes, which %s shows as %llu characters: "
          "the text was saved in the wrong encoding",
          f.number, f.escape, static_cast<unsigned long long>(f.count), f.encoding,
          static_cast<unsigned long long>(f.count)));
      return;
    case CheckKind::kBackslashTrail:
      out->append(backslash_trail_text(f));
      return;
    case CheckKind::kLoneAmpersand:
      out->append(
          "'&' before a space or at the end marks no letter as the accelerator: a literal '&' "
          "is written '&&'");
      return;
    // The remaining kinds concern a single escape or byte and are worded by append_escape_text.
    default:
      append_escape_text(f, out);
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
  // For a finding about the whole file the column is replaced as well, whatever the finding holds
  // there.
  const bool whole_file = finding.line == 0;
  report->file = source_name;
  report->line = whole_file ? 1u : finding.line;
  report->column = whole_file ? 1u : finding.column;
  report->severity = check_severity(finding.kind);
  report->check = check_kind_name(finding.kind);
  report->string_number = string_number;
  // clear() empties the message but in practice keeps its memory for the next finding. Without it
  // the new text would land behind that of the finding before.
  report->message.clear();
  append_check_text(finding, &report->message);
}

std::string format_check_finding(const char* source_name, const CheckFinding& finding) {
  return format_finding_line(check_report_finding(source_name, finding, kNoString));
}

// Gives, for example, "NAME: 992 strings, 1 error, 2 warnings, 3 notes". The name is printed as
// given, so the caller has to quote it beforehand where that is needed.
std::string format_check_summary(const char* source_name, const CheckProgress& progress) {
  return format_text("%s: %s, %s, %s, %s", source_name, counted(progress.strings, "string").c_str(),
                     counted(progress.errors, "error").c_str(),
                     counted(progress.warnings, "warning").c_str(),
                     counted(progress.notes, "note").c_str());
}

std::string describe_table_damage(TableDamage damage, const StringTableHeader& header,
                                  uint64_t file_size, uint64_t nul_count) {
  // Has to come before the subtraction below: a file of 5 bytes would make `area` wrap to a huge
  // number. The other kinds need a `file_size` of at least kHeaderSize for the same reason.
  if (damage == TableDamage::kShorterThanHeader) {
    return format_text("truncated: %s, shorter than the 12-byte header",
                       counted(file_size, "byte").c_str());
  }
  const uint64_t area = file_size - kHeaderSize;
  switch (damage) {
    case TableDamage::kNone:
      return "no damage";
    // Not reached, as the test above has already returned for this kind.
    case TableDamage::kShorterThanHeader:
      break;
    // Only a file that is too short is called truncated. A header of 5000 bytes over an area of
    // 4000 gets the prefix; over an area of 6000 the same sentence goes without it.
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
    // An empty area has no last byte to speak of, so it gets a sentence of its own.
    case TableDamage::kNoFinalNul:
      return area == 0 ? "the string area is empty"
                       : "the last byte is not 0x00: the last string has no end";
    // With 992 strings in the header and 990 bytes of 0x00, the text says that the string area
    // ends only 990. This case alone uses `nul_count`, so it must have been counted.
    case TableDamage::kTooFewNuls:
      return format_text("the header counts %s, the string area ends only %llu",
                         counted(header.string_count, "string").c_str(),
                         static_cast<unsigned long long>(nul_count));
  }
  return "unknown damage";
}

// The text starts in lower case and has no full stop, so that it can follow a prefix in a message.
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
    // The text is joined with + rather than passed through format_text, where the "%U" would be
    // read as a directive. The space behind \x95 matters too: a hex digit there would become part
    // of the escape.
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
