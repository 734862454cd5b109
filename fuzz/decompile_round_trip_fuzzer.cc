// Property: for every source, the decompiled table compiles back into the identical table, also
// where strings held 0x00 bytes, and decompiling that table gives the identical source again.
// The input is the source itself; 992 empty lines beside it make every input compilable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = check_round_trip(source_from_fuzz_input(data, size));
  if (!failure.empty()) {
    std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, failure.c_str());
    std::abort();
  }
  return 0;
}
