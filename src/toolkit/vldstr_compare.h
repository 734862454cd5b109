// vldstr compare: checks a translated source against its reference, string by string.
#ifndef VLDSTRC_VLDSTR_COMPARE_H_
#define VLDSTRC_VLDSTR_COMPARE_H_

#include <cstdio>
#include <vector>

// The command's arguments and its --help text, for vldstr's command table.
extern const char kCompareArguments[];
extern const char kCompareSummary[];

// Runs compare on the arguments behind the command's name (options and the two file names):
// findings and the summary go to `out`, usage and I/O errors to `err`. Returns the exit status:
// 0 nothing found, 1 errors (or warnings with --warnings-are-errors), 2 a usage error, a file
// that cannot be read, or output that cannot be written.
int run_compare(const std::vector<const char*>& arguments, FILE* out, FILE* err);

#endif  // VLDSTRC_VLDSTR_COMPARE_H_
