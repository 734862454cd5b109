/*
 * Parses the arguments of `po export` and `po import`, reads the named files whole into memory,
 * hands them to export_po or import_po, and turns the outcome into messages, output and an exit
 * status. The conversion itself happens behind those two calls; here the work is choosing inputs
 * and defaults. run_po drives it in a fixed order: help, action, options, files, conversion,
 * messages, output. A failure at any step returns before the output is written, so `out` receives
 * either the help text, a complete result or nothing.
 */
#include "vldstr_po.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "po_bridge.h"
#include "product.h"
#include "shell_quote.h"
#include "vldstr.h"
#include "whole_file.h"

namespace {

// Default for export only; import passes an empty name on when no option was given.
constexpr char kUtf8[] = "UTF-8";

// Written with fputs, not as a printf pattern, so a percent sign added here needs no doubling.
constexpr char kPoUsage[] =
    "Usage: vldstr po export [--encoding NAME] [--translation TRANSLATED] [SOURCE]\n"
    "       vldstr po import [--encoding NAME] [--use-fuzzy] REFERENCE PO\n"
    "Moves the strings between sources and PO files, the catalogs that translators' editors,\n"
    "services and the gettext tools (msgmerge, msgfmt) work on.\n"
    "\n"
    "export writes a PO template (POT) to standard output: one message per non-empty string,\n"
    "msgid its text converted from the strings' encoding to UTF-8, '#. string N' and\n"
    "'#: SOURCE:LINE' as comments, '#, c-format' on strings with a printf conversion, and\n"
    "msgctxt \"occurrence K\" on the K-th string of a text that occurs more than once.\n"
    "The header names charset=UTF-8 and, in X-Veldra-Encoding, the strings' encoding.\n"
    "Empty strings get no message. With --translation each msgstr is the same string of\n"
    "TRANSLATED, an existing translated source; SOURCE (default VLDDLL.STR) is the reference.\n"
    "\n"
    "import writes to standard output a source with REFERENCE's strings in its order, each\n"
    "replaced by its translation in PO (found by msgctxt and msgid), converted to the\n"
    "strings' encoding and spelled as decompile spells it, with CR LF line ends. Untranslated\n"
    "and fuzzy messages (unless --use-fuzzy) and strings PO lacks keep REFERENCE's text and\n"
    "are counted on standard error; obsolete '#~' messages are ignored, messages that match\n"
    "no string are warned about. On any error nothing is written.\n"
    "\n"
    "Options:\n"
    "  --encoding NAME   the strings' encoding, any name iconv knows (ISO-8859-1, CP1252,\n"
    "                    CP850, ...); export defaults to UTF-8, import to the PO header's\n"
    "                    X-Veldra-Encoding, then UTF-8; the option wins over the header.\n"
    "                    The product reads the strings as bytes, so an encoding whose\n"
    "                    bytes below 0x80 are not always ASCII is refused: a stateful one\n"
    "                    (ISO-2022-JP, UTF-7) or UTF-16 and the like\n"
    "  --translation TRANSLATED  (export) take each msgstr from this translated source\n"
    "  --use-fuzzy       (import) use fuzzy translations too\n"
    "\n"
    "Errors name FILE:LINE:COLUMN: bytes that are not valid in the encoding, characters the\n"
    "encoding cannot hold, malformed PO files, a string with a 0x00 byte.\n"
    "Exit status: 0 written, 1 errors found (nothing written), 2 usage or I/O error.\n";

}  // namespace

namespace {

// Reads a whole file for a command; false with a message when it cannot.
bool read_named_file(const char* name, NamedBytes* file, std::vector<std::string>* messages) {
  // Names are shown as the other commands show them, quoted when they hold control bytes.
  file->name = quote_name(name);
  std::string error;
  // The name as typed opens the file, while its quoted form appears only in the error text.
  if (read_whole_file(name, file->name, &file->bytes, &error)) return true;
  messages->push_back(error);
  return false;
}

// Writes the messages to `err`, each behind the program's name.
void print_messages(const std::vector<std::string>& messages, FILE* err) {
  for (const std::string& message : messages) {
    // The message is an argument, not the pattern, so a percent sign in a file name prints as
    // itself.
    std::fprintf(err, "vldstr: %s\n", message.c_str());
  }
}

// Returns the usage status so that run_po can report and return in one statement; the parser drops
// the value and returns false, which run_po maps to the same status.
int po_usage_error(const std::string& message, FILE* err) {
  std::fprintf(err, "vldstr: %s\nTry 'vldstr po --help'.\n", message.c_str());
  return kVldstrUsage;
}

// The arguments of `po export` and `po import`.
struct PoArguments {
  // Empty means that no --encoding was given; the parser refuses an empty name, so the two cases
  // cannot be confused.
  std::string encoding;
  // Null without --translation. Like the entries of `files`, it points into argv, which must
  // outlive this struct.
  const char* translation = nullptr;
  bool use_fuzzy = false;
  // In command-line order, which import relies on: the reference first, then the PO file.
  std::vector<const char*> files;
};

// Parses the arguments behind "po export" or "po import"; false after a usage error, which
// has been reported.
bool parse_po_arguments(bool is_export, int argc, char** argv, PoArguments* arguments, FILE* err) {
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone "-" is too short to be an option and counts as a file, which read_whole_file takes as
    // standard input.
    const bool option = !options_end && argument.size() > 1 && argument[0] == '-';
    if (!option) {
      // Stores the argv pointer, since `argument` is a copy that ends with this pass of the loop.
      arguments->files.push_back(argv[i]);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--use-fuzzy" && !is_export) {
      arguments->use_fuzzy = true;
    } else if (argument == "--encoding" || (argument == "--translation" && is_export)) {
      // The next argument is the value whatever it looks like: `--encoding -- a.str` takes "--" as
      // the name and does not end the options.
      if (i + 1 == argc) {
        po_usage_error("option '" + argument + "' needs a value", err);
        return false;
      }
      ++i;
      if (argument == "--encoding") arguments->encoding = argv[i];
      if (argument == "--translation") arguments->translation = argv[i];
    } else if (argument.compare(0, 11, "--encoding=") == 0) {
      // 11 is the length of "--encoding=", so "--encoding=CP850" leaves "CP850". A repeated option
      // replaces the earlier value.
      arguments->encoding = argument.substr(11);
    } else if (argument.compare(0, 14, "--translation=") == 0 && is_export) {
      arguments->translation = argv[i] + 14;
    } else {
      po_usage_error("unknown option '" + argument + "'", err);
      return false;
    }
    // An empty name would otherwise read as no option at all, and so as UTF-8 or the header's.
    if (option && argument.compare(0, 10, "--encoding") == 0 && arguments->encoding.empty()) {
      po_usage_error("option '--encoding' needs an encoding name, such as UTF-8 or ISO-8859-1",
                     err);
      return false;
    }
  }
  // For export this is an upper limit, as its source may be left out; import needs exactly two,
  // and run_po indexes both without checking again.
  const size_t wanted = is_export ? 1 : 2;
  if (arguments->files.size() > wanted || (!is_export && arguments->files.size() < wanted)) {
    po_usage_error(is_export ? "too many files for 'po export'"
                             : "'po import' takes a reference source and a PO file",
                   err);
    return false;
  }
  return true;
}

}  // namespace

int run_po(int argc, char** argv, FILE* out, FILE* err) {
  if (argc < 1) return po_usage_error("'po' needs 'export' or 'import'", err);
  const std::string action = argv[0];
  // Runs before the action is checked, so `po --help` works without one, and help wins over any
  // usage error elsewhere on the line. It stops at "--", behind which "--help" is a file name.
  for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kPoUsage, out);
      return kVldstrOk;
    }
  }
  if (action != "export" && action != "import") {
    return po_usage_error("unknown po command '" + action + "'", err);
  }
  const bool is_export = action == "export";
  PoArguments arguments;
  // Skips the action word, so the parser sees only options and files.
  if (!parse_po_arguments(is_export, argc - 1, argv + 1, &arguments, err)) return kVldstrUsage;
  if (is_export && arguments.encoding.empty()) arguments.encoding = kUtf8;
  std::vector<std::string> messages;
  NamedBytes first;
  NamedBytes second;
  PoOutcome outcome;
  if (is_export) {
    const char* source = arguments.files.empty() ? kSourceName : arguments.files[0];
    // A source that fails to read ends the condition, so the translation is not tried and one
    // message is printed. Without --translation, `second` reaches export_po unfilled.
    if (!read_named_file(source, &first, &messages) ||
        (arguments.translation != nullptr &&
         !read_named_file(arguments.translation, &second, &messages))) {
      print_messages(messages, err);
      return kVldstrUsage;
    }
    outcome = export_po(first, second, arguments.encoding);
  } else {
    if (!read_named_file(arguments.files[0], &first, &messages) ||
        !read_named_file(arguments.files[1], &second, &messages)) {
      print_messages(messages, err);
      return kVldstrUsage;
    }
    outcome = import_po(first, second, arguments.encoding, arguments.use_fuzzy);
  }
  // Printed whatever the status, so that remarks on a successful conversion are seen too.
  print_messages(outcome.messages, err);
  if (outcome.status == kPoFindings) return kVldstrFindings;
  if (outcome.status == kPoUnusable) return kVldstrUsage;
  // Whether it reached the output is for the caller, who closes the output, to find out.
  std::fwrite(outcome.output.data(), 1, outcome.output.size(), out);
  // Reports the conversion alone; run_vldstr_and_close replaces this status with kVldstrUsage when
  // flushing or closing `out` shows a failed write.
  return kVldstrOk;
}
