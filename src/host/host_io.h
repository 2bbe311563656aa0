// The store's helpers below its operations: a file handle that is always
// closed, whole reads and writes through the file services, holding the
// ending signals and the host's lock while a write is under way, looking at
// the host, putting back a write that did not finish, replacing a file of the
// program's own in one step, and copying a file.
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
// of the scope unless the store's end_hold keeps it to the program's end.
class host_lock {
  public:
    explicit host_lock(host_store& store);
    ~host_lock();
    host_lock(const host_lock&) = delete;
    host_lock& operator=(const host_lock&) = delete;
    // False when the lock could not be taken (the note says why).
    bool held() const { return held_; }
    // The locked host, open for reading.
    int handle() const;

  private:
    host_store& store_;
    bool held_ = false;
    bool owner_ = false;
};

// The file open at `handle` is still the one the table was found in, of the
// same size, and the signature still matches at the table's offset.
bool same_host(const host_table& table, int handle);
// The signature test of the table search, on the lead record's bytes (at
// least 152 of them).
bool table_signature(const uint8_t* lead_record);
// The colour table of the file open at `handle`, `file_size` bytes long, found
// by its signature as the host's is: its lead record's offset, or why there is
// none (a failed seek or read names `name` in its cause).
table_lookup table_in_file(store_log& log, int handle, int64_t file_size, const char* name);

// The name the host is opened by: the spelling find_vudidu found, so that
// the file opened is the file found.
const char* host_name(const host_table& table);

// Puts the host back from VUDIDU.BAK when DOVARIZ.JNL shows a write that did
// not finish (the host's directory current). Done when nothing was left, it
// was put back (one line said so), or the journal names more than a write
// changes and is not applied (one line says so); unavailable when the host
// could not be put back, its lock not taken, or the journal not surely
// removed after the put back (the command stops).
host_result recover_unfinished_write(host_store& store);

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
replace_result replace_file(store_log& log, const char* name, const char* temporary, int mode,
                            const std::function<bool(int handle)>& fill);

// Copies the whole file at `from` (from its start) to `to`; `hash`, when
// given, is continued over the bytes copied. The names are for the line that
// names a step that failed.
struct copy_ends {
    int from, to;
    const char *from_name, *to_name;
};
bool copy_file(store_log& log, const copy_ends& ends, content_hash* hash = nullptr);
// Makes VUDIDU.BAK a copy of the host open at `host`: done, or the step that
// failed. `hash` gets the hash of the copy's bytes and `size` its size.
host_result backup_of(store_log& log, int host, uint64_t* hash = nullptr, int64_t* size = nullptr);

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
