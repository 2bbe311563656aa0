// The host executable store: finding VUDIDU.EXE and its colour table, reading
// and writing one region record with backup, verification and roll-back, and
// the saved-colours file. Every operation takes the host table it works on,
// and the region and record it reads or writes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "colour/region.h"
#include "colour/session.h"
#include "dos/dos.h"
#include "host/saved_check.h"

// The lines that end the program when the host's region cannot be read and
// when a write failed; each ends its line.
extern const char* const read_failure;
extern const char* const write_failure;

constexpr int search_block = 30720; // bytes of the host held while searching

// A DOS file holds at most 4 GiB - 1 bytes; a larger "host" is refused, so
// that no offset or size ever needs more than the 32 bits of a directory entry.
constexpr int64_t largest_host = 0xFFFFFFFFLL;

// What is known of the host: its directory entry, and once found, where its
// colour table lies and which file it was found in. Found once per run.
struct host_table {
    int64_t offset = 0;    // file offset of the table's lead record; 0 = not found yet
    dos_dirent entry;      // the host's directory entry (size, date, time)
    dos_identity identity; // the file the table was found in, as it was then
    int version() const { return version_of_date(entry.date); }
    int regions() const { return region_count(version()); } // records it keeps: 3 or 4
};

// How an operation of the store ended: done, or the first step that failed.
enum class host_result {
    done = 0,
    unavailable = 1,    // not found, not openable, not verified, or changed meanwhile
    not_placed = 2,     // a directory change, a create or a seek failed
    short_transfer = 3, // not enough space, or a short read or write
};
constexpr bool failed(host_result r) {
    return r != host_result::done;
}

// The table's offset, or why there is none (a table in the first ten bytes
// of a file is never taken for one).
struct table_lookup {
    host_result result = host_result::unavailable;
    int64_t offset = 0;
    bool found() const { return result == host_result::done; }
};

// Makes the host's directory current (here, or along PATH) and fills the entry.
host_result find_vudidu(host_table& table);
// The cached table, or the signature search of the host in the current directory.
table_lookup find_offset(host_table& table);
// find_vudidu, then find_offset.
table_lookup find_table(host_table& table);

// The info box's figures of the host.
struct host_info {
    int64_t size = 0;
    std::string date, time; // "m/d/yy" from 80, "h:m"
    int64_t offset = 0;
};
host_result get_info(host_table& table, host_info& info);

host_result read_region(host_table& table, region r, region_record& record);
// Reads the session's region into `as_read` and `now`; the session takes the
// host's version (a version found lower is never raised again).
host_result get_colors(host_table& table, session& s, region_record& as_read, colours& now);
host_result verify_changes(host_table& table, region r, const region_record& record);
// One write as a transaction; `mode` with or without the backup copy.
host_result write_changes(host_table& table, region r, const region_record& record,
                          write_mode mode);
// What a restore found in DOVARIZ.CLR: its verdict and its region byte.
struct restore_report {
    saved_verdict verdict;
    int saved_region = 0;
    const char* refused = nullptr; // DOVARIZ.CLR not used (a link, another user's): why
    bool unchanged = false;        // the host holds the saved colours already: nothing was written
};
// The saved colours back into the host, as one transaction.
host_result restore_changes(host_table& table, restore_report& report);

// One region record to write: where it goes and its bytes.
struct record_change {
    region target;
    uint8_t bytes[record_size];
};
// Writes `count` records into the host as one transaction, under the lock,
// after putting back what a write that did not finish left, with VUDIDU.BAK
// and DOVARIZ.JNL around it when `with_backup`: every record or none. The
// saved colours are the caller's; last_write() tells the rest.
host_result write_records(host_table& table, const record_change* changes, int count,
                          bool with_backup);

host_result backup(host_table& table);
// Removes VUDIDU.BAK: false when it could not be removed.
bool delete_backup();

// How the last write_changes ended, beyond its result.
struct write_outcome {
    bool host_new = false;          // the host holds the new colours, flushed
    bool complete = false;          // and every step after that was done too
    const char* note = nullptr;     // the first line naming what went wrong, or nullptr
    std::vector<const char*> notes; // every such line, that one first
    std::deque<std::string> texts;  // lines made for this write, which notes point into
    std::string cause;              // the step that failed and why, as a line, or empty
};
const write_outcome& last_write();
// The exit status that tells the outcome: 0 done; 1 the host is as it was
// (or, after a failed roll-back, as the note says); 2 the host holds the new
// colours but a step after the write failed.
int write_status(host_result result);
// Until the program ends, ending signals wait and the host's lock is kept:
// for the paths that end right after their write, so that what they report
// is still true of the files when the program is gone.
void hold_until_exit();
// Lets go of what hold_until_exit holds, the last outcome kept: for a write
// after which the program goes on.
void release_hold();
// An ending signal arrived while held and waits.
bool ending_signal_waiting();

// How long a write waits for another instance's write to the same host, in
// milliseconds (tests shorten it).
constexpr int usual_lock_wait_ms = 10000;
void set_lock_wait(int milliseconds);

// The lines the host store kept for the user (see tell_user), taken: for
// the app to print once the terminal is the user's again.
std::string take_user_lines();

// Lets go of what the store holds for the rest of the run (the lock, the
// signals, the last outcome, the lock wait): for tests, which go on after
// a path that ends the program.
void reset_host_state();
