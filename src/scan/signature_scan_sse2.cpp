// The scan in SSE2, which every x86-64 processor runs.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "scan/signature_kernel.h"

namespace {

// Each compare gives 16 bits of the word, stored in their place (x86-64 is
// little-endian) rather than shifted together in a register: fewer
// operations per word, where the compares leave the processor's other units
// the most to do.
struct zero_bits_sse2 {
    static void put(const uint8_t* bytes, uint64_t* word) {
        const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            const auto mask = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
            std::memcpy(reinterpret_cast<uint8_t*>(word) + 2 * part, &mask, 2);
        }
    }
};

} // namespace

bool scan_block_sse2(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_sse2, words2>(block, length, b);
}
#endif
