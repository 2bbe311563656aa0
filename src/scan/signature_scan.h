// The colour table's signature tested at every position of a block at once:
// a bitmap of the block's zero bytes, 64 positions per word, and the
// signature's tests as shifts and ANDs of that bitmap. The work per block is
// the same whatever the bytes are, so the search costs what reading the file
// costs plus a small constant share, on every kind of host.
#pragma once

#include <cstdint>

#include "colour/record_layout.h"

// The most bytes one scan looks at (one search block).
constexpr int signature_block_bytes = search_block;
constexpr int signature_block_words = signature_block_bytes / 64;
// The first tested byte's place in the lead record.
constexpr int signature_lead_byte = unused_bytes[0];
// Places from the first tested byte (byte 6 of the lead record) to the last.
constexpr int signature_span = lead_bytes_tested - signature_lead_byte;

// Bitmaps of one scan, held by the caller so that the search's memory is
// fixed and visible: the block's zero bytes, pairs of zero bytes, and the
// lead record's and the region records' parts of the signature. The words
// past the block stay 0.
struct signature_bitmaps {
    static constexpr int words = signature_block_words + 17; // the block and the passes' reach
    uint64_t zero[words];
    uint64_t pair[words];
    uint64_t region[words];
    uint64_t lead[words];
};

// Whether the signature matches with its first tested byte at `tested`; reads
// tested[0] to tested[signature_span - 1].
bool signature_matches(const uint8_t* tested);

// The code a scan runs: plain 64-bit words (every machine), SSE2, AVX2 and
// AVX-512 on x86-64, NEON on ARM (on 32-bit ARM where the processor has it).
// `best` is the fastest this processor runs, unless the environment variable DOVARIZ_SCAN names
// another that it runs (portable, sse2, avx2, avx512 or neon): benchmarks and tests use it to
// measure or check each code on one machine.
enum class signature_code { portable, sse2, avx2, avx512, neon, best };

constexpr signature_code all_signature_codes[] = {signature_code::portable, signature_code::sse2,
                                                  signature_code::avx2, signature_code::avx512,
                                                  signature_code::neon};

bool signature_code_available(signature_code code);
// The name DOVARIZ_SCAN uses for `code` ("best" for best).
const char* signature_code_name(signature_code code);
// The code that `best` stands for when DOVARIZ_SCAN holds `forced` (null when
// it is not set): that code if this processor runs it, else the fastest.
signature_code signature_code_chosen(const char* forced);

// The lowest position c in [first, length - signature_span] of `block` at
// which the signature matches, its tested bytes c .. c + 145 all within the
// block's `length` bytes (at most signature_block_bytes); -1 when there is none.
int64_t scan_signature(const uint8_t* block, int64_t length, int64_t first,
                       signature_bitmaps& bitmaps, signature_code code = signature_code::best);

// The signature test of the table search, on the lead record's bytes (at
// least lead_bytes_tested of them).
bool table_signature(const uint8_t* lead_record);
