// Whether the states of a history are as this program writes them, checked
// when they are used rather than when the file is read: a whole file (its
// check sum right) may still hold a state made elsewhere, and one such state
// stops an undo at it without making the rest of the history unusable.
// Pure: it looks only at the history given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/history.h"

// The regions (bits as in history_state::regions) whose records in state
// `index` differ from the state before it; none for the first state.
uint8_t regions_changed_by(const history& h, std::size_t index);

enum class state_fault {
    none,
    extra_record, // a record where the host has none (Color2 of a three-region host) is not zeros
    marks_differ, // its region bits are not the regions whose records it changed
    stray_bytes,  // a record an undo to it writes has something other than 0 in byte 6, 7, 30 or 31
    hides_table,  // a record an undo to it writes would hide the colour table
};

struct state_verdict {
    state_fault fault = state_fault::none;
    std::size_t state = 0; // the state at fault
    int region = 0;        // the region at fault (extra_record, stray_bytes, hides_table)
    int byte = 0;          // the byte at fault (stray_bytes, hides_table)
};

// What holds of state `index` by itself: its records only where the host has
// regions, its region bits those of the records it changed.
state_verdict check_state_shape(const history& h, std::size_t index);

// The records that an undo from the state after `index` back to it writes,
// those that differ between the two, checked as a restore checks saved
// colours.
state_verdict check_records_back_to(const history& h, std::size_t index);

// Whether an undo may go from the state after `index` back to it: neither
// state is out of shape, and every record it writes is one this program would
// write.
state_verdict check_undo_to(const history& h, std::size_t index);

// Why, in a few words ("byte 7 of Color2 is not 0"); empty for none.
std::string state_fault_text(const history& h, const state_verdict& v);
