// What is known of the host, and how an operation of the store ends.
#pragma once

#include <cstdint>

#include "colour/colour.h"
#include "colour/region.h"
#include "dos/dos.h"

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
    unavailable = 1,     // not found, not openable, not verified, or changed meanwhile
    not_placed = 2,      // a directory change, a create or a seek failed
    short_transfer = 3,  // not enough space, or a short read or write
    stamp_lost = 4,      // the host's date could not be set back after its records
    not_flushed = 5,     // the host's records could not be flushed to the medium
    nothing_to_undo = 6, // the host holds the first colours of its history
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
