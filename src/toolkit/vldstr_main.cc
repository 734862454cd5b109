// vldstr: checks, inspects, decompiles and verifies string sources and compiled tables.
#include <cstdio>
#include <cstdlib>

#include "output.h"
#include "platform.h"
#include "scan_paths.h"
#include "vldstr.h"

// What the C++ runtime takes at start-up to throw exceptions when memory has run out; a start
// that could not take it would end in std::terminate at the first exception (the length_error
// of a buffer past what the process can address).
constexpr size_t kExceptionReserve = 80 * 1024;

int main(int argc, char** argv) {
  // Under an address-space limit just above what the program needs to load, the runtime's
  // reserve for exceptions may be missing: that is said here, before anything could throw.
  // Volatile, so that the compiler keeps the allocation whose result nothing else uses.
  void* volatile reserve = std::malloc(kExceptionReserve);
  if (reserve == nullptr) {
    Output output{stdout, stderr, 0, ""};
    print_error(&output, "out of memory");
    return kVldstrUsage;
  }
  std::free(reserve);
  // Output beyond the file size limit then fails with EFBIG and is reported like any other
  // failed write, instead of the signal ending the program with nothing said.
  ignore_size_limit_signal();
  // A path that VLDSTRC_FORCE_PATH names and this run cannot take ends it before any command.
  const PathSelection& paths = scan_path_selection();
  if (paths.force == PathForce::kUnknownName || paths.force == PathForce::kUnavailable) {
    Output output{stdout, stderr, 0, ""};
    if (paths.force == PathForce::kUnknownName) {
      print_error(&output, "%s names %s, which is none of plain, sse2, avx2 and avx512",
                  kForcePathVariable, paths.forced_name);
    } else {
      print_error(&output, "%s names %s, which this processor lacks", kForcePathVariable,
                  paths.forced_name);
    }
    return kVldstrUsage;
  }
  // File names as UTF-8, whatever the system's code page.
  return run_vldstr(argc, utf8_arguments(argc, argv));
}
