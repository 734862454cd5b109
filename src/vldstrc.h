// The driver of vldstrc: compiles the source string file of the current directory into the
// table beside it, reports on standard output and picks the exit status.
#ifndef VLDSTRC_VLDSTRC_H_
#define VLDSTRC_VLDSTRC_H_

#include <cstdio>

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1 };

// Compiles the open `source` into the new, empty `table`, reports the outcome on `console` and
// closes both streams. Returns kExitSuccess once the table is complete and closed, or
// kExitFailure when it is not and must be deleted.
int compile_and_close(FILE* source, FILE* table, FILE* console);

// Compiles the source string file of the current directory into the table beside it,
// reporting on standard output, and returns the exit status.
int run_compiler();

#endif  // VLDSTRC_VLDSTRC_H_
