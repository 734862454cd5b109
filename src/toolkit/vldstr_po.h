// vldstr po: the PO commands for translators, `po export` and `po import`, on the bridge
// between sources and PO files.
#ifndef VLDSTRC_VLDSTR_PO_H_
#define VLDSTRC_VLDSTR_PO_H_

#include <cstdio>

// Runs `vldstr po ARGS...` (`argv` holds what follows "po"): writes the file to `out`, messages
// to `err`, and returns the exit status.
int run_po(int argc, char** argv, FILE* out, FILE* err);

#endif  // VLDSTRC_VLDSTR_PO_H_
