#include "formats/content_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Odd constants with well-spread bits: the fractional parts of the golden
// ratio, of the square root of 2 and of the square root of 3, times 2^64.
constexpr uint64_t golden = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t root2 = 0x6A09E667F3BCC909ULL;
constexpr uint64_t root3 = 0xBB67AE8584CAA73BULL;

// Eight bytes as a little-endian word, on any machine.
uint64_t word_at(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// One step of a lane: every bit of the word reaches every bit of the lane
// within two steps, and the order of the words matters.
uint64_t step(uint64_t lane, uint64_t word) {
    return std::rotl(lane + word * root2, 29) * golden;
}

// Spreads every bit of `x` over all 64.
uint64_t spread(uint64_t x) {
    x ^= x >> 32;
    x *= root2;
    x ^= x >> 29;
    x *= root3;
    x ^= x >> 32;
    return x;
}

} // namespace

content_hash::content_hash() {
    // Each lane starts elsewhere, so that lanes given each other's words differ.
    for (int i = 0; i < lane_count; ++i)
        lanes_[i] = root3 + golden * static_cast<uint64_t>(i + 1);
}

void content_hash::add(const uint8_t* bytes, long count) {
    if (count <= 0) return;
    total_ += static_cast<uint64_t>(count);
    if (waiting_count_ > 0) {
        const long take = std::min<long>(count, stripe - waiting_count_);
        std::memcpy(waiting_ + waiting_count_, bytes, static_cast<size_t>(take));
        waiting_count_ += static_cast<int>(take);
        bytes += take;
        count -= take;
        if (waiting_count_ < stripe) return;
        for (int i = 0; i < lane_count; ++i)
            lanes_[i] = step(lanes_[i], word_at(waiting_ + 8 * i));
        waiting_count_ = 0;
    }
    // Whole stripes straight from the piece: four independent chains.
    uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; count >= stripe; bytes += stripe, count -= stripe) {
        a = step(a, word_at(bytes));
        b = step(b, word_at(bytes + 8));
        c = step(c, word_at(bytes + 16));
        d = step(d, word_at(bytes + 24));
    }
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
    std::memcpy(waiting_, bytes, static_cast<size_t>(count));
    waiting_count_ = static_cast<int>(count);
}

uint64_t content_hash::value() const {
    // The lanes in order, then the bytes of the unfinished stripe (the last
    // word padded with zeros), then the count, which tells a stream from the
    // same stream with zeros after it.
    uint64_t h = golden;
    for (uint64_t lane : lanes_)
        h = std::rotl(h ^ spread(lane), 27) * root3 + golden;
    int at = 0;
    for (; at + 8 <= waiting_count_; at += 8)
        h = step(h, word_at(waiting_ + at));
    if (at < waiting_count_) {
        uint8_t last[8] = {};
        std::memcpy(last, waiting_ + at, static_cast<size_t>(waiting_count_ - at));
        h = step(h, word_at(last));
    }
    return spread(step(h, total_));
}

uint64_t content_hash_of(const uint8_t* bytes, long count) {
    content_hash hash;
    hash.add(bytes, count);
    return hash.value();
}
