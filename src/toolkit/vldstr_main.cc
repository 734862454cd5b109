// vldstr: checks, inspects, decompiles and verifies string sources and compiled tables.
#include <csignal>

#include "vldstr.h"

int main(int argc, char** argv) {
  // Output beyond the file size limit then fails with EFBIG and is reported like any other
  // failed write, instead of the signal ending the program with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  return run_vldstr(argc, argv);
}
