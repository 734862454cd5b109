// The bridge between sources and PO files, on bytes in memory: export makes a template, or a
// translation from an existing translated source; import makes a source from the reference and
// a translated PO file, in the canonical spelling of decompile.
#ifndef VLDSTRC_PO_BRIDGE_H_
#define VLDSTRC_PO_BRIDGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "po_file.h"
#include "text_encoding.h"
#include "translation_check.h"

// The header field that names the encoding of the strings in the sources.
constexpr char kEncodingField[] = "X-Veldra-Encoding";

// A source file as the commands get it: its name for messages, and its bytes.
struct NamedBytes {
  std::string name;
  std::vector<uint8_t> bytes;
};

// How an export or import ended.
enum PoStatus {
  kPoDone = 0,      // the output is complete
  kPoFindings = 1,  // the strings have errors: nothing is to be written
  kPoUnusable = 2,  // an input or an encoding that cannot be used
};

// A fault that the checks of a translation found in one imported string.
struct ImportFinding {
  uint32_t string_index;  // the string's number, from 0
  uint32_t po_line;       // the line of its msgstr in the PO file
  bool is_error;          // an error withholds the whole source; a warning does not
  TranslationFinding finding;
};

// What one line for standard error is.
enum class PoMessageKind : uint8_t {
  kWorded,         // `text` is the line, without the program's name and line end
  kImportFinding,  // `finding` is what the checks found in a string imported from `file`
  kPoSyntax,       // `file` is no PO file the reader accepts, for `syntax`
  kUnconvertible,  // at `place` in `file` (in string `string_index` when `names_string`), the
                   // text does not convert between `encoding` and UTF-8, for `conversion`
};

// One line for standard error, with the facts its kind names.
struct PoMessage {
  PoMessageKind kind;
  std::string text;
  std::string file;
  ImportFinding finding;
  PoError syntax;
  PoPlace place;
  bool names_string;
  uint32_t string_index;
  std::string encoding;
  ConversionFault conversion;
};

// What a command made: the file to write (nothing is written unless status is kPoDone), the
// lines for standard error in their order, and how it ended.
struct PoOutcome {
  std::string output;
  std::vector<PoMessage> messages;
  PoStatus status;
};

// export: one entry per non-empty string of `reference`, msgstr from `translation` when it has
// a name. `encoding` is that of the sources.
PoOutcome export_po(const NamedBytes& reference, const NamedBytes& translation,
                    const std::string& encoding);

// import: the reference's strings, each replaced by its translation from `po` where it has
// one (fuzzy ones only with `use_fuzzy`). `encoding` empty means the header's X-Veldra-Encoding,
// or UTF-8 without one.
PoOutcome import_po(const NamedBytes& reference, const NamedBytes& po, const std::string& encoding,
                    bool use_fuzzy);

// The checks of `vldstr compare` on the imported strings: `reference[i]` and `imported[i]` are
// string i's decoded bytes in the sources' encoding, `po_lines[i]` the PO line of its msgstr, or
// 0 where the string kept the reference's text.
std::vector<ImportFinding> check_imported_strings(
    const std::vector<std::vector<uint8_t>>& reference,
    const std::vector<std::vector<uint8_t>>& imported, const std::vector<uint32_t>& po_lines);

// True when `text` is a C format string with at least one conversion that takes an argument,
// as msgfmt -c reads c-format strings: every '%' starts a valid directive, arguments are either
// all numbered (without gaps) or none. "%%" alone does not make a format string.
bool is_c_format(const std::string& text);

#endif  // VLDSTRC_PO_BRIDGE_H_
