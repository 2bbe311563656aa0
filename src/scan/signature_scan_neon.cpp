// The scan in NEON: every 64-bit ARM processor runs it, and most 32-bit ones
// (the dispatch asks the system before it picks this code there).
#if defined(__aarch64__) || (defined(__arm__) && defined(__GNUC__) && !defined(__clang__))
#include <cstdint>
#include <cstring>

#include "scan/signature_scan.h"

#if defined(__arm__)
// Only what follows is built for NEON: the headers above are built as the
// rest of the program, so that no code they share with it needs NEON.
#pragma GCC target("fpu=neon")
#endif

#include <arm_neon.h>

#include "scan/signature_kernel.h"

namespace {

// Each zero byte's mask keeps the one bit of its place in 8, and pairwise
// additions fold 64 such bytes into the 8 bytes of one bitmap word.
struct zero_bits_neon {
    static uint64_t of(const uint8_t* bytes) {
        const uint8x16_t place = vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
        const uint8x16_t zero = vdupq_n_u8(0);
        uint8x16_t m0 = vandq_u8(vceqq_u8(vld1q_u8(bytes), zero), place);
        uint8x16_t m1 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 16), zero), place);
        uint8x16_t m2 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 32), zero), place);
        uint8x16_t m3 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 48), zero), place);
#if defined(__aarch64__)
        uint8x16_t folded = vpaddq_u8(vpaddq_u8(m0, m1), vpaddq_u8(m2, m3));
        folded = vpaddq_u8(folded, folded);
        return vgetq_lane_u64(vreinterpretq_u64_u8(folded), 0);
#else
        // 32-bit NEON adds pairs only within 8-byte halves: the same sums, in
        // the same order, one level at a time.
        auto halves = [](uint8x16_t m) { return vpadd_u8(vget_low_u8(m), vget_high_u8(m)); };
        const uint8x8_t low = vpadd_u8(halves(m0), halves(m1));
        const uint8x8_t high = vpadd_u8(halves(m2), halves(m3));
        return vget_lane_u64(vreinterpret_u64_u8(vpadd_u8(low, high)), 0);
#endif
    }
};

} // namespace

bool scan_block_neon(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_neon, words2>(block, length, b);
}
#endif
