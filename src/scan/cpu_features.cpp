#include "scan/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>

#include <cstdint>

namespace {

struct cpu_features {
    bool avx2 = false;
    bool avx512bw = false;
};

// The registers whose state the operating system saves, from XGETBV.
uint64_t saved_state() {
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t{high} << 32) | low;
}

// Three questions: the highest leaf, leaf 1 and leaf 7.
cpu_features ask_cpu() {
    cpu_features f;
    if (__get_cpuid_max(0, nullptr) < 7) return f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    // Without XSAVE turned on by the system, no AVX register is saved.
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return f;
    const uint64_t state = saved_state();
    constexpr uint64_t sse_avx = 0x6;           // XMM and YMM halves
    constexpr uint64_t avx512 = 0xE0 | sse_avx; // opmask and the ZMM registers as well
    if ((state & sse_avx) != sse_avx) return f;
    __cpuid_count(7, 0, a, b, c, d);
    f.avx2 = (b & bit_AVX2) != 0;
    f.avx512bw = (state & avx512) == avx512 && (b & bit_AVX512F) && (b & bit_AVX512BW);
    return f;
}

const cpu_features& features() {
    static const cpu_features asked = ask_cpu();
    return asked;
}

} // namespace

bool cpu_runs_avx2() {
    return features().avx2;
}

bool cpu_runs_avx512bw() {
    return features().avx512bw;
}

#else

bool cpu_runs_avx2() {
    return false;
}

bool cpu_runs_avx512bw() {
    return false;
}

#endif
