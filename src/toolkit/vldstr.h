// vldstr: the maintainer's tool beside the compiler; checks a source string file, inspects,
// decompiles and verifies a compiled string table, checks translations and moves strings to and
// from PO files. Its commands are cmd_NAME.cc, dispatched by the command table in vldstr.cc.
#ifndef VLDSTRC_VLDSTR_H_
#define VLDSTRC_VLDSTR_H_

#include <cstdio>

// Runs the command line `argv`, writing its output to `out` and its messages to `err`, and
// closes `out`. Unless every byte of the output was written and `out` closed without error,
// says so on `err` and returns kVldstrUsage; otherwise returns the command's exit status.
int run_vldstr_and_close(int argc, char** argv, FILE* out, FILE* err);

// run_vldstr_and_close on standard output and standard error, an allocation that fails ending
// the program with `vldstr: out of memory` and kVldstrUsage, as vldstrc's ends it.
int run_vldstr(int argc, char** argv);

#endif  // VLDSTRC_VLDSTR_H_
