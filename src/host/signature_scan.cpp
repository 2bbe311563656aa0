// The signature test over a whole block at once, in three forms of the same
// code: AVX2 and SSE2 on x86-64, chosen when the program runs, and plain
// 64-bit words everywhere else.
#include "host/signature_scan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The helpers below take and give vectors by value and are always inlined,
// into code built for the vectors' width, so no call ever passes one.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// Bit c of a bitmap stands for position c of the block, word c / 64 bit c % 64.
// The signature, relative to the first tested byte c (byte 6 of the lead
// record), with pair(x) = zero(x) and zero(x + 1):
//   lead record  pair(c), not zero(c + 4), pair(c + 24)
//   region k     region(c + 40 k) for k = 1, 2, 3, where
//                region(x) = zero(x), not zero(x + 3), pair(x + 24)
// which is bytes 6, 7, 30, 31 zero and 10 not of the lead record, and bytes
// 6, 30, 31 zero and 9 not of each of the next three records.

constexpr int lead_nonzero = 4, record_nonzero = 3, pair_second = 24;
constexpr int record_step = 40;

// The words each pass computes: a whole number of vectors of up to four
// words, each reading at most one word beyond its own end, so that every
// pass reads only words that the pass before it wrote.
constexpr int match_words = signature_block_words; // 480
constexpr int region_words = match_words + 4;      // read up to match_words + 2
constexpr int pair_words = region_words + 4;       // read up to region_words
constexpr int zero_words = pair_words + 1;         // read up to pair_words
static_assert(signature_block_bytes % 64 == 0);
static_assert(zero_words <= signature_bitmaps::words);

// Bits from position `shift` on, of the bitmap whose words start at `words`:
// (words >> shift) for one vector of words. With the words in little-endian
// order the bitmap is a string of bytes, so a shift by whole bytes is one
// unaligned load.
template <class V>
[[gnu::always_inline]] inline V shifted(const uint64_t* words, int w, int shift) {
    V low, high;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const auto* at = reinterpret_cast<const uint8_t*>(words + w) + shift / 8;
    std::memcpy(&low, at, sizeof(V));
    if (shift % 8 == 0) return low;
    std::memcpy(&high, at + 1, sizeof(V));
    return (low >> (shift % 8)) | (high << (8 - shift % 8));
#else
    std::memcpy(&low, words + w + shift / 64, sizeof(V));
    if (shift % 64 == 0) return low;
    std::memcpy(&high, words + w + shift / 64 + 1, sizeof(V));
    return (low >> (shift % 64)) | (high << (64 - shift % 64));
#endif
}

template <class V> [[gnu::always_inline]] inline V load(const uint64_t* words, int w) {
    V v;
    std::memcpy(&v, words + w, sizeof(V));
    return v;
}

template <class V> [[gnu::always_inline]] inline void store(uint64_t* words, int w, V v) {
    std::memcpy(words + w, &v, sizeof(V));
}

// The matches among the 64 positions of word w (and its neighbours in V).
template <class V> [[gnu::always_inline]] inline V matches_at(const signature_bitmaps& b, int w) {
    return load<V>(b.pair, w) & ~shifted<V>(b.zero, w, lead_nonzero) &
           shifted<V>(b.pair, w, pair_second) & shifted<V>(b.region, w, record_step) &
           shifted<V>(b.region, w, 2 * record_step) & shifted<V>(b.region, w, 3 * record_step);
}

// Fills pair and region from zero, and tells whether any position matches,
// out of range or not (the caller looks closer only then). V is a vector of
// 64-bit words, or one word.
template <class V> [[gnu::always_inline]] inline bool any_match(signature_bitmaps& b) {
    constexpr int lanes = sizeof(V) / sizeof(uint64_t);
    static_assert(match_words % lanes == 0 && region_words % lanes == 0 && pair_words % lanes == 0);
    for (int w = 0; w < pair_words; w += lanes)
        store<V>(b.pair, w, load<V>(b.zero, w) & shifted<V>(b.zero, w, 1));
    for (int w = 0; w < region_words; w += lanes)
        store<V>(b.region, w,
                 load<V>(b.zero, w) & ~shifted<V>(b.zero, w, record_nonzero) &
                     shifted<V>(b.pair, w, pair_second));
    V any = load<V>(b.pair, 0) & 0;
    for (int w = 0; w < match_words; w += lanes)
        any |= matches_at<V>(b, w);
    uint64_t each[lanes], all = 0;
    std::memcpy(each, &any, sizeof any);
    for (uint64_t lane : each)
        all |= lane;
    return all != 0;
}

// The zero-byte bitmap of 64 bytes.
inline uint64_t zero_bits_portable(const uint8_t* bytes) {
    uint64_t bits = 0;
    for (int part = 0; part < 8; ++part) {
        uint64_t x;
        std::memcpy(&x, bytes + 8 * part, 8);
        // The high bit of each byte that is 0, and only of those.
        const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
        uint64_t high = ~(((x & low7) + low7) | x | low7);
        // Gathers bit 8 i + 7 to bit 56 + i: the partial products never overlap.
        bits |= ((high * 0x0002040810204081ULL) >> 56) << (8 * part);
    }
    return bits;
}

#if defined(__x86_64__)
inline uint64_t zero_bits_sse2(const uint8_t* bytes) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        uint64_t mask = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        bits |= mask << (16 * part);
    }
    return bits;
}

[[gnu::target("avx2")]] inline uint64_t zero_bits_avx2(const uint8_t* bytes) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    uint64_t l = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
    uint64_t h = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
    return l | h << 32;
}
#endif

// The zero-byte bitmap of the block's `length` bytes; every word past them 0.
// Bytes past the end read as not 0, so no test that wants a 0 passes there.
template <uint64_t (*zero_bits)(const uint8_t*)>
[[gnu::always_inline]] inline void fill_zero_bitmap(const uint8_t* block, int64_t length,
                                                    signature_bitmaps& b) {
    const int whole = static_cast<int>(length / 64);
    for (int w = 0; w < whole; ++w)
        b.zero[w] = zero_bits(block + 64 * w);
    int w = whole;
    if (length % 64) {
        uint8_t tail[64];
        std::memset(tail, 0xff, sizeof tail);
        std::memcpy(tail, block + 64 * w, static_cast<size_t>(length % 64));
        b.zero[w++] = zero_bits(tail);
    }
    for (; w < signature_bitmaps::words; ++w)
        b.zero[w] = 0;
}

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

typedef uint64_t words2 __attribute__((vector_size(16)));
typedef uint64_t words4 __attribute__((vector_size(32)));

bool scan_portable(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    fill_zero_bitmap<zero_bits_portable>(block, length, b);
    return any_match<uint64_t>(b);
}

#if defined(__x86_64__)
bool scan_sse2(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    fill_zero_bitmap<zero_bits_sse2>(block, length, b);
    return any_match<words2>(b);
}

[[gnu::target("avx2")]] bool scan_avx2(const uint8_t* block, int64_t length, signature_bitmaps& b) {
    fill_zero_bitmap<zero_bits_avx2>(block, length, b);
    return any_match<words4>(b);
}
#endif

using scan_function = bool (*)(const uint8_t*, int64_t, signature_bitmaps&);

scan_function scan_for(signature_code code) {
#if defined(__x86_64__)
    if (code == signature_code::best)
        code = signature_code_available(signature_code::avx2) ? signature_code::avx2
                                                              : signature_code::sse2;
    if (code == signature_code::avx2) return scan_avx2;
    if (code == signature_code::sse2) return scan_sse2;
#endif
    return scan_portable;
}

} // namespace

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
#if defined(__x86_64__)
    case signature_code::sse2:
        return true;
    case signature_code::avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

int64_t scan_signature(const uint8_t* block, int64_t length, int64_t first,
                       signature_bitmaps& bitmaps, signature_code code) {
    if (length > signature_block_bytes) length = signature_block_bytes;
    if (first < 0) first = 0;
    const int64_t last = length - signature_span;
    if (last < first) return -1;
    static const scan_function best = scan_for(signature_code::best);
    scan_function scan = code == signature_code::best ? best : scan_for(code);
    if (!scan(block, length, bitmaps)) return -1;
    return lowest_match(bitmaps, first, last);
}
