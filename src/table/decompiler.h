// Decompiler: turns a compiled string table back into a source that compiles into the same
// bytes.
#ifndef VLDSTRC_DECOMPILER_H_
#define VLDSTRC_DECOMPILER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table_reader.h"

// The line end of the product's sources.
constexpr char kSourceLineEnd[] = "\r\n";

struct DecompileResult {
  std::string source;
  // 0x00 bytes beyond one per string: some string held them, and the table cannot tell which.
  // The decompiler then joins the last pieces into the last strings with \x00 (TailPlan).
  uint32_t extra_nuls;
  // Strings too long for any source line, which no compilation gives; the first of them is
  // `first_too_long`.
  uint32_t too_long_count;
  uint32_t first_too_long;
  // The first line that takes extra pieces: string_count - 1 where the last line takes them
  // all, lower where they are spread over the last lines so that each fits.
  uint32_t tail_start;
};

// What the shortest spelling of one piece of a string area (the bytes between two 0x00) costs
// inside a line, and what of it depends on its neighbours in the line.
struct PieceMeasure {
  uint64_t spelled;          // bytes of its shortest spelling, a final backslash as "\\"
  bool starts_with_digit;    // the \0 before it must be written \000
  bool ends_with_backslash;  // written as a lone "\" when it ends the line
};

// The measure of `size` bytes of a piece; of a whole piece when they are all of it.
PieceMeasure measure_piece(const uint8_t* bytes, size_t size);

// The measure of a piece read in two parts, `front` the part before `back`; `front_size` and
// `back_size` are their lengths in bytes.
PieceMeasure join_piece_parts(const PieceMeasure& front, size_t front_size,
                              const PieceMeasure& back, size_t back_size);

// A line being filled with pieces joined by \0: the spelled bytes so far, without the saving
// of a lone final backslash, and the last piece's measure.
struct JoinedLine {
  uint64_t spelled = 0;
  PieceMeasure last{0, false, false};
  bool empty = true;
};

// Whether `next` still fits the line behind the pieces it holds, with the \0 before it.
bool fits_joined(const JoinedLine& line, const PieceMeasure& next);

// Puts `next` into the line, behind a \0 unless it is the first piece.
void join_piece(JoinedLine* line, const PieceMeasure& next);

// Where a table with more pieces than strings gets the extra pieces: found from the last
// piece backwards, the last lines each taking as many pieces as fit, until the extra ones are
// taken. The pieces before `tail_start` stay a line each, and those from it on fill the last
// lines in turn, each as many as fit; every line then fits (`exact`), whenever any source
// of that many lines compiles to the table. A table whose last line holds all the extra
// pieces gets tail_start string_count - 1, as ever.
struct TailPlan {
  uint64_t lines;            // string_count
  uint64_t pieces;           // 0x00 bytes of the string area
  uint64_t seen;             // pieces taken so far, from the end
  uint64_t groups;           // lines they fill
  uint64_t spelled;          // the shortest spelling of the line being filled from its front
  PieceMeasure front;        // that line's first piece so far
  bool ends_with_backslash;  // that line's last piece ends in a backslash
  bool done;
  bool exact;
  uint64_t tail_start;
};

// Starts planning a table of `lines` strings and `pieces` pieces, more than `lines`.
TailPlan start_tail_plan(uint64_t lines, uint64_t pieces);

// Hands the plan the piece before those it has seen; false once it needs no more (`done`).
bool plan_piece_backward(TailPlan* plan, const PieceMeasure& piece);

// Appends the line of a decompiled source for one string of `size` bytes, `is_last` for the
// table's last string, to `source`. Returns false when no source line can hold the string.
bool append_source_line(const uint8_t* text, size_t size, bool is_last, std::string* source);

// Appends a part of the line for a string longer than any source line, which a caller that
// holds the string in parts writes this way: in its shortest spelling, as
// encode_escapes_compact_part, with the line end behind the last part. Gives the same bytes as
// append_source_line on the whole string, which returns false for it.
size_t append_long_line_part(const uint8_t* bytes, size_t size, bool is_end, std::string* source);

#endif  // VLDSTRC_DECOMPILER_H_
