// The host executable store: finding VUDIDU.EXE and its colour table, reading
// and writing one region record with backup, verification and roll-back, and
// the saved-colours file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

constexpr int search_block = 30720; // bytes of the host held while searching or copying

// A DOS file holds at most 4 GiB - 1 bytes; a larger "host" is refused, so
// that no offset or size ever needs more than the 32 bits of a directory entry.
constexpr int64_t largest_host = 0xFFFFFFFFLL;

extern int64_t Goffset;         // file offset of the colour table's lead record; 0 = not found yet
extern dos_dirent info;         // the host's directory entry (size, date, time)
extern int16_t version;         // host version class: 4, 3 or 2
extern dos_identity table_host; // the file the table was found in, as it was then

int find_vudidu();
int64_t find_offset();
// find_vudidu, then find_offset: the table's offset (10 or more), or the
// failure code of the first that failed (1 to 9).
int64_t find_table();
int get_info(long* size, char* date, char* time, long* offset);

int vudidu_colors(uint8_t* record);
int get_colors();
int verify_changes(const uint8_t* record);
int write_changes(char write_mode);

// One region record to write: where it goes and its bytes.
struct record_change {
    int region; // 1 B&W .. 4 Color2
    uint8_t bytes[40];
};
// Writes `count` records into the host as one transaction, under the lock,
// after putting back what a write that did not finish left, with VUDIDU.BAK
// and DOVARIZ.JNL around it when `with_backup`: every record or none. The
// saved colours are the caller's. 0 written, else write_changes's codes;
// last_write() tells the rest.
int write_records(const record_change* changes, int count, bool with_backup);

int backup();
int delete_backup();
int save_colors(const uint8_t* record);
// With `step`, the restore keeps the history as every write does.
struct history_step;
int restore_colors(history_step* step = nullptr);

// How the last write_changes ended, beyond its result.
struct write_outcome {
    bool host_new = false;          // the host holds the new colours, flushed
    bool complete = false;          // and every step after that was done too
    const char* note = nullptr;     // the first line naming what went wrong, or nullptr
    std::vector<const char*> notes; // every such line, that one first
    std::string cause;              // the step that failed and why, as a line, or empty
};
const write_outcome& last_write();
// The exit status that tells the outcome: 0 done; 1 the host is as it was
// (or, after a failed roll-back, as the note says); 2 the host holds the new
// colours but a step after the write failed.
int write_status(int result);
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
extern int lock_wait_ms;
constexpr int usual_lock_wait_ms = 10000;

// The lines the host store kept for the user (see tell_user), taken: for
// the app to print once the terminal is the user's again.
std::string take_user_lines();

void reset_host_state();
