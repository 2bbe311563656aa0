// The table search, region reads, info, restore and writes over arbitrary host
// files and saved-colours files.
//
// Input: a 9-byte header, the saved-colours file, then the middle of the host.
//   0     DOVARIZ.CLR: 0 none, n a file of n - 1 bytes taken after the header
//   1     bits 0-1 the host's date (version 2, 3, 3, 4 at the edges),
//         bits 2-3 the region written last (1-4), bit 4 write with backup
//   2     filler byte around the middle
//   3     the service call that fails (0 none): faults on every path
//   4-5   filler bytes before the middle (little endian)
//   6-7   filler bytes after it
//   8     low four bits 1: 31 more blocks after the middle, 2: a run of
//         blocks more before it, 3: both (long searches); bits 4-5 the
//         filler around the middle: 0 the byte above, 1 "xx 00" words, 2
//         zeros where the signature wants them every 17 bytes, 3 like an
//         executable (each from the byte above as its seed)
// Checks besides the sanitizers: the search finds what a plain block-by-block
// search finds; the host's size never changes; only the region records it
// has ever change, and only on the writes; a write that succeeds leaves
// the record, the saved colours in place, no journal and (unless it says
// otherwise) no backup; no descriptor is left open.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "dos/dos.h"
#include "harness.h"
#include "host/host.h"
#include "sample/host_fillers.h"
#include "sample/sample_host.h"
#include "support/run_values.h"

namespace {

constexpr size_t header_size = 9;
constexpr long block = 30720;

// The signature, straight from its description: records R0-R3 40 bytes apart.
PLAIN_CODE bool signature_at(const uint8_t* lead) {
    if (lead[6] | lead[7] | lead[30] | lead[31] || !lead[10]) return false;
    for (const uint8_t* r = lead + 40; r <= lead + 120; r += 40)
        if (r[6] | r[30] | r[31] || !r[9]) return false;
    return true;
}

// Block k starts at F - 30720 k + 40 while that is in the file; within a block
// the lowest candidate whose tested bytes (lead + 6 .. lead + 151) all lie in
// the block wins; a lead before the file, or below 10, is no table. -1: none.
PLAIN_CODE long reference_search(const std::vector<uint8_t>& f) {
    const long size = static_cast<long>(f.size());
    const uint8_t* bytes = f.data();
    for (long start = size - block + 40; start >= 0; start -= block) {
        const long end = std::min(start + block, size);
        for (long lead = start - 6; lead + 151 < end; ++lead)
            if (lead >= 0 && signature_at(bytes + lead)) return lead >= 10 ? lead : -1;
    }
    return -1;
}

// The FAT dates at the edges of the host versions.
const struct {
    int year, month, day;
} dates[4] = {{1989, 10, 1}, {1989, 10, 2}, {1993, 1, 1}, {1993, 1, 2}};

// Bytes that differ between two hosts of the same size lie in [first, end).
PLAIN_CODE bool changes_within(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               long first, long end) {
    const uint8_t *x = a.data(), *y = b.data();
    for (long i = 0, size = static_cast<long>(a.size()); i < size; ++i)
        if (x[i] != y[i] && (i < first || i >= end)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_size) return -1;
    const uint8_t* h = data;
    const uint8_t* rest = data + header_size;
    size_t rest_size = size - header_size;
    const size_t clr_size = h[0] == 0 ? 0 : std::min<size_t>(h[0] - 1, rest_size);
    const auto& date = dates[h[1] & 3];
    const int region = 1 + ((h[1] >> 2) & 3);
    const write_mode mode = (h[1] & 16) ? write_mode::with_backup : write_mode::without_backup;
    const size_t before = h[4] | h[5] << 8, after = h[6] | h[7] << 8;
    const int long_search = h[8] & 15, filler = (h[8] >> 4) & 3;
    const size_t more_after = long_search & 1 && long_search <= 3 ? 31 * block : 0;
    const size_t more_before = long_search & 2 && long_search <= 3 ? 32 * block : 0;

    begin_input();
    if (h[0] != 0)
        FUZZ_CHECK(write_file_bytes("DOVARIZ.CLR", std::vector<uint8_t>(rest, rest + clr_size)));
    rest += clr_size;
    rest_size -= clr_size;
    std::vector<uint8_t> host(more_before + before, h[2]);
    host.insert(host.end(), rest, rest + rest_size);
    host.resize(host.size() + after + more_after, h[2]);
    if (filler != 0) {
        // The filler as it lies in the file, so that its pattern runs on
        // across the middle.
        constexpr host_filler kinds[] = {host_filler::zero_words, host_filler::adversarial,
                                         host_filler::executable};
        std::vector<uint8_t> pattern(host.size());
        fill_host(pattern, kinds[filler - 1], h[2]);
        const size_t middle = more_before + before, middle_end = middle + rest_size;
        std::copy(pattern.begin(), pattern.begin() + middle, host.begin());
        std::copy(pattern.begin() + middle_end, pattern.end(), host.begin() + middle_end);
    }
    FUZZ_CHECK(write_file_bytes("VUDIDU.EXE", host));
    FUZZ_CHECK(set_file_local_time("VUDIDU.EXE", date.year, date.month, date.day, 12, 0, 0));
    const timespec stamp = mtime_of("VUDIDU.EXE");
    const long expected = reference_search(host);
    const int regions = date.year == 1993 && date.day == 2 ? 4 : 3;
    const int descriptors = open_descriptors();

    // The chosen call of the file services fails; `faulted` tells whether it came.
    int calls = 0;
    bool faulted = false;
    run_files().test_seams().fail = [&](dos_service) {
        bool fail = ++calls == h[3];
        faulted = faulted || fail;
        return fail;
    };
    try {
        const int64_t found = offset_now();
        if (found >= 10) FUZZ_CHECK(found == expected);
        if (!faulted) FUZZ_CHECK(found >= 10 ? found == expected : expected < 0);

        for (int flag = 1; flag <= 4; ++flag) {
            edit_region(flag);
            read_now();
        }
        host_info info;
        const host_result info_result = get_info(store(), info);
        FUZZ_CHECK(failed(info_result) ||
                   (info.offset == expected && info.size == static_cast<int64_t>(host.size())));
        FUZZ_CHECK(read_file("VUDIDU.EXE") == host);

        // Restore: at most the region records the host has.
        write_now(write_mode::restore);
        auto now = read_file("VUDIDU.EXE");
        FUZZ_CHECK(now.size() == host.size());
        if (now != host)
            FUZZ_CHECK(expected >= 0 &&
                       changes_within(now, host, expected + 40, expected + 40 + 40 * regions));

        // A write of one region the host has, read first as the editor does.
        edit_region(std::min(region, regions));
        const auto restored = now;
        if (read_now() == host_result::done) {
            uint8_t record[40];
            pack_record(cols(), record);
            const bool written = write_now(mode) == host_result::done;
            now = read_file("VUDIDU.EXE");
            FUZZ_CHECK(now.size() == host.size());
            const long at = expected + record_size * edited_region();
            if (now != restored) FUZZ_CHECK(changes_within(now, restored, at, at + 40));
            if (written) {
                FUZZ_CHECK(std::memcmp(&now[at], record, 40) == 0);
                // A backup whose deletion failed stays, and the write says so.
                FUZZ_CHECK(!file_exists("VUDIDU.BAK") || !last_outcome().complete);
                FUZZ_CHECK(!file_exists("DOVARIZ.JNL")); // done: nothing the next run would undo
                const auto saved = read_file("DOVARIZ.CLR");
                // The colours are saved when the host holds its whole block
                // (the signature leaves out most of the last record).
                if (!faulted && expected + record_size * (1 + regions) <= (long)host.size()) {
                    FUZZ_CHECK(saved.size() == 161 && saved[0] == edited_region());
                    FUZZ_CHECK(std::memcmp(&saved[1], &now[expected + 40], 40 * regions) == 0);
                }
            }
        }
    } catch (const program_ended&) {
        const bool host_store_ended_the_program = true;
        FUZZ_CHECK(!host_store_ended_the_program);
    }
    FUZZ_CHECK(table().offset == 0 || table().offset == expected);
    if (!faulted) {
        FUZZ_CHECK(same_time(mtime_of("VUDIDU.EXE"), stamp));
        FUZZ_CHECK(!file_exists("VUDIDU.BAK"));
    }
    FUZZ_CHECK(open_descriptors() == descriptors);
    end_input();
    return 0;
}
