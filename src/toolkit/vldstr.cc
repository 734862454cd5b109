#include "vldstr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "output_file.h"
#include "platform.h"
#include "product.h"
#include "report.h"
#include "report_glance.h"
#include "text_format.h"

namespace {

// The program's usage, around the list of commands that the command table gives.
constexpr char kUsageHead[] =
    "Usage: vldstr COMMAND [FILE...]\n"
    "Checks a string source and inspects, decompiles and verifies a compiled string table of\n"
    "Veldra %d.%d; moves the strings to and from PO files for translators.\n"
    "\n"
    "Commands:\n";

constexpr char kUsageTail[] =
    "\n"
    "SOURCE defaults to %s, TABLE to %s. Strings are numbered from 0.\n"
    "Every command takes --help and --version.\n"
    "\n"
    "Exit status:\n"
    "  0  nothing was found: a clean source, a whole table, a table that matches\n"
    "  1  check, compare or po found errors (or warnings, with --warnings-are-errors),\n"
    "     and po import wrote nothing, or, with --keep-failing, kept the failing strings\n"
    "     at the reference's text; the table is damaged, differs from the source, or\n"
    "     held a string with a 0x00 byte (decompile)\n"
    "  2  usage error, a file could not be read, or the output could not be written\n";

// How the commands without options read their arguments: up to `max_files` files.
constexpr ArgumentRules files_only(size_t max_files) {
  return ArgumentRules{nullptr, 0, 0, max_files, "", nullptr, nullptr, nullptr};
}

const OptionSpec kCheckOptions[] = {
    {"--encoding", true, check_usable_encoding},
    {"--only", true, check_source_check_list},
    {"--skip", true, check_source_check_list},
    {"--warnings-are-errors", false, nullptr},
    {"--format", true, check_page_report_format},
    {"--statistics", false, nullptr},
    {"--source-root", true, check_source_root},
    {"-q", false, nullptr},
    {"--accept", true, nullptr},
};

const OptionSpec kCompareOptions[] = {
    {"--only", true, check_check_list},
    {"--skip", true, check_check_list},
    {"--accelerator", true, check_accelerator},
    {"--encoding", true, check_usable_encoding},
    {"--language", true, check_language},
    {"--warnings-are-errors", false, nullptr},
    {"--list-identical", false, nullptr},
    {"--format", true, check_page_report_format},
    {"--statistics", false, nullptr},
    {"--source-root", true, check_source_root},
    {"-q", false, nullptr},
    {"--accept", true, nullptr},
};

// The option of every command that writes a file: the file to write it to, in place of
// standard output.
bool check_output_name(const char*, const std::string& value, ValueProblem* problem) {
  if (!value.empty()) return true;
  problem->fault = ValueFault::kNoOutputName;
  return false;
}

const OptionSpec kDecompileOptions[] = {
    {"-o", true, check_output_name},
};

const OptionSpec kPoExportOptions[] = {
    {"-o", true, check_output_name},
    {"--encoding", true, check_encoding_name},
    {"--language", true, check_language},
    {"--translation", true, nullptr},
    {"--accelerator", true, check_accelerator},
};

const OptionSpec kPoUpdateOptions[] = {
    {"-o", true, check_output_name},
    {"--encoding", true, check_encoding_name},
    {"--language", true, check_language},
    {"--only", true, check_check_list},
    {"--skip", true, check_check_list},
    {"--accept", true, nullptr},
    {"--accelerator", true, check_accelerator},
    {"--list-identical", false, nullptr},
    {"--format", true, check_report_format},
    {"--source-root", true, check_source_root},
    {"-q", false, nullptr},
    {"--accept-out", true, nullptr},
};

const OptionSpec kPoImportOptions[] = {
    {"-o", true, check_output_name},
    {"--encoding", true, check_encoding_name},
    {"--use-fuzzy", false, nullptr},
    {"--only", true, check_check_list},
    {"--skip", true, check_check_list},
    {"--keep-failing", false, nullptr},
    {"--list-untranslated", false, nullptr},
    {"--warnings-are-errors", false, nullptr},
    {"--format", true, check_report_format},
    {"--source-root", true, check_source_root},
    {"-q", false, nullptr},
    {"--accept", true, nullptr},
    {"--accelerator", true, check_accelerator},
};

// The command table: every command once, with what its usage lists, its --help, how its
// arguments are read and its function. A new command is a file of its own and a row here.
const Command kCommands[] = {
    {"check", nullptr, "[OPTIONS] [SOURCE]",
     "report every construct the compiler reads in a surprising way", kCheckHelp,
     ArgumentRules{kCheckOptions, std::size(kCheckOptions), 0, 1, "", nullptr, "%s needs a value",
                   "%s takes no value"},
     cmd_check, kForCheck},
    {"list", nullptr, "[TABLE]",
     "verify the table and print each string: number, offset, length,\n"
     "text with the escapes a source needs",
     "Verifies the table and prints one line per string: its number (from 0), its file offset,\n"
     "its length and its text in quotes, spelled as decompile spells it.\n"
     "Exit status: 0 a whole table, 1 a damaged one, 2 usage or I/O error.",
     files_only(1), cmd_list},
    {"stats", nullptr, "[TABLE]", "print the header fields and figures about the strings",
     "Verifies the table and prints its header fields, the string and byte counts, the\n"
     "longest string and the number of empty strings.\n"
     "Exit status: 0 a whole table, 1 a damaged one, 2 usage or I/O error.",
     files_only(1), cmd_stats},
    {"decompile", nullptr, "[-o FILE] [TABLE]",
     "write a source that vldstrc compiles into the same table",
     "Writes to standard output, or with -o to FILE, a source with CR LF line ends that vldstrc\n"
     "compiles back into the identical table. FILE is written beside itself and renamed into\n"
     "place once complete, so that a failure leaves the old FILE as it was.\n"
     "Exit status: 0 an exact source; 1 a damaged table, or one where a string held a 0x00\n"
     "byte (the best source is still written); 2 usage or I/O error.",
     ArgumentRules{kDecompileOptions, std::size(kDecompileOptions), 0, 1, "", nullptr,
                   "option '%s' needs a value", nullptr},
     cmd_decompile},
    {"verify", nullptr, "[SOURCE] [TABLE]",
     "compile the source in memory and compare it with the table",
     "Compiles the source in memory with the compiler's code and compares the result with the\n"
     "table; names each header field that differs, then the first string that differs, or\n"
     "how many bytes the table lacks or has too many.\n"
     "Exit status: 0 identical, 1 different or not compilable, 2 usage or I/O error.",
     files_only(2), cmd_verify},
    {"compare", nullptr, "[OPTIONS] REFERENCE TRANSLATION",
     "check a translation against its reference, string by string", kCompareHelp,
     ArgumentRules{kCompareOptions, std::size(kCompareOptions), 2, 2,
                   "compare needs a REFERENCE and a TRANSLATION", nullptr, "%s needs a value",
                   "%s takes no value"},
     cmd_compare, kForCompare},
    {"po", "export", "[-o FILE] [OPTIONS] [SOURCE]",
     "write a PO template, or a PO file of an existing translation", kPoHelp,
     ArgumentRules{kPoExportOptions, std::size(kPoExportOptions), 0, 1, "", nullptr,
                   "option '%s' needs a value", nullptr},
     cmd_po_export},
    {"po", "import", "[-o FILE] [OPTIONS] REFERENCE PO",
     "write a source of REFERENCE's strings translated by the PO file", kPoHelp,
     ArgumentRules{kPoImportOptions, std::size(kPoImportOptions), 2, 2,
                   "'po import' takes a reference source and a PO file",
                   "'po import' takes a reference source and a PO file",
                   "option '%s' needs a value", nullptr},
     cmd_po_import},
    {"po", "update", "[-o FILE] [OPTIONS] OLD_REFERENCE OLD_PO NEW_REFERENCE",
     "write a PO file of NEW_REFERENCE with the translation carried over\nfrom the last release",
     kPoHelp,
     ArgumentRules{kPoUpdateOptions, std::size(kPoUpdateOptions), 3, 3,
                   "'po update' takes the old reference, its PO file and the new reference",
                   "'po update' takes the old reference, its PO file and the new reference",
                   "option '%s' needs a value", nullptr},
     cmd_po_update},
};

// Column of the program's usage at which the summaries of the commands begin.
constexpr size_t kSummaryColumn = 26;

// The command's name and action as a message or a usage line names it: "check", "po export".
std::string command_words(const Command& command) {
  return command.action == nullptr ? std::string(command.name)
                                   : std::string(command.name) + " " + command.action;
}

// Appends the usage's entry for `command`: its words and arguments, then its summary from
// kSummaryColumn on, on a line of its own when the words reach that far.
void append_usage_entry(const Command& command, std::string* text) {
  const std::string form = "  " + command_words(command) + " " + command.arguments;
  text->append(form);
  if (form.size() < kSummaryColumn) {
    text->append(kSummaryColumn - form.size(), ' ');
  } else {
    text->append("\n").append(kSummaryColumn, ' ');
  }
  for (const char* brief = command.brief; *brief != '\0'; ++brief) {
    text->push_back(*brief);
    if (*brief == '\n') text->append(kSummaryColumn, ' ');
  }
  text->push_back('\n');
}

// The program's usage text, for --help and for a missing command.
std::string usage_text() {
  std::string text = format_text(kUsageHead, kVersionMajor, kVersionMinor);
  for (const Command& command : kCommands) append_usage_entry(command, &text);
  return text + format_text(kUsageTail, kSourceName, kTableName);
}

// The list of the checks of `command` for its --help, from the table of checks: a heading for
// each severity, then each check's id and its help, the lines of each in one column.
std::string checks_help(uint8_t command) {
  const std::vector<const CheckRule*> rules = selectable_rules(command);
  size_t width = 0;
  for (const CheckRule* rule : rules) width = std::max(width, std::strlen(rule->id));
  const struct {
    Severity severity;
    const char* heading;
  } kGroups[] = {{Severity::kError, "Checks that find errors:\n"},
                 {Severity::kWarning, "Checks that find warnings:\n"},
                 {Severity::kNote, "Checks that find notes:\n"}};
  std::string text;
  for (const auto& group : kGroups) {
    bool headed = false;
    for (const CheckRule* rule : rules) {
      if (rule->severity != group.severity) continue;
      if (!headed) text += group.heading;
      headed = true;
      std::string line = std::string("  ") + rule->id;
      line.append(width + 3 - line.size(), ' ');
      for (const char* help = rule->help; *help != '\0'; ++help) {
        line.push_back(*help);
        if (*help == '\n') line.append(width + 3, ' ');
      }
      text += line + "\n";
    }
  }
  return text;
}

// The place in a command's help where the list of its checks goes.
constexpr char kChecksPlace[] = "{checks}\n";

// COMMAND --help: the usage line of each action of `name`, then the command's help, with the
// list of its checks in its place.
std::string help_text(const char* name) {
  std::string text;
  const Command* found = nullptr;
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) != 0) continue;
    text += format_text("%s%s %s %s\n", found == nullptr ? "Usage: " : "       ", kProgramName,
                        command_words(command).c_str(), command.arguments);
    found = &command;
  }
  std::string help = found->help;
  const size_t place = help.find(kChecksPlace);
  if (place != std::string::npos) {
    help.replace(place, std::strlen(kChecksPlace), checks_help(found->checks));
  }
  return text + help + "\n";
}

// The version line and the licence, the same for every command.
void print_version(Output* output) {
  print_output(output,
               "%s %s, for the string tables of Veldra %d.%d\n"
               "Copyright (c) 2027 the vldstrc authors\n"
               "Licensed under the MIT License; there is no warranty.\n",
               kProgramName, kProgramVersion, kVersionMajor, kVersionMinor);
}

// The row of `name` and, for a command of several actions, of `action`; nullptr when none has
// them.
const Command* find_command(const char* name, const char* action) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) != 0) continue;
    if (command.action == nullptr ||
        (action != nullptr && std::strcmp(command.action, action) == 0)) {
      return &command;
    }
  }
  return nullptr;
}

// The usage error for the command `name`, which has actions, when `argc` arguments behind it
// name none of them.
int missing_action(Output* output, const char* name, int argc, char** argv) {
  if (argc > 0) {
    return usage_error(output, format_text("unknown %s command '%s'", name, argv[0]), name);
  }
  std::vector<std::string> words;
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0)
      words.push_back(std::string("'") + command.action + "'");
  }
  // 'export', 'import' or 'update'
  std::string actions;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) actions += i + 1 == words.size() ? " or " : ", ";
    actions += words[i];
  }
  return usage_error(output, format_text("'%s' needs %s", name, actions.c_str()), name);
}

// Runs `command` with its output going to the file `path` (-o), which replaces the old file
// only when the command wrote the whole of it.
int run_to_file(const Command& command, const Arguments& arguments, const char* path,
                Output* output) {
  OutputFile file;
  int error = 0;
  if (!open_output_file(path, &file, &error)) {
    print_error(output, "%s", describe_output_file_error(file, error, false).c_str());
    return kVldstrUsage;
  }
  output->out_unused = true;
  Output to_file{file.stream, output->err, 0, ""};
  const int status = command.run(arguments, &to_file);
  end_output_writer(&to_file);
  if (output_failed(to_file)) {
    discard_output_file(&file);
    print_error(output, "%s", describe_output_file_error(file, to_file.out_error, true).c_str());
    return kVldstrUsage;
  }
  if (status == kVldstrUsage || !to_file.complete) {
    discard_output_file(&file);
    return status;
  }
  if (!commit_output_file(&file, &error)) {
    print_error(output, "%s", describe_output_file_error(file, error, true).c_str());
    return kVldstrUsage;
  }
  return status;
}

// Runs the command `name` on the `argc` arguments behind its name.
int run_command(const char* name, int argc, char** argv, Output* output) {
  switch (find_help_request(argc, argv)) {
    case ArgumentsRequest::kHelp:
      write_to(output, output->out, help_text(name));
      return kVldstrOk;
    case ArgumentsRequest::kVersion:
      print_version(output);
      return kVldstrOk;
    default:
      break;
  }
  const Command* command = find_command(name, argc > 0 ? argv[0] : nullptr);
  if (command == nullptr) return missing_action(output, name, argc, argv);
  const int skipped = command->action == nullptr ? 0 : 1;
  const bool has_options = command->rules.option_count > 0;
  Arguments arguments;
  std::string error;
  if (parse_arguments(argc - skipped, argv + skipped, command->rules,
                      command_words(*command).c_str(), &arguments,
                      &error) == ArgumentsRequest::kUsage) {
    // A command with options points to its own help, which lists them.
    return usage_error(output, error, has_options ? command->name : nullptr);
  }
  const std::string* target = last_option_value(arguments, "-o");
  if (target != nullptr) return run_to_file(*command, arguments, target->c_str(), output);
  return command->run(arguments, output);
}

// Whether `name` is the name of a command.
bool is_command(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) return true;
  }
  return false;
}

// Runs the command line `argv` on `output`, leaving the output open.
int run_arguments(int argc, char** argv, Output* output) {
  if (argc < 2) {
    std::fputs(usage_text().c_str(), output->err);
    return kVldstrUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0) {
    write_to(output, output->out, usage_text());
    return kVldstrOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    print_version(output);
    return kVldstrOk;
  }
  if (is_command(name)) return run_command(name, argc - 2, argv + 2, output);
  return usage_error(output,
                     format_text(name[0] == '-' ? "unknown option %s" : "unknown command %s",
                                 quote_argument(name).c_str()),
                     nullptr);
}

}  // namespace

int run_vldstr_and_close(int argc, char** argv, FILE* out, FILE* err) {
  Output output{out, err, 0, ""};
  output.out_file = regular_file_identity(out);
  // Nothing else writes to the output, which is closed here: its writes need no lock.
  use_stream_unlocked(out);
  int status = kVldstrUsage;
  // An allocation that fails ends the run in the new-handler that run_vldstr installs. A buffer
  // that would pass the most this process can address fails before it allocates, by the one
  // exception the standard library throws for it: that is out of memory too, and ends as the
  // handler ends it, the file that -o was writing left as it was.
  try {
    status = run_arguments(argc, argv, &output);
  } catch (const std::length_error&) {
    remove_unfinished_output();
    print_error(&output, "out of memory");
    status = kVldstrUsage;
  }
  if (output.out_unused) {
    std::fclose(out);
    return status;
  }
  if (close_output(&output)) return status;
  // A reader that stopped reading (`vldstr list | head`) wanted no more.
  if (output.out_error == EPIPE && ends_quietly_on_broken_pipe()) return kVldstrUsage;
  print_error(&output, "cannot write the output: %s", std::strerror(output.out_error));
  return kVldstrUsage;
}

namespace {

// Ends the run when an allocation fails, as the programs end on memory that runs out: said,
// and with the usage and I/O error's exit status; what was written goes out first, and the
// file that -o was writing is left as it was.
void out_of_memory() {
  remove_unfinished_output();
  wait_for_output_writer();
  // Straight to the stream, as nothing may be allocated here.
  std::fprintf(stderr, "%s: out of memory\n", kProgramName);
  std::fflush(stdout);
  std::_Exit(kVldstrUsage);
}

}  // namespace

int run_vldstr(int argc, char** argv) {
  // Most commands read their files a block and a line at a time; compare and po hold every
  // string they read, and an input without end grows them until memory runs out.
  std::set_new_handler(out_of_memory);
  return run_vldstr_and_close(argc, argv, stdout, stderr);
}
