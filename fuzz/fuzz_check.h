// A check for fuzz targets: a broken property aborts with its file and line, which libFuzzer and
// the replay driver both report as a crash.
#ifndef VLDSTRC_FUZZ_FUZZ_CHECK_H_
#define VLDSTRC_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#endif  // VLDSTRC_FUZZ_FUZZ_CHECK_H_
