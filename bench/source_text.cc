/*
 * Builds benchmark text line by line from a small pseudo-random generator whose whole state sits
 * in the caller's SourceText. Every choice, from line length to words and escapes, is a draw that
 * advances this state, so successive calls continue the sequence rather than restart it. Adding,
 * dropping or reordering draws or table entries changes the bytes that a seed yields.
 */
#include "source_text.h"

namespace {

uint64_t next_random(SourceText& text) {
  // The sum wraps modulo 2^64, and only it is stored back; the mixing below works on a copy.
  uint64_t z = (text.state += 0x9E3779B97F4A7C15ull);  // SplitMix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A number in [0, bound).
uint32_t random_below(SourceText& text, uint32_t bound) {
  // The bound must not be zero, since it is the divisor.
  return static_cast<uint32_t>(next_random(text) % bound);
}

constexpr const char* kWords[] = {
    "Copy",      "Move",      "Delete",  "Rename",    "file",       "files",
    "directory", "drive",     "Cannot",  "open",      "the",        "selected",
    "%s",        "%d",        "%lu",     "bytes",     "free",       "of",
    "Error",     "writing",   "reading", "Press",     "Enter",      "to",
    "continue",  "Esc",       "cancel",  "Overwrite", "existing",   "target",
    "path",      "not",       "found",   "Archive",   "attributes", "Hidden",
    "System",    "Read-only", "Tree",    "Panel",     "Sort",       "by",
    "name",      "date",      "size",    "Extension", "Options",    "Configuration",
    "saved",     "Really",    "quit",    "Veldra?",   "Yes",        "No",
    "All",       "Skip",      "Retry",   "Abort",     "Ignore",     "Format",
    "disk",      "in",        "Volume",  "label",     "Compare",    "Find",
    "Search",    "for",       "text",    "Viewer",    "Editor",     "line",
    "column",    "Menu",      "F1=Help", "F10=Quit",  "Wait...",
};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The space is repeated to weight the draw: four of nine picks give it.
constexpr const char* kPunctuation[] = {" ", " ", " ", " ", ", ", ": ", " - ", "/", "."};
constexpr uint32_t kPunctuationCount = sizeof(kPunctuation) / sizeof(kPunctuation[0]);

// Named controls, quoting, hex with none, one and two digits, decimal with one to three digits
// (some past 255), and escapes without a meaning.
constexpr const char* kEscapes[] = {
    "\\n",   "\\t", "\\r", "\\a",  "\\b",   "\\f",   "\\\\", "\\\"", "\\'", "\\x1B", "\\xF",
    "\\xfe", "\\x", "\\7", "\\65", "\\255", "\\300", "\\0",  "\\q",  "\\%", "\\ ",
};
constexpr uint32_t kEscapeCount = sizeof(kEscapes) / sizeof(kEscapes[0]);

void append_line(SourceText& text, std::string& out, uint32_t escape_share) {
  // The draw is 0 to 70, so the target is 10 to 80 bytes, CR LF not counted.
  const size_t target = 10 + random_below(text, 71);
  // A share of 0 is never met and 100 always is, as the draw is 0 to 99.
  const bool with_escapes = random_below(text, 100) < escape_share;
  std::string line;
  while (line.size() < target) {
    if (!line.empty()) line += kPunctuation[random_below(text, kPunctuationCount)];
    if (with_escapes && random_below(text, 3) == 0) {
      line += kEscapes[random_below(text, kEscapeCount)];
    }
    line += kWords[random_below(text, kWordCount)];
  }
  // The last word usually overshoots the target, so the cut may fall inside a word or an escape.
  line.resize(target);
  // A lone backslash at the end of a line stands for itself; one in ten escaped lines has it.
  if (with_escapes && random_below(text, 10) == 0) line.back() = '\\';
  out += line;
  out += "\r\n";
}

}  // namespace

SourceText make_source_text(uint64_t seed) { return SourceText{seed}; }

void append_source_lines(SourceText& text, std::string& out, size_t min_size) {
  append_source_lines(text, out, min_size, 25);
}

// The size counts what the string already holds, and the last line stays whole, so the result can
// pass the minimum by up to 81 bytes.
void append_source_lines(SourceText& text, std::string& out, size_t min_size,
                         uint32_t escape_share) {
  while (out.size() < min_size) append_line(text, out, escape_share);
}
