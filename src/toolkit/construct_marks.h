// Where in a string the construct stands that a check looks at (the accelerator, a printf
// conversion, a newline, the shortcut behind the tab, ...), and a string written out as HTML
// with those places marked: the report page shows both strings of a pair so.
#ifndef VLDSTRC_CONSTRUCT_MARKS_H_
#define VLDSTRC_CONSTRUCT_MARKS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"

// A run of bytes of a string, [begin, end).
struct MarkedRange {
  size_t begin;
  size_t end;
};

// The constructs that the translation check `check` compares, in the decoded `text`: in order,
// apart from each other, each a whole character or more. None for the checks that look at the
// string as a whole (length, empty, count).
std::vector<MarkedRange> construct_marks(const std::string& check, ByteView text,
                                         uint8_t accelerator);

// The construct at byte `offset` of a source line, as the source check points at it: an
// escape with its digits, an '&' with what follows it, or else the one character there.
std::vector<MarkedRange> line_marks(ByteView line, size_t offset);

// Appends `text` to `html`, escaped for HTML text and attributes alike: every byte that is not
// part of well-formed UTF-8, and every control character but tab and newline, as U+FFFD.
void append_html_escaped(const std::string& text, std::string* html);

// Appends the decoded `text` in the spelling that decompile writes, HTML-escaped, each \n
// followed by a line break of the page, with the ranges `marks` inside <mark> elements; at most `limit` bytes of HTML, and an ellipsis (three
// bytes more) for the rest.
void append_marked_spelling(ByteView text, const std::vector<MarkedRange>& marks, size_t limit,
                            std::string* html);

// Appends a source line as written (its line end left out), HTML-escaped, its bytes that are
// no text as \xHH in a <span class="raw">, and `marks` inside <mark> elements; at most `limit`
// bytes of HTML, and an ellipsis for the rest.
void append_marked_line(ByteView line, const std::vector<MarkedRange>& marks, size_t limit,
                        std::string* html);

// append_html_escaped's HTML of `text`, at most `limit` bytes of it, and an ellipsis for the
// rest.
void append_html_cut(const std::string& text, size_t limit, std::string* html);

#endif  // VLDSTRC_CONSTRUCT_MARKS_H_
