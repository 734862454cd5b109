/*
 * Finds the byte ranges of a string that a check is about, and writes strings as HTML with such
 * ranges highlighted. construct_marks picks a finder by the check's name; the finders push raw
 * ranges, which in_order then sorts, clips and joins. The HTML writers that take ranges or a limit
 * go through append_pieces, which walks the text one character at a time, opens and closes the
 * mark elements and keeps the byte limit, while each writer's lambda turns one character into
 * HTML. append_pieces relies on ranges that are sorted and apart, and does not check this.
 */
#include "construct_marks.h"

#include <algorithm>

#include "escape_encoder.h"
#include "printf_format.h"
#include "text_features.h"
#include "translation_check.h"
#include "utf8.h"

namespace {

// The length of the character at `at`: its UTF-8 sequence, or one byte that is none.
size_t character_length(ByteView text, size_t at) {
  const size_t length = utf8_sequence_length(text.data() + at, text.size() - at);
  // A malformed byte counts as one, since the loops that step by this length would stand still on
  // 0.
  return length == 0 ? 1 : length;
}

// Every byte equal to `byte`, each a range of its own.
void mark_bytes(ByteView text, uint8_t byte, std::vector<MarkedRange>* marks) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Neighbours are not joined here: "\n\n" pushes {0, 1} and {1, 2}, which in_order turns into
    // {0, 2}.
    if (text[i] == byte) marks->push_back({i, i + 1});
  }
}

// Each accelerator mark with the character it marks; "&&" is a literal and no mark.
void mark_accelerators(ByteView text, uint8_t mark, std::vector<MarkedRange>* marks) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != mark) continue;
    if (i + 1 < text.size() && text[i + 1] == mark) {
      ++i;
      continue;
    }
    // A mark that ends the text stands alone. In "a&&b&c" the pair at 1 is skipped whole, and the
    // '&' at 4 gives {4, 6}.
    const size_t end = i + 1 < text.size() ? i + 1 + character_length(text, i + 1) : i + 1;
    marks->push_back({i, end});
    // The loop's ++i then lands on `end`, so the marked character is not itself tested as a mark.
    i = end - 1;
  }
}

// The spaces at the start and at the end.
void mark_outer_spaces(ByteView text, std::vector<MarkedRange>* marks) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start > 0) marks->push_back({0, start});
  if (start == text.size()) return;
  size_t end = text.size();
  while (end > start && text[end - 1] == ' ') --end;
  if (end < text.size()) marks->push_back({end, text.size()});
}

// The final punctuation of the text before the first tab, or of the whole text.
void mark_final_punctuation(ByteView text, std::vector<MarkedRange>* marks) {
  size_t end = 0;
  while (end < text.size() && text[end] != '\t') ++end;
  const std::string mark = final_punctuation_of(ByteView(text.data(), end));
  size_t at = end;
  while (at > 0 && text[at - 1] == ' ') --at;
  // The spelling must match the bytes in place, and the size test keeps the start from falling
  // below 0. With ":" as the mark, "Save: \tCtrl+S" has its tab at 6 and `at` at 5, so {4, 5} is
  // marked.
  if (!mark.empty() && at >= mark.size() &&
      std::equal(mark.begin(), mark.end(), text.data() + at - mark.size())) {
    marks->push_back({at - mark.size(), at});
  }
}

// Every run of two spaces or more.
void mark_doubled_spaces(ByteView text, std::vector<MarkedRange>* marks) {
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && text[end] == ' ') ++end;
    // A single space is passed over: "a b  c" gives only {3, 5}.
    if (end - i >= 2) marks->push_back({i, end});
    i = end == i ? i + 1 : end;
  }
}

// Every number: a run of ASCII digits, with the digits behind a ',' or '.' that stands between
// two of them ("1,000", "2.5").
void mark_numbers(ByteView text, std::vector<MarkedRange>* marks) {
  const auto is_digit = [&text](size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  for (size_t i = 0; i < text.size();) {
    if (!is_digit(i)) {
      ++i;
      continue;
    }
    size_t end = i;
    // A ',' or '.' is taken in only with a digit behind it, so "1,000." gives {0, 5}, without its
    // full stop. is_digit answers false past the end, so `end + 1` needs no test of its own.
    while (is_digit(end) ||
           (end < text.size() && (text[end] == ',' || text[end] == '.') && is_digit(end + 1))) {
      ++end;
    }
    marks->push_back({i, end});
    i = end;
  }
}

// Every byte outside ASCII, by character.
void mark_non_ascii(ByteView text, std::vector<MarkedRange>* marks) {
  for (size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t end = i + character_length(text, i);
    marks->push_back({i, end});
    i = end;
  }
}

// `marks` in order, those that overlap or touch joined, each within the text.
std::vector<MarkedRange> in_order(std::vector<MarkedRange> marks, size_t size) {
  // Sorting by start lets one pass join the ranges, as each can only meet the last one kept: {4,
  // 6}, {0, 2}, {2, 3} become {0, 3}, {4, 6}.
  std::sort(marks.begin(), marks.end(),
            [](const MarkedRange& a, const MarkedRange& b) { return a.begin < b.begin; });
  std::vector<MarkedRange> joined;
  for (MarkedRange mark : marks) {
    mark.end = std::min(mark.end, size);
    // Empty ranges fall away here, such as the one from a printf error offset at the very end of
    // the text.
    if (mark.begin >= mark.end) continue;
    if (!joined.empty() && mark.begin <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, mark.end);
    } else {
      joined.push_back(mark);
    }
  }
  return joined;
}

// Appends the UTF-8 of `code_point` (below 0x10000).
void append_code_point(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    // Both constants below take this three-byte form: 0x2026 gives E2 80 A6.
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kEllipsis = 0x2026;

// Appends a text a character at a time, the runs `marks` inside <mark>; `emit` writes one
// character as HTML. Once the HTML would pass `limit` bytes, an ellipsis stands for the rest.
template <typename Emit>
void append_pieces(ByteView text, const std::vector<MarkedRange>& marks, size_t limit, Emit emit,
                   std::string* html) {
  static const std::string kOpen = "<mark>";
  static const std::string kClose = "</mark>";
  // The limit counts from here, not from what `html` held before the call.
  const size_t start = html->size();
  size_t next = 0;
  bool in_mark = false;
  std::string piece;
  for (size_t at = 0; at < text.size();) {
    // Tested only where a character starts, so a range that ends inside a character still covers
    // it whole.
    if (in_mark && at >= marks[next].end) {
      html->append(kClose);
      in_mark = false;
      ++next;
    }
    while (!in_mark && next < marks.size() && marks[next].end <= at) ++next;
    // A range that begins inside a character opens at the next one, if it reaches that far.
    const bool opens = !in_mark && next < marks.size() && marks[next].begin <= at;
    const size_t length = character_length(text, at);
    piece.clear();
    emit(ByteView(text.data() + at, length), &piece);
    // Room for the closing tag is kept even outside a mark, so an open mark can still be closed
    // within `limit`; only the ellipsis goes beyond it. With no marks and a limit of 20, 13
    // one-byte pieces fit (12 + 1 + 7 = 20), and a 14th makes 21 and brings the ellipsis.
    const size_t after =
        html->size() - start + (opens ? kOpen.size() : 0) + piece.size() + kClose.size();
    // The piece is measured whole before it is appended, so an entity or a raw-byte span is not
    // cut in two.
    if (after > limit) {
      if (in_mark) html->append(kClose);
      append_code_point(kEllipsis, html);
      return;
    }
    if (opens) {
      html->append(kOpen);
      in_mark = true;
    }
    html->append(piece);
    at += length;
  }
  if (in_mark) html->append(kClose);
}

}  // namespace

// A check name without a branch leaves `marks` empty. The branches push ranges as they find them;
// the return gives them the order and separation that append_pieces needs.
std::vector<MarkedRange> construct_marks(const std::string& check, ByteView text,
                                         uint8_t accelerator) {
  std::vector<MarkedRange> marks;
  if (check == "accelerator") {
    mark_accelerators(text, accelerator, &marks);
  } else if (check == "printf") {
    const PrintfSignature signature = parse_printf(text.data(), text.size());
    for (const PrintfDirective& directive : signature.directives) {
      if (directive.spelling == "%%") continue;
      marks.push_back({directive.offset, directive.offset + directive.spelling.size()});
    }
    // When the parse fails, everything from the error offset on is marked, besides the directives
    // listed above.
    if (!signature.valid) marks.push_back({signature.error_offset, text.size()});
  } else if (check == "shortcut") {
    for (size_t i = 0; i < text.size(); ++i) {
      // Only the first tab counts: the range takes that tab and all that follows, later tabs
      // included.
      if (text[i] == '\t') {
        marks.push_back({i, text.size()});
        break;
      }
    }
  } else if (check == "newlines") {
    mark_bytes(text, '\n', &marks);
  } else if (check == "nul") {
    mark_bytes(text, 0, &marks);
  } else if (check == "whitespace") {
    mark_outer_spaces(text, &marks);
  } else if (check == "punctuation") {
    mark_final_punctuation(text, &marks);
  } else if (check == "spacing") {
    mark_doubled_spaces(text, &marks);
  } else if (check == "numbers") {
    mark_numbers(text, &marks);
  } else if (check == "urls") {
    for (const TextAddress& address : text_addresses(text)) {
      marks.push_back({address.offset, address.offset + address.text.size()});
    }
  } else if (check == "doubled-word") {
    PrintfSignature parse;
    std::vector<uint8_t> blanked;
    FeatureRoom room;
    size_t length = 0;
    // `at` is found in feature_text's output but used as an offset into `text`, so both must keep
    // the same byte positions. SIZE_MAX stands for no doubled word.
    const size_t at =
        doubled_word(feature_text(text, &parse, &blanked), accelerator, false, &room, &length);
    if (at != SIZE_MAX) marks.push_back({at, at + length});
  } else if (check == "encoding" || check == "utf8") {
    mark_non_ascii(text, &marks);
  }
  return in_order(marks, text.size());
}

// Starts from the one character at `offset` and lengthens the range when that is a backslash or an
// '&'. An offset at or past the end gives no range.
std::vector<MarkedRange> line_marks(ByteView line, size_t offset) {
  if (offset >= line.size()) return {};
  size_t end = offset + character_length(line, offset);
  const auto is_hex = [](uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  const auto is_digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (line[offset] == '\\' && end < line.size()) {
    if (line[end] == 'x') {
      ++end;
      // Stops after three digits or at the first byte that is not hex: "\x41G" gives {0, 4},
      // "\x1234" gives {0, 5}.
      for (int digits = 0; digits < 3 && end < line.size() && is_hex(line[end]); ++digits) ++end;
    } else if (is_digit(line[end])) {
      for (int digits = 0; digits < 4 && end < line.size() && is_digit(line[end]); ++digits) {
        ++end;
      }
    } else {
      end += character_length(line, end);
    }
  } else if (line[offset] == '&' && end < line.size()) {
    end += character_length(line, end);
  }
  return {MarkedRange{offset, std::min(end, line.size())}};
}

// Copies well-formed multi-byte characters unchanged and treats the rest byte by byte, so two
// malformed bytes in a row give two replacement characters.
void append_html_escaped(const std::string& text, std::string* html) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const uint8_t byte = data[at];
    if (byte >= 0x80) {
      const size_t length = utf8_sequence_length(data + at, text.size() - at);
      if (length == 0) {
        append_code_point(kReplacement, html);
        ++at;
      } else {
        html->append(text, at, length);
        at += length;
      }
      continue;
    }
    switch (byte) {
      case '&':
        html->append("&amp;");
        break;
      case '<':
        html->append("&lt;");
        break;
      case '>':
        html->append("&gt;");
        break;
      case '"':
        html->append("&quot;");
        break;
      case '\'':
        html->append("&#39;");
        break;
      default:
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) {
          append_code_point(kReplacement, html);
        } else {
          html->push_back(static_cast<char>(byte));
        }
    }
    ++at;
  }
}

void append_marked_spelling(ByteView text, const std::vector<MarkedRange>& marks, size_t limit,
                            std::string* html) {
  // One encoder serves the whole text, because the characters arrive in separate calls and it
  // carries its state from one to the next.
  EscapeEncoder encoder;
  append_pieces(
      text, marks, limit,
      [&encoder](ByteView character, std::string* out) {
        // Spelled first, then HTML-escaped; the other way round the encoder would work on entities
        // instead of the text.
        std::string spelled;
        encode_escapes_part(&encoder, character.data(), character.size(), true, &spelled);
        append_html_escaped(spelled, out);
        // The lines of a text break where its newlines are, so that the lines of a pair
        // stand side by side.
        if (character[0] == '\n') out->push_back('\n');
      },
      html);
}

void append_marked_line(ByteView line, const std::vector<MarkedRange>& marks, size_t limit,
                        std::string* html) {
  size_t size = line.size();
  // Takes off one "\n" and then one "\r", so "abc\r\n" leaves 3 bytes. A range from line_marks may
  // reach into the part cut off; append_pieces then closes it at the end of what remains.
  if (size > 0 && line[size - 1] == '\n') --size;
  if (size > 0 && line[size - 1] == '\r') --size;
  append_pieces(
      ByteView(line.data(), size), marks, limit,
      [](ByteView piece, std::string* out) {
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t at = 0; at < piece.size();) {
          const uint8_t byte = piece[at];
          const size_t length = utf8_sequence_length(piece.data() + at, piece.size() - at);
          if (byte >= 0x80 && length > 0) {
            out->append(reinterpret_cast<const char*>(piece.data() + at), length);
            at += length;
            continue;
          }
          // A malformed 0x9B is written as \x9B. Its span counts toward the limit too: 29 bytes of
          // HTML for one such byte.
          if (byte >= 0x80 || (byte < 0x20 && byte != '\t') || byte == 0x7F) {
            out->append("<span class=\"raw\">\\x");
            out->push_back(kHex[byte >> 4]);
            out->push_back(kHex[byte & 15]);
            out->append("</span>");
          } else {
            append_html_escaped(std::string(1, static_cast<char>(byte)), out);
          }
          ++at;
        }
      },
      html);
}

// Passes no ranges and uses append_pieces for its limit alone, so a character or entity is kept or
// dropped whole. The room held back for a closing tag applies here too: HTML of exactly `limit`
// bytes is already cut.
void append_html_cut(const std::string& text, size_t limit, std::string* html) {
  append_pieces(
      ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {}, limit,
      [](ByteView character, std::string* out) {
        append_html_escaped(std::string(character.begin(), character.end()), out);
      },
      html);
}
