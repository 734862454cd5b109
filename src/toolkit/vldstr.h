// vldstr: the maintainer's tool beside the compiler; checks a source string file, inspects,
// decompiles and verifies a compiled string table.
#ifndef VLDSTRC_VLDSTR_H_
#define VLDSTRC_VLDSTR_H_

#include <cstdio>

// Exit statuses of every command.
enum VldstrExit {
  kVldstrOk = 0,        // the command found nothing wrong
  kVldstrFindings = 1,  // warnings, damage, a difference, or a table the source cannot show
  kVldstrUsage = 2,     // a usage error, a file that cannot be read, or output not written
};

// Runs the command line `argv`, writing its output to `out` and its messages to `err`, and
// closes `out`. Unless every byte of the output was written and `out` closed without error,
// says so on `err` and returns kVldstrUsage; otherwise returns the command's exit status.
int run_vldstr_and_close(int argc, char** argv, FILE* out, FILE* err);

// run_vldstr_and_close on standard output and standard error.
int run_vldstr(int argc, char** argv);

#endif  // VLDSTRC_VLDSTR_H_
