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
#elif defined(VLDSTRC_HAVE_BUILTIN_CPU_SUPPORTS)
#define VLDSTRC_CPU_HAS(glibc_name, builtin_name) __builtin_cpu_supports(builtin_name)
#else
// A compiler runtime without the record behind __builtin_cpu_supports (as with some toolchains
// for musl): the processor is asked here, once, and the system's support for the wider
// registers read from XCR0.
#include <cpuid.h>

#include <cstdint>

namespace x86_features {

struct Features {
  bool sse2;
  bool avx2;
  bool avx512bw;
  bool avx512vbmi;
  bool avx512vbmi2;
};

inline Features ask_processor() {
  Features features{};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
  features.sse2 = (edx & bit_SSE2) != 0;
  if ((ecx & bit_OSXSAVE) == 0) return features;
  uint32_t xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  // The system saves the SSE and AVX halves (bits 1, 2), and for AVX-512 the mask registers
  // and both upper register halves too (bits 5, 6, 7).
  const bool avx_state = (xcr0_low & 0x06u) == 0x06u;
  const bool avx512_state = (xcr0_low & 0xE6u) == 0xE6u;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return features;
  features.avx2 = avx_state && (ebx & bit_AVX2) != 0;
  features.avx512bw = avx512_state && (ebx & bit_AVX512BW) != 0;
  features.avx512vbmi = avx512_state && (ecx & bit_AVX512VBMI) != 0;
  features.avx512vbmi2 = avx512_state && (ecx & bit_AVX512VBMI2) != 0;
  return features;
}

inline const Features& processor() {
  static const Features features = ask_processor();
  return features;
}

}  // namespace x86_features

#define VLDSTRC_CPU_FEATURE_SSE2 sse2
#define VLDSTRC_CPU_FEATURE_AVX2 avx2
#define VLDSTRC_CPU_FEATURE_AVX512BW avx512bw
#define VLDSTRC_CPU_FEATURE_AVX512_VBMI avx512vbmi
#define VLDSTRC_CPU_FEATURE_AVX512_VBMI2 avx512vbmi2
#define VLDSTRC_CPU_HAS(glibc_name, builtin_name) \
  (x86_features::processor().VLDSTRC_CPU_FEATURE_##glibc_name)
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
