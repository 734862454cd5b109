/*
 * Cuts a source into lines, takes each line's text and decodes its escapes, in that order, with no
 * state kept between calls. The NUL behind each string is left to the caller.
 */
#include "reference.h"

#include <cstring>

namespace {

bool is_decimal(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char control_for(char letter) {
  switch (letter) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

}  // namespace

std::string reference_decode(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (i + 1 == text.size()) {  // backslash as the last byte
      out += '\\';
      ++i;
      continue;
    }
    const char selector = text[i + 1];
    if (control_for(selector) != 0) {
      out += control_for(selector);
      i += 2;
    } else if (selector == 'x') {
      i += 2;
      int value = 0;
      int digits = 0;
      // At most two digits count: \x414 gives A and then 4, while \xg gives x and leaves g as
      // text.
      while (digits < 2 && i < text.size() && hex_value(text[i]) >= 0) {
        value = value * 16 + hex_value(text[i++]);
        ++digits;
      }
      out += digits == 0 ? 'x' : static_cast<char>(value);
    } else if (is_decimal(selector)) {
      // Only the backslash is skipped, as the selector is the first digit. \300 gives 300 % 256 =
      // 44, and \1234 gives byte 123 and then 4.
      i += 1;
      int value = 0;
      for (int digits = 0; digits < 3 && i < text.size() && is_decimal(text[i]); ++digits) {
        value = value * 10 + (text[i++] - '0');
      }
      out += static_cast<char>(value % 256);
    } else {
      out += selector;
      i += 2;
    }
  }
  return out;
}

std::vector<std::string> reference_lines(const std::string& file) {
  std::string text = file;
  if (!text.empty() && text.back() == '\x1A') text.pop_back();
  std::string folded;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR right before an LF goes, so CR CR LF keeps one CR. Folding before cutting makes
    // CR LF count as one byte towards 8191.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    folded += text[i];
  }
  std::vector<std::string> lines;
  std::string line;
  for (const char c : folded) {
    line += c;
    // 8191 bytes followed by an LF make two lines, the second holding just the LF.
    if (c == '\n' || line.size() == 8191) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string reference_line_text(const std::string& line) {
  // Without a NUL, find gives npos and substr takes the whole line.
  std::string text = line.substr(0, line.find('\0'));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int32_t index_of_char(const char* alphabet, uint8_t byte) {
  // strchr also matches the terminator, so 0 would give the alphabet's length.
  if (byte == 0) return -1;
  const char* found = std::strchr(alphabet, byte);
  return found == nullptr ? -1 : static_cast<int32_t>(found - alphabet);
}
