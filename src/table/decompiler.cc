#include "decompiler.h"

#include "escape_encoder.h"
#include "escapes.h"
#include "source_reader.h"

PieceMeasure measure_piece(const uint8_t* bytes, size_t size) {
  PieceMeasure measure{size, false, false};
  if (size == 0) return measure;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\\' || bytes[i] == 0x0A) ++measure.spelled;
  }
  measure.starts_with_digit = decimal_digit_value(bytes[0]) >= 0;
  measure.ends_with_backslash = bytes[size - 1] == '\\';
  return measure;
}

PieceMeasure join_piece_parts(const PieceMeasure& front, size_t front_size,
                              const PieceMeasure& back, size_t back_size) {
  return PieceMeasure{front.spelled + back.spelled,
                      front_size > 0 ? front.starts_with_digit : back.starts_with_digit,
                      back_size > 0 ? back.ends_with_backslash : front.ends_with_backslash};
}

namespace {

// The shortest spelling of a line, a lone final backslash saved.
uint64_t line_length(uint64_t spelled, const PieceMeasure& last) {
  return spelled - (last.ends_with_backslash ? 1 : 0);
}

// The \0 in front of `next`, or \000 when a digit follows it.
uint64_t separator_length(const PieceMeasure& next) { return next.starts_with_digit ? 4 : 2; }

}  // namespace

bool fits_joined(const JoinedLine& line, const PieceMeasure& next) {
  // A line fits when its shortest spelling does: the canonical one is never shorter, and a
  // spelling of all kMaxLineLength bytes goes without a line end.
  const uint64_t spelled =
      line.empty ? next.spelled : line.spelled + separator_length(next) + next.spelled;
  return line_length(spelled, next) <= kMaxLineLength;
}

void join_piece(JoinedLine* line, const PieceMeasure& next) {
  line->spelled =
      line->empty ? next.spelled : line->spelled + separator_length(next) + next.spelled;
  line->last = next;
  line->empty = false;
}

TailPlan start_tail_plan(uint64_t lines, uint64_t pieces) {
  return TailPlan{lines, pieces, 0,     0,        0, PieceMeasure{0, false, false},
                  false, false,  false, lines - 1};
}

bool plan_piece_backward(TailPlan* plan, const PieceMeasure& piece) {
  if (plan->done) return false;
  const uint64_t joined = plan->spelled + separator_length(plan->front) + piece.spelled;
  const uint64_t end_saving = plan->ends_with_backslash ? 1 : 0;
  const bool begins_line = plan->groups == 0 || joined - end_saving > kMaxLineLength;
  if (begins_line) {
    ++plan->groups;  // the piece is the last of the line before
    plan->spelled = piece.spelled;
    plan->ends_with_backslash = piece.ends_with_backslash;
  } else {
    plan->spelled = joined;  // the piece joins the line in front of it
  }
  plan->front = piece;
  ++plan->seen;
  const bool too_long = begins_line && line_length(piece.spelled, piece) > kMaxLineLength;
  if (too_long || plan->groups > plan->lines) {
    plan->done = true;  // no source of that many lines compiles to the table
  } else if (plan->seen - plan->groups == plan->pieces - plan->lines) {
    plan->done = true;  // every extra piece is taken
    plan->exact = true;
    plan->tail_start = plan->pieces - plan->seen;
  } else if (plan->seen == plan->pieces) {
    plan->done = true;
  }
  return !plan->done;
}

bool append_source_line(const uint8_t* text, size_t size, bool is_last, std::string* source) {
  // A line and its CR LF must fit the compiler's line length, the LF counted.
  const size_t room = kMaxLineLength - 1;
  const size_t start = source->size();
  EscapeEncoder encoder;
  encode_escapes_part(&encoder, text, size, true, source);
  if (source->size() - start > room) {
    source->resize(start);
    encode_escapes_compact_part(text, size, true, source);
  }
  const size_t length = source->size() - start;
  if (length != kMaxLineLength) {
    source->append(kSourceLineEnd);
    return length <= room;
  }
  // The compiler ends this line by its length. A last line that ends in 0x1A gets another
  // 0x1A, since the file's very last 0x1A is not read.
  if (is_last && source->back() == static_cast<char>(kEndMarker)) {
    source->push_back(static_cast<char>(kEndMarker));
  }
  return true;
}

size_t append_long_line_part(const uint8_t* bytes, size_t size, bool is_end, std::string* source) {
  const size_t used = encode_escapes_compact_part(bytes, size, is_end, source);
  if (is_end) source->append(kSourceLineEnd);
  return used;
}
