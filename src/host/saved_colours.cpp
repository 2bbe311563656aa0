// DOVARIZ.CLR: the region byte and the host's colour block after the last
// write, so that the colours can be put into a reinstalled host.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"
#include "host/saved_check.h"

namespace {

constexpr long saved_size = 1 + block_size;
constexpr const char* saved_name = "DOVARIZ.CLR";
constexpr const char* saved_temporary = "DOVARIZ.CL~";
constexpr int saved_mode = 0666; // as any new file: the umask decides

// The runs of records a restore writes: only those the host has, and none
// saved as zeros (the missing fourth record of a three-region host). A record
// that does not lie wholly within the file is left out, so that a table near
// the end of the file never makes the host grow.
struct record_run {
    int first, end; // records first .. end - 1, 0 = B&W
};
int restore_runs(const uint8_t* block, const host_table& table, int64_t host_size,
                 record_run* runs) {
    const int64_t whole_records = (host_size - block_offset(table.offset)) / record_size;
    const int regions = static_cast<int>(std::clamp<int64_t>(whole_records, 0, table.regions()));
    int count = 0;
    for (int first = 0; first < regions;) {
        if (unsaved_record(block + record_size * first)) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < regions && !unsaved_record(block + record_size * end))
            ++end;
        runs[count++] = {first, end};
        first = end;
    }
    return count;
}

// Writes the runs of `block` into the host; 0, 2 seek failed or 3 short write.
int write_runs(int host, int64_t table, const uint8_t* block, const record_run* runs, int count) {
    for (int i = 0; i < count; ++i) {
        int64_t at = block_offset(table) + record_size * runs[i].first;
        long length = record_size * (runs[i].end - runs[i].first);
        if (dos_seek(host, at, SEEK_SET) != at) return 2;
        if (write_full(host, block + record_size * runs[i].first, length) != length) return 3;
    }
    return 0;
}

} // namespace

host_result save_colour_file(host_table& table, region r, const region_record& record) {
    const table_lookup found = find_table(table);
    if (!found.found()) return host_result::unavailable;

    // Everything is read from the host before DOVARIZ.CLR is touched. A host
    // with three regions has no fourth record; zeros stand for it, so that the
    // bytes after its table never reach another host.
    uint8_t saved[saved_size] = {};
    uint8_t* block = saved + 1;
    const long regions_size = record_size * table.regions();
    {
        host_file host(dos_open_read("VUDIDU.EXE"));
        if (!host.ok()) {
            std::fputs("Cannot open VUDIDU.EXE.\n", stderr);
            return host_result::unavailable;
        }
        const int64_t at = block_offset(found.offset);
        if (dos_seek(host.get(), at, SEEK_SET) != at) return host_result::not_placed;
        if (read_full(host.get(), block, regions_size) != regions_size)
            return host_result::short_transfer;
    }
    if (block_place(r) + record_size <= regions_size)
        std::memcpy(block + block_place(r), record.data(), record_size);
    saved[0] = static_cast<uint8_t>(record_index(r));

    // A new file renamed over the old one: should the write fail, the colours
    // saved before stay whole.
    int result = replace_file(saved_name, saved_temporary, saved_mode, [&](int file) {
        return write_full(file, saved, saved_size) == saved_size;
    });
    return result == 0 ? host_result::done : host_result::unavailable;
}

int restore_colors(host_table& table, restore_report& report) {
    signal_hold hold;

    // The whole saved file is read and checked before the host is opened.
    uint8_t saved[saved_size];
    long saved_length = -1;
    {
        host_file file(dos_open_read(saved_name));
        if (file.ok()) saved_length = read_full(file.get(), saved, saved_size);
    }
    report.verdict = check_saved_colours(saved, saved_length);
    if (report.verdict.fault != saved_fault::none) return 1;
    report.saved_region = saved[0];
    const uint8_t* block = saved + 1;

    // The host's directory entry tells how many records it has.
    if (!find_table(table).found()) return 1;
    // What the records hold now, to put back should the restore fail half-way.
    host_file reader(dos_open_read("VUDIDU.EXE"));
    dos_identity reading, writing;
    if (!reader.ok() || dos_identify(reader.get(), &reading) != 0) return 1;
    if (!reading.same_file(table.identity)) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return 1;
    }
    record_run runs[4];
    const int count = restore_runs(block, table, reading.size, runs);
    if (count == 0) {
        report.verdict.fault = saved_fault::nothing_fits;
        return 1;
    }
    uint8_t before[block_size];
    const long span = record_size * runs[count - 1].end;
    if (!read_at(reader.get(), block_offset(table.offset), before, span)) return 3;
    reader.close();

    host_file host(dos_open_write("VUDIDU.EXE"));
    if (!host.ok()) return 1;
    if (dos_identify(host.get(), &writing) != 0 || !writing.same_file(reading)) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return 1;
    }
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) return 1;

    int result = write_runs(host.get(), table.offset, block, runs, count);
    if (result == 0 && dos_setftime(host.get(), &stamp) != 0) {
        note_failure("The date of VUDIDU.EXE could not be set back.\n");
        result = 1;
    }
    if (result == 0 && dos_fsync(host.get()) != 0) result = 3;
    if (result != 0) {
        // The host keeps its bytes and its stamp, also when a write went wrong half-way.
        bool back = write_runs(host.get(), table.offset, before, runs, count) == 0 &&
                    dos_setftime(host.get(), &stamp) == 0 && dos_fsync(host.get()) == 0;
        if (!back) note_failure("VUDIDU.EXE could not be put back; it may be partly restored.\n");
        return result;
    }
    outcome().host_new = host.close() == 0;
    return outcome().host_new ? 0 : 3;
}
