// Which code scans a block, the plain 64-bit-word code every machine runs,
// and the search for the lowest match once a block is known to hold one.
#include "scan/signature_scan.h"

#include <cstdlib>
#include <cstring>

#include "scan/cpu_features.h"
#include "scan/signature_kernel.h"

#if defined(__aarch64__) || defined(_M_ARM64)
#define DOVARIZ_SCAN_NEON 1
#elif defined(__arm__) && defined(__GNUC__) && !defined(__clang__)
#define DOVARIZ_SCAN_NEON 1
#define DOVARIZ_SCAN_NEON_ASKED 1 // not every 32-bit ARM processor has it
#include <sys/auxv.h>
#endif
#if defined(__x86_64__)
#define DOVARIZ_SCAN_X86 1
#endif

namespace {

// The zero-byte bitmap of 64 bytes in 64-bit words. For each word, the high
// bit of every byte that is not 0 (and of no other); the eight words' high
// bits shifted into one word give, in byte r, bit j for byte r of word j:
// the bitmap of the 64 bytes with its 8 x 8 bits transposed, put right by
// three exchanges of bit blocks.
struct zero_bits_portable {
    static uint64_t of(const uint8_t* bytes) {
        constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
        uint64_t t = 0;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            uint64_t x;
            std::memcpy(&x, bytes + 8 * j, 8);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
            x = __builtin_bswap64(x); // byte 0 of the block in the low bits
#endif
            const uint64_t nonzero = (((x & low7) + low7) | x) & ~low7;
            t |= nonzero >> (7 - j);
        }
        uint64_t swap = (t ^ (t >> 7)) & 0x00aa00aa00aa00aaULL;
        t ^= swap ^ (swap << 7);
        swap = (t ^ (t >> 14)) & 0x0000cccc0000ccccULL;
        t ^= swap ^ (swap << 14);
        swap = (t ^ (t >> 28)) & 0x00000000f0f0f0f0ULL;
        t ^= swap ^ (swap << 28);
        return ~t;
    }
};

// The lowest match in [first, last], word by word: only for a block that
// holds a match somewhere.
int64_t lowest_match(const signature_bitmaps& b, int64_t first, int64_t last) {
    for (int w = static_cast<int>(first / 64); w <= last / 64; ++w) {
        uint64_t m = matches_at<uint64_t>(b, w);
        if (w == first / 64) m &= ~uint64_t(0) << (first % 64);
        if (w == last / 64 && last % 64 != 63) m &= (uint64_t(1) << (last % 64 + 1)) - 1;
        if (m) return 64 * static_cast<int64_t>(w) + __builtin_ctzll(m);
    }
    return -1;
}

using scan_function = bool (*)(const uint8_t*, int64_t, signature_bitmaps&);

// The codes from the fastest down, with their names and scans.
struct code_entry {
    signature_code code;
    const char* name;
    scan_function scan;
};
const code_entry code_table[] = {
#if DOVARIZ_SCAN_X86
    {signature_code::avx512, "avx512", scan_block_avx512},
    {signature_code::avx2, "avx2", scan_block_avx2},
    {signature_code::sse2, "sse2", scan_block_sse2},
#else
    {signature_code::avx512, "avx512", nullptr},
    {signature_code::avx2, "avx2", nullptr},
    {signature_code::sse2, "sse2", nullptr},
#endif
#if DOVARIZ_SCAN_NEON
    {signature_code::neon, "neon", scan_block_neon},
#else
    {signature_code::neon, "neon", nullptr},
#endif
    {signature_code::portable, "portable", scan_block_portable},
};

const code_entry* entry_of(signature_code code) {
    for (const auto& entry : code_table)
        if (entry.code == code) return &entry;
    return nullptr;
}

scan_function scan_for(signature_code code) {
    static const signature_code best = signature_code_chosen(std::getenv("DOVARIZ_SCAN"));
    if (code == signature_code::best) code = best;
    const code_entry* entry = entry_of(code);
    return entry && entry->scan ? entry->scan : scan_block_portable;
}

} // namespace

bool scan_block_portable(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    return scan_block<zero_bits_portable, uint64_t>(block, length, b);
}

bool signature_matches(const uint8_t* tested) {
    // The same tests as the bitmaps', one position at a time.
    auto zero = [&](int at) { return tested[at] == 0; };
    auto pair = [&](int at) { return zero(at) && zero(at + 1); };
    auto region = [&](int at) {
        return zero(at) && !zero(at + record_nonzero) && pair(at + pair_second);
    };
    return pair(0) && !zero(lead_nonzero) && pair(pair_second) && region(record_step) &&
           region(2 * record_step) && region(3 * record_step);
}

bool signature_code_available(signature_code code) {
    switch (code) {
    case signature_code::portable:
    case signature_code::best:
        return true;
#if DOVARIZ_SCAN_X86
    case signature_code::sse2:
        return true;
    case signature_code::avx2:
        return cpu_runs_avx2();
    case signature_code::avx512:
        return cpu_runs_avx512bw();
#endif
#if DOVARIZ_SCAN_NEON_ASKED
    case signature_code::neon: {
        constexpr unsigned long hwcap_neon = 1UL << 12; // the system's NEON bit on 32-bit ARM
        return (getauxval(AT_HWCAP) & hwcap_neon) != 0;
    }
#elif DOVARIZ_SCAN_NEON
    case signature_code::neon:
        return true; // part of every 64-bit ARM processor
#endif
    default:
        return false;
    }
}

const char* signature_code_name(signature_code code) {
    const code_entry* entry = entry_of(code);
    return entry ? entry->name : "best";
}

signature_code signature_code_chosen(const char* forced) {
    if (forced)
        for (const auto& entry : code_table)
            if (std::strcmp(forced, entry.name) == 0 && signature_code_available(entry.code))
                return entry.code;
    for (const auto& entry : code_table)
        if (signature_code_available(entry.code)) return entry.code;
    return signature_code::portable;
}

int64_t scan_signature(const uint8_t* block, int64_t length, int64_t first,
                       signature_bitmaps& bitmaps, signature_code code) {
    if (length > signature_block_bytes) length = signature_block_bytes;
    if (first < 0) first = 0;
    const int64_t last = length - signature_span;
    if (last < first) return -1;
    if (!scan_for(code)(block, length, bitmaps)) return -1;
    return lowest_match(bitmaps, first, last);
}

bool table_signature(const uint8_t* lead_record) {
    return signature_matches(lead_record + signature_lead_byte);
}
