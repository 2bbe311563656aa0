// Finding VUDIDU.EXE, here or along PATH, and its colour table by signature.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "find/find.h"
#include "scan/signature_scan.h"

namespace {

// The first candidate of the block at `start`: a lead record cannot begin
// before the file.
int64_t first_candidate(int64_t start) {
    return std::max<int64_t>(0, signature_lead_byte - start);
}

// The lead record's offset of a match at `candidate` in the block at `start`,
// or -1 for none.
int64_t scan_block(const uint8_t* block, int64_t length, int64_t start,
                   signature_bitmaps& bitmaps) {
    int64_t candidate = scan_signature(block, length, first_candidate(start), bitmaps);
    return candidate < 0 ? -1 : start + candidate - signature_lead_byte;
}

// Blocks are read in runs of this many with one seek, each run front to back
// and the runs from the end of the file backwards. The result is that of a
// search block by block from the end: within a run, the match of the block
// nearest the end wins, at its lowest position. Fewer seeks and a forward
// read make the search cost little more than reading the file.
constexpr int run_blocks = 32;

// What one search holds, whatever the host's size: a block and its bitmaps.
struct search_space {
    alignas(64) uint8_t block[search_block]; // the kernel copies fastest to whole cache lines
    signature_bitmaps bitmaps;
};

// Searches the blocks that start at first, first + one block, ... last, in
// that order: done (`match` the table's offset or -1), not_placed (a seek
// failed) or short_transfer (a read error).
host_result search_run_forward(dos_files& files, int handle, int64_t first, int64_t last,
                               search_space& space, int64_t* match) {
    *match = -1;
    if (files.seek(handle, first, SEEK_SET) != first) return host_result::not_placed;
    for (int64_t start = first; start <= last; start += search_block) {
        int64_t length = read_full(files, handle, space.block, search_block);
        if (length < 0) return host_result::short_transfer;
        int64_t found = scan_block(space.block, length, start, space.bitmaps);
        if (found >= 0) *match = found;
    }
    return host_result::done;
}

// The same run block by block from its end, stopping at the first match: a
// read error then counts only where the search reaches it.
host_result search_run_backward(dos_files& files, int handle, int64_t first, int64_t last,
                                search_space& space, int64_t* match) {
    *match = -1;
    for (int64_t start = last; start >= first; start -= search_block) {
        if (files.seek(handle, start, SEEK_SET) != start) return host_result::not_placed;
        int64_t length = read_full(files, handle, space.block, search_block);
        if (length < 0) return host_result::short_transfer;
        *match = scan_block(space.block, length, start, space.bitmaps);
        if (*match >= 0) return host_result::done;
    }
    return host_result::done;
}

// The lowest offset taken for a table: one in the first ten bytes of a file
// is no usable table.
constexpr int64_t first_usable_table = 10;

} // namespace

const char* host_name(const host_table& table) {
    return table.entry.name[0] ? table.entry.name : "VUDIDU.EXE";
}

host_result find_vudidu(host_store& store) {
    host_table& table = store.table;
    dos_files& files = store.files;
    if (files.findfirst("VUDIDU.EXE", &table.entry) == 0) return host_result::done;

    std::string found;
    if (files.searchpath("vudidu.exe", found) != 0) return host_result::unavailable;
    // Cut "\VUDIDU.EXE" off; a root leaves just the drive and colon.
    const size_t name_length = std::strlen("\\VUDIDU.EXE");
    if (found.size() < name_length) return host_result::unavailable;
    std::string dir = found.substr(0, found.size() - name_length);
    // The name as found: another entry that differs only in case (a FIFO
    // called VUDIDU.EXE beside vudidu.exe) is not the file found.
    const std::string name = found.substr(found.size() - name_length + 1);
    // A root is entered as "C:\\" once "C:" alone fails; a directory that
    // is entered is not entered again.
    bool entered = files.chdir(dir.c_str()) == 0;
    if (!entered && dir.size() < 3) {
        dir += "\\";
        entered = files.chdir(dir.c_str()) == 0;
    }
    if (!entered) return host_result::not_placed;
    files.setdisk(dir[0] - 'A');
    if (files.findfirst(name.c_str(), &table.entry) != 0) table.entry = dos_dirent{};
    return host_result::done;
}

table_lookup table_in_file(dos_files& files, store_log& log, int handle, int64_t file_size,
                           const char* name) {
    // Blocks tile the file backwards from its end; the last one is a record
    // short, so that the lead record of a table may begin just before a block.
    // The stretch before the first whole block is never searched.
    auto space = std::make_unique<search_space>();
    const int64_t run_span = int64_t{search_block} * run_blocks;
    for (int64_t last = file_size - search_block + record_size; last >= 0; last -= run_span) {
        int64_t first = last - run_span + search_block;
        if (first < 0) first = last % search_block;
        int64_t match = -1;
        host_result searched_run = search_run_forward(files, handle, first, last, *space, &match);
        if (searched_run == host_result::short_transfer)
            searched_run = search_run_backward(files, handle, first, last, *space, &match);
        if (failed(searched_run)) {
            const std::string step =
                (searched_run == host_result::not_placed ? "Seeking in " : "Reading ") +
                std::string(name);
            log.note_cause(step.c_str());
            return {searched_run};
        }
        if (match < 0) continue;
        // A table in the first ten bytes is no usable table: not taken.
        if (match < first_usable_table) return {};
        return {host_result::done, match};
    }
    return {};
}

table_lookup find_offset(host_store& store) {
    host_table& table = store.table;
    store_log& log = store.log;
    dos_files& files = store.files;
    if (table.offset != 0) return {host_result::done, table.offset};

    host_file host(files, files.open_read(host_name(table)));
    if (!host.ok()) {
        if (failed(find_vudidu(store))) return {};
        host.reset(files.open_read(host_name(table)));
        if (!host.ok()) {
            log.note_cause("Opening VUDIDU.EXE");
            return {};
        }
    }
    int64_t file_size = files.seek(host.get(), 0, SEEK_END);
    if (file_size < 0) {
        log.note_cause("Seeking in VUDIDU.EXE");
        return {host_result::not_placed};
    }
    // The file searched is the one a write may later patch: what identifies it.
    dos_identity searched;
    if (files.identify(host.get(), &searched) != 0 || file_size > largest_host) return {};

    const table_lookup found = table_in_file(files, log, host.get(), file_size, "VUDIDU.EXE");
    if (found.found()) {
        table.offset = found.offset;
        table.identity = searched;
    }
    return found;
}

bool same_host(dos_files& files, const host_table& table, int handle) {
    dos_identity now;
    if (files.identify(handle, &now) != 0 || !now.same_file(table.identity) ||
        now.size != table.identity.size)
        return false;
    uint8_t lead[lead_bytes_tested];
    return read_at(files, handle, table.offset, lead, sizeof lead) && table_signature(lead);
}
