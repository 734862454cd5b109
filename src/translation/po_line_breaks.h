// The line breaks of the gettext tools' writer (msgcat, msgmerge, xgettext), measured: where
// they may break a string's line, and how wide each character is on the page. They follow the
// Unicode line breaking algorithm as the gnulib library implements it, on the string as written
// (an escape is its backslash and letter, never broken). The tables were measured against msgcat
// itself, pair by pair of characters, for every ASCII character and every other character the
// catalogs of some thousands of programs in many languages hold; a character the tables do not
// name is taken as a letter one column wide.
#ifndef VLDSTRC_PO_LINE_BREAKS_H_
#define VLDSTRC_PO_LINE_BREAKS_H_

#include <cstdint>

// The class a character's breaks are looked up by.
uint8_t po_break_class(uint32_t code_point);

// Whether a line may break between a character of class `before` and one of class `after`:
// directly, only where spaces stand between them, or never.
enum class PoBreak : uint8_t { kDirect, kAfterSpaces, kNever };
PoBreak po_break_between(uint8_t before, uint8_t after);

// The columns the character takes on the page: 0 (a combining mark, a zero-width space), 1, or 2
// (a wide East Asian character).
unsigned po_character_width(uint32_t code_point);

#endif  // VLDSTRC_PO_LINE_BREAKS_H_
