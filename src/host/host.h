// The host executable store as the screens and the app see it: reading the
// host's records, every write (each one durable/transaction.h's transaction),
// and the program's own files beside the host (the saved colours here, the
// history in host/history_file.h). Every operation takes the run's store (the host
// table it works on, and what it tells), and the region and record it reads
// or writes.
#pragma once

#include <cstdint>
#include <string>

#include "colour/colour.h"
#include "colour/region.h"
#include "colour/session.h"
#include "dos/dos.h"
#include "durable/durable.h"
#include "find/store.h"
#include "formats/formats.h"

// The lines that end the program when the host's region cannot be read and
// when a write failed; each ends its line.
inline constexpr const char* region_unreadable_line =
    "Fatal Error!  Can not find or open VUDIDU.EXE.\n";
inline constexpr const char* write_failed_line = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";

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
host_result read_edited_region(host_store& store, session& s, region_record& as_read, colours& now);
host_result verify_changes(host_store& store, region r, const region_record& record);
// One write as a transaction; `mode` with or without the backup copy. Every
// write returns its report (find/store.h): its result and outcome.
write_report write_changes(host_store& store, region r, const region_record& record,
                           write_mode mode);
// What a restore found in DOVARIZ.CLR: its verdict and its region byte.
struct restore_report {
    saved_verdict verdict;
    int saved_region = 0;
    const char* refused = nullptr; // DOVARIZ.CLR not used (a link, another user's): why
    bool unchanged = false;        // the host holds the saved colours already: nothing was written
};
// The saved colours back into the host, as one transaction.
write_report restore_changes(host_store& store, restore_report& report);

// The program's own files beside the host.
// How saving DOVARIZ.CLR ended: done, or the step that failed; when done,
// whether the disk confirmed it (a file in place whose directory could not be
// flushed may still be lost).
struct saved_file_result {
    host_result result = host_result::done;
    bool confirmed = true;
    const char* refused = nullptr; // another user's file in the way: the line that says so
};
// DOVARIZ.CLR saved with `record` as region r.
saved_file_result save_colour_file(host_store& store, region r, const region_record& record);
// The records of DOVARIZ.CLR that a restore writes into the host the store
// found (at most four): their count, 0 when there are none (the report says
// why: a verdict, or a refusal).
int restore_changes_of(host_store& store, restore_report& report, record_change* changes);
