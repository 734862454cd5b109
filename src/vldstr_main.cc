// vldstr: checks, inspects, decompiles and verifies string sources and compiled tables.
#include "vldstr.h"

int main(int argc, char** argv) { return run_vldstr(argc, argv); }
