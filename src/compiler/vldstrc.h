// The driver of vldstrc: compiles the source string file of the current directory into the
// table beside it, reports on standard output and picks the exit status.
#ifndef VLDSTRC_VLDSTRC_H_
#define VLDSTRC_VLDSTRC_H_

#include <cstdint>
#include <cstdio>

#include "device.h"
#include "source_reader.h"
#include "table_compiler.h"

enum ExitStatus { kExitSuccess = 0, kExitFailure = 1 };

// Compiles `source` into the new, empty `table` in `buffers` and reports on `console` what went
// wrong or needs a warning, and the count in `string_count`. True once every byte of the table
// has been written to its device, which then needs only to be committed.
bool compile_and_report(SourceReader& source, CompileBuffers& buffers, const TableDevice& table,
                        FILE* console, uint32_t* string_count);

// Reports a table of `string_count` strings that is in place.
void print_success(FILE* console, uint32_t string_count);

// Compiles the source string file of the current directory into the table beside it,
// reporting on standard output, and returns the exit status.
int run_compiler();

#endif  // VLDSTRC_VLDSTRC_H_
