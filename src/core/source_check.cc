#include "source_check.h"

#include <cstdio>
#include <cstring>

#include "escapes.h"
#include "product.h"
#include "source_reader.h"
#include "text_format.h"
#include "utf8.h"

namespace {

// Collects the findings of one line and, when asked, the bytes it decodes to; `column` is the
// editor column of text[0].
struct LineScan {
  const uint8_t* text;  // the string part of a line, with a NUL behind it as the decoder reads it
  size_t size;
  uint32_t line;
  uint32_t column;
  uint32_t string_number;
  std::vector<CheckFinding>* findings;
  std::vector<uint8_t>* decoded;  // nullptr when nobody needs the decoded bytes

  uint8_t at(size_t i) const { return i < size ? text[i] : 0; }

  void report(Severity severity, size_t position, std::string message) const {
    findings->push_back(
        CheckFinding{line, column + static_cast<uint32_t>(position), severity, std::move(message)});
  }

  void warn(size_t position, std::string message) const {
    report(Severity::kWarning, position, std::move(message));
  }

  void decode(uint8_t byte) const {
    if (decoded != nullptr) decoded->push_back(byte);
  }
};

// An escape that gives 0x00 is an error: the table keeps the byte, but a reader of the table
// ends the string there and numbers every later string one higher.
void report_zero_byte(const LineScan& scan, size_t position, const std::string& escape) {
  scan.report(Severity::kError, position,
              format_text("'%s' gives a 0x00 byte: string %u reads back from the table "
                          "as two strings, and every later string moves up one",
                          escape.c_str(), scan.string_number));
}

// The warnings for a \x escape that took `escape.digits` digits at `position`.
void warn_hex(const LineScan& scan, size_t position, const Escape& escape,
              const std::string& spelling) {
  const uint8_t next = scan.at(position + escape.length);
  if (escape.digits == 2 && hex_digit_value(next) >= 0) {
    scan.warn(position, format_text("'%s' takes two hex digits only: the '%c' after it is a "
                                    "character of its own",
                                    spelling.c_str(), next));
  }
}

// The warnings for a decimal escape at `position`: digits that read as octal in C, a value that
// wraps, a fourth digit.
void warn_decimal(const LineScan& scan, size_t position, const Escape& escape,
                  const std::string& spelling) {
  unsigned value = 0;
  unsigned octal = 0;
  bool looks_octal = true;
  for (size_t i = 1; i <= escape.digits; ++i) {
    const unsigned digit = static_cast<unsigned>(decimal_digit_value(scan.at(position + i)));
    value = value * 10 + digit;
    octal = octal * 8 + digit;
    looks_octal = looks_octal && digit < 8;
  }
  if (looks_octal && octal != value) {
    scan.warn(position, format_text("'%s' is decimal: it gives 0x%02X, not octal %s (0x%02X)",
                                    spelling.c_str(), escape.value, spelling.c_str() + 1, octal));
  }
  if (value > 255) {
    scan.warn(position, format_text("'%s' is over 255: it wraps to 0x%02X (%u modulo 256)",
                                    spelling.c_str(), escape.value, value));
  }
  const uint8_t next = scan.at(position + escape.length);
  if (decimal_digit_value(next) >= 0) {
    scan.warn(position, format_text("'%s' takes three digits only: the '%c' after it is a "
                                    "character of its own",
                                    spelling.c_str(), next));
  }
}

// The upper-case forms of the escape letters, which the compiler reads as plain letters.
bool is_upper_case_escape_letter(uint8_t byte) {
  return byte != 0 && std::strchr("ABFNRTX", byte) != nullptr;
}

// The warning for a backslash before a byte without meaning, unless it is one a C programmer
// writes on purpose (\? means ? in C as well).
void warn_meaningless(const LineScan& scan, size_t position, uint8_t selector) {
  if (selector == '?') return;
  if (is_upper_case_escape_letter(selector)) {
    scan.warn(position, format_text("'\\%c' is no escape, escape letters are lower case: the "
                                    "compiler keeps the letter %c",
                                    selector, selector));
  } else if (selector >= 0x21 && selector <= 0x7E) {
    scan.warn(position,
              format_text("'\\%c' has no meaning: the compiler keeps the %c", selector, selector));
  } else {
    scan.warn(position, format_text("backslash before byte 0x%02X has no meaning: the compiler "
                                    "keeps the byte",
                                    selector));
  }
}

// The escape whose backslash is at `position`, read by the decoder's own grammar; warns about
// what a C programmer would read otherwise and returns the position behind the escape.
size_t scan_escape(const LineScan& scan, size_t position) {
  const Escape escape = read_escape(scan.text + position);
  const std::string spelling(reinterpret_cast<const char*>(scan.text) + position, escape.length);
  switch (escape.kind) {
    case EscapeKind::kNamed:
      break;
    case EscapeKind::kHex:
      warn_hex(scan, position, escape, spelling);
      break;
    case EscapeKind::kHexWithoutDigit:
      scan.warn(position, "'\\x' without a hex digit: the compiler keeps the letter x");
      break;
    case EscapeKind::kDecimal:
      warn_decimal(scan, position, escape, spelling);
      break;
    case EscapeKind::kMeaningless:
      warn_meaningless(scan, position, escape.value);
      break;
    case EscapeKind::kTrailingBackslash:
      scan.warn(position, "backslash at the end of the line: the compiler keeps it as a backslash");
      break;
  }
  const bool numeric = escape.kind == EscapeKind::kHex || escape.kind == EscapeKind::kDecimal;
  if (numeric && escape.value == 0) report_zero_byte(scan, position, spelling);
  scan.decode(escape.value);
  return position + escape.length;
}

// Bytes 0x80 to 0xFF outside well-formed UTF-8: one note for the line.
void note_non_utf8(const LineScan& scan) {
  size_t count = 0;
  size_t first = 0;
  for (size_t i = 0; i < scan.size;) {
    if (scan.text[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t sequence = utf8_sequence_length(scan.text + i, scan.size - i);
    if (sequence > 0) {
      i += sequence;
      continue;
    }
    if (count == 0) first = i;
    ++count;
    ++i;
  }
  if (count == 0) return;
  scan.findings->push_back(CheckFinding{
      scan.line, scan.column + static_cast<uint32_t>(first), Severity::kNote,
      format_text("%zu %s not UTF-8, the first 0x%02X: the compiler passes bytes through as they "
                  "are",
                  count, count == 1 ? "byte is" : "bytes are", scan.text[first])});
}

// The findings of the string part of a line, `size` bytes with a NUL behind them.
void scan_text(const uint8_t* text, size_t size, uint32_t line, uint32_t column,
               uint32_t string_number, std::vector<CheckFinding>* findings,
               std::vector<uint8_t>* decoded) {
  const LineScan scan{text, size, line, column, string_number, findings, decoded};
  size_t i = 0;
  while (i < size) {
    const uint8_t byte = text[i];
    if (byte == '\\') {
      i = scan_escape(scan, i);
      continue;
    }
    scan.decode(byte);
    if (byte == kCr) {
      scan.warn(i, "CR without LF: the compiler keeps it in the string as 0x0D");
    } else if (byte == kEndMarker) {
      scan.warn(i,
                "0x1A (Ctrl-Z) before the end of the file: the compiler keeps it as data; "
                "only the file's last byte is dropped");
    }
    ++i;
  }
  note_non_utf8(scan);
}

// Whether any of the eight bytes of `word` is zero.
bool has_zero_byte(uint64_t word) {
  return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// Whether `size` bytes hold none of the bytes check looks at: a backslash, CR, 0x1A or a byte
// of 0x80 and above. Most lines hold none and skip the scan, so this looks at eight bytes a
// step.
bool is_plain_text(const uint8_t* text, size_t size) {
  constexpr uint64_t kEveryByte = 0x0101010101010101u;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((word & 0x8080808080808080u) != 0 || has_zero_byte(word ^ (kEveryByte * '\\')) ||
        has_zero_byte(word ^ (kEveryByte * kCr)) ||
        has_zero_byte(word ^ (kEveryByte * kEndMarker))) {
      return false;
    }
  }
  for (; i < size; ++i) {
    const uint8_t byte = text[i];
    if (byte == '\\' || byte == kCr || byte == kEndMarker || byte >= 0x80) return false;
  }
  return true;
}

// Counts `finding` in `progress` by its severity.
void count_finding(const CheckFinding& finding, CheckProgress* progress) {
  switch (finding.severity) {
    case Severity::kNote:
      ++progress->notes;
      break;
    case Severity::kWarning:
      ++progress->warnings;
      break;
    case Severity::kError:
      ++progress->errors;
      break;
  }
}

}  // namespace

void scan_string_text(const std::vector<uint8_t>& text, uint32_t line, uint32_t column,
                      uint32_t string_number, std::vector<CheckFinding>* findings,
                      std::vector<uint8_t>* decoded) {
  std::vector<uint8_t> terminated(text);
  terminated.push_back(0);
  scan_text(terminated.data(), text.size(), line, column, string_number, findings, decoded);
}

void check_line(const LineView& line, CheckProgress* progress,
                std::vector<CheckFinding>* findings) {
  const size_t first = findings->size();
  const uint32_t string_number = static_cast<uint32_t>(progress->strings);
  if (progress->split) {
    findings->push_back(CheckFinding{
        line.line_number, line.column, Severity::kWarning,
        format_text("line longer than %zu bytes: the compiler splits it here, the rest is "
                    "string %u, and every later string moves up one",
                    kMaxLineLength, string_number)});
  }
  const size_t text_size = line_string_length(line.bytes, line.length);
  if (!is_plain_text(line.bytes, text_size)) {
    uint8_t text[kLineBufferSize];
    std::memcpy(text, line.bytes, text_size);
    text[text_size] = 0;
    scan_text(text, text_size, line.line_number, line.column, string_number, findings, nullptr);
  }
  if (text_size < line.length && line.bytes[text_size] == 0) {
    const size_t dropped = line.length - text_size - 1 - (line.ends_at_lf ? 1 : 0);
    findings->push_back(CheckFinding{
        line.line_number, line.column + static_cast<uint32_t>(text_size), Severity::kWarning,
        format_text("NUL byte: the compiler ends the string here and drops the other %s of the "
                    "line",
                    counted(dropped, "byte").c_str())});
  }
  for (size_t i = first; i < findings->size(); ++i) count_finding((*findings)[i], progress);
  ++progress->strings;
  progress->split = !line.ends_at_lf;
}

void check_string_count(CheckProgress* progress, std::vector<CheckFinding>* findings) {
  const uint64_t count = progress->strings;
  if (count < kExpectedStringCount) {
    findings->push_back(CheckFinding{
        0, 0, Severity::kWarning,
        format_text("%s, fewer than the %u of version %d.%d: the compiler refuses the file",
                    counted(count, "string").c_str(), kExpectedStringCount, kVersionMajor,
                    kVersionMinor)});
  } else if (count > kExpectedStringCount) {
    findings->push_back(CheckFinding{
        0, 0, Severity::kWarning,
        format_text("%llu strings, more than the %u of version %d.%d: the compiler warns and "
                    "writes them all",
                    static_cast<unsigned long long>(count), kExpectedStringCount, kVersionMajor,
                    kVersionMinor)});
  } else {
    return;
  }
  ++progress->warnings;
}
