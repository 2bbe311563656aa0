// Finding VUDIDU.EXE, here or along PATH, and its colour table by signature.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/host_io.h"

namespace {

// The bytes of the table's first four records that identify it, relative to
// byte 6 of the lead record: each must be 0, or must not be 0.
struct signature_byte {
    int at;
    bool zero;
};
constexpr signature_byte signature[] = {
    {0, true},   {1, true},    {4, false},  {24, true},  {25, true}, // lead record
    {40, true},  {43, false},  {64, true},  {65, true},              // region 1
    {80, true},  {83, false},  {104, true}, {105, true},             // region 2
    {120, true}, {123, false}, {144, true}, {145, true},             // region 3
};
constexpr int signature_span = 146; // bytes from byte 6 of the lead record to the last tested
constexpr int lead_byte = 6;        // the first tested byte's place in the lead record

bool matches(const uint8_t* at) {
    for (const auto& b : signature)
        if ((at[b.at] == 0) != b.zero) return false;
    return true;
}

// The first byte at or after `at` that is not 0, or `end`.
const uint8_t* end_of_zeros(const uint8_t* at, const uint8_t* end) {
    for (uint64_t word; end - at >= 8; at += 8) {
        std::memcpy(&word, at, 8);
        if (word != 0) break;
    }
    while (at < end && *at == 0)
        ++at;
    return at;
}

// The lowest candidate in the block whose whole signature lies in it, or -1.
// A candidate begins with two zero bytes and has a non-zero byte 4 places on
// (the lead record's byte 10), so in a run of zeros only its last places can
// be one: the scan jumps from run to run.
long scan_block(const uint8_t* block, long length, long block_start) {
    if (length < signature_span) return -1;
    const uint8_t* last = block + length - signature_span; // the last candidate
    const uint8_t* data_end = block + length;
    for (const uint8_t* at = block; at <= last;) {
        at = static_cast<const uint8_t*>(std::memchr(at, 0, last - at + 1));
        if (!at) break;
        const uint8_t* run_end = end_of_zeros(at, data_end);
        for (const uint8_t* c = std::max(at, run_end - 4); c < run_end - 1 && c <= last; ++c) {
            // A lead record cannot begin before the file.
            if (block_start + (c - block) - lead_byte < 0) continue;
            if (matches(c)) return c - block;
        }
        at = run_end;
    }
    return -1;
}

// Blocks are read in runs of this many with one seek, each run front to back
// and the runs from the end of the file backwards. The result is that of a
// search block by block from the end: within a run, the match of the block
// nearest the end wins, at its lowest position. Fewer seeks and a forward
// read make the search cost little more than reading the file.
constexpr int run_blocks = 32;

// The lead record's offset in a match at `candidate` of the block at `start`.
long lead_offset(long start, long candidate) {
    return start + candidate - lead_byte;
}

// Searches the blocks that start at first, first + one block, ... last, in
// that order. 0 read (`match` the table's offset or -1); 2 seek failed; 3 read error.
int search_run_forward(int handle, long first, long last, uint8_t* block, long* match) {
    *match = -1;
    if (dos_seek(handle, first, SEEK_SET) != first) return 2;
    for (long start = first; start <= last; start += search_block) {
        long length = read_full(handle, block, search_block);
        if (length < 0) return 3;
        long candidate = scan_block(block, length, start);
        if (candidate >= 0) *match = lead_offset(start, candidate);
    }
    return 0;
}

// The same run block by block from its end, stopping at the first match: a
// read error then counts only where the search reaches it.
int search_run_backward(int handle, long first, long last, uint8_t* block, long* match) {
    *match = -1;
    for (long start = last; start >= first; start -= search_block) {
        if (dos_seek(handle, start, SEEK_SET) != start) return 2;
        long length = read_full(handle, block, search_block);
        if (length < 0) return 3;
        long candidate = scan_block(block, length, start);
        if (candidate >= 0) {
            *match = lead_offset(start, candidate);
            return 0;
        }
    }
    return 0;
}

constexpr int no_table = 1; // the search found no table: like a host that cannot be read

} // namespace

bool table_signature(const uint8_t* lead_record) {
    return matches(lead_record + lead_byte);
}

int find_vudidu() {
    if (dos_findfirst("VUDIDU.EXE", &info) == 0) return 0;

    std::string found;
    if (dos_searchpath("vudidu.exe", found) != 0) return 1;
    // Cut "\VUDIDU.EXE" off; a root leaves just the drive and colon.
    const size_t name_length = std::strlen("\\VUDIDU.EXE");
    if (found.size() < name_length) return 1;
    std::string dir = found.substr(0, found.size() - name_length);
    if (dos_chdir(dir.c_str()) != 0 && dir.size() < 3) dir += "\\";
    if (dos_chdir(dir.c_str()) != 0) return 2;
    dos_setdisk(dir[0] - 'A');
    dos_findfirst("VUDIDU.EXE", &info);
    return 0;
}

int64_t find_offset() {
    if (Goffset != 0) return Goffset;

    host_file host(dos_open_read("VUDIDU.EXE"));
    if (!host.ok()) {
        if (find_vudidu() != 0) return 1;
        host.reset(dos_open_read("VUDIDU.EXE"));
        if (!host.ok()) return 1;
    }
    long file_size = dos_seek(host.get(), 0, SEEK_END);
    if (file_size < 0) return 2;
    // The file searched is the one a write may later patch: what identifies it.
    dos_identity searched;
    if (dos_identify(host.get(), &searched) != 0 || file_size > largest_host) return no_table;

    // Blocks tile the file backwards from its end; the last one is 40 bytes
    // short, so that the lead record of a table may begin just before a block.
    // The stretch before the first whole block is never searched.
    auto block = std::make_unique<uint8_t[]>(search_block);
    const long run_span = static_cast<long>(search_block) * run_blocks;
    for (long last = file_size - search_block + 40; last >= 0; last -= run_span) {
        long first = last - run_span + search_block;
        while (first < 0)
            first += search_block;
        long match = -1;
        int result = search_run_forward(host.get(), first, last, block.get(), &match);
        if (result == 3) result = search_run_backward(host.get(), first, last, block.get(), &match);
        if (result != 0) return result;
        if (match >= 0) {
            // A table in the first ten bytes is no usable table (callers take 9
            // or less for a failure, and 0 would read as success): not remembered.
            if (match <= 9) return no_table;
            Goffset = match;
            table_host = searched;
            return Goffset;
        }
    }
    return no_table;
}

int64_t find_table() {
    int found = find_vudidu();
    if (found != 0) return found;
    return find_offset();
}

int get_info(long* size, char* date, char* time, long* offset) {
    if (find_vudidu() != 0) return 1;
    int64_t found = find_offset();
    *offset = found;
    if (found <= 9) return 1;
    *size = info.size;
    std::snprintf(date, 11, "%u/%u/%u", (info.date >> 5) & 15u, info.date & 31u,
                  80u + (info.date >> 9));
    std::snprintf(time, 9, "%u:%u", info.time >> 11, (info.time >> 5) & 63u);
    return 0;
}
