// The editor driven by arbitrary key bytes over a small sample host.
//
// Input: one byte of set-up (bit 0: a version-3 host, bit 1: no backup), then
// the keys; once they run out every key reads Esc, which leaves the editor.
// Checks besides the sanitizers: the editor always ends; the host changes only
// on the keys that can write, only inside the region records it has, never in
// size or stamp; no backup is left; the saved colours match the host.
#include <cstring>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "dos/dos.h"
#include "editor/editor.h"
#include "harness.h"
#include "host/host.h"
#include "sample/sample_host.h"

namespace {

constexpr long table = 39000; // near the end of a 40000-byte host, in the last block

std::vector<uint8_t> sample_bytes(int version) {
    sample_host host;
    host.size = 40000;
    host.offset = table;
    host.version = version;
    return sample_host_bytes(host);
}

// Ctrl-Enter/Ctrl-J, Alt-O, Enter (on OK or on Yes), Alt-Y in the save dialog.
PLAIN_CODE bool can_write(uint8_t key) {
    return key == 10 || key == 24 || key == 13 || key == 21;
}

// What the writes may have changed: nothing unless a key that can write was
// read; whole region records the host has, no more of them than writes; the
// saved colours are the host's block after the last.
PLAIN_CODE void check_writes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                             int regions, int writes, const uint8_t* keys, size_t keys_read) {
    if (after != before) {
        bool write_key = false;
        for (size_t i = 0; i < keys_read; ++i)
            write_key = write_key || can_write(keys[i]);
        FUZZ_CHECK(write_key);
    }
    int changed_records = 0;
    for (int region = 1; region <= 4; ++region) {
        const long at = table + record_size * region;
        if (std::memcmp(&after[at], &before[at], record_size) == 0) continue;
        FUZZ_CHECK(region <= regions);
        ++changed_records;
    }
    FUZZ_CHECK(changed_records <= writes);
    const uint8_t *a = after.data(), *b = before.data();
    for (size_t i = 0, size = after.size(); i < size; ++i)
        if (a[i] != b[i]) FUZZ_CHECK(i >= table + 40 && i < table + 200);
    if (file_exists("DOVARIZ.CLR")) {
        FUZZ_CHECK(writes >= 1);
        const auto saved = read_file("DOVARIZ.CLR");
        FUZZ_CHECK(saved.size() == 161);
        FUZZ_CHECK(saved[0] >= 1 && saved[0] <= regions);
        FUZZ_CHECK(std::memcmp(&saved[1], &after[table + 40], 40 * regions) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    begin_input();
    // The host's bytes are made once per version; each input writes them afresh.
    const int version = data[0] & 1 ? 3 : 4;
    const int regions = version == 3 ? 3 : 4;
    static const std::vector<uint8_t> hosts[2] = {sample_bytes(3), sample_bytes(4)};
    const std::vector<uint8_t>& before = hosts[version - 3];
    FUZZ_CHECK(write_file_bytes("VUDIDU.EXE", before));
    FUZZ_CHECK(set_file_local_time("VUDIDU.EXE", 1993 - (4 - version), 5, 14, 15, 22, 0));
    const timespec stamp = mtime_of("VUDIDU.EXE");

    const uint8_t* keys = data + 1;
    const size_t key_count = size - 1;
    size_t next = 0;
    con::set_key_source([&] { return next < key_count ? keys[next++] : -1; });
    // Each write opens the host for writing once.
    int writes = 0;
    run_files().test_seams().fail = [&](dos_service service) {
        if (service == dos_service::open_write) ++writes;
        return false;
    };

    // The program's own start, with no argument or with "NOBACK".
    FUZZ_CHECK(run_dovariz(data[0] & 2 ? std::vector<std::string>{"NOBACK"}
                                       : std::vector<std::string>{}) == 0);

    const auto after = read_file("VUDIDU.EXE");
    FUZZ_CHECK(after.size() == before.size());
    FUZZ_CHECK(same_time(mtime_of("VUDIDU.EXE"), stamp));
    FUZZ_CHECK(!file_exists("VUDIDU.BAK"));
    check_writes(before, after, regions, writes, keys, next);
    end_input();
    return 0;
}
