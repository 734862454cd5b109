// The check of a source string file: finds every construct whose meaning to the compiler
// differs from what a C programmer would expect, or that changes how lines become strings.
#ifndef VLDSTRC_SOURCE_CHECK_H_
#define VLDSTRC_SOURCE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"
#include "check_table.h"
#include "source_lines.h"
#include "text_encoding.h"

// What a finding is about, with the fields of CheckFinding it fills beside its place.
enum class CheckKind : uint8_t {
  kZeroByte,            // error: `escape` gives 0x00, so string `count` reads back as two
  kHexThirdDigit,       // \x took two hex digits of `escape`; `byte`, a third, is plain text
  kHexWithoutDigit,     // \x without a hex digit, kept as the letter x
  kDecimalNotOctal,     // `escape` gives `value`, where C reads it as octal, `number`
  kDecimalOverflow,     // `escape` reads as `number`, over 255, and wraps to `value`
  kDecimalFourthDigit,  // a decimal `escape` took three digits; `byte`, a fourth, is plain text
  kUpperCaseLetter,     // a backslash before `byte`, an upper-case escape letter, kept as a letter
  kMeaninglessChar,     // a backslash before `byte`, a printable character, kept as it is
  kMeaninglessByte,     // a backslash before `byte`, no printable character, kept as it is
  kTrailingBackslash,   // a backslash that ends the line, kept as a backslash
  kLoneCr,              // a CR without LF, kept in the string
  kEarlyEndMarker,      // a 0x1A before the file's last byte, kept as data
  kNotUtf8,             // note: `count` bytes are not UTF-8, the first of them `byte`
  kLineSplit,           // the line was longer than its limit; the rest is string `count`
  kNulCut,              // a NUL ends the string; the other `count` bytes of the line are dropped
  kTooFewStrings,       // the file as a whole: `count` strings, fewer than the product expects
  kTooManyStrings,      // the file as a whole: `count` strings, more than the product expects
  kByteOrderMark,       // the file starts with a UTF-8 byte-order mark, which becomes text
  kNotInEncoding,       // error: `byte` is no text in `encoding`; `number` the C1 control
                        // (U+0080 to U+009F) it stands for there, or 0
  kUtf8InEightBit,      // `count` bytes of UTF-8, `escape`, for U+`number` in `encoding`, a
                        // single-byte one
  kLoneAmpersand,       // an '&' before a space or at the end marks no letter as accelerator
  kBackslashTrail,      // error: `byte` and 0x5C are one character of `encoding`, but the
                        // compiler reads the 0x5C as the start of the escape `escape`, which
                        // gives `value`
};

constexpr size_t kCheckKindCount = static_cast<size_t>(CheckKind::kBackslashTrail) + 1;

// The id of the check that finds a finding of `kind`, its row's in the table of checks.
const char* check_kind_name(CheckKind kind);

// How much a finding of `kind` matters: its check's severity in the table of checks.
Severity check_severity(CheckKind kind);

// One finding: where, what, and the figures its kind names; line 0 means the file as a whole.
struct CheckFinding {
  uint32_t line;
  uint32_t column;
  CheckKind kind;
  uint8_t byte = 0;     // the byte the finding names
  uint8_t value = 0;    // the byte an escape gives
  char escape[5] = {};  // the escape as the line spells it, at most four bytes
  uint32_t number = 0;  // an escape's digits read otherwise: as octal, or before wrapping
  uint64_t count = 0;   // a string's number, or the bytes or strings counted
  const char* encoding = nullptr;  // the encoding's name, owned by the caller's settings
};

// Finds what is surprising in `text`, the string part of a line (string_text), whose first
// byte stands in editor column `column` of `line`, and stores the bytes the line decodes to,
// read by the same rules as decode_escapes, in `decoded`.
void scan_string_text(ByteView text, uint32_t line, uint32_t column, uint32_t string_number,
                      std::vector<CheckFinding>* findings, std::vector<uint8_t>* decoded);

// What a check has counted so far, line by line: strings, and the errors, warnings and notes
// found.
struct CheckProgress {
  uint64_t strings = 0;
  uint64_t errors = 0;
  uint64_t warnings = 0;
  uint64_t notes = 0;
  bool split = false;  // the last line was ended by its length, so the next is the rest of it
};

// What check looks for beyond the line rules and escapes.
struct SourceCheckSettings {
  const TextEncoding* encoding = nullptr;  // the encoding the strings are declared in, or none
};

// Appends the findings of `line`, the next line of the source, to `findings` and counts the
// line and them in `progress`: a split that made the line, its escapes and bytes, a NUL that
// cuts it, a byte-order mark, a lone '&', bytes that are no text in the encoding.
void check_line(const LineView& line, CheckProgress* progress, std::vector<CheckFinding>* findings,
                const SourceCheckSettings& settings = SourceCheckSettings{});

// The first fault of a string's decoded bytes in `encoding`: with `look_for_utf8`, in a
// single-byte encoding, a string of well-formed UTF-8 with characters of several bytes
// (kUtf8InEightBit), which the product shows as two or three characters each (a byte-order
// mark at its start does not count); else a byte that is no text in the encoding
// (kNotInEncoding). False when there is none; otherwise `finding` gets the kind and figures,
// its line and column left 0, and `offset` the offset.
bool check_string_encoding(const uint8_t* bytes, size_t size, const TextEncoding& encoding,
                           bool look_for_utf8, CheckFinding* finding, size_t* offset);

// Where the first character of a double-byte `encoding` stands in the `size` bytes of a line's
// string (string_text) whose second byte is 0x5C, the backslash, which the compiler takes for
// the start of an escape (a 0x5C spelled \\ is none); from `from` on, escapes read past as the
// compiler reads them. SIZE_MAX
// for none; `finding` gets the kind and figures of one, its line and column left 0.
size_t next_backslash_trail(const uint8_t* text, size_t size, size_t from,
                            const TextEncoding& encoding, CheckFinding* finding);

// Where the first '&' of `text` stands that is no accelerator mark because a space follows it
// or it ends the text ("Black & White"), or SIZE_MAX; "&&" is the literal character.
size_t lone_ampersand(const uint8_t* text, size_t size);

// Whether `size` bytes start with the UTF-8 byte-order mark EF BB BF.
bool starts_with_byte_order_mark(const uint8_t* bytes, size_t size);

// Appends the finding about the string count, once every line is checked, and counts it.
void check_string_count(CheckProgress* progress, std::vector<CheckFinding>* findings);

#endif  // VLDSTRC_SOURCE_CHECK_H_
