/*
 * Reads a command's arguments against its rules and answers questions about the result.
 * parse_arguments walks argv once, sorting files from options; read_option consumes an option with
 * its value and runs the value's check, and describe_value_problem words a refusal. The file count
 * is tested last. The lookups and selected_checks then work on the filled Arguments, which keeps
 * pointers into argv and the option table, so both must outlive it.
 */
#include "options.h"

#include <cstring>

#include "shell_quote.h"
#include "table_text.h"
#include "text_format.h"

namespace {

// The option of `rules` named `name`, or nullptr.
const OptionSpec* find_option(const ArgumentRules& rules, const std::string& name) {
  // Names must match in full, so an abbreviated option is unknown.
  for (size_t i = 0; i < rules.option_count; ++i) {
    if (name == rules.options[i].name) return &rules.options[i];
  }
  return nullptr;
}

// Whether `argument` stands for an option: a dash and at least one more byte ("-" alone is a
// file, standard input's customary name).
bool looks_like_option(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// Reads the option `argv[*at]` into `arguments`, taking its value from the next argument where
// it needs one and checking it; false with the message in `error` on a usage error.
bool read_option(int argc, char** argv, int* at, const ArgumentRules& rules, Arguments* arguments,
                 std::string* error) {
  const std::string argument = argv[*at];
  const size_t equals = argument.find('=');
  // Without an equals sign `equals` is npos and substr gives the whole argument; "--format=json"
  // is looked up as "--format".
  const OptionSpec* option = find_option(rules, argument.substr(0, equals));
  // Treating the flag as unknown here also keeps a null takes_no_value from being used as a
  // pattern further down.
  if (option != nullptr && !option->takes_value && equals != std::string::npos &&
      rules.takes_no_value == nullptr) {
    option = nullptr;
  }
  if (option == nullptr) {
    *error = "unknown option " + quote_argument(argv[*at]);
    return false;
  }
  if (!option->takes_value) {
    if (equals != std::string::npos) {
      *error = format_text(rules.takes_no_value, option->name);
      return false;
    }
    // A flag is stored with an empty value, so last_option_value still returns a pointer for it
    // and has_option finds it.
    arguments->options.push_back(OptionValue{option->name, ""});
    return true;
  }
  std::string value;
  if (equals != std::string::npos) {
    // Only the first equals sign splits: "--name=a=b" has the value "a=b". With nothing behind the
    // sign the value is empty and the next argument is not taken; the option's check decides on
    // it.
    value = argument.substr(equals + 1);
  } else if (*at + 1 < argc) {
    // Moves the caller's index too, so that parse_arguments does not read the value again as a
    // file. The next argument is taken whatever it looks like, even "--" or one with a leading
    // dash.
    value = argv[++*at];
  } else {
    *error = format_text(rules.needs_value, option->name);
    return false;
  }
  ValueProblem problem;
  // An option without a check accepts any value. A refused value is not stored, but options read
  // before it stay in `arguments`.
  if (option->check_value != nullptr && !option->check_value(option->name, value, &problem)) {
    *error = describe_value_problem(option->name, value, problem);
    return false;
  }
  arguments->options.push_back(OptionValue{option->name, value});
  return true;
}

// Checks the number of files against `rules`; false with the message in `error`.
bool check_file_count(const ArgumentRules& rules, const char* shown_name,
                      const Arguments& arguments, std::string* error) {
  const size_t count = arguments.files.size();
  // Both limits are themselves allowed. With min_files above zero too_few_files must not be null,
  // since it is assigned to a std::string.
  if (count < rules.min_files) {
    *error = rules.too_few_files;
  } else if (count > rules.max_files) {
    *error = rules.too_many_files != nullptr ? rules.too_many_files
                                             : format_text("too many files for '%s'", shown_name);
  } else {
    return true;
  }
  return false;
}

}  // namespace

ArgumentsRequest find_help_request(int argc, char** argv) {
  // Starts at index 0, so argv must already be past the program and command names. No option table
  // is consulted: a --help that stands as another option's value counts too.
  for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return ArgumentsRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return ArgumentsRequest::kVersion;
  }
  return ArgumentsRequest::kRun;
}

ArgumentsRequest parse_arguments(int argc, char** argv, const ArgumentRules& rules,
                                 const char* shown_name, Arguments* arguments, std::string* error) {
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    // After "--" everything is a file: "a -- -b --" gives the files a, -b and --. The first "--"
    // itself passes looks_like_option, so it must be caught before read_option would call it
    // unknown.
    if (options_end || !looks_like_option(argv[i])) {
      arguments->files.push_back(argv[i]);
    } else if (std::strcmp(argv[i], "--") == 0) {
      options_end = true;
    } else if (!read_option(argc, argv, &i, rules, arguments, error)) {
      return ArgumentsRequest::kUsage;
    }
  }
  // Comes after the loop, since files and options may be mixed; an option's error is therefore
  // reported before a wrong number of files. kHelp and kVersion are not returned here, so
  // find_help_request has to be asked separately.
  if (!check_file_count(rules, shown_name, *arguments, error)) return ArgumentsRequest::kUsage;
  return ArgumentsRequest::kRun;
}

bool has_option(const Arguments& arguments, const char* name) {
  return last_option_value(arguments, name) != nullptr;
}

const std::string* last_option_value(const Arguments& arguments, const char* name) {
  const std::string* value = nullptr;
  // Runs to the end instead of stopping at a match, so a later value replaces an earlier one. The
  // pointer returned leads into `arguments` and is good only while its options stay unchanged.
  for (const OptionValue& option : arguments.options) {
    if (std::strcmp(option.name, name) == 0) value = &option.value;
  }
  return value;
}

const char* file_or(const Arguments& arguments, size_t index, const char* fallback) {
  return index < arguments.files.size() ? arguments.files[index] : fallback;
}

bool check_check_list(const char*, const std::string& value, ValueProblem* problem) {
  CheckSet checks = 0;
  std::string bad_name;
  // The parsed set is dropped, as only validity matters here; selected_checks parses the list
  // again.
  if (parse_check_list(value, &checks, &bad_name)) return true;
  problem->fault = ValueFault::kUnknownCheck;
  problem->check = bad_name;
  // Relies on the checks being numbered from 0 without gaps up to kTranslationCheckCount.
  for (size_t check = 0; check < kTranslationCheckCount; ++check) {
    problem->checks.push_back(translation_check_name(static_cast<TranslationCheck>(check)));
  }
  return false;
}

std::string describe_value_problem(const char* name, const std::string& value,
                                   const ValueProblem& problem) {
  switch (problem.fault) {
    case ValueFault::kNotOneCharacter:
      return std::string(name) + " takes one character";
    case ValueFault::kNoEncodingName:
      return format_text("option '%s' needs an encoding name, such as UTF-8 or ISO-8859-1", name);
    case ValueFault::kUnusableEncoding:
      return describe_encoding_problem(problem.encoding, value);
    case ValueFault::kNotLanguageCode:
      return std::string(name) + " takes a language code such as hy, el or pt_BR";
    case ValueFault::kUnknownLanguage:
      return std::string(name) + ": '" + value +
             "' names no language of ISO 639 (such as hy, el or pt_BR)";
    case ValueFault::kUnknownReportFormat:
      return format_text("%s: unknown format '%s'; the formats are text, json, sarif and github",
                         name, value.c_str());
    case ValueFault::kUnknownPageFormat:
      return format_text(
          "%s: unknown format '%s'; the formats are text, json, sarif, github and html", name,
          value.c_str());
    case ValueFault::kNoDirectory:
      return format_text("%s: %s is no directory", name,
                         value.empty() ? "''" : quote_argument(value.c_str()).c_str());
    case ValueFault::kNoOutputName:
      return std::string(name) + " needs the name of the file to write";
    // Leaves the switch for the message below, which has to join the list of names first.
    case ValueFault::kUnknownCheck:
      break;
  }
  std::string names;
  for (const std::string& check : problem.checks) names += (names.empty() ? "" : ", ") + check;
  const std::string what =
      problem.check.empty() ? "an empty check name" : "unknown check '" + problem.check + "'";
  return std::string(name) + ": " + what + "; the checks are " + names;
}

// Repeated lists add up, unlike last_option_value, where the last one counts. "--only a,b --only c
// --skip b" gives a and c, in whatever order the options stand, because the skipped checks are
// taken away at the end.
CheckSet selected_checks(const Arguments& arguments) {
  bool only_given = false;
  CheckSet only = 0;
  CheckSet skip = 0;
  for (const OptionValue& option : arguments.options) {
    const bool is_only = std::strcmp(option.name, "--only") == 0;
    if (!is_only && std::strcmp(option.name, "--skip") != 0) continue;
    only_given = only_given || is_only;
    CheckSet checks = 0;
    std::string bad_name;
    // The result is not looked at: check_check_list must already have accepted the value while
    // parsing, so the option table has to name it for both options.
    parse_check_list(option.value, &checks, &bad_name);
    (is_only ? only : skip) |= checks;
  }
  return (only_given ? only : kAllChecks) & ~skip;
}
