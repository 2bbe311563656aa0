// The scan in SSE2, which every x86-64 processor runs.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "host/signature_kernel.h"

namespace {

// Bit i of the result is set exactly when byte i of the 64 is zero.
struct zero_bits_sse2 {
    static uint64_t of(const uint8_t* bytes) {
        const __m128i zero = _mm_setzero_si128();
        uint64_t bits = 0;
#pragma GCC unroll 4
        for (int part = 0; part < 4; ++part) {
            // The load takes any alignment, but all 64 bytes must be readable.
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            uint64_t mask = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
            // A zero at byte 37 is bit 5 of part 2, shifted by 32 to bit 37.
            bits |= mask << (16 * part);
        }
        return bits;
    }
};

} // namespace

bool scan_block_sse2(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_sse2, words2>(block, length, b);
}
#endif
