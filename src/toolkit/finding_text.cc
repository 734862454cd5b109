/*
 * Turns one CheckFinding into an English sentence. append_check_text words the kinds about a line,
 * the file or the encoding itself, hands a double-byte character ending in 0x5C to
 * backslash_trail_text, and leaves the other kinds to escape_text; check_text wraps it for callers
 * that want the sentence alone. The fields of a finding change meaning with its kind: count may be
 * a number of bytes, a number of strings or the number of a string, so each case must read them as
 * its own kind means them.
 */
#include "finding_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "line_format.h"
#include "product.h"
#include "text_encoding.h"
#include "text_format.h"

namespace {

// A character of two bytes whose second is 0x5C, as the compiler reads it.
std::string backslash_trail_text(const CheckFinding& f) {
  // A source with many such characters names the same few over and over: each is converted
  // once for the encoding.
  static thread_local std::string cached_encoding;
  // One slot for each value of the lead byte, since the second byte is fixed at 0x5C. Being
  // thread_local, the cache needs no lock.
  static thread_local std::string shown_of[256];
  static thread_local bool known[256];
  // The names are compared by their text, not by pointer, because cached_encoding is a
  // std::string.
  if (cached_encoding != f.encoding) {
    cached_encoding = f.encoding;
    // Clearing the flags is enough: a text left from the former encoding is not read until its
    // slot is converted anew.
    std::fill(std::begin(known), std::end(known), false);
  }
  // A failed conversion is remembered as well, as an empty text, so the flag and not the text
  // tells whether a slot is filled.
  if (!known[f.byte]) {
    const uint8_t pair[] = {f.byte, 0x5C};
    const ConversionResult character = convert_to_utf8(f.encoding, pair, 2);
    // The closing quote and space belong to the text so that the sentence still reads when the
    // character is left out: "'X' is 0x95 0x5C in ..." or just "is 0x95 0x5C in ...".
    shown_of[f.byte] =
        character.error == ConversionError::kNone
            ? "'" + std::string(character.output.begin(), character.output.end()) + "' "
            : std::string();
    known[f.byte] = true;
  }
  const std::string& shown = shown_of[f.byte];
  std::string escape;
  for (size_t i = 0; i < std::strlen(f.escape); ++i) {
    // Without the cast a signed char of 0x80 or above would be widened with its sign, and 0x95
    // would print as 0xFFFFFF95. A backslash and n come out as "0x5C 0x6E".
    escape += format_text(i == 0 ? "0x%02X" : " 0x%02X", static_cast<uint8_t>(f.escape[i]));
  }
  return format_text(
      "%sis 0x%02X 0x5C in %s, but the compiler reads the 0x5C as a backslash: the escape %s "
      "gives 0x%02X, and the string comes out garbled; the byte is written \\\\ (po import and "
      "decompile write it so)",
      shown.c_str(), f.byte, f.encoding, escape.c_str(), f.value);
}

// The sentence of a finding about one escape or byte of a line.
std::string escape_text(const CheckFinding& f) {
  switch (f.kind) {
    // Here count is the number of the string that is cut in two, not an amount.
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
      // escape + 1 skips the backslash, leaving the digits. For \101 value is 101, shown as 0x65,
      // and number is the octal reading 65, shown as 0x41.
      return format_text("'%s' is decimal: it gives 0x%02X, not octal %s (0x%02X)", f.escape,
                         f.value, f.escape + 1, f.number);
    case CheckKind::kDecimalOverflow:
      // number is the value before wrapping: \300 has number 300 and value 300 - 256 = 44, shown
      // as 0x2C.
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
      // The byte is shown in hex, whereas kMeaninglessChar prints it as a character.
      return format_text(
          "backslash before byte 0x%02X has no meaning: the compiler keeps the "
          "byte",
          f.byte);
    case CheckKind::kTrailingBackslash:
      return "backslash at the end of the line: the compiler keeps it as a backslash";
    // A kind that neither switch names ends here and adds no text; with this default the compiler
    // does not warn of a missing case.
    default:
      return std::string();
  }
}

}  // namespace

// Adds to what `out` already holds, so a caller can put the place and severity in front first.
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
      // count is the number of bytes here and also picks the singular: "1 byte is" but "2 bytes
      // are".
      out->append(
          format_text("%llu %s not UTF-8, the first 0x%02X: the compiler passes bytes "
                      "through as they are",
                      static_cast<unsigned long long>(f.count),
                      f.count == 1 ? "byte is" : "bytes are", f.byte));
      return;
    case CheckKind::kLineSplit:
      // count is the number of the string that the rest of the line becomes, not the length of the
      // line.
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
      // A number other than zero is the control character the byte maps to; zero means the
      // encoding has no character for the byte at all.
      out->append(f.number != 0
                      ? format_text("byte 0x%02X stands for the control character "
                                    "U+%04X in %s, not for text",
                                    f.byte, f.number, f.encoding)
                      : format_text("byte 0x%02X is not valid in %s", f.byte, f.encoding));
      return;
    case CheckKind::kUtf8InEightBit:
      // escape holds the character itself here, not an escape. count serves twice, because an
      // eight-bit encoding shows each byte as a character of its own: U+00E9 is the two bytes C3
      // A9 and appears as two characters.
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
    default:
      out->append(escape_text(f));
  }
}

std::string check_text(const CheckFinding& finding) {
  std::string text;
  append_check_text(finding, &text);
  return text;
}
