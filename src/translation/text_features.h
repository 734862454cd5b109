// The parts of a string's text that its translation keeps or mends, found in the bytes: the
// punctuation it ends in (read by the marks of the translation's language), repeated words,
// numbers, URLs and e-mail addresses. Pure: bytes in, offsets and texts out; what the finders
// work in is room their caller owns and hands them.
#ifndef VLDSTRC_TEXT_FEATURES_H_
#define VLDSTRC_TEXT_FEATURES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"
#include "printf_format.h"
#include "text_encoding.h"

// One spelling of a punctuation mark and the ASCII mark it stands for: ".", ":", "?", "!" or
// "...".
struct PunctuationMark {
  std::vector<uint8_t> spelling;
  std::string mark;
};

// How the translation's language writes the marks a sentence ends in.
struct PunctuationRules {
  std::vector<PunctuationMark> endings;   // tried in this order on the end of the text
  std::vector<PunctuationMark> anywhere;  // marks written on a word rather than at the end
                                          // (Armenian's question mark): such a mark anywhere
                                          // in the text stands for its ASCII mark at the end
  std::vector<std::pair<std::string, std::string>> alike;  // marks the language does not tell
                                                           // apart ("" for none, as Thai ends
                                                           // a sentence in no mark)
};

// True when `code` is the code of a language that language_codes.h knows, with or without a
// territory and a variant ("hy", "pt_BR", "sr@latin").
bool is_language_code(const std::string& code);

// The rules for the language `code` ("" for none: only the marks every language shares), its
// marks spelled in `encoding` where one is given and not UTF-8, and left out where it has no
// form for them.
PunctuationRules punctuation_rules(const std::string& code, const TextEncoding* encoding);

// The final punctuation of the first `end` bytes of `text` by `rules`, without the spaces and
// newlines behind it: "...", ".", ":", "?", "!" or "" for none. `offset` gets where it starts,
// or, for none, where the text before the spaces ends.
std::string final_punctuation(ByteView text, size_t end, const PunctuationRules& rules,
                              size_t* offset);

// The keys a shortcut names: the modifiers first, then the named keys. Single characters,
// function keys and keys of the numeric keypad have no name here and are compared as written.
enum class ShortcutKey : uint8_t {
  kCtrl,
  kShift,
  kAlt,
  kAltGr,
  kWin,
  kCmd,
  kMeta,  // the modifiers
  kEnter,
  kEsc,
  kTab,
  kSpace,
  kBackspace,
  kDel,
  kIns,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kLeft,
  kRight,
  kUp,
  kDown,
  kPause,
  kBreak,
  kPrintScreen,
  kScrollLock,
  kNumLock,
  kCapsLock,
  kMenu,
  kPlus,
  kMinus,
  kNone,  // no key of the table
};

// Whether `key` is a modifier.
bool is_modifier_key(ShortcutKey key);

// What the keyboards of the translation's language print on the keys: each name spelled in the
// strings' encoding, and the key it stands for.
struct KeyboardNames {
  std::vector<std::pair<std::vector<uint8_t>, ShortcutKey>> names;
};

// The names of `code`'s keyboards (Strg, Umschalt, Entf and Pos1 for de; Maj, Suppr and Échap
// for fr, ...), or those of every language in the table for "" (no language given), spelled in
// `encoding` where one is given and not UTF-8, and left out where it has no form for them. The
// English names are always known, and come from no table.
KeyboardNames keyboard_names(const std::string& code, const TextEncoding* encoding);

// The key the `size` bytes name: an English name ("Ctrl", "Control", "PgUp", "Page Up"; ASCII
// letters without case) or one of `names`; kNone for another text.
ShortcutKey shortcut_key_named(const uint8_t* text, size_t size, const KeyboardNames& names);

// True when `rules` let a text that ends in `have` stand for one that ends in `want`.
bool punctuation_matches(const std::string& want, const std::string& have, ByteView text,
                         const PunctuationRules& rules);

// One number of a text: its digits (other scripts' decimal digits as ASCII ones) and where it
// starts.
struct TextNumber {
  std::string digits;
  size_t offset;
  size_t length;    // of its spelling in the text
  bool standalone;  // no ASCII letter right before or behind it
};

// A text as the word and number finders read it: the text, and the same bytes with every
// printf directive blanked out by 0x01, so that a directive's digits and letters are no
// number or word, and the words around it do not stand side by side. Both are as long, so an
// offset into one is an offset into the other.
struct FeatureText {
  ByteView text;
  ByteView blanked;  // `text` itself where it holds no '%'
};

// `text` with the directives of `directives` (its parse) blanked into `room`, which the caller
// owns. A text without a '%' needs neither: its blanked bytes are its own, and `directives`
// and `room` are not read. The views stay valid as long as `text` and `room` do, and until
// `room` is filled again.
FeatureText feature_text(ByteView text, const PrintfSignature& directives,
                         std::vector<uint8_t>* room);

// The same, parsing `text` into `parse`, which the caller owns as well (for its lists' room).
FeatureText feature_text(ByteView text, PrintfSignature* parse, std::vector<uint8_t>* room);

// One word of a text: where it stands, the number of its bytes (accelerator marks left out)
// and whether a mark stands in it, so that its bytes are those it spans only when none does.
struct TextWord {
  size_t offset;
  size_t end;
  size_t size;
  bool digits_only;
  bool marked;
};

// The room doubled_word and compare_numbers work in, owned by the caller and handed to each
// call, so that a loop over many texts allocates once. Only capacity carries over from one
// call to the next: each call starts what it uses afresh, and nothing it returns views it.
struct FeatureRoom {
  std::vector<TextWord> words;
  std::vector<uint8_t> unmarked[2];  // two words without their accelerator marks
  std::vector<TextNumber> want;      // the reference's numbers
  std::vector<TextNumber> have;      // the translation's
  std::vector<TextNumber> joining;   // numbers being joined across thousands separators
  std::vector<std::string> wanted;   // the digits of `want`, sorted
  std::vector<std::string> present;  // of `have`
  std::vector<std::string> lacking;  // of `want` and not `have`
};

// Where the first word stands that follows the same word with only spaces between them ("the
// the", "და და"), ASCII letters compared without case; accelerator marks `mark` inside a word
// and printf directives are no part of it, a word of digits alone does not count, nor words
// that grammar doubles ("die die"). SIZE_MAX when there is none.
// A word glued to other marks ("=FILE FILE", "i i-node") does not count. The words must stand
// one space apart, or, with `any_spacing`, any spaces, tabs and newlines apart. `length` gets
// the length of the second word.
size_t doubled_word(const FeatureText& text, uint8_t mark, bool any_spacing, FeatureRoom* room,
                    size_t* length);

// True for a language that writes a word of its own as one syllable twice (Vietnamese "song
// song", parallel), where a doubled word tells nothing.
bool language_doubles_words(const std::string& code);

// How a translation's numbers stand to its reference's.
struct NumberDifference {
  bool differs;
  std::string want;  // the reference's number the translation lacks
  std::string have;  // a number of the translation the reference does not have, or ""
  size_t offset;     // where `have` stands, or SIZE_MAX
};

// Compares the numbers of a reference with one or two, of at most 200 bytes and with a space
// (no key or setting such as "calendar:week_start:0"): each of the reference's that stands
// alone must occur in the translation, in any order; a lost digit of its own counts only when
// another number stands in the translation instead. The size and the space are read in
// `reference.text`, the numbers in the blanked texts; `room` is the caller's.
NumberDifference compare_numbers(const FeatureText& reference, const FeatureText& translation,
                                 FeatureRoom* room);

// One URL (http://, https://, ftp://, file://, mailto:, www.) or e-mail address of a text.
struct TextAddress {
  std::string text;
  size_t offset;
  bool email;  // an e-mail address rather than a URL
};

// The URLs and e-mail addresses of a text, without the punctuation that ends a sentence
// behind them.
std::vector<TextAddress> text_addresses(ByteView text);

#endif  // VLDSTRC_TEXT_FEATURES_H_
