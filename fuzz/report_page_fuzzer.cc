// Property: any pair of strings comes out of the report page as text, never as markup. The
// constructs a check marks are in order, apart and within the string; a string written with its
// marks is valid UTF-8, no longer than its limit and an ellipsis, holds no tag but <mark>, and,
// uncut, its tags, line breaks and entities taken away, is the string's spelling exactly; a line
// as written holds no tag but <mark> and <span class="raw">; a whole page of the pair is valid
// UTF-8 with no tag the catalogs could have put there.
//
// The input: one byte that picks the check, then the reference and the translation, split at
// the middle of what is left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "construct_marks.h"
#include "escape_encoder.h"
#include "finding_tally.h"
#include "fuzz_check.h"
#include "report_page.h"
#include "utf8.h"

namespace {

const char* const kChecks[] = {"accelerator", "printf",     "shortcut",     "newlines",
                               "nul",         "whitespace", "punctuation",  "spacing",
                               "numbers",     "urls",       "doubled-word", "encoding",
                               "utf8",        "length",     "count",        "escapes"};

bool is_utf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const size_t length = bytes[at] < 0x80 ? 1 : utf8_sequence_length(bytes + at, text.size() - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// `html` without the tags in `allowed`; false when it holds another '<'.
bool strip_tags(const std::string& html, const std::vector<std::string>& allowed,
                std::string* text) {
  text->clear();
  for (size_t at = 0; at < html.size();) {
    if (html[at] != '<') {
      text->push_back(html[at++]);
      continue;
    }
    bool known = false;
    for (const std::string& tag : allowed) {
      if (html.compare(at, tag.size(), tag) == 0) {
        at += tag.size();
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

// The text of HTML without tags: its entities read back and its line breaks dropped.
std::string unescaped(const std::string& html) {
  static const struct {
    const char* entity;
    char byte;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string text;
  for (size_t at = 0; at < html.size();) {
    if (html[at] == '\n') {
      ++at;
      continue;
    }
    bool entity = false;
    for (const auto& e : kEntities) {
      const std::string name = e.entity;
      if (html.compare(at, name.size(), name) == 0) {
        text.push_back(e.byte);
        at += name.size();
        entity = true;
        break;
      }
    }
    if (!entity) text.push_back(html[at++]);
  }
  return text;
}

void check_marks(const std::vector<MarkedRange>& marks, size_t size) {
  size_t end = 0;
  for (const MarkedRange& mark : marks) {
    FUZZ_CHECK(mark.begin < mark.end && mark.end <= size);
    FUZZ_CHECK(mark.begin >= end);
    end = mark.end;
  }
}

void check_spelling(const std::string& check, ByteView text) {
  const std::vector<MarkedRange> marks = construct_marks(check, text, '&');
  check_marks(marks, text.size());
  std::string whole;
  append_marked_spelling(text, marks, SIZE_MAX, &whole);
  FUZZ_CHECK(is_utf8(whole));
  std::string bare;
  FUZZ_CHECK(strip_tags(whole, {"<mark>", "</mark>"}, &bare));
  FUZZ_CHECK(unescaped(bare) == encode_escapes(text.data(), text.size()));
  for (const size_t limit : {0u, 7u, 40u, 300u}) {
    std::string cut;
    append_marked_spelling(text, marks, limit, &cut);
    FUZZ_CHECK(is_utf8(cut));
    FUZZ_CHECK(cut.size() <= limit + 3);
    FUZZ_CHECK(strip_tags(cut, {"<mark>", "</mark>"}, &bare));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string check = kChecks[data[0] % (sizeof kChecks / sizeof kChecks[0])];
  const size_t half = (size - 1) / 2;
  const ByteView reference(data + 1, half);
  const ByteView translation(data + 1 + half, size - 1 - half);
  check_spelling(check, reference);
  check_spelling(check, translation);

  const std::vector<MarkedRange> at_column = line_marks(translation, data[0]);
  check_marks(at_column, translation.size());
  std::string line;
  append_marked_line(translation, at_column, 300, &line);
  std::string bare;
  FUZZ_CHECK(is_utf8(line));
  FUZZ_CHECK(strip_tags(line, {"<mark>", "</mark>", "<span class=\"raw\">", "</span>"}, &bare));

  FindingTally tally;
  FindingSubject pair;
  pair.is_pair = true;
  pair.reference = reference;
  pair.translation = translation;
  pair.span = data[0];
  FindingSubject source_line;
  source_line.is_line = true;
  source_line.line = translation;
  const std::string text(reinterpret_cast<const char*>(translation.data()), translation.size());
  tally_finding(&tally, ReportFinding{text, 1, data[0], Severity::kError, check, half, text}, pair);
  tally_finding(&tally, ReportFinding{text, 2, 1, Severity::kWarning, "line", kNoString, text},
                source_line);
  const std::string page =
      render_report_page(tally, PageHead{"compare", {text, text}, text, half + 1, {}, '&'});
  FUZZ_CHECK(is_utf8(page));
  FUZZ_CHECK(page.find("<script") == std::string::npos ||
             text.find("<script") == std::string::npos);
  return 0;
}
