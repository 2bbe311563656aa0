// Reading a region's record from the host, and checking what was written.
#include <cstdio>
#include <cstring>

#include "find/find.h"
#include "host/host.h"

host_result read_region(host_store& store, region r, region_record& record) {
    dos_files& files = store.files;
    store_log& log = store.log;
    const table_lookup found = find_table(store);
    if (!found.found()) return host_result::unavailable;
    host_file host(files, files.open_read(host_name(store.table)));
    if (!host.ok()) {
        log.note_cause("Opening VUDIDU.EXE");
        log.tell_user(cannot_open_host_line);
        return host_result::unavailable;
    }
    const int64_t at = record_offset(found.offset, r);
    if (files.seek(host.get(), at, SEEK_SET) != at) return host_result::not_placed;
    if (read_full(files, host.get(), record.data(), record_size) != record_size)
        return host_result::short_transfer;
    return host_result::done;
}

host_result read_edited_region(host_store& store, session& s, region_record& as_read,
                               colours& now) {
    if (failed(read_region(store, s.edited, as_read))) return host_result::unavailable;
    const host_table& table = store.table;
    unpack_record(as_read.data(), now);
    if (table.version() < s.version) s.version = table.version();
    return host_result::done;
}

host_result verify_changes(host_store& store, region r, const region_record& record) {
    region_record written{};
    if (failed(read_region(store, r, written))) return host_result::unavailable;
    return written == record ? host_result::done : host_result::unavailable;
}

host_result get_info(host_store& store, host_info& info) {
    if (failed(find_vudidu(store))) return host_result::unavailable;
    if (failed(recover_unfinished_write(store))) return host_result::unavailable;
    const table_lookup found = find_offset(store);
    if (!found.found()) return host_result::unavailable;
    const dos_dirent& e = store.table.entry;
    char date[11], time[9];
    std::snprintf(date, sizeof date, "%u/%u/%u", (e.date >> 5) & 15u, e.date & 31u,
                  80u + (e.date >> 9));
    std::snprintf(time, sizeof time, "%u:%u", e.time >> 11, (e.time >> 5) & 63u);
    info = {e.size, date, time, found.offset};
    return host_result::done;
}
