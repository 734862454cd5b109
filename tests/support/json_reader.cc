/*
 * Parses a JSON text into a tree of JsonValue by recursive descent, strictly: bad UTF-8, repeated
 * member names and text behind the value are errors. read_json starts read_value, which picks a
 * reader by the first byte and is called again by read_array and read_object for what they
 * contain. They share one Reader, whose offset moves only forward, and each returns false at once
 * when a part fails. Numbers are checked but kept as their text, not converted.
 */
#include "json_reader.h"

#include <cstdint>

// Null both for a value that is no object and for a missing name. The pointer leads into this
// value, so it must not be used after the value is changed or destroyed.
const JsonValue* JsonValue::member(const std::string& name) const {
  if (kind != kObject) return nullptr;
  const auto found = members.find(name);
  return found == members.end() ? nullptr : &found->second;
}

namespace {

// `at` is the offset of the next unread byte, and `error` is empty until something fails. `text`
// is a reference, so the caller's string must outlive the Reader.
struct Reader {
  const std::string& text;
  size_t at;
  std::string error;
};

// Keeps the first message only, so an outer reader that also fails cannot hide the more exact
// cause. The false it returns lets callers fail in one statement.
bool fail(Reader* r, const std::string& why) {
  if (r->error.empty()) r->error = "offset " + std::to_string(r->at) + ": " + why;
  return false;
}

void skip_space(Reader* r) {
  while (r->at < r->text.size() && (r->text[r->at] == ' ' || r->text[r->at] == '\t' ||
                                    r->text[r->at] == '\n' || r->text[r->at] == '\r')) {
    ++r->at;
  }
}

// Moves on only when `c` is next, so a failed take can be followed by a try for another character.
bool take(Reader* r, char c) {
  if (r->at < r->text.size() && r->text[r->at] == c) {
    ++r->at;
    return true;
  }
  return false;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which read_escape ensures. 0x20AC, for
// example, takes the three-byte branch and becomes E2 82 AC.
void append_utf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none; written anew
// here rather than taken from the program, which it checks.
size_t utf8_length(const std::string& s, size_t at) {
  // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end of
  // the text counts as malformed.
  const auto b = [&](size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; };
  const uint8_t lead = b(at);
  const auto cont = [&](size_t i) { return (b(i) & 0xC0) == 0x80; };
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return cont(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t second = b(at + 1);
    // After E0 a smaller second byte would be an overlong form; after ED a larger one would encode
    // a surrogate.
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    return cont(at + 1) && cont(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t second = b(at + 1);
    // The same for four bytes: below 90 after F0 is overlong, above 8F after F4 lies beyond
    // 0x10FFFF.
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return cont(at + 1) && cont(at + 2) && cont(at + 3) ? 4 : 0;
  }
  return 0;
}

bool read_hex4(Reader* r, uint32_t* code) {
  *code = 0;
  // `at` moves with each digit, so an error names the offset of the offending character. The
  // digits 20AC build up as 0x2, 0x20, 0x20A, 0x20AC.
  for (int i = 0; i < 4; ++i, ++r->at) {
    if (r->at >= r->text.size()) return fail(r, "\\u cut short");
    const char c = r->text[r->at];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return fail(r, "a \\u without four hex digits");
    }
    *code = *code * 16 + digit;
  }
  return true;
}

// Starts behind the backslash, which read_string has already taken.
bool read_escape(Reader* r, std::string* out) {
  if (r->at >= r->text.size()) return fail(r, "the text ends in an escape");
  const char c = r->text[r->at++];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out->push_back(c);
      return true;
    case 'b':
      out->push_back('\b');
      return true;
    case 'f':
      out->push_back('\f');
      return true;
    case 'n':
      out->push_back('\n');
      return true;
    case 'r':
      out->push_back('\r');
      return true;
    case 't':
      out->push_back('\t');
      return true;
    case 'u':
      break;
    default:
      return fail(r, "an invalid escape");
  }
  uint32_t code;
  if (!read_hex4(r, &code)) return false;
  if (code >= 0xD800 && code <= 0xDBFF) {
    uint32_t low;
    // The tests run in reading order and stop at the first that fails. If read_hex4 fails here,
    // its own message stands, since fail keeps the first.
    if (!take(r, '\\') || !take(r, 'u') || !read_hex4(r, &low) || low < 0xDC00 || low > 0xDFFF) {
      return fail(r, "a lone high surrogate");
    }
    // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  } else if (code >= 0xDC00 && code <= 0xDFFF) {
    return fail(r, "a lone low surrogate");
  }
  append_utf8(code, out);
  return true;
}

// Appends to `out` without clearing it, so callers pass an empty string. An escaped NUL ends up as
// a real 0x00 byte in it.
bool read_string(Reader* r, std::string* out) {
  if (!take(r, '"')) return fail(r, "a string expected");
  while (r->at < r->text.size()) {
    const auto byte = static_cast<uint8_t>(r->text[r->at]);
    if (byte == '"') {
      ++r->at;
      return true;
    }
    if (byte == '\\') {
      ++r->at;
      if (!read_escape(r, out)) return false;
    } else if (byte < 0x20) {
      return fail(r, "a control byte in a string");
    } else if (byte < 0x80) {
      out->push_back(static_cast<char>(byte));
      ++r->at;
    } else {
      const size_t length = utf8_length(r->text, r->at);
      if (length == 0) return fail(r, "a byte that is not UTF-8");
      out->append(r->text, r->at, length);
      r->at += length;
    }
  }
  return fail(r, "a string without its closing quote");
}

bool read_number(Reader* r, std::string* out) {
  const size_t start = r->at;
  // The sign is optional, so the result is ignored.
  take(r, '-');
  const auto digits = [&]() {
    const size_t from = r->at;
    while (r->at < r->text.size() && r->text[r->at] >= '0' && r->text[r->at] <= '9') ++r->at;
    return r->at - from;
  };
  const bool leading_zero = r->at < r->text.size() && r->text[r->at] == '0';
  const size_t whole = digits();
  // Refuses "01" and "-" but lets "0" and "-0.5" through.
  if (whole == 0 || (leading_zero && whole > 1)) return fail(r, "a malformed number");
  if (take(r, '.') && digits() == 0) return fail(r, "a malformed fraction");
  if (take(r, 'e') || take(r, 'E')) {
    // One sign at most: in "1e+-2" the '-' is left for digits(), which then counts none.
    if (!take(r, '+')) take(r, '-');
    if (digits() == 0) return fail(r, "a malformed exponent");
  }
  *out = r->text.substr(start, r->at - start);
  return true;
}

bool read_value(Reader* r, JsonValue* value, int depth);

bool read_array(Reader* r, JsonValue* value, int depth) {
  value->kind = JsonValue::kArray;
  skip_space(r);
  if (take(r, ']')) return true;
  do {
    // The item is parsed in place; nested values grow their own lists, so the pointer to it holds
    // during the call. After a trailing comma read_value meets the ']' and fails.
    value->items.emplace_back();
    if (!read_value(r, &value->items.back(), depth + 1)) return false;
    skip_space(r);
  } while (take(r, ','));
  return take(r, ']') || fail(r, "',' or ']' expected");
}

bool read_object(Reader* r, JsonValue* value, int depth) {
  value->kind = JsonValue::kObject;
  skip_space(r);
  if (take(r, '}')) return true;
  do {
    skip_space(r);
    std::string name;
    if (!read_string(r, &name)) return false;
    if (value->members.count(name) != 0) return fail(r, "the member " + name + " twice");
    skip_space(r);
    if (!take(r, ':')) return fail(r, "':' expected");
    if (!read_value(r, &value->members[name], depth + 1)) return false;
    skip_space(r);
  } while (take(r, ','));
  return take(r, '}') || fail(r, "',' or '}' expected");
}

bool read_word(Reader* r, const char* word) {
  const std::string w = word;
  // compare stops at the end of the text, so a cut-off "tru" simply differs. What follows the word
  // is left to the caller: "truex" fails there.
  if (r->text.compare(r->at, w.size(), w) != 0) return fail(r, "no JSON value");
  r->at += w.size();
  return true;
}

bool read_value(Reader* r, JsonValue* value, int depth) {
  // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65 arrays can
  // be nested if the innermost is empty.
  if (depth > 64) return fail(r, "nested too deep");
  skip_space(r);
  if (r->at >= r->text.size()) return fail(r, "a value expected");
  switch (r->text[r->at]) {
    case '{':
      ++r->at;
      return read_object(r, value, depth);
    case '[':
      ++r->at;
      return read_array(r, value, depth);
    case '"':
      value->kind = JsonValue::kString;
      return read_string(r, &value->text);
    case 't':
      value->kind = JsonValue::kBool;
      value->boolean = true;
      return read_word(r, "true");
    case 'f':
      value->kind = JsonValue::kBool;
      return read_word(r, "false");
    case 'n':
      value->kind = JsonValue::kNull;
      return read_word(r, "null");
    // Any other byte lands here too, so a stray letter is reported as a malformed number.
    default:
      value->kind = JsonValue::kNumber;
      return read_number(r, &value->text);
  }
}

}  // namespace

bool read_json(const std::string& text, JsonValue* value, std::string* error) {
  Reader reader{text, 0, ""};
  *value = JsonValue();
  if (read_value(&reader, value, 0)) {
    skip_space(&reader);
    // Only white space may follow the value. `error` is written on failure alone, and `value` may
    // then hold the part parsed so far.
    if (reader.at == text.size()) return true;
    fail(&reader, "text behind the value");
  }
  *error = reader.error;
  return false;
}
