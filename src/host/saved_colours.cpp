// DOVARIZ.CLR: the region byte and the host's colour block after the last
// write, so that the colours can be put into a reinstalled host.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"
#include "host/saved_check.h"

namespace {

constexpr long saved_size = 1 + block_size;

bool all_zero(const uint8_t* record) {
    for (int i = 0; i < record_size; ++i)
        if (record[i] != 0) return false;
    return true;
}

} // namespace

int save_colors(const uint8_t* record) {
    if (find_vudidu() != 0) return 1;
    int32_t table = find_offset();
    if (table <= 9) return 1;

    // Everything is read from the host before DOVARIZ.CLR is touched. A host
    // with three regions has no fourth record; zeros stand for it, so that the
    // bytes after its table never reach another host.
    uint8_t block[block_size] = {};
    const long regions_size = record_size * host_region_count();
    {
        host_file host(dos_open_read("VUDIDU.EXE"));
        if (!host.ok()) {
            std::fputs("Cannot open VUDIDU.EXE.\n", stderr);
            return 1;
        }
        long at = table + 40L;
        if (dos_seek(host.get(), at, SEEK_SET) != at) return 2;
        if (read_full(host.get(), block, regions_size) != regions_size) return 3;
    }
    if (color_flag >= 1 && color_flag * record_size <= regions_size)
        std::memcpy(block + record_size * (color_flag - 1), record, record_size);

    host_file saved(dos_create("DOVARIZ.CLR"));
    if (!saved.ok()) return 1;
    const uint8_t region = static_cast<uint8_t>(color_flag);
    if (write_full(saved.get(), &region, 1) != 1) return 1;
    if (write_full(saved.get(), block, block_size) != block_size) return 1;
    return saved.close() == 0 ? 0 : 1;
}

int restore_colors() {
    signal_hold hold;

    // The whole saved file is read and checked before the host is opened.
    uint8_t saved[saved_size];
    long saved_length = -1;
    {
        host_file file(dos_open_read("DOVARIZ.CLR"));
        if (file.ok()) saved_length = read_full(file.get(), saved, saved_size);
    }
    restore_verdict = check_saved_colours(saved, saved_length);
    if (restore_verdict.fault != saved_fault::none) return 1;
    color_flag = saved[0];
    const uint8_t* block = saved + 1;

    // The host's directory entry tells how many records it has.
    if (find_vudidu() != 0) return 1;
    int32_t table = find_offset();
    if (table <= 9) return 1;
    host_file host(dos_open_write("VUDIDU.EXE"));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    bool have_stamp = dos_getftime(host.get(), &stamp) == 0;

    // Only the records this host has, and none that were saved as zeros (the
    // missing fourth record of a three-region host): runs of records to write.
    // A record that does not lie wholly within the file is left out, so that a
    // table near the end of the file never makes the host grow.
    const long host_size = dos_seek(host.get(), 0, SEEK_END);
    if (host_size < 0) return 2;
    const long whole_records = (host_size - table - 40L) / record_size;
    const int regions = static_cast<int>(std::clamp<long>(whole_records, 0, host_region_count()));
    int result = 0;
    int written = 0;
    for (int first = 0; first < regions && result == 0;) {
        if (all_zero(block + record_size * first)) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < regions && !all_zero(block + record_size * end))
            ++end;
        long at = table + 40L + record_size * first;
        long length = record_size * (end - first);
        if (dos_seek(host.get(), at, SEEK_SET) != at)
            result = 2;
        else if (write_full(host.get(), block + record_size * first, length) != length)
            result = 3;
        written += end - first;
        first = end;
    }

    // The host keeps its stamp, also when a write went wrong half-way.
    if (have_stamp) dos_setftime(host.get(), &stamp);
    host.close();
    if (result == 0 && written == 0) {
        restore_verdict.fault = saved_fault::nothing_fits;
        return 1;
    }
    return result;
}
