// What every x86 path's file opens with: whether this build has the x86 paths, the intrinsics,
// the processor's features, and the region of functions compiled for one instruction set.
// The shared headers (the line format, the bitmaps' bit steps, the generic kernels' needs) are
// included before a region opens, so that their inline functions stay code for any processor;
// the generic kernels are included inside it, in the path's own namespace.
#ifndef VLDSTRC_PATHS_X86_H_
#define VLDSTRC_PATHS_X86_H_

// The x86 paths, 64-bit and 32-bit, unless the build asks for the plain path alone. Each path's
// functions are compiled for its instruction set whatever the build's own, and are taken only
// where the processor has it, so that a 32-bit build for processors without SSE2 still runs.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(VLDSTRC_PORTABLE_SCAN)
#define VLDSTRC_X86_PATHS 1

#include <immintrin.h>

// The C library's record of the processor's features (glibc 2.33 on), in a header that clang
// cannot read as C++ (it spells bool the C way). The C library asked the processor at start-up,
// and honours GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2 and the like; asking again would cost CPUID
// instructions, which a virtual machine traps, at every start of the program.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define VLDSTRC_GLIBC_CPU_FEATURES 1
#define VLDSTRC_CPU_HAS(glibc_name, builtin_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define VLDSTRC_CPU_HAS(glibc_name, builtin_name) __builtin_cpu_supports(builtin_name)
#endif

#define VLDSTRC_PRAGMA(text) _Pragma(#text)
// Opens and closes the region whose functions are compiled for the instruction sets `targets`
// names (as the target attribute spells them).
#ifdef __clang__
#define VLDSTRC_BEGIN_TARGET(targets) \
  VLDSTRC_PRAGMA(clang attribute push(__attribute__((target(targets))), apply_to = function))
#define VLDSTRC_END_TARGET _Pragma("clang attribute pop")
#else
#define VLDSTRC_BEGIN_TARGET(targets) \
  _Pragma("GCC push_options") VLDSTRC_PRAGMA(GCC target(targets))
#define VLDSTRC_END_TARGET _Pragma("GCC pop_options")
#endif

#endif  // x86 and not VLDSTRC_PORTABLE_SCAN

#endif  // VLDSTRC_PATHS_X86_H_
