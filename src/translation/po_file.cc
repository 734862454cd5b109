#include "po_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "escapes.h"
#include "po_line_breaks.h"

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;

// One line of the file without its line end.
struct Line {
  const uint8_t* bytes;
  size_t size;
  uint32_t number;
};

// Where the reader stands within the entry it builds.
enum class Stage {
  kBetween,       // no keyword yet; comments may be pending
  kAfterContext,  // msgctxt read, msgid expected
  kAfterMsgid,    // msgid read, msgstr expected
  kAfterMsgstr,   // the entry is complete; continuation strings may still follow
};

// The reader's state over the lines of one file.
struct Reader {
  const uint8_t* start;  // the file's first byte
  PoFile* file;          // the file read so far
  PoError* error;        // the first error, once `failed`
  bool failed;
  PoEntry entry;            // the entry being read
  bool entry_has_comments;  // comments are pending for it
  Stage stage;
  PoString* continued;  // the string a line holding only a string continues, or null
  // The messages read so far, by the hash of their keys, for finding a second one with the
  // same msgctxt and msgid; and the msgid line of the header, once it is read.
  PoKeyTable seen;
  uint32_t header_line;
  bool keep_comments;  // the comments other than flags are kept in the entries
  bool strings_only;   // the messages go to the file's `messages`, with their strings alone
  // The messages' "#." and "#:" comments are not kept, the header's are: they wait here, in
  // lists whose room serves every entry, until the entry is known to be the header or not.
  bool drop_locations;
  std::vector<std::string> pending_extracted;
  std::vector<std::string> pending_references;
  // The first of the comment lines pending for the entry being read, or null: an obsolete
  // entry keeps them, as they stand, among its lines.
  const uint8_t* comments_from = nullptr;
  // The messages read with their strings alone that are not looked up among those seen yet:
  // each one's hash and number.
  std::vector<std::pair<size_t, uint32_t>> pending = {};
};

// How many messages wait to be looked up together, their slots fetched while the next are read:
// the lookups of a large file then wait for memory side by side rather than one after another.
constexpr size_t kPendingMessages = 16;

// Asks the processor to fetch the slot where the lookup of `hash` starts.
void prefetch_slot(size_t hash, const PoKeyTable& table) {
#if defined(__GNUC__) || defined(__clang__)
  if (!table.slots.empty()) __builtin_prefetch(&table.slots[hash & (table.slots.size() - 1)]);
#else
  (void)hash;
  (void)table;
#endif
}

}  // namespace

size_t PoMessageKeyHash::key_hash(bool has_context, std::string_view context,
                                  std::string_view msgid) const {
  // The hash of a string view is that of a string of the same bytes.
  const std::hash<std::string_view> hash;
  const size_t mixed = hash(context) * 31 + (has_context ? 1 : 0);
  return hash(msgid) ^ (mixed + 0x9e3779b97f4a7c15ull + (mixed << 6));
}

size_t PoMessageKeyHash::operator()(const PoMessageKey& key) const {
  return key_hash(std::get<0>(key), std::get<1>(key), std::get<2>(key));
}

void clear_key_table(size_t items, PoKeyTable* table) {
  size_t slots = 16;
  while (slots < 2 * items) slots *= 2;
  table->slots.assign(slots, PoKeyTable::Slot{0, PoKeyTable::kFreeSlot});
  table->used = 0;
}

void add_key(size_t hash, uint32_t item, PoKeyTable* table) {
  if (2 * (table->used + 1) > table->slots.size()) {
    // Twice the room, each item moved to its slot there.
    std::vector<PoKeyTable::Slot> old;
    old.swap(table->slots);
    clear_key_table(old.size(), table);
    for (const PoKeyTable::Slot& slot : old) {
      if (slot.item != PoKeyTable::kFreeSlot) add_key(slot.hash, slot.item, table);
    }
  }
  const size_t mask = table->slots.size() - 1;
  size_t at = hash & mask;
  while (table->slots[at].item != PoKeyTable::kFreeSlot) at = (at + 1) & mask;
  table->slots[at] = PoKeyTable::Slot{hash, item};
  ++table->used;
}

namespace {

PoEntry empty_entry() {
  return PoEntry{
      {}, {}, {}, {}, {}, false, PoString{"", 0, {}}, PoString{"", 0, {}}, PoString{"", 0, {}}};
}

// The byte of a one-letter escape, or -1 when the letter is none of them.
int letter_value(uint8_t letter) {
  switch (letter) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case '\\':
      return '\\';
    case '"':
      return '"';
    default:
      return -1;
  }
}

// What reading one escape found: its fault (kNone when it is one), its byte, and the offset
// behind it.
struct EscapeRead {
  PoFault fault;
  uint8_t value;
  uint8_t letter;
  size_t next;
};

// Reads the C escape of a PO string behind the backslash at `bytes[start]`, in a line of
// `size` bytes.
EscapeRead read_escape_at(const uint8_t* bytes, size_t size, size_t start) {
  size_t next = start + 1;
  if (next >= size) return EscapeRead{PoFault::kEscapeAtLineEnd, 0, 0, next};
  const uint8_t letter = bytes[next];
  unsigned number = 0;
  if (letter_value(letter) >= 0) {
    number = static_cast<unsigned>(letter_value(letter));
    ++next;
  } else if (letter >= '0' && letter <= '7') {
    while (next < size && next < start + 4 && bytes[next] >= '0' && bytes[next] <= '7') {
      number = number * 8 + (bytes[next] - '0');
      ++next;
    }
  } else if (letter == 'x') {
    ++next;
    if (next >= size || hex_digit_value(bytes[next]) < 0) {
      return EscapeRead{PoFault::kHexWithoutDigit, 0, letter, next};
    }
    // C reads every hex digit that follows; a value that does not fit a byte is an error, not
    // the low byte that msgfmt would keep.
    while (next < size && hex_digit_value(bytes[next]) >= 0) {
      number = number * 16 + static_cast<unsigned>(hex_digit_value(bytes[next]));
      if (number > 0xFF) break;
      ++next;
    }
  } else {
    return EscapeRead{PoFault::kInvalidEscape, 0, letter, next};
  }
  if (number > 0xFF) return EscapeRead{PoFault::kEscapeOverFF, 0, letter, next};
  if (number == 0) return EscapeRead{PoFault::kEscapeZero, 0, letter, next};
  return EscapeRead{PoFault::kNone, static_cast<uint8_t>(number), letter, next};
}

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

// Records the first error, with its figures; returns false so that callers can return it.
// Looks up the messages read with their strings alone that wait in `pending`, in their order,
// for one with the msgctxt and msgid of an earlier message, and adds the others to the keys
// seen; false at the first such message, whose fault is stored.
bool check_pending(Reader* reader) {
  const PoFile& file = *reader->file;
  for (const auto& [hash, item] : reader->pending) {
    const PoMessageStrings& message = file.messages[item];
    const PoKeyTable::Slot* twin = find_key(hash, &reader->seen, [&](uint32_t other) {
      const PoMessageStrings& seen = file.messages[other];
      return seen.has_context == message.has_context &&
             po_text(file, seen.msgid) == po_text(file, message.msgid) &&
             po_text(file, seen.context) == po_text(file, message.context);
    });
    if (twin != nullptr) {
      reader->pending.clear();
      reader->failed = true;
      *reader->error = PoError{PoPlace{message.msgid.line, 1}, PoFault::kDuplicateMessage, 0,
                               file.messages[twin->item].msgid.line, ""};
      return false;
    }
    add_key(hash, item, &reader->seen);
  }
  reader->pending.clear();
  return true;
}

// Records the first error, with its figures; returns false so that callers can return it. The
// messages still waiting to be looked up come first: each stands before the fault.
bool fail(Reader* reader, uint32_t line, size_t column, PoFault fault, uint8_t byte = 0,
          uint32_t other_line = 0, const std::string& word = "") {
  if (!check_pending(reader)) return false;
  reader->failed = true;
  *reader->error =
      PoError{PoPlace{line, static_cast<uint32_t>(column)}, fault, byte, other_line, word};
  return false;
}

// Reads the C escape of a PO string behind the backslash at `at`; stores its byte and moves `at`
// behind it.
bool read_po_escape(Reader* reader, const Line& line, size_t* at, uint8_t* value) {
  const EscapeRead read = read_escape_at(line.bytes, line.size, *at);
  if (read.fault != PoFault::kNone) {
    return fail(reader, line.number, *at + 1, read.fault,
                read.fault == PoFault::kInvalidEscape ? read.letter : 0);
  }
  *value = read.value;
  *at = read.next;
  return true;
}

// Reads the quoted string that starts at `at` and appends it to `string`; only blanks may
// follow it on the line.
bool read_quoted(Reader* reader, const Line& line, size_t at, PoString* string) {
  const size_t open = at;
  if (at >= line.size || line.bytes[at] != '"') {
    return fail(reader, line.number, at + 1, PoFault::kQuoteExpected);
  }
  ++at;
  std::vector<PoSegment>& segments = reader->file->segments;
  if (string->segments.count == 0) {
    string->segments.first = static_cast<uint32_t>(segments.size());
  }
  ++string->segments.count;
  segments.push_back(PoSegment{line.number, static_cast<uint32_t>(at + 1),
                               static_cast<size_t>(line.bytes - reader->start) + at,
                               string->text.size()});
  while (true) {
    // A run of plain bytes goes in at once.
    size_t plain = at;
    while (plain < line.size && line.bytes[plain] != '"' && line.bytes[plain] != '\\') ++plain;
    string->text.append(reinterpret_cast<const char*>(line.bytes) + at, plain - at);
    at = plain;
    if (at >= line.size) {
      return fail(reader, line.number, open + 1, PoFault::kNoClosingQuote);
    }
    if (line.bytes[at] == '"') break;
    uint8_t value = 0;
    if (!read_po_escape(reader, line, &at, &value)) return false;
    string->text.push_back(static_cast<char>(value));
  }
  for (size_t rest = at + 1; rest < line.size; ++rest) {
    if (!is_blank(line.bytes[rest])) {
      return fail(reader, line.number, rest + 1, PoFault::kTextBehindQuote);
    }
  }
  return true;
}

// Where the text of `string`, a string of a message read with its strings alone, is kept: in
// place when the file spells it as it is, in one quoted piece without escapes, and otherwise
// behind the texts kept so far. The quoted pieces of the message's strings stand from `*keep`
// on: those of a string read in place are dropped, as its one piece is found again from its
// offset, and the others move down to `*keep`. `string` is made empty for the next message,
// keeping its room.
PoTextAt stored_text(Reader* reader, PoString* string, size_t* keep) {
  PoFile& file = *reader->file;
  const std::string& text = string->text;
  const PoSegments pieces = string->segments;
  PoTextAt at{0, text.size(), string->line};
  if (pieces.count == 0) {
    // No such keyword (a message without msgctxt): nothing to keep.
    at.at = kPoTextAbsent;
  } else if (pieces.count == 1) {
    const size_t offset = file.segments[pieces.first].file_offset;
    if (std::memcmp(reader->start + offset, text.data(), text.size()) == 0) {
      at.at = offset | kPoTextInFile;
    }
  }
  if (at.at == 0) {
    std::copy(file.segments.begin() + pieces.first,
              file.segments.begin() + pieces.first + pieces.count, file.segments.begin() + *keep);
    const PoSegments kept{static_cast<uint32_t>(*keep), pieces.count};
    *keep += pieces.count;
    // Where its pieces stand goes in front of the text, as only a text kept apart has any.
    char where[sizeof kept];
    std::memcpy(where, &kept, sizeof kept);
    file.texts.append(where, sizeof where);
    at.at = file.texts.size();
    file.texts.append(text);
  }
  string->text.clear();
  string->segments = PoSegments{0, 0};
  return at;
}

// Stores the finished entry as the header or as a message.
bool finish_entry(Reader* reader) {
  PoEntry& entry = reader->entry;
  PoFile& file = *reader->file;
  const uint32_t msgid_line = entry.msgid.line;
  if (!entry.has_context && entry.msgid.text.empty()) {
    if (file.has_header) {
      return fail(reader, msgid_line, 1, PoFault::kSecondHeader, 0, reader->header_line);
    }
    reader->header_line = msgid_line;
    if (reader->drop_locations) {
      entry.extracted_comments = reader->pending_extracted;
      entry.references = reader->pending_references;
    }
    file.has_header = true;
    file.header = std::move(entry);
  } else {
    const size_t hash =
        PoMessageKeyHash{}.key_hash(entry.has_context, entry.context.text, entry.msgid.text);
    if (reader->strings_only) {
      // The message waits with its hash among the next few, whose slots are fetched together.
      reader->pending.emplace_back(hash, static_cast<uint32_t>(file.messages.size()));
      prefetch_slot(hash, reader->seen);
      // The message's pieces, those of its msgctxt, msgid and msgstr in turn, are the last.
      size_t keep = entry.has_context ? entry.context.segments.first : entry.msgid.segments.first;
      const PoTextAt context = stored_text(reader, &entry.context, &keep);
      const PoTextAt msgid = stored_text(reader, &entry.msgid, &keep);
      const PoTextAt msgstr = stored_text(reader, &entry.msgstr, &keep);
      file.segments.resize(keep);
      file.messages.push_back(PoMessageStrings{entry.has_context, has_flag(entry, "fuzzy"),
                                               po_numbered_string(entry.extracted_comments),
                                               context, msgid, msgstr});
      // The entry's lists and strings keep their room for the next message.
      entry.flags.clear();
      entry.extracted_comments.clear();
      entry.has_context = false;
      entry.context.line = 0;
      entry.msgid.line = 0;
      entry.msgstr.line = 0;
      reader->entry_has_comments = false;
      reader->stage = Stage::kBetween;
      reader->continued = nullptr;
      return reader->pending.size() < kPendingMessages || check_pending(reader);
    }
    const PoKeyTable::Slot* twin = find_key(hash, &reader->seen, [&](uint32_t other) {
      const PoEntry& seen = file.entries[other];
      return seen.has_context == entry.has_context && seen.msgid.text == entry.msgid.text &&
             seen.context.text == entry.context.text;
    });
    if (twin != nullptr) {
      return fail(reader, msgid_line, 1, PoFault::kDuplicateMessage, 0,
                  file.entries[twin->item].msgid.line);
    }
    add_key(hash, static_cast<uint32_t>(file.entries.size()), &reader->seen);
    file.entries.push_back(std::move(entry));
  }
  reader->entry = empty_entry();
  reader->pending_extracted.clear();
  reader->pending_references.clear();
  reader->entry_has_comments = false;
  reader->stage = Stage::kBetween;
  reader->continued = nullptr;
  return true;
}

// The text of a comment behind its marker and one space.
std::string comment_text(const Line& line, size_t from) {
  if (from < line.size && line.bytes[from] == ' ') ++from;
  return std::string(reinterpret_cast<const char*>(line.bytes) + from, line.size - from);
}

// Splits the flags of a "#," line at commas and trims the blanks around each.
void add_flags(const std::string& text, std::vector<std::string>* flags) {
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    size_t first = begin;
    size_t last = end;
    while (first < last && is_blank(static_cast<uint8_t>(text[first]))) ++first;
    while (last > first && is_blank(static_cast<uint8_t>(text[last - 1]))) --last;
    if (last > first) flags->push_back(text.substr(first, last - first));
    begin = end + 1;
  }
}

// Reads a comment line whose '#' is at `at`.
bool read_comment(Reader* reader, const Line& line, size_t at) {
  if (reader->stage == Stage::kAfterContext || reader->stage == Stage::kAfterMsgid) {
    return fail(reader, line.number, at + 1, PoFault::kCommentInEntry);
  }
  if (reader->stage == Stage::kAfterMsgstr && !finish_entry(reader)) return false;
  reader->continued = nullptr;
  const uint8_t marker = at + 1 < line.size ? line.bytes[at + 1] : 0;
  PoEntry& entry = reader->entry;
  if (marker == '~') {
    // An obsolete entry: it and the comments before it are set aside, as they stand.
    std::vector<std::string>& lines = reader->file->obsolete_lines;
    for (const uint8_t* from = reader->comments_from; from != nullptr && from < line.bytes;) {
      const auto* end = static_cast<const uint8_t*>(
          std::memchr(from, kLf, static_cast<size_t>(line.bytes - from)));
      size_t size = static_cast<size_t>((end == nullptr ? line.bytes : end) - from);
      if (size > 0 && from[size - 1] == '\r') --size;
      if (size > 0) lines.emplace_back(reinterpret_cast<const char*>(from), size);
      from = end == nullptr ? line.bytes : end + 1;
    }
    reader->comments_from = nullptr;
    lines.push_back(std::string(reinterpret_cast<const char*>(line.bytes) + at, line.size - at));
    entry = empty_entry();
    reader->pending_extracted.clear();
    reader->pending_references.clear();
    reader->entry_has_comments = false;
    return true;
  }
  if (reader->comments_from == nullptr) reader->comments_from = line.bytes;
  reader->entry_has_comments = true;
  // Without the comments, the flags are still read, and so is a "#. string N" that names the
  // message's string, which import falls back on where a converter rewrote the msgctxt.
  if (!reader->keep_comments && marker != ',' &&
      !(marker == '.' && line.size - at > 10 && std::memcmp(line.bytes + at, "#. string ", 10) == 0)) {
    return true;
  }
  // Without locations, a message's "#." and "#:" lines are held only in case it is the header,
  // which has been read when the file has one: a second would be an error all the same.
  if (reader->drop_locations && reader->file->has_header && (marker == '.' || marker == ':')) {
    return true;
  }
  switch (marker) {
    case '.':
      (reader->drop_locations ? reader->pending_extracted : entry.extracted_comments)
          .push_back(comment_text(line, at + 2));
      break;
    case ':':
      (reader->drop_locations ? reader->pending_references : entry.references)
          .push_back(comment_text(line, at + 2));
      break;
    case ',':
      add_flags(comment_text(line, at + 2), &entry.flags);
      break;
    case '|':
      entry.previous.push_back(comment_text(line, at + 2));
      break;
    default:
      entry.translator_comments.push_back(comment_text(line, at + 1));
      break;
  }
  return true;
}

// Reads a line that starts with a keyword at `at`.
bool read_keyword(Reader* reader, const Line& line, size_t at) {
  size_t end = at;
  while (end < line.size &&
         ((line.bytes[end] >= 'a' && line.bytes[end] <= 'z') ||
          (line.bytes[end] >= 'A' && line.bytes[end] <= 'Z') || line.bytes[end] == '_')) {
    ++end;
  }
  const std::string word(reinterpret_cast<const char*>(line.bytes) + at, end - at);
  const uint32_t column = static_cast<uint32_t>(at + 1);
  reader->comments_from = nullptr;
  if (word == "msgid_plural" || (word == "msgstr" && end < line.size && line.bytes[end] == '[')) {
    return fail(reader, line.number, column, PoFault::kPluralForms, 0, 0,
                word + (word == "msgstr" ? "[N]" : ""));
  }
  if (word != "msgctxt" && word != "msgid" && word != "msgstr") {
    if (word.empty()) return fail(reader, line.number, column, PoFault::kKeywordExpected);
    return fail(reader, line.number, column, PoFault::kUnknownKeyword, 0, 0, word);
  }
  PoEntry& entry = reader->entry;
  PoString* target = nullptr;
  if (word == "msgstr") {
    if (reader->stage != Stage::kAfterMsgid) {
      return fail(reader, line.number, column, PoFault::kMsgstrWithoutMsgid);
    }
    target = &entry.msgstr;
    reader->stage = Stage::kAfterMsgstr;
  } else {
    if (reader->stage == Stage::kAfterMsgstr && !finish_entry(reader)) return false;
    if (reader->stage == Stage::kAfterMsgid) {
      return fail(reader, line.number, column, PoFault::kNoMsgstr, 0, 0, word);
    }
    if (word == "msgctxt") {
      if (reader->stage == Stage::kAfterContext) {
        return fail(reader, line.number, column, PoFault::kSecondMsgctxt);
      }
      entry.has_context = true;
      target = &entry.context;
      reader->stage = Stage::kAfterContext;
    } else {
      target = &entry.msgid;
      reader->stage = Stage::kAfterMsgid;
    }
  }
  target->line = line.number;
  // As msgfmt reads them, blanks between the keyword and its string are optional:
  // msgstr"x" is msgstr "x".
  size_t quote = end;
  while (quote < line.size && is_blank(line.bytes[quote])) ++quote;
  reader->continued = target;
  return read_quoted(reader, line, quote, target);
}

// Reads one line of the file.
bool read_line(Reader* reader, const Line& line) {
  size_t at = 0;
  while (at < line.size && is_blank(line.bytes[at])) ++at;
  if (at == line.size) return true;
  const uint8_t first = line.bytes[at];
  if (first == '#') return read_comment(reader, line, at);
  if (first == '"') {
    if (reader->continued == nullptr) {
      return fail(reader, line.number, at + 1, PoFault::kStrayString);
    }
    return read_quoted(reader, line, at, reader->continued);
  }
  return read_keyword(reader, line, at);
}

// Checks a line for the bytes no PO line may hold: 0x00, and a CR that does not end it.
bool check_line_bytes(Reader* reader, const Line& line) {
  for (size_t i = 0; i < line.size; ++i) {
    if (line.bytes[i] > kCr) continue;
    if (line.bytes[i] == 0) return fail(reader, line.number, i + 1, PoFault::kNulByte);
    if (line.bytes[i] == kCr) {
      return fail(reader, line.number, i + 1, PoFault::kLoneCr);
    }
  }
  return true;
}

// The escape of one byte of a string as the gettext tools write it, or 0 for a byte that
// stands for itself.
char escape_letter(uint8_t byte) {
  switch (byte) {
    case '\\':
      return '\\';
    case '"':
      return '"';
    case '\n':
      return 'n';
    case '\t':
      return 't';
    case '\r':
      return 'r';
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

// The number of bytes the spelling of `byte` takes: a backslash and a letter, a backslash and
// three octal digits for the other control bytes, or the byte itself.
size_t spelling_size(uint8_t byte) {
  if (escape_letter(byte) != 0) return 2;
  return byte < 0x20 || byte == 0x7F ? 4 : 1;
}

// The last character of the escape that spells `byte`: its letter, or its last octal digit.
char escape_last(uint8_t byte) {
  const char letter = escape_letter(byte);
  return letter != 0 ? letter : static_cast<char>('0' + (byte & 7));
}

// Appends the spelling of `byte` to `out`.
void append_spelling(uint8_t byte, std::string* out) {
  const char letter = escape_letter(byte);
  if (letter != 0) {
    out->push_back('\\');
    out->push_back(letter);
  } else if (byte < 0x20 || byte == 0x7F) {
    const char octal[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                           static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    out->append(octal, 4);
  } else {
    out->push_back(static_cast<char>(byte));
  }
}

// Whether `byte` is spelled as itself.
bool stands_for_itself(uint8_t byte) {
  return byte >= 0x20 && byte != 0x7F && byte != '\\' && byte != '"';
}

// Appends the spelling of `text[begin, end)` to `out`, runs of bytes that stand for themselves
// at once.
void append_spelled(const std::string& text, size_t begin, size_t end, std::string* out) {
  size_t at = begin;
  while (at < end) {
    size_t plain = at;
    while (plain < end && stands_for_itself(static_cast<uint8_t>(text[plain]))) ++plain;
    out->append(text, at, plain - at);
    if (plain < end) append_spelling(static_cast<uint8_t>(text[plain++]), out);
    at = plain;
  }
}

// One character of a string as written: the bytes of `text` it spells (a character, or a byte
// written as an escape, and the zero-width characters behind it), its width on the page,
// whether it is a space, the break classes of its first and last characters as written (an
// escape begins with a backslash), and whether the line may break behind it.
struct Piece {
  size_t begin;
  size_t end;
  size_t width;
  bool space;
  uint8_t first_class;
  uint8_t last_class;
  bool break_after;
};

// The character of UTF-8 `text` that begins at `at`, and its size in `size`; a byte that
// begins no well-formed character stands for itself.
uint32_t code_point_at(const std::string& text, size_t at, size_t end, size_t* size) {
  const auto byte = static_cast<uint8_t>(text[at]);
  *size = 1;
  if (byte < 0xC2 || byte > 0xF4) return byte;
  const size_t length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  if (at + length > end) return byte;
  uint32_t point = byte & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return byte;
    point = (point << 6) | (next & 0x3F);
  }
  *size = length;
  return point;
}

// The bytes of the printf conversion that begins with the '%' at `text[at]`, up to `end`, as
// the gettext tools read one in a c-format string: the argument number, flags, width,
// precision and size, and the conversion's letter; 1 where no conversion follows.
size_t conversion_length(const std::string& text, size_t at, size_t end) {
  size_t i = at + 1;
  const auto is_digit = [&](size_t k) { return k < end && text[k] >= '0' && text[k] <= '9'; };
  size_t digits = i;
  while (is_digit(digits)) ++digits;
  if (digits > i && digits < end && text[digits] == '$') i = digits + 1;
  while (i < end && std::strchr("-+ #0'I", text[i]) != nullptr && text[i] != '\0') ++i;
  if (i < end && text[i] == '*') {
    ++i;
    while (is_digit(i)) ++i;
    if (i < end && text[i] == '$') ++i;
  }
  while (is_digit(i)) ++i;
  if (i < end && text[i] == '.') {
    ++i;
    if (i < end && text[i] == '*') {
      ++i;
      while (is_digit(i)) ++i;
      if (i < end && text[i] == '$') ++i;
    }
    while (is_digit(i)) ++i;
  }
  while (i < end && std::strchr("hlLqjzZt", text[i]) != nullptr && text[i] != '\0') ++i;
  if (i < end && text[i] != '\0' && std::strchr("diouxXeEfFgGaAcspnm%", text[i]) != nullptr) {
    return i + 1 - at;
  }
  return 1;
}

// The width on the page of the spelling of `text`: its escapes and its characters.
size_t spelled_width(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const size_t spelled = spelling_size(byte);
    if (spelled > 1 || byte < 0x80) {
      width += spelled;
      ++i;
      continue;
    }
    size_t size = 1;
    width += po_character_width(code_point_at(text, i, text.size(), &size));
    i += size;
  }
  return width;
}

// The pieces of the portion `text[begin, end)` into `pieces`, and where a line may break
// between them, as the gettext tools break it: never before a space; behind a run of spaces
// unless the characters on either side never break; elsewhere only where the two characters
// break directly; never at the start of the portion, nor, in a c-format string, inside a
// conversion ("%-5d", "%%").
void pieces_of(const std::string& text, size_t begin, size_t end, bool c_format,
               std::vector<Piece>* pieces) {
  pieces->clear();
  pieces->reserve(end - begin);
  for (size_t i = begin; i < end;) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    const size_t spelled = spelling_size(byte);
    size_t size = 1;
    const uint32_t point = spelled > 1 ? byte : code_point_at(text, i, end, &size);
    const uint8_t last = po_break_class(spelled > 1 ? static_cast<uint8_t>(escape_last(byte))
                                                    : point);
    const size_t width = spelled > 1 ? spelled : po_character_width(point);
    if (width == 0 && !pieces->empty()) {
      pieces->back().end = i + size;
      pieces->back().last_class = last;
      i += size;
      continue;
    }
    const uint8_t first = spelled > 1 ? po_break_class('\\') : last;
    pieces->push_back(Piece{i, i + size, width, byte == ' ', first, last, false});
    i += size;
  }
  // The byte behind the end of the conversion the piece is in, or 0.
  size_t conversion_end = 0;
  const Piece* before_spaces = nullptr;  // the last piece before a run of spaces
  for (size_t j = 1; j < pieces->size(); ++j) {
    Piece& previous = (*pieces)[j - 1];
    const Piece& piece = (*pieces)[j];
    if (!previous.space) before_spaces = &previous;
    if (c_format && text[previous.begin] == '%' && previous.begin >= conversion_end) {
      conversion_end = conversion_length(text, previous.begin, end) + previous.begin;
    }
    // A line's newline ends it: it is never broken from what it ends.
    if (piece.space || text[piece.begin] == '\n' || piece.begin < conversion_end) continue;
    if (previous.space) {
      previous.break_after =
          before_spaces != nullptr &&
          po_break_between(before_spaces->last_class, piece.first_class) != PoBreak::kNever;
    } else {
      previous.break_after =
          po_break_between(previous.last_class, piece.first_class) == PoBreak::kDirect;
    }
  }
}

// The quoted lines of one \n-ended portion of `text`, each at most `page_width` wide where a
// break allows it.
void append_portion_lines(const std::string& text, const std::vector<Piece>& pieces,
                          size_t page_width, std::string* out) {
  size_t begin = 0;
  while (begin < pieces.size()) {
    size_t width = 2;  // the quotes
    size_t end = begin;
    size_t last_break = 0;  // one behind the piece after which the line may break, or 0
    while (end < pieces.size()) {
      if (width + pieces[end].width > page_width && last_break > begin) break;
      width += pieces[end].width;
      if (pieces[end].break_after) {
        last_break = end + 1;
        if (width > page_width) break;
      }
      ++end;
    }
    if (end < pieces.size() && last_break > begin) end = last_break;
    out->push_back('"');
    append_spelled(text, pieces[begin].begin, pieces[end - 1].end, out);
    out->append("\"\n");
    begin = end;
  }
}

// The end of the portion of `text` that starts at `begin`: behind its next \n, or the end.
size_t portion_end(const std::string& text, size_t begin) {
  const size_t newline = text.find('\n', begin);
  return newline == std::string::npos ? text.size() : newline + 1;
}

// Appends what format_po_string returns to `out`.
void append_po_string(const char* keyword, const std::string& text, size_t page_width,
                      bool c_format, std::string* out) {
  out->append(keyword);
  out->append(" \"");
  // Portions end behind each \n; the last may have none.
  const bool one_portion = portion_end(text, 0) == text.size();
  bool own_lines = !one_portion;
  std::vector<Piece> pieces;
  // A string of one portion that fits on the keyword's line stays there, and so does one that
  // cannot be broken anywhere.
  if (one_portion && !text.empty() &&
      std::strlen(keyword) + 3 + spelled_width(text) > page_width) {
    pieces_of(text, 0, text.size(), c_format, &pieces);
    size_t width = std::strlen(keyword) + 3;  // the blank and the quotes
    bool can_break = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
      width += pieces[i].width;
      can_break = can_break || (pieces[i].break_after && i + 1 < pieces.size());
    }
    own_lines = width > page_width && can_break;
  }
  if (!own_lines) {
    append_spelled(text, 0, text.size(), out);
    out->append("\"\n");
    return;
  }
  out->append("\"\n");
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = portion_end(text, begin);
    pieces_of(text, begin, end, c_format, &pieces);
    append_portion_lines(text, pieces, page_width, out);
    begin = end;
  }
}

void append_comments(const char* marker, const std::vector<std::string>& lines, std::string* out) {
  for (const std::string& line : lines) {
    out->append(marker);
    if (!line.empty()) {
      out->push_back(' ');
      out->append(line);
    }
    out->push_back('\n');
  }
}

}  // namespace

void append_po_entry(const PoEntry& entry, std::string* out) {
  if (!out->empty()) out->push_back('\n');
  append_comments("#", entry.translator_comments, out);
  append_comments("#.", entry.extracted_comments, out);
  append_comments("#:", entry.references, out);
  if (!entry.flags.empty()) {
    out->append("#,");
    for (size_t i = 0; i < entry.flags.size(); ++i) {
      out->append(i == 0 ? " " : ", ");
      out->append(entry.flags[i]);
    }
    out->push_back('\n');
  }
  append_comments("#|", entry.previous, out);
  // The gettext tools break no line inside a conversion of a c-format message.
  const bool c_format = has_flag(entry, "c-format");
  if (entry.has_context) append_po_string("msgctxt", entry.context.text, kPoPageWidth, false, out);
  append_po_string("msgid", entry.msgid.text, kPoPageWidth, c_format, out);
  append_po_string("msgstr", entry.msgstr.text, kPoPageWidth, c_format, out);
}

namespace {

bool read_po(const uint8_t* bytes, size_t size, PoFile* file, PoError* error, bool keep_comments,
             bool strings_only, bool drop_locations) {
  *file = PoFile{false, empty_entry(), {}, {}, {}, {}, {}, nullptr};
  *error = PoError{{0, 0}, PoFault::kNone, 0, 0, ""};
  Reader reader{bytes,           file,    error, false, empty_entry(), false,
                Stage::kBetween, nullptr, {},    0,     keep_comments, strings_only,
                drop_locations,  {},      {}};
  // Room for about as many messages as the file has msgid lines, and for as many quoted pieces
  // as it has lines, so that neither list is moved as it grows: a list moved holds its old room
  // and its new at once. Room never written takes no memory.
  size_t msgids = 0;
  size_t lines = 1;
  for (const uint8_t* at = bytes; at != nullptr && at < bytes + size;) {
    at = static_cast<const uint8_t*>(std::memchr(at, kLf, static_cast<size_t>(bytes + size - at)));
    if (at == nullptr) break;
    ++at;
    ++lines;
    msgids += static_cast<size_t>(bytes + size - at) > 5 && std::memcmp(at, "msgid", 5) == 0;
  }
  if (strings_only) {
    file->messages.reserve(msgids);
    // The texts not read in place are never longer than the file's bytes that spell them.
    file->texts.reserve(size);
    file->bytes = bytes;
  } else {
    file->entries.reserve(msgids);
  }
  file->segments.reserve(lines);
  clear_key_table(msgids, &reader.seen);
  size_t begin = 0;
  uint32_t number = 1;
  while (begin < size) {
    const auto* lf = static_cast<const uint8_t*>(std::memchr(bytes + begin, kLf, size - begin));
    const size_t end = lf != nullptr ? static_cast<size_t>(lf - bytes) : size;
    size_t length = end - begin;
    if (end < size && length > 0 && bytes[end - 1] == kCr) --length;
    const Line line{bytes + begin, length, number};
    if (!check_line_bytes(&reader, line) || !read_line(&reader, line)) return false;
    begin = end + 1;
    ++number;
  }
  const uint32_t last = number > 1 ? number - 1 : 1;
  if (reader.stage == Stage::kAfterContext || reader.stage == Stage::kAfterMsgid) {
    fail(&reader, last, 1, PoFault::kEndsInEntry, 0,
         reader.stage == Stage::kAfterMsgid ? reader.entry.msgid.line : reader.entry.context.line);
    return false;
  }
  if (reader.stage == Stage::kAfterMsgstr) finish_entry(&reader);
  if (!reader.failed) check_pending(&reader);
  return !reader.failed;
}

}  // namespace

bool parse_po(const uint8_t* bytes, size_t size, PoFile* file, PoError* error, bool keep_comments) {
  return read_po(bytes, size, file, error, keep_comments, false, false);
}

bool parse_po_strings(const uint8_t* bytes, size_t size, PoFile* file, PoError* error) {
  return read_po(bytes, size, file, error, false, true, false);
}

bool parse_po_without_locations(const uint8_t* bytes, size_t size, PoFile* file,
                                PoError* error) {
  return read_po(bytes, size, file, error, true, false, true);
}

std::string_view po_text(const PoFile& file, const PoTextAt& text) {
  if (text.size == 0) return std::string_view();
  if ((text.at & kPoTextInFile) != 0) {
    return std::string_view(reinterpret_cast<const char*>(file.bytes) + (text.at & ~kPoTextInFile),
                            static_cast<size_t>(text.size));
  }
  return std::string_view(file.texts.data() + text.at, static_cast<size_t>(text.size));
}

void get_po_string(const PoFile& file, const PoTextAt& text, PoString* string,
                   std::vector<PoSegment>* pieces) {
  const std::string_view bytes = po_text(file, text);
  string->text.assign(bytes.data(), bytes.size());
  string->line = text.line;
  string->segments = PoSegments{static_cast<uint32_t>(pieces->size()), 0};
  if (text.at == kPoTextAbsent) return;
  if ((text.at & kPoTextInFile) == 0) {
    PoSegments kept;
    std::memcpy(&kept, file.texts.data() + text.at - sizeof kept, sizeof kept);
    pieces->insert(pieces->end(), file.segments.begin() + kept.first,
                   file.segments.begin() + kept.first + kept.count);
    string->segments.count = kept.count;
    return;
  }
  // A string read in place is one piece on its keyword's line, whose column is counted from
  // the line's start.
  const size_t offset = static_cast<size_t>(text.at & ~kPoTextInFile);
  size_t start = offset;
  while (start > 0 && file.bytes[start - 1] != kLf) --start;
  pieces->push_back(PoSegment{text.line, static_cast<uint32_t>(offset - start + 1), offset, 0});
  string->segments.count = 1;
}

PoPlace po_string_place(const uint8_t* bytes, size_t size, const PoFile& file,
                        const PoString& string, size_t offset) {
  const PoSegments pieces = string.segments;
  if (string.text.empty() || pieces.count == 0 ||
      size_t{pieces.first} + pieces.count > file.segments.size()) {
    return PoPlace{string.line, 1};
  }
  if (offset >= string.text.size()) offset = string.text.size() - 1;
  // The piece that gave the byte: the last that starts at or before it (an empty piece starts
  // where the next one does).
  const PoSegment* piece = &file.segments[pieces.first];
  const PoSegment* const last = piece + pieces.count - 1;
  while (piece < last && piece[1].text_begin <= offset) ++piece;
  const PoSegment& segment = *piece;
  // Each plain byte gives one byte, each escape one; the line ends at the next LF.
  const uint8_t* line = bytes + segment.file_offset;
  size_t line_size = 0;
  while (segment.file_offset + line_size < size && line[line_size] != kLf) ++line_size;
  size_t at = 0;
  for (size_t left = offset - segment.text_begin; left > 0 && at < line_size; --left) {
    at = line[at] == '\\' ? read_escape_at(line, line_size, at).next : at + 1;
  }
  return PoPlace{segment.line, segment.column + static_cast<uint32_t>(at)};
}

size_t po_numbered_string(const std::vector<std::string>& extracted_comments) {
  for (const std::string& comment : extracted_comments) {
    if (comment.compare(0, 7, "string ") != 0 || comment.size() == 7 || comment.size() > 17) {
      continue;
    }
    size_t number = 0;
    for (size_t i = 7; i < comment.size(); ++i) {
      if (comment[i] < '0' || comment[i] > '9') return SIZE_MAX;
      number = number * 10 + static_cast<size_t>(comment[i] - '0');
    }
    return number;
  }
  return SIZE_MAX;
}

bool has_flag(const PoEntry& entry, const std::string& flag) {
  for (const std::string& have : entry.flags) {
    if (have == flag) return true;
  }
  return false;
}

bool header_field(const PoFile& file, const std::string& name, std::string* value) {
  if (!file.has_header) return false;
  const std::string& text = file.header.msgstr.text;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ':') {
      size_t from = name.size() + 1;
      while (from < line.size() && is_blank(static_cast<uint8_t>(line[from]))) ++from;
      *value = line.substr(from);
      return true;
    }
    begin = end + 1;
  }
  return false;
}

std::string header_charset(const PoFile& file) {
  std::string type;
  if (!header_field(file, "Content-Type", &type)) return "";
  const size_t at = type.find("charset=");
  if (at == std::string::npos) return "";
  size_t end = at + 8;
  while (end < type.size() && !is_blank(static_cast<uint8_t>(type[end])) && type[end] != ';') {
    ++end;
  }
  return type.substr(at + 8, end - at - 8);
}

std::string format_po_string(const std::string& keyword, const std::string& text,
                             size_t page_width, bool c_format) {
  std::string out;
  append_po_string(keyword.c_str(), text, page_width, c_format, &out);
  return out;
}

