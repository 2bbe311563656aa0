// Checks that keep the host's colour table findable: a record that would hide
// it from the next run, and a saved-colours file that is not one this program
// wrote. Pure: they look only at the bytes given.
#pragma once

#include <cstdint>
#include <string>

#include "colour/region.h"

// True when writing `record` as region `r` would make the colour
// table unfindable. The table is found by records 1 to 3 having 0 in bytes 6,
// 30 and 31 and something other than 0 in byte 9 (the dialog boxes' inverse
// colours, so black on black there hides it); record 4 plays no part.
bool hides_table(const uint8_t* record, region r);

// True for a record of zeros: a region that was not saved (the fourth region
// of a three-region host), never written back.
bool unsaved_record(const uint8_t* record);

// Whether a record may be written as region `r` from a file of this
// program's (the saved colours, a state of the history): it must be one that
// this program would write itself.
enum class record_fault {
    none,
    stray_bytes, // something other than 0 in byte 6, 7, 30 or 31
    hides_table, // a record of region 1 to 3 that would hide the table
};
struct record_verdict {
    record_fault fault = record_fault::none;
    int byte = 0; // the byte at fault
};
record_verdict check_record(const uint8_t* record, region r);

// The record byte whose value a region record needs for the table to be found,
// and the colour field it belongs to, as the editor names it.
constexpr int table_key_byte = 9;
extern const char* const table_key_field; // "Dialog Boxes, Inverse"

enum class saved_fault {
    none,          // fine: the records in it may be written
    not_checked,   // the restore did not get as far as the file
    unreadable,    // no DOVARIZ.CLR, or it cannot be read
    too_short,     // fewer than 161 bytes
    bad_region,    // the region byte is not 1 to 4
    stray_bytes,   // a record has something other than 0 in byte 6, 7, 30 or 31
    hides_table,   // a record of region 1 to 3 would hide the table
    nothing_saved, // every record is zeros
    nothing_fits,  // the host has none of the records that the file holds
};

struct saved_verdict {
    saved_fault fault = saved_fault::not_checked;
    long length = 0; // bytes in the file (up to 161 are looked at)
    int region = 0;  // the region byte, or the region of the record at fault
    int byte = 0;    // the byte at fault within that record
};

// Checks the first `length` bytes of a DOVARIZ.CLR (length < 0: it could not
// be read). A record of zeros stands for a region that was not saved (the
// fourth region of a three-region host) and is never written; every other
// record is written, and must be one that this program would write itself.
saved_verdict check_saved_colours(const uint8_t* image, long length);

// One line saying why nothing was restored, in the program's words; empty for
// none and not_checked.
std::string saved_fault_text(const saved_verdict& verdict);
