// vldstrc: compiles VLDDLL.STR of the current directory into VLDRES.STR. Takes no arguments.
#include "vldstrc.h"

int main() { return run_compiler(); }
