// The durable write: the host's lock, the ending signals held, VUDIDU.BAK,
// replacing a file of the program's own in one step, putting back a write
// that did not finish, and the write transaction itself (durable/transaction.h).
//
// This room sits below the program's own files (src/host: the history file,
// the saved colours, and every operation built on them): the transaction is
// handed the history's step as a write_history and the saved colours follow
// once it is done, so that the write knows nothing of those files' formats,
// while the history file and the saved colours use replace_file and the
// transaction from here. The names of the program's files and the rule of who
// owns them, which both sides need, lie lower still (formats/own_files.h,
// find/owner_rule.h).
#pragma once

#include <signal.h>

#include <cstdint>
#include <functional>

#include "colour/colour.h"
#include "colour/region.h"
#include "find/find.h"
#include "formats/content_hash.h"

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
replace_result replace_file(dos_files& files, store_log& log, const char* name,
                            const char* temporary, int mode,
                            const std::function<bool(int handle)>& fill);

// Copies the whole file at `from` (from its start) to `to`; `hash`, when
// given, is continued over the bytes copied. The names are for the line that
// names a step that failed.
struct copy_ends {
    int from, to;
    const char *from_name, *to_name;
};
bool copy_file(dos_files& files, store_log& log, const copy_ends& ends,
               content_hash* hash = nullptr);
// Makes VUDIDU.BAK a copy of the host open at `host`: done, or the step that
// failed. `hash` gets the hash of the copy's bytes and `size` its size.
host_result backup_of(dos_files& files, store_log& log, int host, uint64_t* hash = nullptr,
                      int64_t* size = nullptr);

// find_vudidu, then the host put back from a write that did not finish, then
// find_offset: the host found and whole.
table_lookup find_table(host_store& store);

// One region record to write: where it goes and its bytes.
struct record_change {
    region target;
    uint8_t bytes[record_size];
};
// The records of the colour block `block` (160 bytes) in the regions set in
// `regions` (bit n - 1: region n) that the table has, as changes in region
// order: their count.
int changes_of(const host_table& table, const uint8_t* block, int regions, record_change* changes);
// Writes `count` records into the host as one transaction, under the lock,
// after putting back what a write that did not finish left, with VUDIDU.BAK
// and DOVARIZ.JNL around it when `with_backup`: every record or none. The
// saved colours are the caller's; the store's last_write() tells the rest
// until the caller moves it into its write_report.
host_result write_records(host_store& store, const record_change* changes, int count,
                          bool with_backup);

host_result backup(host_store& store);
// Removes VUDIDU.BAK: false when it could not be removed.
bool delete_backup(dos_files& files, store_log& log);
