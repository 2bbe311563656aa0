// DOVARIZ.HIS, the history of writes kept beside the host, and the two steps
// that every write takes with it: keeping the colours before the write, and
// recording what the write left.
#pragma once

#include <cstdint>
#include <string>

#include "durable/transaction.h"
#include "find/find.h"
#include "formats/history.h"
#include "formats/own_files.h"
#include "host/host.h"

constexpr const char* history_name = own_file::history;

// The line of a write whose history could not be saved once the host held it.
constexpr const char* history_not_saved_line =
    "VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n";

enum class history_found {
    none,            // there is no DOVARIZ.HIS
    usable,          // it is whole and belongs to this host
    damaged,         // its bytes were read, and are not a whole history
    foreign,         // it is whole but belongs to another host (another table)
    not_plain,       // a link (never followed), a device, a FIFO: not read
    strangers,       // another user's (neither the user's nor the host's owner's)
    unreadable,      // an error stopped the reading (the cause is noted)
    host_unreadable, // the host's lead record could not be read
};

// The owner that a history of the host open at `handle` must name. False
// when the lead record cannot be read.
bool history_owner_of(dos_files& files, const host_table& table, int handle, history_owner& owner);

// Reads DOVARIZ.HIS from the current directory (the host's), for the host
// open at `host`: only a plain file of the user or of the host's owner.
history_found load_history(dos_files& files, store_log& log, const host_table& table, int host,
                           history& h);
// Replaces DOVARIZ.HIS by `h` in one step.
replace_result save_history(dos_files& files, store_log& log, const history& h);
// Why a history cannot be used, in one line; "" when it can.
std::string history_refusal(history_found found);
// The same followed by "  Nothing was written." and the line end.
const char* history_refusal_note(history_found found);

struct history_step;
// Before a write (under the host's lock): the history loaded, or begun, with
// `before` (what the host holds) kept in it and on the disk, in step.past. A
// history whose bytes are not this host's history (damaged, another host's,
// or not a plain file) is moved aside to a free name DOVARIZ.HI1 .. HI9 (a
// note says so) and a new one begun. Another user's DOVARIZ.HIS or DOVARIZ.HI~
// is left as it is: the write goes on without a history (step.not_kept says
// why), except an undo, which is a step through the history. False when the
// colours before the write could not be kept: then nothing may be written
// (the outcome's note says why).
bool history_before_write(dos_files& files, store_log& log, const host_table& table, int host,
                          const uint8_t* before, history_step& step);
// After a verified write that left the host holding `after`: recorded as a
// write of `kind` (an undo: the state before the current one is current
// now). False when DOVARIZ.HIS could not be saved.
bool history_after_write(dos_files& files, store_log& log, history& h, const uint8_t* after,
                         write_kind kind);

// The history's part in one write: what wrote it, the history as kept before
// the write (by the transaction, between the backup and the first byte
// written), and the colours the host holds after it. The transaction keeps
// it at its step for the history.
struct history_step final : write_history {
    write_kind kind = write_kind::editor;
    history past;
    bool begun = false; // DOVARIZ.HIS was made by this write
    bool kept = false;  // the colours before the write are in it
    // Why the write keeps no history (another user's file in the way), for
    // the line told once the write is done; nullptr when it keeps one.
    const char* not_kept = nullptr;
    // Where a history that could not be used was moved, and why.
    std::string aside;
    history_found aside_why = history_found::none;
    uint8_t after[block_size] = {};

    bool keep(dos_files& files, store_log& log, const host_table& table, int host,
              const uint8_t* before, const uint8_t* colours_after) override;
    void forget(dos_files& files) override;
};
// Records the write once the host holds its colours; true also when the
// transaction kept no history (its line noted, when another user's file kept
// it from keeping one). False when DOVARIZ.HIS could not be saved.
bool finish_history(dos_files& files, store_log& log, history_step& step);

// The history of the host (found as every operation finds it) and the
// colours it holds now (160 bytes). none when the host has no history yet;
// damaged also when the host or its table cannot be read (then *host_found
// is false); unreadable with the cause in the store's last_write().cause.
history_found read_host_history(host_store& store, history& h, uint8_t* block_now,
                                bool* host_found);
