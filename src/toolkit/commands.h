// vldstr's commands: one file each, cmd_NAME.cc, with one signature, and the rows of the one
// command table that vldstr.cc dispatches on.
#ifndef VLDSTRC_COMMANDS_H_
#define VLDSTRC_COMMANDS_H_

#include <cstdint>
#include <string>

#include "options.h"
#include "output.h"

// What every command is: it runs on its parsed arguments and writes through `output`, and
// returns its exit status (VldstrExit).
using CommandFunction = int (*)(const Arguments& arguments, Output* output);

// One row of the command table: the command's name and, for a command of several actions
// (po export, po import), the action; the arguments and one-line summary that the program's
// usage lists; the text of COMMAND --help below its usage lines; how its arguments are read;
// and its function.
struct Command {
  const char* name;
  const char* action;     // nullptr for a command without actions
  const char* arguments;  // as the usage lines show them, behind the name and action
  const char* brief;      // the program's usage: lines of the summary, without indentation
  const char* help;       // COMMAND --help, behind its usage lines
  ArgumentRules rules;
  CommandFunction run;
  uint8_t checks = 0;  // the CheckCommand whose checks its --help lists, 0 for none
};

// Every command, in the order the usage lists them.
int cmd_check(const Arguments& arguments, Output* output);
int cmd_list(const Arguments& arguments, Output* output);
int cmd_stats(const Arguments& arguments, Output* output);
int cmd_decompile(const Arguments& arguments, Output* output);
int cmd_verify(const Arguments& arguments, Output* output);
int cmd_compare(const Arguments& arguments, Output* output);
int cmd_po_export(const Arguments& arguments, Output* output);
int cmd_po_import(const Arguments& arguments, Output* output);
int cmd_po_update(const Arguments& arguments, Output* output);

// The --help texts of the commands whose help is longer than a few lines.
extern const char kCheckHelp[];
extern const char kCompareHelp[];
extern const char kPoHelp[];

// The checks of option values: compare's --accelerator (one character) and po's --encoding
// (not empty); --only and --skip are checked by options' check_check_list.
bool check_accelerator(const char* name, const std::string& value, ValueProblem* problem);
bool check_encoding_name(const char* name, const std::string& value, ValueProblem* problem);

// The checks of compare's and check's --encoding (one whose strings the checks can read as
// bytes) and compare's --language (a language code).
bool check_usable_encoding(const char* name, const std::string& value, ValueProblem* problem);
bool check_language(const char* name, const std::string& value, ValueProblem* problem);

#endif  // VLDSTRC_COMMANDS_H_
