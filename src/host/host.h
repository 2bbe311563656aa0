// The host executable store: finding VUDIDU.EXE and its colour table, reading
// and writing one region record with backup, verification and roll-back, and
// the saved-colours file. Every operation takes the run's store (the host
// table it works on, and what it tells), and the region and record it reads
// or writes.
#pragma once

#include <cstdint>
#include <string>

#include "colour/colour.h"
#include "colour/region.h"
#include "colour/session.h"
#include "dos/dos.h"
#include "host/saved_check.h"
#include "host/store.h"

// The lines that end the program when the host's region cannot be read and
// when a write failed; each ends its line.
inline constexpr const char* read_failure = "Fatal Error!  Can not find or open VUDIDU.EXE.\n";
inline constexpr const char* write_failure = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";

// Makes the host's directory current (here, or along PATH) and fills the entry.
host_result find_vudidu(host_store& store);
// The cached table, or the signature search of the host in the current directory.
table_lookup find_offset(host_store& store);
// find_vudidu, then find_offset.
table_lookup find_table(host_store& store);

// The info box's figures of the host.
struct host_info {
    int64_t size = 0;
    std::string date, time; // "m/d/yy" from 80, "h:m"
    int64_t offset = 0;
};
host_result get_info(host_store& store, host_info& info);

host_result read_region(host_store& store, region r, region_record& record);
// Reads the session's region into `as_read` and `now`; the session takes the
// host's version (a version found lower is never raised again).
host_result get_colors(host_store& store, session& s, region_record& as_read, colours& now);
host_result verify_changes(host_store& store, region r, const region_record& record);
// One write as a transaction; `mode` with or without the backup copy.
host_result write_changes(host_store& store, region r, const region_record& record,
                          write_mode mode);
// What a restore found in DOVARIZ.CLR: its verdict and its region byte.
struct restore_report {
    saved_verdict verdict;
    int saved_region = 0;
    const char* refused = nullptr; // DOVARIZ.CLR not used (a link, another user's): why
};
// The saved colours back into the host, as one transaction.
host_result restore_changes(host_store& store, restore_report& report);

// One region record to write: where it goes and its bytes.
struct record_change {
    region target;
    uint8_t bytes[record_size];
};
// Writes `count` records into the host as one transaction, under the lock,
// after putting back what a write that did not finish left, with VUDIDU.BAK
// and DOVARIZ.JNL around it when `with_backup`: every record or none. The
// saved colours are the caller's; the store's last_write() tells the rest.
host_result write_records(host_store& store, const record_change* changes, int count,
                          bool with_backup);

host_result backup(host_store& store);
// Removes VUDIDU.BAK: false when it could not be removed.
bool delete_backup(store_log& log);
