// Small helpers of the host store: a file handle that is always closed, whole
// reads and writes through the file services, holding the ending signals and
// the host's lock while a write is under way, and replacing a file of the
// program's own in one step.
#pragma once

#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos.h"
#include "host/content_hash.h"
#include "host/host.h"

// Closes its handle when it goes out of scope, so that no way out of an
// operation leaks a descriptor.
class host_file {
  public:
    explicit host_file(int handle) : handle_(handle) {}
    ~host_file() { close(); }
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;

    // Closes the handle held and takes `handle` instead.
    void reset(int handle) {
        close();
        handle_ = handle;
    }
    bool ok() const { return handle_ >= 0; }
    int get() const { return handle_; }
    // 0 when the handle was closed cleanly (or was never open).
    int close() {
        if (handle_ < 0) return 0;
        int result = dos_close(handle_);
        handle_ = -1;
        return result;
    }

  private:
    int handle_;
};

// Reads until `count` bytes are in or the file ends; the bytes read, -1 on error.
long read_full(int handle, void* buffer, long count);
// Writes all `count` bytes unless the platform refuses; the bytes written, -1 on error.
long write_full(int handle, const void* buffer, long count);
// Reads `count` bytes at `offset`: true when all of them were there.
bool read_at(int handle, int64_t offset, void* buffer, long count);

// Holds every ending signal from construction to destruction; a signal that
// arrives meanwhile is acted on once the previous mask is back. Nests.
class signal_hold {
  public:
    signal_hold();
    ~signal_hold();
    signal_hold(const signal_hold&) = delete;
    signal_hold& operator=(const signal_hold&) = delete;

  private:
    sigset_t previous_;
};

// The advisory lock on VUDIDU.EXE for one transaction, taken on a read-only
// handle of the host that stays open while it is held (so that the other
// handles opened and closed meanwhile do not drop it). Released at the end
// of the scope unless hold_until_exit asked to keep it.
class host_lock {
  public:
    explicit host_lock(const host_table& table);
    ~host_lock();
    host_lock(const host_lock&) = delete;
    host_lock& operator=(const host_lock&) = delete;
    // False when the lock could not be taken (the note says why).
    bool held() const { return held_; }
    // The locked host, open for reading.
    int handle() const;

  private:
    bool held_ = false;
    bool owner_ = false;
};

// Lets go of the lock and the signals held to the end, and forgets the last
// outcome: for tests, which go on after such a path.
void release_transaction_holds();

// The file open at `handle` is still the one the table was found in, of the
// same size, and the signature still matches at the table's offset.
bool same_host(const host_table& table, int handle);
// The signature test of the table search, on the lead record's bytes (at
// least 152 of them).
bool table_signature(const uint8_t* lead_record);
// The colour table of the file open at `handle`, `file_size` bytes long, found
// by its signature as the host's is: its lead record's offset, or why there is
// none (a failed seek or read names `name` in its cause).
table_lookup table_in_file(int handle, int64_t file_size, const char* name);

// The last write's outcome, filled in as the transaction goes.
write_outcome& outcome();
// Notes a failure worth a line of its own, after those noted before; the
// first form puts it before them, for the line that matters most.
void note_failure(const char* text);
void note_failure_first(const char* text);
// The same for a line made for this write: the outcome keeps it.
void note_failure_text(std::string text);
// Notes the step that failed with the reason the platform gave (errno, read
// at once), unless a cause is noted already: "dovariz: `step` failed: reason.".
void note_cause(const char* step);
void note_cause_text(const std::string& line);

// The name the host is opened by: the spelling find_vudidu found, so that
// the file opened is the file found.
const char* host_name(const host_table& table);

// Lines for the user on standard error. One said while the editor holds the
// terminal waits until the terminal is given back; one kept to the end waits
// until the program ends (so that no later clearing of the screen hides it).
void tell_user(const char* line);
void tell_user_at_end(const std::string& line);
// The same, unless that line waits already: for what each look at the host
// finds again in one run.
void tell_user_at_end_once(const std::string& line);

// True while this process's own write transaction is under way: its journal
// is then no leftover.
bool transaction_running();
// Puts the host back from VUDIDU.BAK when DOVARIZ.JNL shows a write that did
// not finish (the host's directory current). Done when nothing was left, it
// was put back (one line said so), or the journal names more than a write
// changes and is not applied (one line says so); unavailable when the host
// could not be put back, its lock not taken, or the journal not surely
// removed after the put back (the command stops).
host_result recover_unfinished_write(host_table& table);

// The write transaction on the locked host whose table is at `table`: the
// records in place, with VUDIDU.BAK and DOVARIZ.JNL around them when
// `with_backup`, flushed and read back from the medium; a roll-back from the
// backup when any of it fails. With `step`, the colours before the write are
// kept in the history between the backup and the first byte written (the
// history's last part, once the saved colours are done, is the caller's:
// finish_history). Done, or the step that failed.
struct history_step;
host_result transact(const host_lock& lock, const host_table& table, const record_change* changes,
                     int count, bool with_backup, history_step* step = nullptr);
// The host's records as they stand (160 bytes); a record it does not have, or
// that does not lie wholly within the file, stays zeros.
bool read_block(const host_table& table, const host_lock& lock, uint8_t* block);

// Replaces the program's own file `name` in one step: `fill` writes the new
// content into a fresh file `temporary` in the same directory, created
// exclusively with `mode`, which is flushed and renamed over `name`, and the
// directory flushed. An entry at either name is never written through: a
// leftover temporary file is removed first, and a link at `name` is replaced,
// not followed. On a failure before `unconfirmed` the temporary file is gone
// and `name` is as it was.
enum class replace_result {
    done,
    blocked,     // an entry is in the way (a directory), or the file cannot be created
    not_written, // `fill` or a flush failed
    not_renamed, // the rename failed
    unconfirmed, // replaced, but the directory could not be flushed
};
replace_result replace_file(const char* name, const char* temporary, int mode,
                            const std::function<bool(int handle)>& fill);

// Copies the whole file at `from` (from its start) to `to`; `hash`, when
// given, is continued over the bytes copied. The names are for the line that
// names a step that failed.
struct copy_ends {
    int from, to;
    const char *from_name, *to_name;
};
bool copy_file(const copy_ends& ends, content_hash* hash = nullptr);
// Makes VUDIDU.BAK a copy of the host open at `host`: done, or the step that
// failed. `hash` gets the hash of the copy's bytes and `size` its size.
host_result backup_of(int host, uint64_t* hash = nullptr, int64_t* size = nullptr);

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
saved_file_result save_colour_file(host_table& table, region r, const region_record& record);
// The saved colours put back as one transaction: done, or the step that
// failed. With `step`, the restore keeps the history as every write does.
host_result restore_colors(host_table& table, restore_report& report, history_step* step = nullptr);
// The lock's wait, as set_lock_wait left it.
int lock_wait();
