#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands.h"
#include "platform.h"
#include "po_bridge.h"
#include "po_file.h"
#include "po_text.h"
#include "product.h"
#include "report.h"
#include "shell_quote.h"
#include "source_lines.h"
#include "table_input.h"
#include "text_encoding.h"
#include "text_format.h"
#include "whole_file.h"

const char kPoHelp[] =
    "Moves the strings between sources and PO files, the catalogs that translators' editors,\n"
    "services and the gettext tools (msgmerge, msgfmt) work on.\n"
    "\n"
    "update carries a translation to a new release: it writes to standard output the PO file\n"
    "of NEW_REFERENCE, with the translations of OLD_PO, the translator's PO file of\n"
    "OLD_REFERENCE (the release it was made from; its messages found by msgctxt and msgid\n"
    "as import finds them), by msgmerge's rules: a string with the text of an old string\n"
    "that it is (the text occurs once, or the string before or behind it is the same) keeps\n"
    "its message as the translator left it: translated, fuzzy with its '#|' lines, or\n"
    "untranslated, with its translator comments. A repeat of an old text, a repeat whose own\n"
    "message is untranslated, or a string similar to an old one wherever that stood, is\n"
    "fuzzy with that translation and the old msgid behind '#|'; every other string is\n"
    "untranslated. Old translations of texts that are gone, OLD_PO's messages that match\n"
    "no string and its obsolete messages are kept as obsolete '#~' messages; its header is\n"
    "kept. OLD_PO may also be a translated source, paired by number with OLD_REFERENCE (a\n"
    "file whose first line that is neither blank nor '#' begins with msgid or msgctxt is\n"
    "read as a PO file); a source cannot tell a string left in the reference's language from\n"
    "one translated the same, and the summary counts those kept. Each kept translation goes\n"
    "through the checks of compare and stays as it is: what they find is reported at its\n"
    "place in OLD_PO, for import to judge. A summary goes to standard error.\n"
    "\n"
    "export writes a PO template (POT) to standard output: one message per non-empty string,\n"
    "msgid its text converted from the strings' encoding to UTF-8, '#. string N' and\n"
    "'#: SOURCE:LINE' as comments, '#, c-format' on strings with a printf conversion, and on\n"
    "each string of a text that occurs more than once a msgctxt named after the string\n"
    "before it (\"after: &Files\"), which no insertion or deletion elsewhere changes.\n"
    "The header names charset=UTF-8 and, in X-Veldra-Encoding, the strings' encoding.\n"
    "Empty strings get no message. With --translation each msgstr is the same-numbered\n"
    "string of TRANSLATED, an existing translated source; SOURCE (default VLDDLL.STR) is the\n"
    "reference. That is right only with the reference the translation was made from: for a\n"
    "new release use update. A pair that fails an error check of compare is written fuzzy,\n"
    "and said.\n"
    "\n"
    "import writes to standard output a source with REFERENCE's strings in its order, each\n"
    "replaced by its translation in PO (found by msgctxt and msgid), converted to the\n"
    "strings' encoding and spelled as decompile spells it, with CR LF line ends. Untranslated\n"
    "and fuzzy messages (unless --use-fuzzy) and strings PO lacks keep REFERENCE's text and\n"
    "are counted on standard error; obsolete '#~' messages are ignored. A translated message\n"
    "that matches no string is an error (its translation would be lost), an untranslated\n"
    "one a warning; a message whose msgctxt a converter through XLIFF rewrote (po2xliff,\n"
    "xliff2po) is found by its '#. string N'. Each translation goes through the checks of\n"
    "compare against its reference string, reported as\n"
    "PO:LINE: error|warning: string N: CHECK: ...\n"
    "On any error nothing is written, unless --keep-failing is given.\n"
    "\n"
    "Options:\n"
    "  -o FILE           write FILE instead of standard output: beside it first, then\n"
    "                    renamed over it once whole, so that a failure leaves the old FILE\n"
    "                    as it was, and FILE may be one of the inputs (update -o de.po)\n"
    "  --encoding NAME   the strings' encoding, any name iconv knows (ISO-8859-1, CP1252,\n"
    "                    CP850, ...); export defaults to UTF-8, import and update to the PO\n"
    "                    header's X-Veldra-Encoding, then UTF-8; the option wins over the\n"
    "                    header. The product reads the strings as bytes, so an encoding\n"
    "                    whose bytes below 0x80 are not always ASCII is refused: a stateful\n"
    "                    one (ISO-2022-JP, UTF-7) or UTF-16 and the like\n"
    "  --translation TRANSLATED  (export) take each msgstr from this translated source\n"
    "  --language CODE   (export, update) the translation's language (de, pt_BR, sr@latin;\n"
    "                    an ISO 639 code): the header gets Language, Language-Team,\n"
    "                    PO-Revision-Date (now, or SOURCE_DATE_EPOCH) and Last-Translator\n"
    "                    \"Automatically generated\", the fields msgfmt -c asks for\n"
    "  --use-fuzzy       (import) use fuzzy translations too\n"
    "  --only CHECKS     (import, update) run only these checks of compare (names separated\n"
    "                    by commas, as compare takes them; see vldstr compare --help)\n"
    "  --skip CHECKS     (import, update) leave these checks out, to accept a known\n"
    "                    difference\n"
    "  --accelerator CHAR  (export, import, update) the accelerator mark the checks read, &\n"
    "                    unless given\n"
    "  --list-identical  (update) list each kept string of a translated source that is its\n"
    "                    reference's very text, as FILE:LINE:COLUMN: note: identical: ...\n"
    "  --keep-failing    (import) write the source even when translations have errors:\n"
    "                    each such string keeps REFERENCE's text, the errors are reported\n"
    "                    and counted as failed, and the exit status is 1\n"
    "  --list-untranslated  (import) list on standard error, in the order of the strings,\n"
    "                    each string left at REFERENCE's text or still fuzzy, as\n"
    "                    FILE:LINE:COLUMN: note: WHY: string N: \"reference text\", WHY one of\n"
    "                    untranslated, fuzzy, fuzzy-used (--use-fuzzy), failed (at its\n"
    "                    msgstr in PO) and missing (at its line in REFERENCE)\n"
    "                    (notes)\n"
    "  --warnings-are-errors  (import) exit with 1 on warnings too, the source written\n"
    "  --format FORMAT   (import, update) the findings as text, json (one object a line),\n"
    "                    sarif (SARIF 2.1.0) or github (GitHub Actions annotations), on\n"
    "                    standard error; all but text stand alone there\n"
    "  --source-root DIR (import, update) sarif and github: name files relative to DIR\n"
    "  -q                (import, update) print only the summary\n"
    "  --accept FILE     (import, update) leave out the findings FILE accepts, lines 'STRING\n"
    "                    CHECK'; an accepted error neither stops the import nor fails the\n"
    "                    string (update: the strings of OLD_REFERENCE)\n"
    "  --accept-out FILE  (update) write the acceptances of --accept carried to the new\n"
    "                    release: each string's number made that of the string that keeps\n"
    "                    it, a string that none keeps left out (said)\n"
    "REFERENCE, PO, OLD_PO or SOURCE - reads standard input. Standard output that is one of\n"
    "the inputs (> VLDDLL.STR) is refused before anything is written; a reference of 0\n"
    "strings and an empty PO file are errors.\n"

    "\n"
    "Findings go to standard error as FILE:LINE:COLUMN: error|warning: CHECK: message: bytes\n"
    "that are not valid in the encoding, characters the encoding cannot hold, malformed PO\n"
    "files, a string with a 0x00 byte, what the checks of compare find.\n"
    "Exit status: 0 written, 1 errors found (nothing written; with --keep-failing written,\n"
    "the failing strings at REFERENCE's text), 2 usage or I/O error.";

bool check_encoding_name(const char*, const std::string& value, ValueProblem* problem) {
  // An empty name would otherwise read as no option at all, and so as UTF-8 or the header's.
  if (!value.empty()) return true;
  problem->fault = ValueFault::kNoEncodingName;
  return false;
}

namespace {

// A file of the command as reports take its name, and as messages show it.
struct NamedFile {
  std::string name;
  std::string shown;
};

// The files `names` of a command as NamedFile.
std::vector<NamedFile> named_files(const std::vector<const char*>& names) {
  std::vector<NamedFile> files;
  for (const char* name : names)
    files.push_back(NamedFile{report_name(name), shown_input_name(name)});
  return files;
}

// Reads a whole file for a command; false with a message when it cannot.
bool read_named_file(const char* name, const Output& output, NamedBytes* file,
                     std::vector<std::string>* messages) {
  // Names are shown as the other commands show them, quoted when they hold control bytes.
  file->name = shown_input_name(name);
  WholeFileFault fault;
  if (read_whole_file(name, output.out_file, &file->bytes, &fault)) return true;
  messages->push_back(describe_whole_file_fault(file->name, fault));
  return false;
}

// Writes the messages to standard error, each behind the program's name.
void print_messages(const std::vector<std::string>& messages, Output* output) {
  for (const std::string& message : messages) print_error(output, "%s", message.c_str());
}

// Writes the po messages to standard error, each behind the program's name.
void print_messages_of(const std::vector<PoMessage>& messages, Output* output) {
  for (const PoMessage& message : messages) {
    print_error(output, "%s", format_po_message(message).c_str());
  }
}

// The acceptances of `list` as the import takes them: only those of a translation check can
// let an import through.
std::vector<AcceptedCheck> accepted_checks(const AcceptList& list) {
  std::vector<AcceptedCheck> checks;
  for (const Acceptance& entry : list.entries) {
    for (size_t i = 0; i < kTranslationCheckCount; ++i) {
      const auto check = static_cast<TranslationCheck>(i);
      if (entry.check == translation_check_name(check)) {
        checks.push_back(AcceptedCheck{static_cast<uint32_t>(entry.string_number), check});
      }
    }
  }
  return checks;
}

// Whether the reference `source` has no strings, which leaves nothing to translate (the
// compiler refuses such a file, as check says); says so, as an error. An empty reference is
// most often a file that the shell emptied for the output (`> VLDDLL.STR`).
bool is_empty_reference(const NamedBytes& source, Output* output) {
  // Every line is a string: a source without a first line has none, and the strings are read
  // once, by the command.
  BytesSource bytes{source.bytes.data(), source.bytes.size(), 0};
  SourceLines lines;
  open_source_lines(source_device_of_bytes(&bytes), &lines);
  if (next_source_line(&lines).status != SourceReadStatus::kEnd) return false;
  write_to(output, output->err,
           source.name +
               ":1:1: error: string-count: 0 strings: there is nothing to translate, and the "
               "compiler refuses the file\n");
  return true;
}

// Whether the PO file `po` is empty: neither a header entry (msgid "") nor any message, as a
// file the shell emptied for the output (`> de.po`) is. The import would otherwise give every
// string the reference's text and succeed; says so, as an error. A file the reader refuses is
// left to the import, which says where.
bool is_empty_catalog(const NamedBytes& po, Output* output) {
  // A line of anything but blanks or a comment is a keyword or a string: the file has a message
  // or the reader refuses it. Only a file of comments and blank lines is read here, which
  // takes little; a catalog is not read twice in full.
  for (size_t at = 0; at < po.bytes.size(); ++at) {
    const uint8_t byte = po.bytes[at];
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n') continue;
    if (byte != '#') return false;
    const void* end = std::memchr(po.bytes.data() + at, '\n', po.bytes.size() - at);
    if (end == nullptr) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(end) - po.bytes.data());
  }
  PoFile file;
  PoError error;
  if (!parse_po(po.bytes.data(), po.bytes.size(), &file, &error, false) || file.has_header ||
      !file.entries.empty()) {
    return false;
  }
  write_to(output, output->err,
           po.name +
               ":1:1: error: header: an empty PO file: no header entry (msgid \"\") and no "
               "message\n");
  return true;
}

// Whether two of the files would both be standard input, which can be read once; says so.
bool both_standard_input(const char* first, const char* second, const char* command,
                         Output* output) {
  if (second == nullptr || !is_standard_input(first) || !is_standard_input(second)) return false;
  usage_error(output, "only one of the files can be standard input (-)", command);
  return true;
}

// Writes a command's messages to standard error: the findings through the report, in its
// format; the program's own messages (the summary, hints) behind the program's name, and only
// beside a text report, so that a JSON or SARIF report stays one document.
// Findings name their files as given, `files` (the reports quote them where they need to);
// the messages hold them as shown.
void print_po_messages(const std::vector<PoMessage>& messages, const std::vector<NamedFile>& files,
                       Report* report, Output* output) {
  const bool text = report->format == ReportFormat::kText;
  begin_report(report, output);
  std::string summary;
  for (const PoMessage& message : messages) {
    if (is_po_finding(message)) {
      ReportFinding finding = po_report_finding(message);
      for (const NamedFile& file : files) {
        if (finding.file == file.shown) finding.file = file.name;
      }
      report_finding(report, output, finding);
    } else if (message.kind == PoMessageKind::kImportSummary ||
               message.kind == PoMessageKind::kUpdateSummary) {
      summary = format_po_message(message);
    } else if (text && !report->quiet) {
      report_line(report, output, kProgramName + std::string(": ") + format_po_message(message));
    }
  }
  report_stale_acceptances(report, output);
  end_report(report, output, summary.empty() ? "" : kProgramName + std::string(": ") + summary);
}

// Whether the outcome stopped before any check ran (an encoding or memory the command could
// not use): its messages are the program's own, and no report is written.
bool is_unusable(const PoOutcome& outcome) {
  if (outcome.status != kPoUnusable) return false;
  for (const PoMessage& message : outcome.messages) {
    if (is_po_finding(message)) return false;
  }
  return true;
}

// The encoding the option names, or `fallback` when none is given.
std::string encoding_or(const Arguments& arguments, const char* fallback) {
  const std::string* given = last_option_value(arguments, "--encoding");
  return given != nullptr ? *given : fallback;
}

// The header fields of the file export or update writes: the --language given, and the
// revision date, now or, for a reproducible build, the time SOURCE_DATE_EPOCH gives.
PoHeaderFields header_fields(const Arguments& arguments) {
  PoHeaderFields fields;
  const std::string* language = last_option_value(arguments, "--language");
  if (language == nullptr) return fields;
  fields.language = *language;
  std::time_t now = std::time(nullptr);
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  char date[32] = "YEAR-MO-DA HO:MI+ZONE";
  const std::tm* utc = std::gmtime(&now);
  if (utc != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M+0000", utc);
  fields.revision_date = date;
  return fields;
}

// Ends a po command: its messages, then, when it wrote anything, the file on the output.
// `files` are the command's files, which its findings name.
int finish_po(const PoOutcome& outcome, const std::vector<NamedFile>& files, Report* report,
              Output* output) {
  if (is_unusable(outcome)) {
    print_messages_of(outcome.messages, output);
    fail_report(report, output, "the files could not be read in their encoding");
  } else {
    print_po_messages(outcome.messages, files, report, output);
  }
  if (outcome.status == kPoFindings) return kVldstrFindings;
  if (outcome.status == kPoUnusable) return kVldstrUsage;
  write_output(output, outcome.output.data(), outcome.output.size());
  output->complete = true;
  return outcome.status == kPoKeptFailing ? kVldstrFindings : kVldstrOk;
}

// The acceptances of `bytes`, an --accept file of the old release's strings, carried to the new
// release: each line's string number replaced by that of the string that keeps it, a line of a
// string that none keeps left out, with a note for `shown`'s line in `notes`; comments and
// blank lines stay as they are.
std::string carried_acceptances(const std::vector<uint8_t>& bytes, const std::string& shown,
                                const std::vector<uint32_t>& kept_as,
                                std::vector<std::string>* notes) {
  const std::string text(bytes.begin(), bytes.end());
  std::string carried;
  size_t begin = 0;
  for (uint32_t line = 1; begin < text.size(); ++line) {
    size_t end = text.find('\n', begin);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string whole = text.substr(begin, end - begin);
    begin = end;
    size_t digits = whole.find_first_not_of(" \t");
    size_t after = digits;
    while (after < whole.size() && whole[after] >= '0' && whole[after] <= '9') ++after;
    if (digits == std::string::npos || after == digits || after - digits > 9) {
      carried += whole;  // a comment, a blank line, or what the file's reading has refused
      continue;
    }
    const auto old = static_cast<uint32_t>(std::stoul(whole.substr(digits, after - digits)));
    if (old >= kept_as.size() || kept_as[old] == UINT32_MAX) {
      notes->push_back(shown + ":" + std::to_string(line) + ": string " + std::to_string(old) +
                       " is kept by no string of the new release: its acceptance is left out");
      continue;
    }
    carried += whole.substr(0, digits) + std::to_string(kept_as[old]) + whole.substr(after);
  }
  return carried;
}

// Why replace_file failed: writing the file beside, or renaming it over the old one, and the
// errno value the system gave.
struct ReplaceFault {
  bool renaming;
  int error;
};

// The file beside `name` that replace_file writes first.
std::string temporary_name(const std::string& name) { return name + ".tmp"; }

// Writes `text` to the file `name`, beside it first and then renamed over it, so that a
// failure leaves the file as it was; false with why in `fault`.
bool replace_file(const std::string& name, const std::string& text, ReplaceFault* fault) {
  const std::string temporary = temporary_name(name);
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    *fault = ReplaceFault{false, errno};
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int saved = errno;
  if (std::fclose(file) != 0 || !written) {
    *fault = ReplaceFault{false, written ? errno : saved};
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), name.c_str()) != 0) {
    *fault = ReplaceFault{true, errno};
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The message for a replace_file of `name` that failed by `fault`.
std::string describe_replace_fault(const std::string& name, const ReplaceFault& fault) {
  const std::string temporary = temporary_name(name);
  return (fault.renaming ? "cannot rename " + temporary + " to " + name
                         : "cannot write " + temporary) +
         ": " + std::strerror(fault.error);
}

}  // namespace

int cmd_po_export(const Arguments& arguments, Output* output) {
  // A PO file and a source are data: their bytes go out as they are.
  set_stream_binary(output->out);
  const std::string encoding = encoding_or(arguments, kUtf8);
  const std::string* translation = last_option_value(arguments, "--translation");
  const char* source_name = file_or(arguments, 0, kSourceName);
  if (both_standard_input(source_name, translation == nullptr ? nullptr : translation->c_str(),
                          "po", output)) {
    return kVldstrUsage;
  }
  Report report;
  report.to = output->err;
  std::vector<std::string> messages;
  NamedBytes source;
  NamedBytes translated;
  if (!read_named_file(source_name, *output, &source, &messages) ||
      (translation != nullptr &&
       !read_named_file(translation->c_str(), *output, &translated, &messages))) {
    print_messages(messages, output);
    return kVldstrUsage;
  }
  if (is_empty_reference(source, output)) return kVldstrFindings;
  std::vector<const char*> names = {source_name};
  if (translation != nullptr) names.push_back(translation->c_str());
  const std::string* mark = last_option_value(arguments, "--accelerator");
  return finish_po(export_po(source, translated, encoding, header_fields(arguments),
                             mark != nullptr ? static_cast<uint8_t>((*mark)[0]) : '&'),
                   named_files(names), &report, output);
}

int cmd_po_import(const Arguments& arguments, Output* output) {
  // A PO file and a source are data: their bytes go out as they are.
  set_stream_binary(output->out);
  const std::string encoding = encoding_or(arguments, "");
  if (both_standard_input(arguments.files[0], arguments.files[1], "po", output)) {
    return kVldstrUsage;
  }
  if (selected_checks(arguments) == 0) {
    return usage_error(output, "--only and --skip leave no check to run", "po");
  }
  Report report;
  const int setup = setup_report(arguments, output, output->err, kForImport, "po", &report);
  if (setup != kVldstrOk) return setup;
  std::vector<std::string> messages;
  NamedBytes reference;
  NamedBytes catalog;
  if (!read_named_file(arguments.files[0], *output, &reference, &messages) ||
      !read_named_file(arguments.files[1], *output, &catalog, &messages)) {
    print_messages(messages, output);
    fail_report(&report, output, messages.empty() ? "cannot read a file" : messages.back());
    return kVldstrUsage;
  }
  if (is_empty_reference(reference, output) || is_empty_catalog(catalog, output)) {
    return kVldstrFindings;
  }
  ImportOptions options;
  options.use_fuzzy = has_option(arguments, "--use-fuzzy");
  options.checks = selected_checks(arguments);
  options.keep_failing = has_option(arguments, "--keep-failing");
  options.list_left = has_option(arguments, "--list-untranslated");
  options.accepted = accepted_checks(report.accepted);
  if (const std::string* mark = last_option_value(arguments, "--accelerator")) {
    options.accelerator = static_cast<uint8_t>((*mark)[0]);
  }
  const int status = finish_po(import_po(reference, catalog, encoding, options),
                               named_files(arguments.files), &report, output);
  // The errors decided the status already, accepted ones left out; warnings fail it on request.
  return status == kVldstrOk ? report_status(report) : status;
}

int cmd_po_update(const Arguments& arguments, Output* output) {
  // A PO file is data: its bytes go out as they are.
  set_stream_binary(output->out);
  if (both_standard_input(arguments.files[0], arguments.files[1], "po", output) ||
      both_standard_input(arguments.files[0], arguments.files[2], "po", output) ||
      both_standard_input(arguments.files[1], arguments.files[2], "po", output)) {
    return kVldstrUsage;
  }
  if (selected_checks(arguments) == 0) {
    return usage_error(output, "--only and --skip leave no check to run", "po");
  }
  Report report;
  const int setup = setup_report(arguments, output, output->err, kForUpdate, "po", &report);
  if (setup != kVldstrOk) return setup;
  std::vector<std::string> messages;
  NamedBytes files[3];
  for (size_t k = 0; k < 3; ++k) {
    if (!read_named_file(arguments.files[k], *output, &files[k], &messages)) {
      print_messages(messages, output);
      return kVldstrUsage;
    }
  }
  if (is_empty_reference(files[0], output) || is_empty_reference(files[2], output)) {
    return kVldstrFindings;
  }
  UpdateOptions options;
  options.encoding = encoding_or(arguments, "");
  options.checks = selected_checks(arguments);
  options.list_identical = has_option(arguments, "--list-identical");
  if (const std::string* mark = last_option_value(arguments, "--accelerator")) {
    options.accelerator = static_cast<uint8_t>((*mark)[0]);
  }
  options.fields = header_fields(arguments);
  const std::string* accept = last_option_value(arguments, "--accept");
  const std::string* accept_out = last_option_value(arguments, "--accept-out");
  if (accept_out != nullptr && accept == nullptr) {
    return usage_error(output, "--accept-out needs --accept, the file to carry", "po");
  }
  const PoOutcome outcome = update_po(files[0], files[1], files[2], options);
  if (accept_out != nullptr && outcome.status == kPoDone) {
    std::vector<uint8_t> bytes;
    WholeFileFault fault;
    if (!read_whole_file(accept->c_str(), output->out_file, &bytes, &fault)) {
      print_error(output, "%s", describe_whole_file_fault(report.accepted.shown, fault).c_str());
      return kVldstrUsage;
    }
    std::vector<std::string> notes;
    ReplaceFault replace_fault;
    if (!replace_file(*accept_out,
                      carried_acceptances(bytes, report.accepted.shown, outcome.kept_as, &notes),
                      &replace_fault)) {
      print_error(output, "%s", describe_replace_fault(*accept_out, replace_fault).c_str());
      return kVldstrUsage;
    }
    for (const std::string& note : notes) print_error(output, "%s", note.c_str());
  }
  return finish_po(outcome, named_files(arguments.files), &report, output);
}
