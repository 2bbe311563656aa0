// The bitmap passes of the signature scan, written once for any width of
// vector: each file of one instruction set includes this after choosing that
// instruction set, and gets its own copy (all of it is in an unnamed
// namespace), so code built for a wider set is never shared with a caller
// that the processor may not run it for.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/signature_scan.h"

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
//   lead record  pair(c), not zero(c + 4), pair(c + 24)
//   region k     region(c + 40 k) for k = 1, 2, 3, where
//                region(x) = zero(x), not zero(x + 3), pair(x + 24)
// which is bytes 6, 7, 30, 31 zero and 10 not of the lead record, and bytes
// 6, 30, 31 zero and 9 not of each of the next three records.
constexpr int lead_nonzero = 4, record_nonzero = 3, pair_second = 24;
constexpr int record_step = 40;

// The words each pass computes: a whole number of vectors of up to eight
// words, each reading at most two words beyond its own end, so that every
// pass reads only words that the pass before it wrote.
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

template <class V> [[gnu::always_inline]] inline V load(const uint64_t* words, int w) {
    V v;
    std::memcpy(&v, words + w, sizeof(V));
    return v;
}

template <class V> [[gnu::always_inline]] inline void store(uint64_t* words, int w, const V& v) {
    std::memcpy(words + w, &v, sizeof(V));
}

// The matches among the 64 positions of word w (and its neighbours in V).
template <class V> [[gnu::always_inline]] inline V matches_at(const signature_bitmaps& b, int w) {
    return load<V>(b.pair, w) & ~shifted<V>(b.zero, w, lead_nonzero) &
           shifted<V>(b.pair, w, pair_second) & shifted<V>(b.region, w, record_step) &
           shifted<V>(b.region, w, 2 * record_step) & shifted<V>(b.region, w, 3 * record_step);
}

// Fills pair and region from zero, and tells whether any position matches.
// V is a vector of 64-bit words, or one word.
template <class V> [[gnu::always_inline]] inline bool any_match(signature_bitmaps& b) {
    constexpr int lanes = sizeof(V) / sizeof(uint64_t);
    static_assert(widest_vector_words % lanes == 0);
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

// The zero-byte bitmap of the block's `length` bytes; every word past them 0.
// Bytes past the end read as not 0, so no test that wants a 0 passes there.
// zero_bits gives the bitmap word of 64 bytes.
template <class zero_bits>
[[gnu::always_inline]] inline void fill_zero_bitmap(const uint8_t* block, int64_t length,
                                                    signature_bitmaps& b) {
    const int whole = static_cast<int>(length / 64);
    for (int w = 0; w < whole; ++w)
        b.zero[w] = zero_bits::of(block + 64 * w);
    int w = whole;
    if (length % 64) {
        uint8_t tail[64];
        std::memset(tail, 0xff, sizeof tail);
        std::memcpy(tail, block + 64 * w, static_cast<size_t>(length % 64));
        b.zero[w++] = zero_bits::of(tail);
    }
    for (; w < signature_bitmaps::words; ++w)
        b.zero[w] = 0;
}

typedef uint64_t words2 __attribute__((vector_size(16)));
typedef uint64_t words4 __attribute__((vector_size(32)));
typedef uint64_t words8 __attribute__((vector_size(64)));

} // namespace
