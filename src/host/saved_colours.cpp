// DOVARIZ.CLR: the region byte and the host's colour block after the last
// write, so that the colours can be put into a reinstalled host.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour/colour.h"
#include "find/find.h"
#include "find/owner_rule.h"
#include "formats/own_files.h"
#include "formats/saved_check.h"
#include "host/host.h"

namespace {

constexpr const char* saved_name = own_file::saved_colours;
constexpr const char* saved_temporary = own_file::saved_colours_temporary;
constexpr int saved_mode = 0666; // as any new file: the umask decides

// Another user's file at the saved colours' name or its temporary one, and
// the line of a write that leaves it as it is.
constexpr struct {
    const char* name;
    const char* line;
} planted_saved_files[] = {
    {saved_name, "VUDIDU.EXE was written, but not saved in DOVARIZ.CLR: it belongs to another "
                 "user and is left as it is.\n"},
    {saved_temporary, "VUDIDU.EXE was written, but not saved in DOVARIZ.CLR: DOVARIZ.CL~ belongs "
                      "to another user and is left as it is.\n"},
};

// The regions a restore writes (bit n - 1: region n): only those the host
// has, and none saved as zeros (the missing fourth record of a three-region
// host). A record that does not lie wholly within the file is left out, so
// that a table near the end of the file never makes the host grow.
int restore_regions(const uint8_t* block, const host_table& table) {
    const int64_t whole_records = (table.identity.size - block_offset(table.offset)) / record_size;
    const int records = static_cast<int>(std::clamp<int64_t>(whole_records, 0, table.regions()));
    int regions = 0;
    for (int record = 0; record < records; ++record)
        if (!unsaved_record(block + record_size * record)) regions |= 1 << record;
    return regions;
}

} // namespace

saved_file_result save_colour_file(host_store& store, region r, const region_record& record) {
    dos_files& files = store.files;
    store_log& log = store.log;
    const host_table& table = store.table;
    const table_lookup found = find_table(store);
    if (!found.found()) return {host_result::unavailable};

    // Everything is read from the host before DOVARIZ.CLR is touched. A host
    // with three regions has no fourth record; zeros stand for it, so that the
    // bytes after its table never reach another host.
    uint8_t saved[saved_size] = {};
    uint8_t* block = saved + 1;
    const long regions_size = record_size * table.regions();
    dos_identity host_id;
    {
        host_file host(files, files.open_read(host_name(table)));
        if (!host.ok() || files.identify(host.get(), &host_id) != 0) {
            log.note_cause("Opening VUDIDU.EXE");
            log.tell_user(cannot_open_host_line);
            return {host_result::unavailable};
        }
        const int64_t at = block_offset(found.offset);
        if (files.seek(host.get(), at, SEEK_SET) != at) {
            log.note_cause("Seeking in VUDIDU.EXE");
            return {host_result::not_placed};
        }
        if (read_full(files, host.get(), block, regions_size) != regions_size) {
            log.note_cause("Reading VUDIDU.EXE");
            return {host_result::short_transfer};
        }
    }
    if (block_place(r) + record_size <= regions_size)
        std::memcpy(block + block_place(r), record.data(), record_size);
    saved[0] = static_cast<uint8_t>(record_index(r));

    // Another user's file in the way is left as it is, and the colours are
    // not saved: in a shared directory it could not be replaced anyway.
    for (const auto& planted : planted_saved_files)
        if (strangers_entry(files, planted.name, host_id))
            return {host_result::unavailable, true, planted.line};

    // A new file renamed over the old one: should the write fail, the colours
    // saved before stay whole.
    const replace_result replaced =
        replace_file(files, log, saved_name, saved_temporary, saved_mode, [&](int file) {
            return write_full(files, file, saved, saved_size) == saved_size;
        });
    if (replaced == replace_result::done) return {};
    // In place, but the directory not flushed.
    if (replaced == replace_result::unconfirmed) return {host_result::done, false};
    return {host_result::unavailable};
}

int restore_changes_of(host_store& store, restore_report& report, record_change* changes) {
    dos_files& files = store.files;
    store_log& log = store.log;
    const host_table& table = store.table;
    // The whole saved file is read and checked before the host is written;
    // only a plain file of the user or of the host's owner (the host as the
    // transaction found it) is read.
    uint8_t saved[saved_size];
    long saved_length = -1;
    {
        host_file file(files, -1);
        switch (open_own_file(log, saved_name, table.identity, file)) {
        case own_file_found::opened:
            saved_length = read_full(files, file.get(), saved, saved_size);
            if (saved_length < 0) log.note_cause("Reading DOVARIZ.CLR");
            break;
        case own_file_found::none:
        case own_file_found::not_plain:
            log.note_cause("Opening DOVARIZ.CLR");
            break;
        case own_file_found::unreadable:
            break; // its cause is noted
        case own_file_found::link:
            report.refused = "Nothing restored: DOVARIZ.CLR is a link, which DOVARIZ never "
                             "follows.\n";
            return 0;
        case own_file_found::strangers:
            report.refused = "Nothing restored: DOVARIZ.CLR belongs to another user, so it is "
                             "not used.\n";
            return 0;
        }
    }
    report.verdict = check_saved_colours(saved, saved_length);
    if (report.verdict.fault != saved_fault::none) return 0;
    report.saved_region = saved[0];
    const uint8_t* block = saved + 1;

    const int count = changes_of(table, block, restore_regions(block, table), changes);
    if (count == 0) report.verdict.fault = saved_fault::nothing_fits;
    return count;
}
