// The steps that export, update and import of PO files share: the messages for standard error,
// the sources read and converted to UTF-8, and the entries of the PO files they write. Included
// only by the files of those commands (po_bridge.cc, po_export.cc, po_update.cc, po_import.cc).
#ifndef VLDSTRC_DETAIL_PO_STEPS_H_
#define VLDSTRC_DETAIL_PO_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "po_bridge.h"
#include "po_file.h"
#include "source_reader.h"
#include "text_encoding.h"
#include "translation_check.h"

namespace po_steps {

// Adds a message of `kind` about `file`, at `place` and about string `string_index` (SIZE_MAX
// for none) where it names them, with the facts of its kind; make_po_message judges it.
void add_message(std::vector<PoMessage>* messages, PoMessageKind kind, const std::string& file,
                 PoPlace place = {0, 0}, size_t string_index = SIZE_MAX, PoFacts facts = {});

// Adds the error of a text at `place` in `file` that does not convert between `encoding` and
// UTF-8; `string_index` names its string unless it is SIZE_MAX.
void add_unconvertible(std::vector<PoMessage>* messages, const std::string& file, PoPlace place,
                       size_t string_index, const std::string& encoding,
                       const ConversionResult& result, const uint8_t* bytes, size_t size);

// An outcome that ends the command for want of memory, as the program says it elsewhere.
PoOutcome out_of_memory();

// Ends `outcome` for an encoding that cannot serve, saying why.
void refuse_encoding(const std::string& encoding, EncodingCheck check, PoOutcome* outcome);

std::string text_of(const std::vector<uint8_t>& bytes);

// How a conversion to UTF-8 ended: every string converted; an error at some string's place,
// among the messages; or memory ran out in the converter, which ends it at once.
enum class Recoded { kConverted, kErrors, kOutOfMemory };

// Converts each string of a source to UTF-8; every string that cannot be converted, or that
// holds a 0x00 byte, is an error at its place.
Recoded strings_to_utf8(const std::string& name, const SourceStrings& strings,
                        const std::string& encoding, std::vector<std::string>* texts,
                        std::vector<PoMessage>* messages);

// The same, without a string of its own for each text: a text in UTF-8 as the source holds it
// is a view of its decoded bytes in `strings`, any other is converted into `converted`, one
// behind the other, and viewed there. The views stand while `strings` and `converted` do.
Recoded strings_to_utf8_in_place(const std::string& name, const SourceStrings& strings,
                                 const std::string& encoding, std::string* converted,
                                 std::vector<std::string_view>* texts,
                                 std::vector<PoMessage>* messages);

// Reads a source given to a command; false, with the message that says so, when it cannot be
// split into lines.
bool load_source(const NamedBytes& source, SourceStrings* strings,
                 std::vector<PoMessage>* messages);

PoString program_string(const std::string& text);

PoEntry blank_entry();

// The header fields of a translation that `fields` give, in the order msginit writes them:
// PO-Revision-Date, Last-Translator, Language-Team, Language; none without a language.
std::vector<std::pair<std::string, std::string>> translation_fields(const PoHeaderFields& fields);

// The header entry of a file that `command` ("export", "update") writes, with `fields`.
PoEntry export_header(const std::string& encoding, const char* command = "export",
                      const PoHeaderFields& fields = {});

// Makes `string` the program's text `text`, keeping its room.
void set_program_string(std::string_view text, PoString* string);

// Makes `entry` the message of string `index` of the source `name`, with its number, its line,
// its text and msgctxt, and the c-format flag where it is one; its msgstr is empty. The entry's
// lists and texts keep their room from the message it held before, so that one entry serves
// every message of a file.
void fill_string_entry(const std::string& name, const SourceString& string, size_t index,
                       std::string_view text, const std::string& context, PoEntry* entry);

// Runs the checks of compare on string `index` of a translation about to be written and adds
// each error they find at its place in `translation_name`; true when there is one, so that the
// message is written fuzzy rather than as a finished translation msgfmt -c may refuse.
// `settings` are compare's defaults, made once for all the pairs; `scratch` is room for the
// checks, kept across the pairs.
bool check_written_pair(const std::string& translation_name, size_t index,
                        const SourceString& reference, const SourceString& translation,
                        const CompareSettings& settings, PairScratch* scratch,
                        std::vector<PoMessage>* messages);

// How the bytes of a string converted from the PO file's charset to UTF-8 stand for those the
// file spells: the same bytes (a UTF-8 file), one character for each byte (a single-byte
// charset), or no longer to be told apart.
enum class Recoding : uint8_t { kSame, kCharacterPerByte, kUntold };

// The place in `po` of byte `offset` of a string read from it and converted by `recoding`.
PoPlace place_in(const NamedBytes& po, const PoFile& file, const PoString& string,
                 Recoding recoding, size_t offset);

// A string of the PO file converted from the file's charset to UTF-8; `recoding` says how its
// bytes stand for the file's.
Recoded po_string_to_utf8(const NamedBytes& po, const PoFile& file, const std::string& charset,
                          PoString* string, Recoding* recoding, std::vector<PoMessage>* messages);

// The settings of the checks of a translation: `checks` with `accelerator` as the mark, and
// the punctuation of `language` (the PO header's Language, "" for none) spelled in `encoding`,
// the strings'.
CompareSettings import_settings(const std::string& language, const std::string& encoding,
                                CheckSet checks, uint8_t accelerator);

}  // namespace po_steps

#endif  // VLDSTRC_DETAIL_PO_STEPS_H_
