// DOVARIZ.HIS, the history of writes kept beside the host, and the two steps
// that every write takes with it: keeping the colours before the write, and
// recording what the write left.
#pragma once

#include <cstdint>
#include <string>

#include "host/history.h"
#include "host/host.h"
#include "host/host_io.h"

constexpr const char* history_name = "DOVARIZ.HIS";

enum class history_found {
    none,    // there is no DOVARIZ.HIS
    usable,  // it is whole and belongs to this host
    damaged, // it is not a whole history (or not a plain file)
    foreign, // it is whole but belongs to another host (another table)
};

// The owner that a history of the host open at `handle` must name. False
// when the lead record cannot be read.
bool history_owner_of(const host_table& table, int handle, history_owner& owner);

// Reads DOVARIZ.HIS from the current directory (the host's).
history_found load_history(const history_owner& owner, history& h);
// Replaces DOVARIZ.HIS by `h` in one step.
replace_result save_history(const history& h);
// Why a history cannot be used, in one line; "" when it can.
std::string history_refusal(history_found found);
// The same followed by "  Nothing was written." and the line end.
const char* history_refusal_note(history_found found);

// Before a write (under the host's lock): the history loaded, or begun, with
// `before` (what the host holds) kept in it and on the disk. A history that
// does not belong to this host or is damaged is moved aside to a free name
// DOVARIZ.HI1 .. HI9 (a note says so) and a new one begun. False when the
// colours before the write could not be kept: then nothing may be written
// (the outcome's note says why). *begun tells whether DOVARIZ.HIS was made
// by this call (there was none, or it was moved aside).
bool history_before_write(const host_table& table, int host, const uint8_t* before, history& h,
                          bool* begun);
// After a verified write that left the host holding `after`: recorded as a
// write of `kind` (an undo: the state before the current one is current
// now). False when DOVARIZ.HIS could not be saved.
bool history_after_write(history& h, const uint8_t* after, write_kind kind);

// The history's part in one write: what wrote it, the history as kept before
// the write (by the transaction, between the backup and the first byte
// written), and the colours the host holds after it.
struct history_step {
    write_kind kind = write_kind::editor;
    history past;
    bool begun = false; // DOVARIZ.HIS was made by this write
    bool kept = false;  // the colours before the write are in it
    uint8_t after[block_size] = {};
};
// Records the write once the host holds its colours; true also when the
// transaction kept no history. False when DOVARIZ.HIS could not be saved.
bool finish_history(history_step& step);

// A line about the history that the program prints once the terminal is the
// user's again (a history moved aside); empty when there is none. Taking it
// clears it.
std::string take_history_note();

// The history of the host (found as every operation finds it) and the
// colours it holds now (160 bytes). none when the host has no history yet;
// damaged also when the host or its table cannot be read (then *host_found
// is false).
history_found read_host_history(host_table& table, history& h, uint8_t* block_now,
                                bool* host_found);
