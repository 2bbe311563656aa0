// The scan in AVX2. Everything in this file is built for AVX2 (vectors of
// four words are passed as such), and only the dispatch calls into it, after
// asking the processor.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "scan/signature_scan.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "scan/signature_kernel.h"

namespace {

struct zero_bits_avx2 {
    static uint64_t of(const uint8_t* bytes) {
        const __m256i zero = _mm256_setzero_si256();
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        uint64_t l = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
        uint64_t h = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
        return l | h << 32;
    }
};

} // namespace

bool scan_block_avx2(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_avx2, words4>(block, length, b);
}
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
