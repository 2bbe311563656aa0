// Filler bytes for large sample hosts.
#include "sample/host_fillers.h"

namespace {

// A small fast generator: the fillers need plenty of bytes, not quality.
struct xorshift {
    uint64_t state;
    explicit xorshift(uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 1) {}
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // 1 to 255.
    uint8_t nonzero() { return static_cast<uint8_t>(1 + next() % 255); }
    // lo to hi.
    int between(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }
};

// The offsets the table signature wants 0 and not 0, from byte 6 of the lead
// record.
constexpr int signature_zeros[] = {0, 1, 24, 25, 40, 64, 65, 80, 104, 105, 120, 144, 145};
constexpr int signature_nonzeros[] = {4, 43, 83, 123};
constexpr int signature_span = 146;
constexpr int period = 17;

bool signature_at(const std::vector<uint8_t>& bytes, size_t c) {
    for (int z : signature_zeros)
        if (bytes[c + z] != 0) return false;
    for (int n : signature_nonzeros)
        if (bytes[c + n] == 0) return false;
    return true;
}

// Breaks every chance match of the signature (a zero it wants becomes 1),
// until none is left: making a byte non-zero can only make new matches
// where the signature wants that byte not 0, which the next pass finds.
void break_chance_tables(std::vector<uint8_t>& bytes) {
    for (bool broke = true; broke;) {
        broke = false;
        for (size_t c = 0; c + signature_span <= bytes.size(); ++c)
            if (bytes[c] == 0 && signature_at(bytes, c)) {
                bytes[c] = 1;
                broke = true;
            }
    }
}

// Runs of four kinds, as an executable's code and data lie.
void fill_executable(std::vector<uint8_t>& bytes, xorshift& random) {
    size_t at = 0;
    auto put = [&](uint8_t b) {
        if (at < bytes.size()) bytes[at++] = b;
    };
    while (at < bytes.size()) {
        switch (random.next() % 4) {
        case 0: // a run of zeros
            for (int n = random.between(1, 64); n > 0; --n)
                put(0);
            break;
        case 1: // small values: flags, counts, table indices
            for (int n = random.between(4, 64); n > 0; --n)
                put(static_cast<uint8_t>(random.between(1, 15)));
            break;
        case 2: // 16-bit words whose high byte is 0
            for (int n = random.between(2, 32); n > 0; --n) {
                put(random.nonzero());
                put(0);
            }
            break;
        default: // code: any byte, zero now and then (operands, displacements)
            for (int n = random.between(16, 128); n > 0; --n)
                put(random.next() % 8 == 0 ? 0 : random.nonzero());
            break;
        }
    }
    break_chance_tables(bytes);
}

// Zeros at the signature's zero offsets from every 17th position: each of
// those positions passes every test but region 1's byte 9 (43 = 2 * 17 + 9,
// and 145 = 8 * 17 + 9 puts a zero there). No other position matches either:
// 17 is prime, so no shift of the pattern's zeros lies within them.
void fill_adversarial(std::vector<uint8_t>& bytes, xorshift& random, uint64_t at) {
    bool zero_at[period] = {};
    for (int z : signature_zeros)
        zero_at[z % period] = true;
    int phase = static_cast<int>(at % period);
    for (auto& b : bytes) {
        b = zero_at[phase] ? 0 : random.nonzero();
        if (++phase == period) phase = 0;
    }
}

} // namespace

const char* host_filler_name(host_filler filler) {
    switch (filler) {
    case host_filler::random_nonzero:
        return "random 1-255";
    case host_filler::executable:
        return "like an executable";
    case host_filler::zero_words:
        return "xx 00 words";
    case host_filler::adversarial:
        return "adversarial";
    }
    return "?";
}

void fill_host(std::vector<uint8_t>& bytes, host_filler filler, uint32_t seed, uint64_t at) {
    xorshift random(seed ^ (at * 0x2545f4914f6cdd1dULL));
    switch (filler) {
    case host_filler::random_nonzero:
        for (auto& b : bytes)
            b = random.nonzero();
        break;
    case host_filler::executable:
        fill_executable(bytes, random);
        break;
    case host_filler::zero_words:
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (at + i) % 2 ? 0 : random.nonzero();
        break;
    case host_filler::adversarial:
        fill_adversarial(bytes, random, at);
        break;
    }
}
