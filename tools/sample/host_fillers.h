// Filler bytes for large sample hosts, as the table search meets them: kinds
// of contents that cost a search by runs of zeros very different amounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class host_filler {
    random_nonzero, // bytes 1-255 at random: no zero at all
    executable,     // like a real executable: zero runs, small values, 16-bit
                    // words with a zero high byte, code-like bytes; ~25 % zeros
    zero_words,     // "xx 00" words repeated
    adversarial,    // zeros exactly where the signature wants them, again
                    // every 17 bytes: candidates everywhere, never a match
};

constexpr host_filler all_host_fillers[] = {host_filler::random_nonzero, host_filler::executable,
                                            host_filler::zero_words, host_filler::adversarial};

const char* host_filler_name(host_filler filler);

// Fills `bytes` as the part of a host that begins at file offset `at`: the
// same seed and offsets give the same bytes, so a large host can be made in
// pieces. No filler holds a colour table of its own.
void fill_host(std::vector<uint8_t>& bytes, host_filler filler, uint32_t seed, uint64_t at = 0);
