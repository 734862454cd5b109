#include "source_check.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "escapes.h"
#include "product.h"
#include "scan_bits.h"
#include "source_reader.h"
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

  // A finding of `kind` at `position`, with no figures yet.
  CheckFinding finding(size_t position, CheckKind kind) const {
    return CheckFinding{line, column + static_cast<uint32_t>(position), kind};
  }

  void report(const CheckFinding& finding) const { findings->push_back(finding); }

  void report(size_t position, CheckKind kind) const { report(finding(position, kind)); }

  void decode(uint8_t byte) const {
    if (decoded != nullptr) decoded->push_back(byte);
  }
};

// A finding of `kind` about the escape of `escape.length` bytes at `position`, whose spelling
// it keeps.
CheckFinding escape_finding(const LineScan& scan, size_t position, const Escape& escape,
                            CheckKind kind) {
  CheckFinding finding = scan.finding(position, kind);
  const size_t length = std::min<size_t>(escape.length, sizeof finding.escape - 1);
  std::memcpy(finding.escape, scan.text + position, length);
  finding.value = escape.value;
  return finding;
}

// The warnings for a \x escape that took `escape.digits` digits at `position`.
void warn_hex(const LineScan& scan, size_t position, const Escape& escape) {
  const uint8_t next = scan.at(position + escape.length);
  if (escape.digits == 2 && hex_digit_value(next) >= 0) {
    CheckFinding finding = escape_finding(scan, position, escape, CheckKind::kHexThirdDigit);
    finding.byte = next;
    scan.report(finding);
  }
}

// The warnings for a decimal escape at `position`: digits that read as octal in C, a value that
// wraps, a fourth digit.
void warn_decimal(const LineScan& scan, size_t position, const Escape& escape) {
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
    CheckFinding finding = escape_finding(scan, position, escape, CheckKind::kDecimalNotOctal);
    finding.number = octal;
    scan.report(finding);
  }
  if (value > 255) {
    CheckFinding finding = escape_finding(scan, position, escape, CheckKind::kDecimalOverflow);
    finding.number = value;
    scan.report(finding);
  }
  const uint8_t next = scan.at(position + escape.length);
  if (decimal_digit_value(next) >= 0) {
    CheckFinding finding = escape_finding(scan, position, escape, CheckKind::kDecimalFourthDigit);
    finding.byte = next;
    scan.report(finding);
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
  CheckKind kind = CheckKind::kMeaninglessByte;
  if (is_upper_case_escape_letter(selector)) {
    kind = CheckKind::kUpperCaseLetter;
  } else if (selector >= 0x21 && selector <= 0x7E) {
    kind = CheckKind::kMeaninglessChar;
  }
  CheckFinding finding = scan.finding(position, kind);
  finding.byte = selector;
  scan.report(finding);
}

// The escape whose backslash is at `position`, read by the decoder's own grammar; warns about
// what a C programmer would read otherwise and returns the position behind the escape.
size_t scan_escape(const LineScan& scan, size_t position) {
  const Escape escape = read_escape(scan.text + position);
  switch (escape.kind) {
    case EscapeKind::kNamed:
      break;
    case EscapeKind::kHex:
      warn_hex(scan, position, escape);
      break;
    case EscapeKind::kHexWithoutDigit:
      scan.report(position, CheckKind::kHexWithoutDigit);
      break;
    case EscapeKind::kDecimal:
      warn_decimal(scan, position, escape);
      break;
    case EscapeKind::kMeaningless:
      warn_meaningless(scan, position, escape.value);
      break;
    case EscapeKind::kTrailingBackslash:
      scan.report(position, CheckKind::kTrailingBackslash);
      break;
  }
  // An escape that gives 0x00 is an error: the table keeps the byte, but a reader of the table
  // ends the string there and numbers every later string one higher.
  const bool numeric = escape.kind == EscapeKind::kHex || escape.kind == EscapeKind::kDecimal;
  if (numeric && escape.value == 0) {
    CheckFinding finding = escape_finding(scan, position, escape, CheckKind::kZeroByte);
    finding.count = scan.string_number;
    scan.report(finding);
  }
  scan.decode(escape.value);
  return position + escape.length;
}

// How many of the `size` bytes at `text` are below 0x80, from the first on.
size_t ascii_run(const uint8_t* text, size_t size) {
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen a step where every x86-64 processor can: each byte's high bit is its mark.
  const auto marks_at = [&](size_t at) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at))));
  };
  if (size >= 16) return first_marked_by_sixteen(size, marks_at);
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((word & each_byte(0x80)) != 0) break;
  }
  while (i < size && text[i] < 0x80) ++i;
  return i;
}

// How many of the `size` bytes at `text` the scan passes over, from the first on: none is a
// backslash, CR or 0x1A. Eight a step.
size_t unremarkable_run(const uint8_t* text, size_t size) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i end_marker = _mm_set1_epi8(kEndMarker);
  const auto marks_at = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, cr)),
                     _mm_cmpeq_epi8(v, end_marker))));
  };
  if (size >= 16) return first_marked_by_sixteen(size, marks_at);
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((zero_byte_marks(word ^ each_byte('\\')) | zero_byte_marks(word ^ each_byte(kCr)) |
         zero_byte_marks(word ^ each_byte(kEndMarker))) != 0) {
      break;
    }
  }
  while (i < size && text[i] != '\\' && text[i] != kCr && text[i] != kEndMarker) ++i;
  return i;
}

// Bytes 0x80 to 0xFF outside well-formed UTF-8: one note for the line.
void note_non_utf8(const LineScan& scan) {
  size_t count = 0;
  size_t first = 0;
  for (size_t i = 0; i < scan.size;) {
    if (scan.text[i] < 0x80) {
      i += ascii_run(scan.text + i, scan.size - i);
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
  CheckFinding finding = scan.finding(first, CheckKind::kNotUtf8);
  finding.byte = scan.text[first];
  finding.count = count;
  scan.report(finding);
}

// The findings of the string part of a line, `size` bytes with a NUL behind them.
void scan_text(const uint8_t* text, size_t size, uint32_t line, uint32_t column,
               uint32_t string_number, std::vector<CheckFinding>* findings,
               std::vector<uint8_t>* decoded) {
  const LineScan scan{text, size, line, column, string_number, findings, decoded};
  size_t i = 0;
  while (i < size) {
    // Where nobody wants the decoded bytes, the bytes between escapes go by in runs.
    if (decoded == nullptr) {
      i += unremarkable_run(text + i, size - i);
      if (i == size) break;
    }
    const uint8_t byte = text[i];
    if (byte == '\\') {
      i = scan_escape(scan, i);
      continue;
    }
    scan.decode(byte);
    if (byte == kCr) {
      scan.report(i, CheckKind::kLoneCr);
    } else if (byte == kEndMarker) {
      scan.report(i, CheckKind::kEarlyEndMarker);
    }
    ++i;
  }
  note_non_utf8(scan);
}

// Whether `size` bytes hold none of the bytes check looks at: a backslash, CR, 0x1A or a byte
// of 0x80 and above. Most lines hold none and skip the scan, so this looks at eight bytes a
// step.
bool is_plain_text(const uint8_t* text, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((word & 0x8080808080808080u) != 0 ||
        (zero_byte_marks(word ^ each_byte('\\')) | zero_byte_marks(word ^ each_byte(kCr)) |
         zero_byte_marks(word ^ each_byte(kEndMarker))) != 0) {
      return false;
    }
  }
  for (; i < size; ++i) {
    const uint8_t byte = text[i];
    if (byte == '\\' || byte == kCr || byte == kEndMarker || byte >= 0x80) return false;
  }
  return true;
}

// Whether the `size` bytes of a whole line hold none of the bytes that any of the line's checks
// looks at: a backslash, CR, 0x1A, '&', 0x00 or a byte of 0x80 and above. Most lines hold none;
// one pass of eight bytes a step then stands for the scan, the search for a NUL and the one
// for an ampersand.
bool is_quiet_line(const uint8_t* bytes, size_t size) {
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen at a time where every x86-64 processor can; a high byte marks itself.
  const __m128i zero = _mm_setzero_si128();
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i end_marker = _mm_set1_epi8(kEndMarker);
  const __m128i ampersand = _mm_set1_epi8('&');
  const auto quiet_at = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, end_marker))),
        _mm_or_si128(_mm_cmpeq_epi8(v, ampersand), v));
    return _mm_movemask_epi8(hits) == 0;
  };
  for (; i + 16 <= size; i += 16) {
    if (!quiet_at(i)) return false;
  }
  // The rest in one step of the last sixteen bytes, which may look at some twice.
  if (i < size && size >= 16) return quiet_at(size - 16);
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & each_byte(0x80)) != 0 ||
        (zero_byte_marks(word) | zero_byte_marks(word ^ each_byte('\\')) |
         zero_byte_marks(word ^ each_byte(kCr)) | zero_byte_marks(word ^ each_byte(kEndMarker)) |
         zero_byte_marks(word ^ each_byte('&'))) != 0) {
      return false;
    }
  }
  for (; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == '\\' || byte == kCr || byte == kEndMarker || byte == '&' || byte == 0 ||
        byte >= 0x80) {
      return false;
    }
  }
  return true;
}

// The bytes a line's string decodes to, with the offset in the line of the construct each comes
// from; `text` has a NUL behind its `size` bytes.
void decode_with_offsets(const uint8_t* text, size_t size, std::vector<uint8_t>* decoded,
                         std::vector<size_t>* offsets) {
  for (size_t i = 0; i < size;) {
    offsets->push_back(i);
    if (text[i] == '\\') {
      const Escape escape = read_escape(text + i);
      decoded->push_back(escape.value);
      i += escape.length;
    } else {
      decoded->push_back(text[i]);
      ++i;
    }
  }
}

// The findings of the string's decoded bytes: a lone '&', and the faults in the encoding.
void check_decoded(const LineView& line, const uint8_t* text, size_t size,
                   const SourceCheckSettings& settings, std::vector<CheckFinding>* findings) {
  const bool ampersand = std::memchr(text, '&', size) != nullptr;
  if (!ampersand && settings.encoding == nullptr) return;
  std::vector<uint8_t> decoded;
  std::vector<size_t> offsets;
  decode_with_offsets(text, size, &decoded, &offsets);
  const auto column = [&](size_t offset) {
    return line.column + static_cast<uint32_t>(offset < offsets.size() ? offsets[offset] : size);
  };
  const size_t lone = lone_ampersand(decoded.data(), decoded.size());
  if (lone != SIZE_MAX) {
    findings->push_back(CheckFinding{line.line_number, column(lone), CheckKind::kLoneAmpersand});
  }
  CheckFinding finding{};
  size_t offset = 0;
  if (settings.encoding != nullptr &&
      check_string_encoding(decoded.data(), decoded.size(), *settings.encoding, true, &finding,
                            &offset)) {
    finding.line = line.line_number;
    finding.column = column(offset);
    findings->push_back(finding);
  }
}

// The escape whose backslash is at `at` of the `size` bytes, read without reading past them.
Escape escape_at(const uint8_t* text, size_t size, size_t at) {
  uint8_t copy[5] = {};
  std::memcpy(copy, text + at, std::min<size_t>(4, size - at));
  return read_escape(copy);
}

// Each character of a double-byte encoding whose second byte the compiler reads as a
// backslash, an error in place of the warning about the escape it starts (at the same column,
// among the line's findings from `first` on).
void check_backslash_trails(const LineView& line, const uint8_t* text, size_t size,
                            const TextEncoding& encoding, size_t first,
                            std::vector<CheckFinding>* findings) {
  std::vector<CheckFinding> trails;
  CheckFinding finding{};
  for (size_t at = next_backslash_trail(text, size, 0, encoding, &finding); at != SIZE_MAX;
       at = next_backslash_trail(text, size, at + 2, encoding, &finding)) {
    finding.line = line.line_number;
    finding.column = line.column + static_cast<uint32_t>(at);
    trails.push_back(finding);
  }
  if (trails.empty()) return;
  // The backslashes stand in the order of their columns, one byte behind each character.
  const auto is_replaced = [&](const CheckFinding& other) {
    if (other.line != line.line_number || check_severity(other.kind) != Severity::kWarning) {
      return false;
    }
    const auto behind = std::lower_bound(
        trails.begin(), trails.end(), other.column,
        [](const CheckFinding& trail, uint32_t column) { return trail.column + 1 < column; });
    return behind != trails.end() && behind->column + 1 == other.column;
  };
  findings->erase(std::remove_if(findings->begin() + static_cast<std::ptrdiff_t>(first),
                                 findings->end(), is_replaced),
                  findings->end());
  findings->insert(findings->end(), trails.begin(), trails.end());
}

// Counts `finding` in `progress` by its severity.
void count_finding(const CheckFinding& finding, CheckProgress* progress) {
  switch (check_severity(finding.kind)) {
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

// The checks of a line that holds something they look at: its string's scan, its decoded
// bytes, and a NUL that cuts it.
void check_line_text(const LineView& line, std::vector<CheckFinding>* findings,
                     const SourceCheckSettings& settings, uint32_t string_number, size_t first) {
  const size_t text_size = line_string_length(line.bytes, line.length);
  if (!is_plain_text(line.bytes, text_size)) {
    uint8_t text[kLineBufferSize];
    std::memcpy(text, line.bytes, text_size);
    text[text_size] = 0;
    scan_text(text, text_size, line.line_number, line.column, string_number, findings, nullptr);
    // Bytes outside UTF-8 are what an encoding given is for; its own check judges them.
    if (settings.encoding != nullptr && !findings->empty() &&
        findings->back().kind == CheckKind::kNotUtf8) {
      findings->pop_back();
    }
    check_decoded(line, text, text_size, settings, findings);
    if (settings.encoding != nullptr) {
      check_backslash_trails(line, text, text_size, *settings.encoding, first, findings);
    }
  } else {
    check_decoded(line, line.bytes, text_size, settings, findings);
  }
  if (text_size < line.length && line.bytes[text_size] == 0) {
    CheckFinding finding{line.line_number, line.column + static_cast<uint32_t>(text_size),
                         CheckKind::kNulCut};
    finding.count = line.length - text_size - 1 - (line.ends_at_lf ? 1 : 0);
    findings->push_back(finding);
  }
}

}  // namespace

const char* check_kind_name(CheckKind kind) {
  switch (kind) {
    case CheckKind::kZeroByte:
      return "nul";
    case CheckKind::kHexThirdDigit:
    case CheckKind::kHexWithoutDigit:
      return "hex-escape";
    case CheckKind::kDecimalNotOctal:
    case CheckKind::kDecimalOverflow:
    case CheckKind::kDecimalFourthDigit:
      return "decimal-escape";
    case CheckKind::kUpperCaseLetter:
    case CheckKind::kMeaninglessChar:
    case CheckKind::kMeaninglessByte:
    case CheckKind::kTrailingBackslash:
      return "backslash";
    case CheckKind::kLoneCr:
      return "lone-cr";
    case CheckKind::kEarlyEndMarker:
      return "end-marker";
    case CheckKind::kNotUtf8:
      return "not-utf8";
    case CheckKind::kLineSplit:
      return "line-length";
    case CheckKind::kNulCut:
      return "nul-byte";
    case CheckKind::kTooFewStrings:
    case CheckKind::kTooManyStrings:
      return "string-count";
    case CheckKind::kByteOrderMark:
      return "bom";
    case CheckKind::kNotInEncoding:
    case CheckKind::kBackslashTrail:
      return "encoding";
    case CheckKind::kUtf8InEightBit:
      return "utf8";
    case CheckKind::kLoneAmpersand:
      return "ampersand";
  }
  return "source";
}

namespace {

// The severity of each kind, looked up in the table of checks once: a source can have millions
// of findings.
struct KindSeverities {
  Severity of[kCheckKindCount];
  KindSeverities() {
    for (size_t kind = 0; kind < kCheckKindCount; ++kind) {
      of[kind] = check_rule_severity(check_kind_name(static_cast<CheckKind>(kind)), kForCheck);
    }
  }
};

}  // namespace

Severity check_severity(CheckKind kind) {
  static const KindSeverities severities;
  return severities.of[static_cast<size_t>(kind)];
}

void scan_string_text(ByteView text, uint32_t line, uint32_t column, uint32_t string_number,
                      std::vector<CheckFinding>* findings, std::vector<uint8_t>* decoded) {
  // The room of the copy is kept from one string to the next.
  static thread_local std::vector<uint8_t> terminated;
  terminated.assign(text.begin(), text.end());
  terminated.push_back(0);
  scan_text(terminated.data(), text.size(), line, column, string_number, findings, decoded);
}

void check_line(const LineView& line, CheckProgress* progress, std::vector<CheckFinding>* findings,
                const SourceCheckSettings& settings) {
  const size_t first = findings->size();
  const uint32_t string_number = static_cast<uint32_t>(progress->strings);
  if (progress->strings == 0 && starts_with_byte_order_mark(line.bytes, line.length)) {
    findings->push_back(CheckFinding{line.line_number, line.column, CheckKind::kByteOrderMark});
  }
  if (progress->split) {
    CheckFinding finding{line.line_number, line.column, CheckKind::kLineSplit};
    finding.count = string_number;
    findings->push_back(finding);
  }
  if (settings.encoding == nullptr && is_quiet_line(line.bytes, line.length)) {
    // Nothing to scan, no NUL, no ampersand, no encoding to check.
  } else {
    check_line_text(line, findings, settings, string_number, first);
  }
  for (size_t i = first; i < findings->size(); ++i) count_finding((*findings)[i], progress);
  ++progress->strings;
  progress->split = !line.ends_at_lf;
}

void check_string_count(CheckProgress* progress, std::vector<CheckFinding>* findings) {
  const uint64_t count = progress->strings;
  if (count == kExpectedStringCount) return;
  CheckFinding finding{
      0, 0, count < kExpectedStringCount ? CheckKind::kTooFewStrings : CheckKind::kTooManyStrings};
  finding.count = count;
  findings->push_back(finding);
  ++progress->warnings;
}

namespace {

// Where the first character of several bytes stands in `size` bytes that are well-formed UTF-8
// throughout, a byte-order mark at the start left aside; SIZE_MAX when they are not UTF-8 or
// hold none. `length` gets its length.
size_t first_multi_byte_utf8(const uint8_t* bytes, size_t size, size_t* length) {
  size_t first = SIZE_MAX;
  for (size_t at = starts_with_byte_order_mark(bytes, size) ? 3 : 0; at < size;) {
    const size_t sequence = utf8_sequence_length(bytes + at, size - at);
    if (sequence == 0) return SIZE_MAX;
    if (sequence > 1 && first == SIZE_MAX) {
      first = at;
      *length = sequence;
    }
    at += sequence;
  }
  return first;
}

}  // namespace

bool check_string_encoding(const uint8_t* bytes, size_t size, const TextEncoding& encoding,
                           bool look_for_utf8, CheckFinding* finding, size_t* offset) {
  *finding = CheckFinding{};
  finding->encoding = encoding.name.c_str();
  // Text in a single-byte encoding that is well-formed UTF-8 with a character of several bytes
  // was saved as UTF-8: an editor's "Schlie\xC3\x9Fen" shows as six letters and two others.
  // Text in the encoding itself seldom is: a capital such as \xC3 would have to stand before a
  // symbol of \x80 to \xBF each time.
  size_t length = 0;
  const size_t utf8 = look_for_utf8 && encoding.single_byte
                          ? first_multi_byte_utf8(bytes, size, &length)
                          : SIZE_MAX;
  if (utf8 != SIZE_MAX) {
    static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t point = bytes[utf8] & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) point = (point << 6) | (bytes[utf8 + i] & 0x3F);
    finding->kind = CheckKind::kUtf8InEightBit;
    finding->number = point;
    finding->count = length;
    std::memcpy(finding->escape, bytes + utf8, length);
    *offset = utf8;
    return true;
  }
  const size_t bad = first_non_text_byte(encoding, bytes, size);
  if (bad == size) return false;
  finding->kind = CheckKind::kNotInEncoding;
  finding->byte = bytes[bad];
  if (encoding.single_byte) {
    const uint32_t point = code_point_of_byte(encoding.name, bytes[bad]);
    finding->number = point >= 0x80 && point <= 0x9F ? point : 0;
  }
  *offset = bad;
  return true;
}

size_t next_backslash_trail(const uint8_t* text, size_t size, size_t from,
                            const TextEncoding& encoding, CheckFinding* finding) {
  for (size_t at = from; at < size;) {
    const uint8_t byte = text[at];
    if (byte == '\\') {
      at += escape_at(text, size, at).length;
    } else if (!encoding.lead_byte[byte] || at + 1 >= size) {
      ++at;
    } else if (text[at + 1] != '\\' || !encoding.backslash_trail[byte]) {
      at += 2;
    } else if (at + 2 < size && text[at + 2] == '\\') {
      at += 3;  // the second byte spelled as the escape \\, which gives it
    } else {
      const Escape escape = escape_at(text, size, at + 1);
      *finding = CheckFinding{0, 0, CheckKind::kBackslashTrail};
      finding->byte = byte;
      finding->value = escape.value;
      std::memcpy(finding->escape, text + at + 1, escape.length);
      finding->encoding = encoding.name.c_str();
      return at;
    }
  }
  return SIZE_MAX;
}

size_t lone_ampersand(const uint8_t* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < size && text[i + 1] == '&') {
      ++i;
    } else if (i + 1 == size || text[i + 1] == ' ') {
      return i;
    }
  }
  return SIZE_MAX;
}

bool starts_with_byte_order_mark(const uint8_t* bytes, size_t size) {
  return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}
