// The scan in NEON, which every 64-bit ARM processor runs.
#if defined(__aarch64__)
#include <arm_neon.h>

#include "host/signature_kernel.h"

namespace {

// Each zero byte's mask keeps the one bit of its place in 8, and pairwise
// additions fold 64 such bytes into the 8 bytes of one bitmap word.
struct zero_bits_neon {
    static uint64_t of(const uint8_t* bytes) {
        const uint8x16_t place = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
        uint8x16_t m0 = vandq_u8(vceqzq_u8(vld1q_u8(bytes)), place);
        uint8x16_t m1 = vandq_u8(vceqzq_u8(vld1q_u8(bytes + 16)), place);
        uint8x16_t m2 = vandq_u8(vceqzq_u8(vld1q_u8(bytes + 32)), place);
        uint8x16_t m3 = vandq_u8(vceqzq_u8(vld1q_u8(bytes + 48)), place);
        uint8x16_t folded = vpaddq_u8(vpaddq_u8(m0, m1), vpaddq_u8(m2, m3));
        folded = vpaddq_u8(folded, folded);
        return vgetq_lane_u64(vreinterpretq_u64_u8(folded), 0);
    }
    static void put(const uint8_t* bytes, uint64_t* word) { *word = of(bytes); }
};

} // namespace

bool scan_block_neon(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_neon, words2>(block, length, b);
}
#endif
