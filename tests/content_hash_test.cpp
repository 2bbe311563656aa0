// The hash that ties the journal to the backup: the same value however the
// bytes come in pieces, and a different one for a copy changed, cut short,
// lengthened or put out of order.
#include "formats/content_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

bytes_t random_bytes(size_t size, uint64_t seed) {
    std::mt19937_64 random(seed);
    bytes_t bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

uint64_t hash_of(const bytes_t& bytes) {
    return content_hash_of(bytes.data(), static_cast<long>(bytes.size()));
}

// The hash of `bytes` given in pieces of the sizes `next` returns (any size,
// none included), until they are all given.
template <typename Sizes> uint64_t hash_in_pieces(const bytes_t& bytes, Sizes next) {
    content_hash hash;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t piece = std::min(static_cast<size_t>(next()), bytes.size() - at);
        hash.add(bytes.data() + at, static_cast<long>(piece));
        at += piece;
    }
    return hash.value();
}

} // namespace

TEST(content_hash, IsTheSameHoweverTheBytesAreSplit) {
    std::mt19937_64 random(21);
    for (size_t size : {0UL, 1UL, 7UL, 8UL, 31UL, 32UL, 33UL, 95UL, 4096UL, 200000UL, 262147UL}) {
        const bytes_t bytes = random_bytes(size, size + 1);
        const uint64_t whole = hash_of(bytes);
        // The pieces of a copy and of the check of a leftover copy, a byte at a time.
        EXPECT_EQ(hash_in_pieces(bytes, [] { return 128 * 1024; }), whole) << size;
        EXPECT_EQ(hash_in_pieces(bytes, [] { return 30720; }), whole) << size;
        if (size <= 4096) {
            EXPECT_EQ(hash_in_pieces(bytes, [] { return 1; }), whole) << size;
        }
        // Short reads of every size, empty pieces among them.
        for (int round = 0; round < 40; ++round) {
            const uint64_t widest = round % 2 ? 40 : 70000;
            EXPECT_EQ(hash_in_pieces(bytes, [&] { return random() % (widest + 1); }), whole)
                << size << " bytes, round " << round;
        }
    }
}

TEST(content_hash, AValueOnTheWayLeavesTheRestAsItWas) {
    const bytes_t bytes = random_bytes(1000, 5);
    content_hash hash;
    hash.add(bytes.data(), 333);
    EXPECT_EQ(hash.value(), content_hash_of(bytes.data(), 333));
    hash.add(bytes.data() + 333, 667);
    EXPECT_EQ(hash.value(), hash_of(bytes));
}

TEST(content_hash, EveryChangedBitGivesAnotherValue) {
    const bytes_t original = random_bytes(200000, 7);
    std::set<uint64_t> seen = {hash_of(original)};
    std::mt19937_64 random(8);
    std::vector<size_t> places;
    for (size_t i = 0; i < 64; ++i) {
        places.push_back(i);
        places.push_back(original.size() - 1 - i);
    }
    for (int i = 0; i < 1500; ++i)
        places.push_back(static_cast<size_t>(random() % original.size()));
    size_t changes = 1;
    for (size_t at : places) {
        bytes_t changed = original;
        changed[at] ^= static_cast<uint8_t>(1U << (random() % 8));
        // A place can come twice with the same bit: the copy is then the same.
        if (seen.insert(hash_of(changed)).second) ++changes;
    }
    EXPECT_GE(changes, places.size() - 5) << "values shared between different copies";
}

TEST(content_hash, OneChangedBitChangesHalfTheValueEverywhere) {
    // Every bit of a word reaches every bit of the value: over many single-bit
    // changes, each bit of the value flips about half the time.
    const bytes_t original = random_bytes(4099, 9);
    const uint64_t before = hash_of(original);
    std::mt19937_64 random(10);
    constexpr int trials = 2000;
    int flips[64] = {};
    long total = 0;
    for (int t = 0; t < trials; ++t) {
        bytes_t changed = original;
        changed[static_cast<size_t>(random() % changed.size())] ^=
            static_cast<uint8_t>(1U << (random() % 8));
        const uint64_t diff = hash_of(changed) ^ before;
        total += std::popcount(diff);
        for (int b = 0; b < 64; ++b)
            flips[b] += static_cast<int>((diff >> b) & 1);
    }
    const double mean = static_cast<double>(total) / trials;
    EXPECT_GT(mean, 30.0);
    EXPECT_LT(mean, 34.0);
    for (int b = 0; b < 64; ++b) {
        EXPECT_GT(flips[b], trials * 4 / 10) << "bit " << b;
        EXPECT_LT(flips[b], trials * 6 / 10) << "bit " << b;
    }
}

TEST(content_hash, ACopyCutShortOrLengthenedHasAnotherValue) {
    const bytes_t original = random_bytes(200000, 11);
    std::set<uint64_t> seen = {hash_of(original)};
    for (size_t cut = 1; cut <= 100; ++cut)
        EXPECT_TRUE(
            seen.insert(content_hash_of(original.data(), static_cast<long>(original.size() - cut)))
                .second)
            << "cut by " << cut;
    for (uint8_t fill : {uint8_t{0}, uint8_t{0xFF}})
        for (size_t more = 1; more <= 40; ++more) {
            bytes_t longer = original;
            longer.resize(original.size() + more, fill);
            EXPECT_TRUE(seen.insert(hash_of(longer)).second) << more << " more of " << int{fill};
        }
    // Nothing, and zeros alone.
    EXPECT_NE(content_hash_of(nullptr, 0), hash_of(bytes_t(1)));
    EXPECT_NE(hash_of(bytes_t(8)), hash_of(bytes_t(16)));
    EXPECT_NE(hash_of(bytes_t(32)), hash_of(bytes_t(64)));
}

TEST(content_hash, PiecesPutOutOfOrderHaveAnotherValue) {
    const bytes_t original = random_bytes(200000, 12);
    const uint64_t before = hash_of(original);
    // (where, where else, how long): two bytes side by side; two words of
    // one stripe; two stripes; two blocks of a read; the two halves.
    const struct {
        size_t a, b, length;
    } swaps[] = {{1000, 1001, 1},   {64, 72, 8},         {0, 24, 8},           {4096, 4128, 32},
                 {0, 30720, 30720}, {0, 100000, 100000}, {199968, 199936, 32}, {8, 40, 8}};
    for (const auto& s : swaps) {
        bytes_t swapped = original;
        std::swap_ranges(swapped.begin() + static_cast<long>(s.a),
                         swapped.begin() + static_cast<long>(s.a + s.length),
                         swapped.begin() + static_cast<long>(s.b));
        EXPECT_NE(hash_of(swapped), before) << s.a << " and " << s.b << ", " << s.length;
    }
    // Words alike in every lane: only their order differs.
    bytes_t words(64);
    for (size_t i = 0; i < 8; ++i)
        words[8 * i] = static_cast<uint8_t>(i);
    bytes_t reversed = words;
    for (size_t i = 0; i < 8; ++i)
        reversed[8 * i] = static_cast<uint8_t>(7 - i);
    EXPECT_NE(hash_of(words), hash_of(reversed));
}

TEST(content_hash, IsTheSameOnEveryMachine) {
    // A journal written on one machine is checked on another: the value is
    // fixed by the bytes alone, whatever the machine's byte order.
    bytes_t bytes(77);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 1);
    EXPECT_EQ(hash_of(bytes), 0x98856C92221A67E1ULL);
}
