// vldstr's one option parser: every command's arguments, read against the command's table of
// options, into the files and option values the command runs on.
#ifndef VLDSTRC_OPTIONS_H_
#define VLDSTRC_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "text_encoding.h"
#include "translation_check.h"

// Why an option's value will not do, as its check finds it; describe_value_problem words it.
enum class ValueFault {
  kNotOneCharacter,      // --accelerator: not one byte
  kNoEncodingName,       // --encoding: empty
  kUnusableEncoding,     // --encoding: check_encoding refuses it, `encoding` says why
  kNotLanguageCode,      // --language: not of the form of a language code
  kUnknownLanguage,      // --language: of that form, but no language of ISO 639
  kUnknownReportFormat,  // --format: none of text, json, sarif and github
  kUnknownPageFormat,    // --format: none of those and html
  kNoDirectory,          // --source-root
  kNoOutputName,         // -o: empty
  kUnknownCheck,         // --only, --skip: `check` is no check's name (empty: an empty name)
};

struct ValueProblem {
  ValueFault fault = ValueFault::kNotOneCharacter;
  EncodingCheck encoding = EncodingCheck::kUsable;
  std::string check;
  std::vector<std::string> checks;  // for kUnknownCheck: the names there are, in order
};

// Checks the value of an option as the parser meets it; false with why in `problem` when the
// value will not do.
using ValueCheck = bool (*)(const char* name, const std::string& value, ValueProblem* problem);

// The usage error's message for the value `value` of the option `name` that `problem` refuses.
std::string describe_value_problem(const char* name, const std::string& value,
                                   const ValueProblem& problem);

// One option a command takes: its name, dashes included, whether a value follows it (as the
// next argument or behind an equals sign), and the check of that value, or nullptr.
struct OptionSpec {
  const char* name;
  bool takes_value;
  ValueCheck check_value;
};

// How a command's arguments are read: its options, how many files it takes, and the wording
// of the usage errors that are particular to it.
struct ArgumentRules {
  const OptionSpec* options;
  size_t option_count;
  size_t min_files;
  size_t max_files;
  const char* too_few_files;   // the message for too few files
  const char* too_many_files;  // the message for too many, or nullptr: "too many files for 'NAME'"
  const char* needs_value;     // the pattern of "needs a value", %s the option's name
  const char* takes_no_value;  // the same for a value given to a flag, or nullptr: an unknown
                               // option
};

// One option as the command line gives it.
struct OptionValue {
  const char* name;  // the OptionSpec's name
  std::string value;
};

// A command's arguments once read: its files and its options, in the order given.
struct Arguments {
  std::vector<const char*> files;
  std::vector<OptionValue> options;
};

// What the arguments ask for besides running the command.
enum class ArgumentsRequest {
  kRun,      // run the command on the Arguments
  kHelp,     // --help: print the command's help
  kVersion,  // --version: print the program's version
  kUsage,    // a usage error; its message is in `error`
};

// The --help or --version among `argv[0, argc)` before a "--", the first of them, or kRun
// when there is none: either answers whatever the other arguments are.
ArgumentsRequest find_help_request(int argc, char** argv);

// Reads `argv[0, argc)` by `rules` into `arguments`; on a usage error returns kUsage with its
// message in `error`. `shown_name` names the command in the message about too many files.
ArgumentsRequest parse_arguments(int argc, char** argv, const ArgumentRules& rules,
                                 const char* shown_name, Arguments* arguments, std::string* error);

// Whether the option `name` was given.
bool has_option(const Arguments& arguments, const char* name);

// The value of the last `name` given, or nullptr when it was not.
const std::string* last_option_value(const Arguments& arguments, const char* name);

// The file `index`, or `fallback` when fewer were given.
const char* file_or(const Arguments& arguments, size_t index, const char* fallback);

// The check of the value of --only and --skip, the options of the commands that run the
// checks of a translation: names of checks separated by commas.
bool check_check_list(const char* name, const std::string& value, ValueProblem* problem);

// The checks that --only and --skip select, in the order given: every check when neither is
// given, only those of the --only lists when one is, less those of every --skip list. The
// values have passed check_check_list.
CheckSet selected_checks(const Arguments& arguments);

#endif  // VLDSTRC_OPTIONS_H_
