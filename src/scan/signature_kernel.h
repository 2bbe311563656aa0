// The bitmap passes of the signature scan, written once for any width of
// vector: each file of one instruction set includes this after choosing that
// instruction set, and gets its own copy (all of it is in an unnamed
// namespace), so code built for a wider set is never shared with a caller
// that the processor may not run it for.
#pragma once

#include <cstdint>
#include <cstring>

#include "scan/signature_scan.h"

// Each instruction set's scan: fills the bitmaps from the block's `length`
// bytes and tells whether any position matches, in range or not (the caller
// looks closer only then). Defined where the set is available, else absent.
bool scan_block_portable(const uint8_t* block, int64_t length, signature_bitmaps& b);
bool scan_block_sse2(const uint8_t* block, int64_t length, signature_bitmaps& b);
bool scan_block_avx2(const uint8_t* block, int64_t length, signature_bitmaps& b);
bool scan_block_avx512(const uint8_t* block, int64_t length, signature_bitmaps& b);
bool scan_block_neon(const uint8_t* block, int64_t length, signature_bitmaps& b);

namespace {

// Bit c of a bitmap stands for position c of the block, word c / 64 bit c % 64.
// The signature, relative to the first tested byte c (byte 6 of the lead
// record), with pair(x) = zero(x) and zero(x + 1):
//   lead record  lead(c) = pair(c), not zero(c + 4), pair(c + 24)
//   region k     region(c + 40 k) for k = 1, 2, 3, where
//                region(x) = zero(x), not zero(x + 3), pair(x + 24)
// which is bytes 6, 7, 30, 31 zero and 10 not of the lead record, and bytes
// 6, 30, 31 zero and 9 not of each of the next three records. The pair test
// makes pair and the first two tests of lead from the same two loads of the
// zero bitmap; the region test adds pair(c + 24) to lead, as it reads that
// for region anyway; the match is then lead and three regions.
constexpr int lead_nonzero = 4, record_nonzero = 3;
// The second unused pair (bytes 30, 31) from the first (bytes 6, 7).
constexpr int pair_second = unused_bytes[2] - unused_bytes[0];
constexpr int record_step = record_size;

// The words each test computes: a whole number of vectors of up to eight
// words, each reading at most two words beyond its own end.
constexpr int widest_vector_words = 8;
constexpr int match_words = signature_block_words;              // 480
constexpr int region_words = match_words + widest_vector_words; // read up to match_words + 2
constexpr int pair_words = region_words + widest_vector_words;  // read up to region_words + 1
constexpr int zero_words = pair_words + 1;                      // read up to pair_words
static_assert(signature_block_bytes % 64 == 0);
static_assert(match_words % widest_vector_words == 0);
static_assert(zero_words <= signature_bitmaps::words);

// Bits from position `shift` on, of the bitmap whose words start at `words`:
// (words >> shift) for one vector of words. With the words in little-endian
// order the bitmap is a string of bytes, so a shift by whole bytes is one
// unaligned load; on a big-endian machine the words are shifted as words.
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

// Whether any lane of v is not 0 (indexed in registers: an array copy would
// keep the running value in memory).
[[gnu::always_inline]] inline bool any_lane(uint64_t v) {
    return v != 0;
}
template <class V> [[gnu::always_inline]] inline bool any_lane(const V& v) {
    uint64_t all = 0;
    for (unsigned lane = 0; lane < sizeof(V) / sizeof(uint64_t); ++lane)
        all |= v[lane];
    return all != 0;
}

template <class V> [[gnu::always_inline]] inline V load(const uint64_t* words, int w) {
    V v;
    std::memcpy(&v, words + w, sizeof(V));
    return v;
}

template <class V> [[gnu::always_inline]] inline void store(uint64_t* words, int w, const V& v) {
    std::memcpy(words + w, &v, sizeof(V));
}

// The matches among the 64 positions of word w (and its neighbours in V),
// once the tests below have run.
template <class V> [[gnu::always_inline]] inline V matches_at(const signature_bitmaps& b, int w) {
    return load<V>(b.lead, w) & shifted<V>(b.region, w, record_step) &
           shifted<V>(b.region, w, 2 * record_step) & shifted<V>(b.region, w, 3 * record_step);
}

// pair, and lead but for its second pair, of the words from w.
template <class V> [[gnu::always_inline]] inline void pair_test(signature_bitmaps& b, int w) {
    const V pair = load<V>(b.zero, w) & shifted<V>(b.zero, w, 1);
    store<V>(b.pair, w, pair);
    store<V>(b.lead, w, pair & ~shifted<V>(b.zero, w, lead_nonzero));
}

// region, and the second pair of lead, of the words from w: after pair_test
// has run on them and on the two words beyond them.
template <class V> [[gnu::always_inline]] inline void region_test(signature_bitmaps& b, int w) {
    const V second_pair = shifted<V>(b.pair, w, pair_second);
    store<V>(b.region, w,
             load<V>(b.zero, w) & ~shifted<V>(b.zero, w, record_nonzero) & second_pair);
    store<V>(b.lead, w, load<V>(b.lead, w) & second_pair);
}

// Stores the zero bitmap word of the 64 bytes at `bytes`: by the code's own
// zero_bits::put where it has one, else from zero_bits::of, which returns it.
template <class zero_bits>
[[gnu::always_inline]] inline void put_zero_word(const uint8_t* bytes, uint64_t* word) {
    if constexpr (requires { zero_bits::put(bytes, word); })
        zero_bits::put(bytes, word);
    else
        *word = zero_bits::of(bytes);
}

// The zero-byte bitmap of the block's `length` bytes; every word past them 0.
// Bytes past the end read as not 0, so no test that wants a 0 passes there.
template <class zero_bits>
[[gnu::always_inline]] inline void fill_zero_bitmap(const uint8_t* block, int64_t length,
                                                    signature_bitmaps& b) {
    const int whole = static_cast<int>(length / 64);
    for (int w = 0; w < whole; ++w)
        put_zero_word<zero_bits>(block + 64 * w, b.zero + w);
    int w = whole;
    if (length % 64) {
        uint8_t tail[64];
        std::memset(tail, 0xff, sizeof tail);
        std::memcpy(tail, block + 64 * w, static_cast<size_t>(length % 64));
        put_zero_word<zero_bits>(tail, b.zero + w++);
    }
    for (; w < signature_bitmaps::words; ++w)
        b.zero[w] = 0;
}

// The scan of a block in one loop: the zero bitmap of each stretch of words
// is made while the pair, region and match tests run on stretches behind it,
// so that the compares and the bitmap tests overlap in the processor. Each
// stage reads only words that the stage ahead of it wrote some iterations
// before, long enough for those stores to have left the store queue (a load
// that takes part of its bytes from a store still queued waits for it).
constexpr int region_lag = 32, pair_lag = 64, zero_lag = 96;
static_assert(region_lag % widest_vector_words == 0 && pair_lag % widest_vector_words == 0 &&
              zero_lag % widest_vector_words == 0);
// Each stage reads at most two words beyond its vector: every stage is
// further ahead of the one behind it than that.
static_assert(region_lag > widest_vector_words + 2 &&
              pair_lag - region_lag > widest_vector_words + 2 &&
              zero_lag - pair_lag > widest_vector_words + 2);
// A stage that begins earlier ends no later.
static_assert(match_words - zero_lag <= pair_words - pair_lag &&
              pair_words - pair_lag <= region_words - region_lag &&
              region_words - region_lag <= match_words);

// The stages that run for the match words from..to (the others are done or
// not yet due).
template <class zero_bits, class V, bool zero, bool pair, bool region, bool match>
[[gnu::always_inline]] inline void run_stages(const uint8_t* block, signature_bitmaps& b, int from,
                                              int to, V& any) {
    constexpr int lanes = sizeof(V) / sizeof(uint64_t);
    static_assert(widest_vector_words % lanes == 0);
    for (int w = from; w < to; w += lanes) {
        if constexpr (zero)
            for (int k = w + zero_lag; k < w + zero_lag + lanes; ++k)
                put_zero_word<zero_bits>(block + 64 * k, b.zero + k);
        if constexpr (pair) pair_test<V>(b, w + pair_lag);
        if constexpr (region) region_test<V>(b, w + region_lag);
        if constexpr (match) any |= matches_at<V>(b, w);
    }
}

// Fills the bitmaps and tells whether any position matches, in range or not.
// The zero stage runs only for a whole block; a shorter one has its zero
// bitmap made first.
template <class zero_bits, class V>
[[gnu::always_inline]] inline bool scan_block(const uint8_t* block, int64_t length,
                                              signature_bitmaps& b) {
    V any = load<V>(b.pair, 0) & 0;
    if (length < signature_block_bytes) {
        fill_zero_bitmap<zero_bits>(block, length, b);
        run_stages<zero_bits, V, false, true, false, false>(block, b, -pair_lag, -region_lag, any);
        run_stages<zero_bits, V, false, true, true, false>(block, b, -region_lag, 0, any);
        run_stages<zero_bits, V, false, true, true, true>(block, b, 0, pair_words - pair_lag, any);
    } else {
        for (int w = match_words; w < signature_bitmaps::words; ++w)
            b.zero[w] = 0;
        run_stages<zero_bits, V, true, false, false, false>(block, b, -zero_lag, -pair_lag, any);
        run_stages<zero_bits, V, true, true, false, false>(block, b, -pair_lag, -region_lag, any);
        run_stages<zero_bits, V, true, true, true, false>(block, b, -region_lag, 0, any);
        run_stages<zero_bits, V, true, true, true, true>(block, b, 0, match_words - zero_lag, any);
        run_stages<zero_bits, V, false, true, true, true>(block, b, match_words - zero_lag,
                                                          pair_words - pair_lag, any);
    }
    run_stages<zero_bits, V, false, false, true, true>(block, b, pair_words - pair_lag,
                                                       region_words - region_lag, any);
    run_stages<zero_bits, V, false, false, false, true>(block, b, region_words - region_lag,
                                                        match_words, any);
    return any_lane(any);
}

typedef uint64_t words2 __attribute__((vector_size(16)));
typedef uint64_t words4 __attribute__((vector_size(32)));
typedef uint64_t words8 __attribute__((vector_size(64)));

} // namespace
