// PO files, the translators' catalog format of the gettext tools: a strict reader of what those
// tools write, and a writer that quotes and wraps strings as they do. Bytes in, bytes out: the
// file's charset is the caller's business.
#ifndef VLDSTRC_PO_FILE_H_
#define VLDSTRC_PO_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// A place in the PO file: line and byte column, both from 1.
struct PoPlace {
  uint32_t line;
  uint32_t column;
};

// One quoted piece of a string as the file spells it: where its first byte behind the opening
// quote stands (its line and column, and its offset in the file), and the offset in the
// string's text of the first byte it gives.
struct PoSegment {
  uint32_t line;
  uint32_t column;
  size_t file_offset;
  size_t text_begin;
};

// Which of a file's quoted pieces are those of one string: `count` of them from `first` on.
struct PoSegments {
  uint32_t first;
  uint32_t count;
};

// A msgctxt, msgid or msgstr: its bytes with the escapes decoded and the quoted pieces joined,
// the line of its keyword, and its quoted pieces among the file's (none for strings made by a
// program), from which po_string_place finds the place of any byte of `text`.
struct PoString {
  std::string text;
  uint32_t line;
  PoSegments segments;
};

// One message with its comments.
struct PoEntry {
  std::vector<std::string> translator_comments;  // "# text"
  std::vector<std::string> extracted_comments;   // "#. text"
  std::vector<std::string> references;           // "#: text", one per line as written
  std::vector<std::string> flags;                // "#, fuzzy, c-format" as {"fuzzy", "c-format"}
  std::vector<std::string> previous;             // "#| text", the lines as written
  bool has_context;
  PoString context;
  PoString msgid;
  PoString msgstr;
};

// A whole file: the header entry (msgid "" without msgctxt) apart from the messages, and the
// obsolete "#~" lines with the comments before them, which are kept as written and mean
// nothing to the reader.
// What tells one message from another: whether it has a msgctxt, the msgctxt, the msgid.
using PoMessageKey = std::tuple<bool, std::string, std::string>;

// The hash of a message key, for the tables that look messages up by it.
struct PoMessageKeyHash {
  size_t operator()(const PoMessageKey& key) const;
  // The same hash of a key given by its parts.
  size_t key_hash(bool has_context, std::string_view context, std::string_view msgid) const;
};

// Messages by the hash of their keys, for finding the one a key names among many without
// copying any key: an open-addressed table of item numbers (entries of a file, strings of a
// source) and their hashes, at most half full. The caller tells whether an item's key is the
// one sought.
struct PoKeyTable {
  struct Slot {
    size_t hash;
    uint32_t item;  // kFreeSlot when the slot is free
  };
  static constexpr uint32_t kFreeSlot = UINT32_MAX;
  std::vector<Slot> slots;
  size_t used = 0;
};

// Makes `table` empty, with room for `items` items before it grows.
void clear_key_table(size_t items, PoKeyTable* table);

// Adds `item`, whose key has `hash`; the table grows when it is half full.
void add_key(size_t hash, uint32_t item, PoKeyTable* table);

// The slot of the item whose key has `hash` and for which `same(item)` is true, or nullptr.
template <typename Same>
PoKeyTable::Slot* find_key(size_t hash, PoKeyTable* table, Same same) {
  if (table->slots.empty()) return nullptr;
  const size_t mask = table->slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    PoKeyTable::Slot& slot = table->slots[at];
    if (slot.item == PoKeyTable::kFreeSlot) return nullptr;
    if (slot.hash == hash && same(slot.item)) return &slot;
  }
}

// Where one string of a message read by parse_po_strings stands and its keyword's line. Its
// text is not a string of its own: a text that the file spells as it is (one quoted piece
// without escapes) is read in place, in the bytes the file was read from, its piece found again
// from there, and every other is one piece of the file's `texts`, behind the PoSegments of its
// quoted pieces among the file's segments; po_text gives it.
struct PoTextAt {
  uint64_t at;  // the offset of its first byte, with kPoTextInFile set when in the file's bytes
  uint64_t size;
  uint32_t line;
};

constexpr uint64_t kPoTextInFile = uint64_t{1} << 63;
// The `at` of a string the message does not have (its msgctxt, when it has none).
constexpr uint64_t kPoTextAbsent = uint64_t{1} << 62;

// One message as a reader of its strings alone needs it: its keywords' strings, whether it is
// fuzzy and the string its "#. string N" comment names, no list of comments and no string of
// its own to allocate.
struct PoMessageStrings {
  bool has_context;
  bool fuzzy;
  size_t string_number;  // po_numbered_string of its comments
  PoTextAt context;
  PoTextAt msgid;
  PoTextAt msgstr;
};

struct PoFile {
  bool has_header;
  PoEntry header;
  std::vector<PoEntry> entries;
  std::vector<PoMessageStrings> messages;  // the messages instead of `entries`, read by parse_po_strings
  std::vector<std::string> obsolete_lines;
  std::vector<PoSegment> segments;  // the quoted pieces of every string, in the file's order
  // The decoded texts of the messages' strings that are not read in place, one behind the
  // other, and the bytes the file was read from, which hold the others: parse_po_strings
  // leaves its bytes to the caller, who keeps them while the messages are read.
  std::string texts;
  const uint8_t* bytes = nullptr;
};

// Why a file is not a PO file the reader accepts.
enum class PoFault : uint8_t {
  kNone,
  kEscapeAtLineEnd,     // the line ends behind a backslash
  kHexWithoutDigit,     // \x without a hex digit
  kInvalidEscape,       // `byte` behind a backslash makes no escape
  kEscapeOverFF,        // the escape gives a value over 0xFF
  kEscapeZero,          // the escape gives 0x00
  kQuoteExpected,       // no string in double quotes where one must be
  kNoClosingQuote,      // the string has no closing quote
  kTextBehindQuote,     // text behind the closing quote
  kSecondHeader,        // a second header entry; the first is at `other_line`
  kDuplicateMessage,    // the msgctxt and msgid of the message at `other_line`
  kCommentInEntry,      // a comment between the keywords of an entry
  kPluralForms,         // `word` ("msgid_plural", "msgstr[N]"): plural forms
  kKeywordExpected,     // neither a keyword nor a comment
  kUnknownKeyword,      // `word` is no keyword
  kMsgstrWithoutMsgid,  // msgstr without msgid
  kNoMsgstr,            // `word` behind a msgid that has no msgstr
  kSecondMsgctxt,       // a second msgctxt in the entry
  kStrayString,         // a string that continues no msgctxt, msgid or msgstr
  kNulByte,             // a 0x00 byte
  kLoneCr,              // a CR that does not end a line
  kEndsInEntry,         // the file ends in an entry without msgstr, begun at `other_line`
};

// Where and why a file is not a PO file the reader accepts, and the figures of the fault.
struct PoError {
  PoPlace place;
  PoFault fault;
  uint8_t byte;
  uint32_t other_line;
  std::string word;
};

// Reads a PO file into `file`; false at the first error, which is stored in `error`. Lines end with
// LF or CR LF. Accepted: blank lines; comments "#", "#.",
// "#:", "#,", "#|"; "#~" lines, set aside with the comments before them; msgctxt, msgid and msgstr, each followed by strings
// on lines of their own that continue it; in strings the escapes \n \t \r \a \b \f \v \\ \" and
// octal and hex escapes of a byte. Errors: msgid_plural and msgstr[N] (no plural forms here),
// any other keyword, an escape C or msgfmt does not have, an escape that gives 0x00 or more than
// 0xFF, a string without its closing quote or with text behind it, a comment inside an entry,
// msgstr without msgid or msgid without msgstr, a second header, two messages with the same
// msgctxt and msgid, a CR that does not end a line, a 0x00 byte.
// With `keep_comments` false the messages' comments are read but not kept, for a caller that
// needs only their flags, keywords, strings and the "#. string N" comment that numbers their
// string; the obsolete lines are kept either way.
bool parse_po(const uint8_t* bytes, size_t size, PoFile* file, PoError* error,
              bool keep_comments = true);

// Reads a PO file as parse_po does with `keep_comments` false, with the same faults, but puts
// each message in `file->messages` with its strings and fuzzy flag only, and leaves
// `file->entries` empty; the header is read as parse_po reads it. The messages' texts are read
// in place where the file spells them as they are: `bytes` must outlive `file`'s messages.
bool parse_po_strings(const uint8_t* bytes, size_t size, PoFile* file, PoError* error);

// The decoded text of a string of one of `file`'s messages, read by parse_po_strings.
std::string_view po_text(const PoFile& file, const PoTextAt& text);

// Makes `string` the string `text` of one of `file`'s messages, with its text and line,
// keeping the room of its text, and appends its quoted pieces to `pieces`, among which
// `string` finds them: po_string_place finds its places in a PoFile whose segments are
// `pieces`.
void get_po_string(const PoFile& file, const PoTextAt& text, PoString* string,
                   std::vector<PoSegment>* pieces);

// Reads a PO file as parse_po does, with the same faults, but keeps of the messages (not of the
// header) no "#." and "#:" comments: those a program writes anew for each message it writes.
bool parse_po_without_locations(const uint8_t* bytes, size_t size, PoFile* file,
                                PoError* error);

// The number N of the first "#. string N" among a message's extracted comments, as export
// writes it, or SIZE_MAX when there is none or its N is not a number.
size_t po_numbered_string(const std::vector<std::string>& extracted_comments);

// The place in the file `bytes[0, size)`, read into `file`, of the character or escape that
// gave byte `offset` of the text of `string`, one of the file's strings: that of the last byte
// for an offset past the end, and the keyword's line, column 1, for a string without text or
// made by a program.
PoPlace po_string_place(const uint8_t* bytes, size_t size, const PoFile& file,
                        const PoString& string, size_t offset);

// True when the entry has the flag, "fuzzy" for instance.
bool has_flag(const PoEntry& entry, const std::string& flag);

// The value of the header field `name` ("Content-Type" and the like), without its line end;
// false when the header has no such field.
bool header_field(const PoFile& file, const std::string& name, std::string* value);

// The charset that the header's Content-Type names; "" when it names none.
std::string header_charset(const PoFile& file);

// The page width of the gettext tools, which their lines are wrapped to.
constexpr size_t kPoPageWidth = 79;

// The lines of one keyword and its string, each ending in LF, as msgcat writes them for a page
// of `page_width` columns: on the keyword's line when it fits (or cannot be broken), otherwise
// an empty string there and the text on lines of its own, broken behind each \n and where the
// gettext tools break a line (po_line_breaks.h) so that each line fits. Lines written behind a
// prefix ("#| ", "#~ ") have the page less the prefix. In a `c_format` message no line breaks
// inside a conversion. The text must not hold a 0x00 byte.
std::string format_po_string(const std::string& keyword, const std::string& text,
                             size_t page_width = kPoPageWidth, bool c_format = false);

// Appends one entry to a file being written in `out`: a blank line unless it is the first,
// its comments, msgctxt, msgid and msgstr.
void append_po_entry(const PoEntry& entry, std::string* out);

#endif  // VLDSTRC_PO_FILE_H_
