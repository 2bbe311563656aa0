// The scan in AVX-512 (byte and word instructions): one instruction gives the
// zero bitmap of 64 bytes, and the passes go eight words at a time. Built for
// AVX-512 throughout; only the dispatch calls into it, after asking the
// processor.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "scan/signature_scan.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512bw")
#endif

#include "scan/signature_kernel.h"

namespace {

struct zero_bits_avx512 {
    static uint64_t of(const uint8_t* bytes) {
        const __m512i v = _mm512_loadu_si512(bytes);
        return _mm512_testn_epi8_mask(v, v);
    }
};

} // namespace

bool scan_block_avx512(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_avx512, words8>(block, length, b);
}
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
