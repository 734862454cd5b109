#include "text_features.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "language_codes.h"
#include "printf_format.h"
#include "scan_bits.h"
#include "utf8.h"

namespace {

using Bytes = ByteView;

constexpr uint8_t kSpace = 0x20;

// The code point of the well-formed UTF-8 sequence of `length` bytes at `bytes`.
uint32_t code_point_at(const uint8_t* bytes, size_t length) {
  static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = bytes[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3F);
  return value;
}

// The marks every language shares: ASCII, the ellipsis and the full-width forms of East Asian
// text, which are the same marks whatever the language is said to be.
const struct {
  const char* spelling;
  const char* mark;
} kSharedMarks[] = {
    {"...", "..."},
    {"\xE2\x80\xA6", "..."},
    {"\xE3\x80\x82", "."},
    {"\xEF\xBC\x9A", ":"},
    {"\xEF\xBC\x9F", "?"},
    {"\xEF\xBC\x81", "!"},
    {".", "."},
    {":", ":"},
    {"?", "?"},
    {"!", "!"},
};

// The marks of a script, for the languages written in it.
struct ScriptMarks {
  const char* languages;  // primary language codes, each followed by a space
  const char* endings;    // pairs of spelling and mark, each followed by '\n'
  const char* anywhere;   // the same, for marks that stand on a word
  const char* alike;      // pairs of marks the language does not tell apart
};

// The table the man page shows, script by script.
const ScriptMarks kScripts[] = {
    // Greek: ';' (and U+037E, which looks the same) is the question mark.
    {"el ", ";\n?\n\xCD\xBE\n?\n", "", ""},
    // Arabic script: the reversed question mark, and Urdu's full stop.
    {"ar fa ur ps sd ug ckb dv ", "\xD8\x9F\n?\n\xDB\x94\n.\n", "", ""},
    // Armenian: the full stop U+0589, often typed as U+2024 or as a colon; the comma U+055D
    // that introduces what follows; the question and exclamation marks stand on the word they
    // concern.
    {"hy ", "\xD6\x89\n.\n\xE2\x80\xA4\n.\n\xD5\x9D\n:\n", "\xD5\x9E\n?\n\xD5\x9C\n!\n", ".\n:\n"},
    // Devanagari, Bengali, Gurmukhi and Odia: the danda and the double danda end a sentence.
    {"hi mr ne sa kok mai bho doi brx bn as pa or mni sat ", "\xE0\xA5\xA4\n.\n\xE0\xA5\xA5\n.\n",
     "", ""},
    // Chinese, Japanese, Korean: the full-width full stop and its half-width form, the midline
    // ellipsis.
    {"zh ja ko yue ", "\xEF\xBC\x8E\n.\n\xEF\xBD\xA1\n.\n\xE2\x8B\xAF\n...\n", "", ""},
    // Thai and Lao end a sentence in no mark.
    {"th lo ", "", "", ".\n\n"},
    // Khmer.
    {"km ", "\xE1\x9F\x94\n.\n\xE1\x9F\x95\n.\n", "", ""},
    // Myanmar.
    {"my ", "\xE1\x81\x8B\n.\n", "", ""},
    // Tibetan.
    {"bo dz ", "\xE0\xBC\x8D\n.\n", "", ""},
    // Ethiopic: full stop, question mark, colon and preface colon.
    {"am ti gez byn tig ", "\xE1\x8D\xA2\n.\n\xE1\x8D\xA7\n?\n\xE1\x8D\xA5\n:\n\xE1\x8D\xA6\n:\n",
     "", ""},
};

// The primary language of `code`, lower case: "pt_BR" gives "pt".
std::string primary_language(const std::string& code) {
  std::string primary;
  for (const char c : code) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    primary.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return primary;
}

// The lines of a table field, two to an entry: spelling and mark.
std::vector<std::pair<std::string, std::string>> pairs_of(const char* field) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* c = field; *c != '\0'; ++c) {
    if (*c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(*c);
    }
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) pairs.emplace_back(lines[i], lines[i + 1]);
  return pairs;
}

// Appends the mark spelled `utf8` in `encoding`, unless the encoding has no form for it.
void add_mark(const std::string& utf8, const std::string& mark, const TextEncoding* encoding,
              std::vector<PunctuationMark>* marks) {
  std::vector<uint8_t> spelling(utf8.begin(), utf8.end());
  if (encoding != nullptr && !encoding->utf8) {
    const ConversionResult converted =
        convert_from_utf8(encoding->name, spelling.data(), spelling.size());
    if (converted.error != ConversionError::kNone) return;
    spelling = converted.output;
  }
  marks->push_back(PunctuationMark{spelling, mark});
}

bool ends_with(const Bytes& text, size_t end, const Bytes& spelling) {
  return !spelling.empty() && spelling.size() <= end &&
         std::equal(spelling.begin(), spelling.end(),
                    text.begin() + static_cast<std::ptrdiff_t>(end - spelling.size()));
}

// The value of a decimal digit of any script, or -1: the blocks of the scripts whose digits run
// from a zero on, full-width ones included.
int digit_value(uint32_t point) {
  if (point >= '0' && point <= '9') return static_cast<int>(point - '0');
  if (point < 0x0660) return -1;  // below the first script's digits
  static const uint32_t kZeros[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6,
                                    0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50,
                                    0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0xFF10};
  for (const uint32_t zero : kZeros) {
    if (point >= zero && point <= zero + 9) return static_cast<int>(point - zero);
  }
  return -1;
}

// Whether `text` may hold a digit: an ASCII one, or a byte that starts a character of more
// than one byte, as the digits of other scripts are.
bool may_hold_digits(const Bytes& text) {
  for (const uint8_t byte : text) {
    if ((byte >= '0' && byte <= '9') || byte >= 0xC0) return true;
  }
  return false;
}

// The character at `at`, which starts with a byte of 0x80 or above, as character_at reads it.
uint32_t wide_character_at(const Bytes& text, size_t at, size_t* length) {
  const size_t sequence = utf8_sequence_length(text.data() + at, text.size() - at);
  *length = std::max<size_t>(1, sequence);
  return sequence > 1 ? code_point_at(text.data() + at, sequence) : text[at];
}

// The character at `at`: its code point and length; a byte that starts no well-formed UTF-8 is
// a character of its own, with the byte as its value (a letter of an 8-bit encoding).
inline uint32_t character_at(const Bytes& text, size_t at, size_t* length) {
  if (text[at] < 0x80) {
    *length = 1;
    return text[at];
  }
  return wide_character_at(text, at, length);
}

// Whether a character above ASCII is part of a word: letters and digits of any script.
// Punctuation and symbols below U+00C0, the general punctuation block, CJK punctuation and the
// full-width ASCII punctuation are not.
bool is_wide_word_character(uint32_t point, size_t length) {
  if (length == 1) return true;  // a byte of an 8-bit encoding: most are letters
  if (point < 0xC0 || point == 0xD7 || point == 0xF7) return false;
  if (point >= 0x2000 && point <= 0x2BFF) return false;  // punctuation, symbols, arrows
  if (point >= 0x3000 && point <= 0x303F) return false;  // CJK punctuation
  if (point >= 0xFF00 && point <= 0xFF0F) return false;  // full-width punctuation
  if (point >= 0xFF1A && point <= 0xFF20) return false;
  if (point == 0x055E || point == 0x055C || point == 0x0589 || point == 0x061F || point == 0x0964 ||
      point == 0x0965 || point == 0x037E) {
    return false;  // the sentence marks of the table above
  }
  return true;
}

// Whether a character is part of a word: an ASCII letter or digit, or one of the above.
inline bool is_word_character(uint32_t point, size_t length) {
  if (point < 0x80) {
    return (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z') ||
           (point >= '0' && point <= '9');
  }
  return is_wide_word_character(point, length);
}

// The words of `text`, whose directives are blanked out, into the first places of `found`;
// returns their number. An accelerator mark before a word or inside it is no part of it
// ("Sch&ließen"); a doubled one is the literal character.
size_t words_of(const Bytes& text, uint8_t mark, std::vector<TextWord>* found) {
  std::vector<TextWord>& words = *found;
  // A word takes a byte at least, and a byte that is none stands between two: room for all
  // is made before, so that a word costs no check of the room.
  if (words.size() < text.size() / 2 + 1) words.resize(text.size() / 2 + 1);
  size_t count = 0;
  bool in_word = false;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == mark && at + 1 < text.size() && text[at + 1] == mark) {
      in_word = false;
      at += 2;
      continue;
    }
    size_t length = 0;
    if (text[at] == mark && at + 1 < text.size()) {
      size_t next_length = 0;
      const uint32_t next = character_at(text, at + 1, &next_length);
      if (is_word_character(next, next_length)) {
        if (!in_word) words[count++] = TextWord{at, at, 0, true, false};
        in_word = true;
        words[count - 1].marked = true;
        ++at;
        continue;
      }
    }
    const uint32_t point = character_at(text, at, &length);
    if (!is_word_character(point, length)) {
      in_word = false;
      at += length;
      continue;
    }
    if (!in_word) words[count++] = TextWord{at, at, 0, true, false};
    in_word = true;
    TextWord& word = words[count - 1];
    word.size += length;
    word.digits_only = word.digits_only && digit_value(point) >= 0;
    at += length;
    // The ASCII letters and digits behind it continue the word, each as the steps above would
    // take it, in one run.
    while (at < text.size()) {
      const uint8_t byte = text[at];
      const bool digit = byte >= '0' && byte <= '9';
      const uint8_t lower = byte | 0x20;
      if ((!digit && !(lower >= 'a' && lower <= 'z')) || byte == mark) break;
      ++word.size;
      word.digits_only = word.digits_only && digit;
      ++at;
    }
    word.end = at;
  }
  return count;
}

// The bytes of `word`: the text it spans, or, when a mark stands in it, those bytes without
// the marks, put together in `room`.
ByteView word_bytes(const Bytes& text, const TextWord& word, uint8_t mark,
                    std::vector<uint8_t>* room) {
  if (!word.marked) return ByteView(text.data() + word.offset, word.end - word.offset);
  room->clear();
  // The marks in a word are those words_of passes over: each stands before a word character.
  for (size_t at = word.offset; at < word.end;) {
    if (text[at] == mark && at + 1 < text.size()) {
      size_t next_length = 0;
      const uint32_t next = character_at(text, at + 1, &next_length);
      if (is_word_character(next, next_length)) {
        ++at;
        continue;
      }
    }
    size_t length = 0;
    character_at(text, at, &length);
    room->insert(room->end(), text.data() + at, text.data() + at + length);
    at += length;
  }
  return ByteView(*room);
}

uint8_t folded_byte(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte; }

// Whether `a` and `b` are the same once their ASCII letters are in lower case.
bool same_folded(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (folded_byte(a[i]) != folded_byte(b[i])) return false;
  }
  return true;
}

// Whether one space alone stands between `begin` and `end`: columns of a help text line up
// words behind more ("FILE        FILE is read").
bool one_space(const Bytes& text, size_t begin, size_t end) {
  return end == begin + 1 && text[begin] == kSpace;
}

// Whether only spaces, tabs and newlines stand between `begin` and `end`.
bool only_blanks(const Bytes& text, size_t begin, size_t end) {
  if (begin >= end) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin),
                     text.begin() + static_cast<std::ptrdiff_t>(end),
                     [](uint8_t byte) { return byte == kSpace || byte == '\n' || byte == '\t'; });
}

// Words that grammar doubles: German "auf die die Datei zeigt", French "nous nous sommes",
// Hungarian "az az" (that the), Swedish "till till" (add to).
bool may_stand_twice(ByteView word) {
  static const char* const kWords[] = {"die", "das",  "der",  "den", "dem", "that", "had",
                                       "dat", "nous", "vous", "is",  "sie", "az",   "till"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* listed) {
    return same_folded(word,
                       ByteView(reinterpret_cast<const uint8_t*>(listed), std::strlen(listed)));
  });
}

// Whether `byte` can stand in a URL or an e-mail address.
bool is_address_byte(uint8_t byte) {
  return byte > kSpace && byte < 0x7F && std::strchr("\"'<>`{}|\\^", byte) == nullptr;
}

bool is_ascii_alnum(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9');
}

// Whether an e-mail address stands around the '@' at `at`: a local part and a domain with a
// dot and a top-level name of two letters or more. `begin` and `end` get its bounds.
bool email_around(const Bytes& text, size_t at, size_t* begin, size_t* end) {
  const auto local_byte = [](uint8_t byte) {
    return is_ascii_alnum(byte) || std::strchr("._%+-", byte) != nullptr;
  };
  size_t start = at;
  while (start > 0 && local_byte(text[start - 1])) --start;
  while (start < at && text[start] == '.') ++start;
  size_t stop = at + 1;
  size_t last_dot = SIZE_MAX;
  while (stop < text.size() &&
         (is_ascii_alnum(text[stop]) || text[stop] == '-' || text[stop] == '.')) {
    if (text[stop] == '.') last_dot = stop;
    ++stop;
  }
  while (stop > at + 1 && (text[stop - 1] == '.' || text[stop - 1] == '-')) --stop;
  if (start == at || last_dot == SIZE_MAX || last_dot + 1 >= stop) return false;
  size_t letters = 0;
  for (size_t i = last_dot + 1; i < stop; ++i) {
    if (!((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) return false;
    ++letters;
  }
  if (letters < 2 || last_dot == at + 1) return false;
  *begin = start;
  *end = stop;
  return true;
}

// Whether `text` may hold a URL or an e-mail address: every scheme has a ':', an address an
// '@', and the rest start with "www.".
bool may_hold_address(const Bytes& text) {
  size_t w = 0;  // the 'w's right before
  for (const uint8_t byte : text) {
    if (byte == ':' || byte == '@' || (byte == '.' && w >= 3)) return true;
    w = byte == 'w' || byte == 'W' ? w + 1 : 0;
  }
  return false;
}

// The length of the URL that starts at `at`, or 0: a scheme or "www." at the start of a word,
// then address bytes, without the sentence's punctuation behind them.
size_t url_at(const Bytes& text, size_t at) {
  static const char* const kStarts[] = {"http://", "https://", "ftp://", "ftps://",
                                        "file://", "mailto:",  "www."};
  const uint8_t first = text[at] >= 'A' && text[at] <= 'Z' ? text[at] + 32 : text[at];
  if (first != 'h' && first != 'f' && first != 'm' && first != 'w') return 0;
  if (at > 0 && (is_ascii_alnum(text[at - 1]) || text[at - 1] == '.')) return 0;
  size_t prefix = 0;
  bool file = false;
  for (const char* start : kStarts) {
    const size_t length = std::strlen(start);
    if (at + length > text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i) {
      const uint8_t byte = text[at + i];
      same = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte) == start[i];
    }
    if (same) {
      prefix = length;
      file = std::strcmp(start, "file://") == 0;
      break;
    }
  }
  // A host starts with a letter or digit ("http://%s/" names none that can be checked); a
  // file URL with its path.
  const size_t host = at + prefix;
  if (prefix == 0 || host >= text.size() ||
      !(is_ascii_alnum(text[host]) || (text[host] == '/' && file))) {
    return 0;
  }
  size_t end = at + prefix;
  while (end < text.size() && is_address_byte(text[end])) ++end;
  while (end > at + prefix && std::strchr(".,;:!?)]", text[end - 1]) != nullptr) {
    // A closing bracket belongs to the URL when it opens one of its own.
    const uint8_t last = text[end - 1];
    if (last == ')' && std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                  text.begin() + static_cast<std::ptrdiff_t>(end), '(') >=
                           std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                      text.begin() + static_cast<std::ptrdiff_t>(end), ')')) {
      break;
    }
    --end;
  }
  return end > at + prefix ? end - at : 0;
}

// The English names of the keys, in the order of ShortcutKey, '|' between a key's spellings.
constexpr const char* kEnglishKeyNames[] = {
    "Ctrl|Control|Ctl",
    "Shift",
    "Alt",
    "AltGr|Alt Gr|Alt-Gr",
    "Win|Windows",
    "Cmd|Command",
    "Meta",
    "Enter|Return",
    "Esc|Escape",
    "Tab",
    "Space|Spacebar",
    "Backspace|Back Space|Bksp",
    "Del|Delete",
    "Ins|Insert",
    "Home",
    "End",
    "PgUp|PageUp|Page Up|PgUP|Prior",
    "PgDn|PageDown|Page Down|PgDown|Next",
    "Left|Left Arrow",
    "Right|Right Arrow",
    "Up|Up Arrow",
    "Down|Down Arrow",
    "Pause",
    "Break",
    "PrtScr|PrintScreen|Print Screen|PrtSc",
    "ScrollLock|Scroll Lock",
    "NumLock|Num Lock",
    "CapsLock|Caps Lock",
    "Menu|Apps",
    "Plus",
    "Minus",
};
static_assert(sizeof kEnglishKeyNames / sizeof kEnglishKeyNames[0] ==
                  static_cast<size_t>(ShortcutKey::kNone),
              "an English name for every key");

// What the Windows keyboards and menus of each language print on the keys that are not their
// English names: "KEY=NAME|NAME;..." in UTF-8, KEY the first English name.
const struct {
  const char* languages;  // the primary language codes, a space after each
  const char* names;
} kKeyboards[] = {
    {"de ",
     "Ctrl=Strg;Shift=Umschalt|Umsch|Hochstelltaste|Großschreibtaste;AltGr=Alt Gr;"
     "Del=Entf|Entfernen;Ins=Einfg|Einfügen;Home=Pos1|Pos 1;End=Ende;"
     "PgUp=Bild auf|Bild-auf|BildAuf|Bild\xE2\x86\x91|Bild hoch;"
     "PgDn=Bild ab|Bild-ab|BildAb|Bild\xE2\x86\x93|Bild runter;Backspace=Rücktaste;"
     "Enter=Eingabe|Eingabetaste|Eingabe-Taste;Space=Leertaste|Leerzeichen;Esc=Esc;"
     "Left=Nach-links|Links|Pfeil links;Right=Nach-rechts|Rechts|Pfeil rechts;"
     "Up=Nach-oben|Oben|Pfeil hoch;Down=Nach-unten|Unten|Pfeil runter;PrtScr=Druck;"
     "ScrollLock=Rollen;CapsLock=Feststelltaste;Tab=Tabulator"},
    {"fr ",
     "Shift=Maj|Majuscule;Del=Suppr|Supprimer;Ins=Inser|Insér|Insertion;"
     "Home=Origine|Début|Accueil;End=Fin;PgUp=Pg. préc.|Pg.Préc|PgPréc|Page préc.|Page "
     "précédente|Pg préc;"
     "PgDn=Pg. suiv.|Pg.Suiv|PgSuiv|Page suiv.|Page suivante|Pg suiv;Esc=Échap|Echap;"
     "Enter=Entrée;Space=Espace;Backspace=Retour arrière|Ret.Arr;Left=Gauche|Flèche gauche;"
     "Right=Droite|Flèche droite;Up=Haut|Flèche haut;Down=Bas|Flèche bas;"
     "PrtScr=Impr. écran|Impr écran;NumLock=Verr. num.|Verr num;CapsLock=Verr. maj.|Verr maj"},
    {"es ",
     "Shift=Mayús|Mayúsculas|May;Del=Supr|Suprimir;Ins=Insert|Insertar;Home=Inicio;End=Fin;"
     "PgUp=RePág|Re Pág|Re Pag|RePag;PgDn=AvPág|Av Pág|Av Pag|AvPag;Enter=Entrar|Intro;"
     "Backspace=Retroceso;Space=Espacio|Barra espaciadora;Left=Izquierda|Flecha izquierda;"
     "Right=Derecha|Flecha derecha;Up=Arriba|Flecha arriba;Down=Abajo|Flecha abajo;"
     "PrtScr=Impr Pant|ImprPant;NumLock=Bloq Num;CapsLock=Bloq Mayús;ScrollLock=Bloq Despl"},
    {"ca ",
     "Shift=Maj|Majúscules;Del=Supr|Suprimeix;Ins=Insert|Inser;Home=Inici;End=Fi;"
     "PgUp=RePàg|Re Pàg;PgDn=AvPàg|Av Pàg;Enter=Retorn|Intro;Backspace=Retrocés;Space=Espai;"
     "Left=Esquerra;Right=Dreta;Up=Amunt;Down=Avall"},
    {"it ",
     "Shift=Maiusc|Maiuscolo;Del=Canc;Home=Inizio;End=Fine;PgUp=PgSu|Pag Su|Pag. su;"
     "PgDn=PgGiù|Pag Giù|Pag. giù;Enter=Invio;Space=Spazio|Barra spaziatrice;"
     "Left=Sinistra|Freccia sinistra;Right=Destra|Freccia destra;Up=Su|Freccia su;"
     "Down=Giù|Freccia giù;PrtScr=Stamp;NumLock=Bloc Num;CapsLock=Bloc Maiusc"},
    {"pt ",
     "Shift=Maiúsc|Maiúsculas;Del=Excluir|Apagar;Ins=Inserir;Home=Início;End=Fim;"
     "PgUp=PgUp|Page Up;PgDn=PgDn|Page Down;Enter=Entrar;Space=Espaço|Barra de espaço;"
     "Left=Esquerda|Seta para a esquerda;Right=Direita|Seta para a direita;"
     "Up=Cima|Seta para cima;Down=Baixo|Seta para baixo"},
    {"nl ",
     "Del=Verwijderen;Ins=Invoegen;Enter=Invoeren;Space=Spatie|Spatiebalk;"
     "Left=Links|Pijl-links;Right=Rechts|Pijl-rechts;Up=Omhoog|Pijl-omhoog;"
     "Down=Omlaag|Pijl-omlaag;Backspace=Backspace"},
    {"da nb nn no sv ",
     "Shift=Skift;Del=Delete;Enter=Enter|Retur;Space=Mellemrum|Mellanslag|Mellomrom;"
     "Left=Venstre|Vänster;Right=Højre|Høyre|Höger;Up=Op|Opp|Upp;Down=Ned"},
    {"fi ",
     "Shift=Vaihto|Vaihtonäppäin;Enter=Enter|Rivinvaihto;Space=Välilyönti;Left=Vasen;"
     "Right=Oikea;Up=Ylös;Down=Alas"},
    {"pl ",
     "Space=Spacja;Left=Lewo|Strzałka w lewo;Right=Prawo|Strzałka w prawo;"
     "Up=Góra|Strzałka w górę;Down=Dół|Strzałka w dół"},
    {"cs sk ",
     "Space=Mezerník|Medzerník;Left=Vlevo|Šipka vlevo|Vľavo;Right=Vpravo|Šipka vpravo;"
     "Up=Nahoru|Šipka nahoru|Hore;Down=Dolů|Šipka dolů|Dole"},
    {"hu ", "Space=Szóköz;Left=Balra;Right=Jobbra;Up=Fel;Down=Le"},
    {"ru uk be bg ",
     "Space=Пробел|Пропуск|Интервал;Left=Влево|Вліво;Right=Вправо|Управо;Up=Вверх|Вгору;"
     "Down=Вниз|Донизу"},
    {"ja ", "Space=スペース;Left=←;Right=→;Up=↑;Down=↓"},
    {"zh ", "Space=空格|空白鍵;Left=←|左;Right=→|右;Up=↑|上;Down=↓|下"},
    {"ko ", "Space=스페이스;Left=←;Right=→;Up=↑;Down=↓"},
};

// True when `size` bytes are `name`, ASCII letters without case.
bool is_name(const uint8_t* text, size_t size, const char* name, size_t length) {
  if (length != size) return false;
  for (size_t i = 0; i < size; ++i) {
    const auto lower = [](uint8_t byte) {
      return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + 32) : byte;
    };
    if (lower(text[i]) != lower(static_cast<uint8_t>(name[i]))) return false;
  }
  return true;
}

// Calls `each` with every spelling of a '|'-separated list.
template <typename Each>
void for_each_spelling(const char* list, size_t size, Each each) {
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || list[i] == '|') {
      each(list + begin, i - begin);
      begin = i + 1;
    }
  }
}

// The key whose first English name is the `size` bytes at `name`.
ShortcutKey key_of_english_name(const char* name, size_t size) {
  for (size_t key = 0; key < static_cast<size_t>(ShortcutKey::kNone); ++key) {
    const char* names = kEnglishKeyNames[key];
    const char* bar = std::strchr(names, '|');
    const size_t length = bar == nullptr ? std::strlen(names) : static_cast<size_t>(bar - names);
    if (length == size && std::memcmp(names, name, size) == 0) return static_cast<ShortcutKey>(key);
  }
  return ShortcutKey::kNone;
}

// Adds the names of one table entry, "KEY=NAME|NAME;...", to `names`.
void add_keyboard(const char* table, const TextEncoding* encoding, KeyboardNames* names) {
  const std::string text(table);
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    const size_t equals = text.find('=', begin);
    const ShortcutKey key = key_of_english_name(text.data() + begin, equals - begin);
    for_each_spelling(text.data() + equals + 1, end - equals - 1,
                      [&](const char* name, size_t size) {
                        std::vector<uint8_t> spelling(name, name + size);
                        if (encoding != nullptr && !encoding->utf8) {
                          const ConversionResult converted =
                              convert_from_utf8(encoding->name, spelling.data(), spelling.size());
                          if (converted.error != ConversionError::kNone) return;
                          spelling = converted.output;
                        }
                        names->names.emplace_back(std::move(spelling), key);
                      });
    begin = end + 1;
  }
}

}  // namespace

bool is_language_code(const std::string& code) {
  return check_language_code(code) == LanguageCode::kKnown;
}

PunctuationRules punctuation_rules(const std::string& code, const TextEncoding* encoding) {
  PunctuationRules rules;
  const std::string language = primary_language(code) + " ";
  const ScriptMarks* script = nullptr;
  for (const ScriptMarks& marks : kScripts) {
    if (language.size() > 1 &&
        (" " + std::string(marks.languages)).find(" " + language) != std::string::npos) {
      script = &marks;
    }
  }
  // The longer spellings of a language come before the shared ones they end in.
  if (script != nullptr) {
    for (const auto& pair : pairs_of(script->endings)) {
      add_mark(pair.first, pair.second, encoding, &rules.endings);
    }
    for (const auto& pair : pairs_of(script->anywhere)) {
      add_mark(pair.first, pair.second, encoding, &rules.anywhere);
    }
    rules.alike = pairs_of(script->alike);
  }
  for (const auto& shared : kSharedMarks) {
    add_mark(shared.spelling, shared.mark, encoding, &rules.endings);
  }
  return rules;
}

std::string final_punctuation(ByteView text, size_t end, const PunctuationRules& rules,
                              size_t* offset) {
  end = std::min(end, text.size());
  while (end > 0 && (text[end - 1] == kSpace || text[end - 1] == '\n' || text[end - 1] == '\r')) {
    --end;
  }
  for (const PunctuationMark& ending : rules.endings) {
    if (ends_with(text, end, ending.spelling)) {
      *offset = end - ending.spelling.size();
      return ending.mark;
    }
  }
  *offset = end;
  return "";
}

bool punctuation_matches(const std::string& want, const std::string& have, ByteView text,
                         const PunctuationRules& rules) {
  if (want == have) return true;
  for (const auto& pair : rules.alike) {
    if ((pair.first == want && pair.second == have) ||
        (pair.first == have && pair.second == want)) {
      return true;
    }
  }
  for (const PunctuationMark& mark : rules.anywhere) {
    if (mark.mark == want && std::search(text.begin(), text.end(), mark.spelling.begin(),
                                         mark.spelling.end()) != text.end()) {
      return true;
    }
  }
  return false;
}

bool language_doubles_words(const std::string& code) { return primary_language(code) == "vi"; }

FeatureText feature_text(ByteView text, const PrintfSignature& directives,
                         std::vector<uint8_t>* room) {
  if (text.empty() || std::memchr(text.data(), '%', text.size()) == nullptr) return {text, text};
  room->assign(text.begin(), text.end());
  for (const PrintfDirective& directive : directives.directives) {
    std::fill_n(room->begin() + static_cast<std::ptrdiff_t>(directive.offset),
                std::min(directive.spelling.size(), text.size() - directive.offset), 0x01);
  }
  return {text, ByteView(*room)};
}

FeatureText feature_text(ByteView text, PrintfSignature* parse, std::vector<uint8_t>* room) {
  if (text.empty() || std::memchr(text.data(), '%', text.size()) == nullptr) return {text, text};
  parse_printf_into(text.data(), text.size(), parse);
  return feature_text(text, *parse, room);
}

namespace {

// Whether `first` and `second` are words of their own: not "=FILE FILE", "\\N n", "i i-node".
bool stands_free(const Bytes& blanked, const TextWord& first, const TextWord& second) {
  const uint8_t before = first.offset == 0 ? kSpace : blanked[first.offset - 1];
  const uint8_t after = second.end == blanked.size() ? kSpace : blanked[second.end];
  return std::strchr(" \n\t(\"", before) != nullptr && std::strchr("-_'=/\\", after) == nullptr &&
         !(after == 0xE2 && second.end + 2 < blanked.size() && blanked[second.end + 1] == 0x80);
}

}  // namespace

size_t doubled_word(const FeatureText& text, uint8_t mark, bool any_spacing, FeatureRoom* room,
                    size_t* length) {
  const Bytes& blanked = text.blanked;
  const size_t count = words_of(blanked, mark, &room->words);
  for (size_t i = 1; i < count; ++i) {
    const TextWord& first = room->words[i - 1];
    const TextWord& second = room->words[i];
    if (first.digits_only || first.size == 0 || first.size != second.size) continue;
    const ByteView one = word_bytes(blanked, first, mark, &room->unmarked[0]);
    const ByteView two = word_bytes(blanked, second, mark, &room->unmarked[1]);
    if (!same_folded(one, two)) continue;
    // "The the" is a doubled word; "von VON" and "sie Sie" are a word and a placeholder or a
    // pronoun of courtesy.
    const bool capitalised =
        std::equal(one.begin() + 1, one.end(), two.begin() + 1) && two[0] == folded_byte(one[0]);
    if (!(one == two) && !capitalised) continue;
    const bool spaced = any_spacing ? only_blanks(blanked, first.end, second.offset)
                                    : one_space(blanked, first.end, second.offset);
    if (spaced && stands_free(blanked, first, second) && !may_stand_twice(one)) {
      *length = second.end - second.offset;
      return second.offset;
    }
  }
  return SIZE_MAX;
}

namespace {

// The runs of digits of `blanked` into `numbers`, each a number of its own.
void digit_runs(const Bytes& blanked, std::vector<TextNumber>* numbers) {
  numbers->clear();
  bool in_number = false;
  for (size_t at = 0; at < blanked.size();) {
    // Eight ASCII bytes without a digit are passed over at once.
    constexpr uint64_t kHigh = each_byte(0x80);
    uint64_t eight = 0;
    if (at + 8 <= blanked.size()) std::memcpy(&eight, blanked.data() + at, 8);
    if (at + 8 <= blanked.size() && (eight & kHigh) == 0 &&
        ascii_range_marks(eight, '0', '9') == 0) {
      in_number = false;
      at += 8;
      continue;
    }
    size_t length = 1;
    const uint8_t byte = blanked[at];
    const int value = byte < 0x80 ? (byte >= '0' && byte <= '9' ? byte - '0' : -1)
                                  : digit_value(character_at(blanked, at, &length));
    if (value < 0) {
      in_number = false;
    } else {
      if (!in_number) numbers->push_back(TextNumber{"", at, 0, true});
      numbers->back().digits.push_back(static_cast<char>('0' + value));
      numbers->back().length = at + length - numbers->back().offset;
      in_number = true;
    }
    at += length;
  }
}

// 1,000 and 1 000 are one number: a group of three digits behind one separator joins the
// number before it. `joined` gets the numbers of `runs` so joined.
void join_thousands(const Bytes& blanked, const std::vector<TextNumber>& runs,
                    std::vector<TextNumber>* joined) {
  static const char* const kSeparators[] = {
      ",", ".", "'", " ", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89"};
  joined->clear();
  for (const TextNumber& number : runs) {
    bool joins = false;
    if (!joined->empty() && number.digits.size() == 3) {
      const TextNumber& last = joined->back();
      const size_t gap_begin = last.offset + last.length;
      for (const char* separator : kSeparators) {
        const size_t length = std::strlen(separator);
        joins = joins || (gap_begin + length == number.offset &&
                          std::memcmp(blanked.data() + gap_begin, separator, length) == 0);
      }
    }
    if (joins) {
      joined->back().digits += number.digits;
      joined->back().length = number.offset + number.length - joined->back().offset;
    } else {
      joined->push_back(number);
    }
  }
}

// A number glued to a letter is part of a name (x86, Z85, 1st, prc9), which a translation may
// spell otherwise: each of `numbers` is marked standalone or not.
void mark_standalone(const Bytes& blanked, std::vector<TextNumber>* numbers) {
  const auto letter = [](uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  };
  for (TextNumber& number : *numbers) {
    const size_t end = number.offset + number.length;
    number.standalone = (number.offset == 0 || !letter(blanked[number.offset - 1])) &&
                        (end >= blanked.size() || !letter(blanked[end]));
  }
}

// The numbers of `text` outside its printf directives, each a run of digits, or runs joined by
// a thousands separator ("1,000", "1 000"), into `found`; `joining` is room to work in.
void find_numbers(const FeatureText& text, std::vector<TextNumber>* found,
                  std::vector<TextNumber>* joining) {
  found->clear();
  if (!may_hold_digits(text.text)) return;
  digit_runs(text.blanked, joining);
  join_thousands(text.blanked, *joining, found);
  mark_standalone(text.blanked, found);
}

// The digits of each of `numbers`, sorted, into `digits`.
void sort_digits(const std::vector<TextNumber>& numbers, std::vector<std::string>* digits) {
  digits->clear();
  for (const TextNumber& number : numbers) digits->push_back(number.digits);
  std::sort(digits->begin(), digits->end());
}

// Whether the numbers of a reference are worth comparing: most references have no number to
// keep, or are too long (a help text rewords its examples) or have no space (a key or a
// setting such as "calendar:week_start:0", whose translation sets it).
bool may_keep_numbers(const Bytes& reference) {
  constexpr size_t kLongText = 200;
  return reference.size() <= kLongText && may_hold_digits(reference) &&
         std::find(reference.begin(), reference.end(), kSpace) != reference.end();
}

// The difference `room`'s numbers make, once the translation lacks the digits `room->lacking`:
// the first of the reference's numbers it lacks, in the reference's order, and the first of
// its own the reference does not have.
NumberDifference first_difference(const FeatureRoom& room) {
  NumberDifference difference{true, "", "", SIZE_MAX};
  for (const TextNumber& number : room.want) {
    if (std::find(room.lacking.begin(), room.lacking.end(), number.digits) != room.lacking.end()) {
      difference.want = number.digits;
      break;
    }
  }
  for (const TextNumber& number : room.have) {
    if (!std::binary_search(room.wanted.begin(), room.wanted.end(), number.digits)) {
      difference.have = number.digits;
      difference.offset = number.offset;
      break;
    }
  }
  return difference;
}

}  // namespace

NumberDifference compare_numbers(const FeatureText& reference, const FeatureText& translation,
                                 FeatureRoom* room) {
  const NumberDifference same{false, "", "", SIZE_MAX};
  if (!may_keep_numbers(reference.text)) return same;
  find_numbers(reference, &room->want, &room->joining);
  room->want.erase(std::remove_if(room->want.begin(), room->want.end(),
                                  [](const TextNumber& number) { return !number.standalone; }),
                   room->want.end());
  // No number to keep, or three and more: dates, times and sizes of an example, which a
  // translation gives as its readers write them.
  if (room->want.empty() || room->want.size() > 2) return same;
  find_numbers(translation, &room->have, &room->joining);
  sort_digits(room->want, &room->wanted);
  sort_digits(room->have, &room->present);
  room->lacking.clear();
  std::set_difference(room->wanted.begin(), room->wanted.end(), room->present.begin(),
                      room->present.end(), std::back_inserter(room->lacking));
  if (room->lacking.empty()) return same;
  NumberDifference difference = first_difference(*room);
  // A lone digit is often written as a word ("1 control message", "einen Eintrag"): only a
  // number put in its place tells that it changed.
  const bool words_only = std::all_of(room->lacking.begin(), room->lacking.end(),
                                      [](const std::string& digits) { return digits.size() == 1; });
  if (words_only && difference.have.empty()) difference.differs = false;
  return difference;
}

std::vector<TextAddress> text_addresses(ByteView text) {
  std::vector<TextAddress> addresses;
  if (!may_hold_address(text)) return addresses;
  size_t at = 0;
  while (at < text.size()) {
    const size_t url = url_at(text, at);
    if (url > 0) {
      addresses.push_back(
          TextAddress{std::string(text.begin() + static_cast<std::ptrdiff_t>(at),
                                  text.begin() + static_cast<std::ptrdiff_t>(at + url)),
                      at, false});
      at += url;
      continue;
    }
    size_t begin = 0;
    size_t end = 0;
    if (text[at] == '@' && email_around(text, at, &begin, &end) &&
        (addresses.empty() || addresses.back().offset + addresses.back().text.size() <= begin)) {
      addresses.push_back(TextAddress{std::string(text.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  text.begin() + static_cast<std::ptrdiff_t>(end)),
                                      begin, true});
      at = end;
      continue;
    }
    ++at;
  }
  return addresses;
}

bool is_modifier_key(ShortcutKey key) { return key <= ShortcutKey::kMeta; }

KeyboardNames keyboard_names(const std::string& code, const TextEncoding* encoding) {
  KeyboardNames names;
  const std::string language = primary_language(code) + " ";
  for (const auto& keyboard : kKeyboards) {
    if (code.empty() ||
        (" " + std::string(keyboard.languages)).find(" " + language) != std::string::npos) {
      add_keyboard(keyboard.names, encoding, &names);
    }
  }
  return names;
}

ShortcutKey shortcut_key_named(const uint8_t* text, size_t size, const KeyboardNames& names) {
  // The English names, made once: every spelling with its key.
  static const KeyboardNames kEnglish = [] {
    KeyboardNames english;
    for (size_t key = 0; key < static_cast<size_t>(ShortcutKey::kNone); ++key) {
      const char* list = kEnglishKeyNames[key];
      for_each_spelling(list, std::strlen(list), [&](const char* name, size_t length) {
        english.names.emplace_back(std::vector<uint8_t>(name, name + length),
                                   static_cast<ShortcutKey>(key));
      });
    }
    return english;
  }();
  if (size == 0) return ShortcutKey::kNone;
  for (const KeyboardNames* table : {&kEnglish, &names}) {
    for (const auto& name : table->names) {
      if (name.first.size() == size &&
          is_name(text, size, reinterpret_cast<const char*>(name.first.data()), size)) {
        return name.second;
      }
    }
  }
  return ShortcutKey::kNone;
}
