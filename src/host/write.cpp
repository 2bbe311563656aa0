// Writing region records into the host as one transaction: under the host's
// lock and with the ending signals held, the host checked to be the file
// whose table was found, a flushed backup and the journal that names it, the
// records written in place with the stamp kept and flushed, read back from
// the medium, roll-back in place, the journal's removal as the point where
// the write is done, the saved colours, and around it all the history of
// writes: the colours before the write kept before the first byte changes,
// the write recorded once it is done. The region being edited, the regions
// of a scheme file, a restore, or the state an undo goes back to: all or none.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "colour/colour.h"
#include "host/block_write.h"
#include "host/history_check.h"
#include "host/history_file.h"
#include "host/host.h"
#include "host/host_io.h"
#include "host/journal.h"
#include "host/saved_check.h"

namespace {

bool running = false;

// Marks the transaction as under way for as long as it is in scope.
struct running_mark {
    running_mark() { running = true; }
    ~running_mark() { running = false; }
    running_mark(const running_mark&) = delete;
    running_mark& operator=(const running_mark&) = delete;
};

// The host's handle checked to be the locked file, or -1.
int open_locked_host_for_writing(const host_table& table, const host_lock& lock) {
    int handle = dos_open_write(host_name(table));
    if (handle < 0) {
        note_cause("Opening VUDIDU.EXE for writing");
        return -1;
    }
    dos_identity opened, held;
    if (dos_identify(handle, &opened) != 0 || dos_identify(lock.handle(), &held) != 0 ||
        !opened.same_file(held)) {
        note_cause_text("dovariz: VUDIDU.EXE opened for writing is not the file locked.\n");
        dos_close(handle);
        return -1;
    }
    return handle;
}

// Drops the journal, then the backup: the order in which a crash leaves
// nothing that the next run would take for an unfinished write.
void drop_journal_and_backup(bool journal) {
    if (journal && remove_journal() == journal_removal::kept)
        return; // the next run puts the host back
    delete_backup();
}

// Puts the host's original bytes and stamp back from VUDIDU.BAK, in place, so
// that the host stays the same file (a link's target, its other links, its
// owner), then drops the journal and the backup. False leaves both where
// they are, for the next run to put the host back with.
bool roll_back(const host_table& table, const host_lock& lock, bool journal) {
    host_file copy(dos_open_read("VUDIDU.BAK"));
    if (!copy.ok()) note_cause("Opening VUDIDU.BAK");
    host_file host(copy.ok() ? open_locked_host_for_writing(table, lock) : -1);
    dos_ftime stamp;
    bool back = copy.ok() && host.ok();
    if (back && dos_getftime(copy.get(), &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.BAK");
        back = false;
    }
    back = back && copy_file({copy.get(), host.get(), "VUDIDU.BAK", "VUDIDU.EXE"});
    if (back && dos_setftime(host.get(), &stamp) != 0) {
        note_cause("Setting the date of VUDIDU.EXE");
        back = false;
    }
    if (back && dos_fsync(host.get()) != 0) {
        note_cause("Flushing VUDIDU.EXE");
        back = false;
    }
    host.close();
    if (!back) {
        // This line comes first: it says what holds now.
        note_failure_first("VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it was.\n");
        return false;
    }
    copy.close();
    drop_journal_and_backup(journal);
    return true;
}

// Nothing has been written yet, so the backup is not needed; should the host
// itself have gone meanwhile, the backup takes its place instead.
void drop_backup(const host_table& table, bool journal) {
    dos_identity host;
    if (dos_entry(host_name(table), &host) == 0) {
        drop_journal_and_backup(journal);
    } else if (dos_rename("VUDIDU.BAK", "VUDIDU.EXE") == 0) {
        dos_fsync_dir();
        if (journal) remove_journal();
    }
}

// The span of the host the records cover.
struct byte_range {
    int64_t at = 0, end = 0;
};
byte_range range_of(int64_t table, const record_change* changes, int count) {
    byte_range r{INT64_MAX, 0};
    for (int i = 0; i < count; ++i) {
        const int64_t at = record_offset(table, changes[i].target);
        r.at = std::min(r.at, at);
        r.end = std::max(r.end, at + record_size);
    }
    return r;
}

// Writes the records with the host's stamp kept, and flushes them. Done, or
// unavailable: the host not openable or its stamp not readable; not_placed:
// a seek failed; short_transfer: a short write, the stamp not set back
// (*stamp_lost), or the flush failed. *touched tells whether any byte may
// have changed.
host_result write_in_place(const host_table& table, const host_lock& lock,
                           const record_change* changes, int count, bool* touched,
                           bool* stamp_lost) {
    *touched = *stamp_lost = false;
    // The records go in as one run of bytes in one write, the records between
    // them as they are, so that a program killed during the write leaves all
    // of them or none.
    const byte_range range = range_of(table.offset, changes, count);
    const long length = static_cast<long>(range.end - range.at);
    uint8_t run[block_size];
    if (length > block_size || !read_at(lock.handle(), range.at, run, length)) {
        note_cause("Reading VUDIDU.EXE");
        return host_result::not_placed;
    }
    for (int i = 0; i < count; ++i)
        std::memcpy(run + (record_offset(table.offset, changes[i].target) - range.at),
                    changes[i].bytes, record_size);
    host_file host(open_locked_host_for_writing(table, lock));
    if (!host.ok()) return host_result::unavailable;
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.EXE");
        return host_result::unavailable;
    }
    if (dos_seek(host.get(), range.at, SEEK_SET) != range.at) {
        note_cause("Seeking in VUDIDU.EXE");
        return host_result::not_placed;
    }
    *touched = true;
    if (write_full(host.get(), run, length) != length) {
        note_cause("Writing VUDIDU.EXE");
        return host_result::short_transfer;
    }
    // The date tells the host's version: one not set back is a failed write.
    if (dos_setftime(host.get(), &stamp) != 0) {
        note_cause("Setting the date of VUDIDU.EXE");
        *stamp_lost = true;
        return host_result::short_transfer;
    }
    if (dos_fsync(host.get()) != 0) {
        note_cause("Flushing VUDIDU.EXE");
        return host_result::short_transfer;
    }
    host.close(); // flushed: a failing close loses nothing
    return host_result::done;
}

// The records read back from the medium, not from the cache of what was
// just written, so that a device that lost the write is caught while the
// backup is still there.
bool records_read_back(const host_lock& lock, int64_t table, const record_change* changes,
                       int count) {
    const byte_range range = range_of(table, changes, count);
    dos_drop_cache(lock.handle(), range.at, range.end - range.at); // where it can; a read follows
    for (int i = 0; i < count; ++i) {
        uint8_t now[record_size];
        if (!read_at(lock.handle(), record_offset(table, changes[i].target), now, record_size)) {
            note_cause("Reading back VUDIDU.EXE");
            return false;
        }
        if (std::memcmp(now, changes[i].bytes, record_size) != 0) return false;
    }
    return true;
}

// The program's own files that this write makes can take their new content
// when no directory sits at any of their names (a directory is never
// removed). Checked before the host is touched, so that a write never fails
// after it for this reason: the line that says which name is in the way, or
// nullptr.
const char* own_name_in_the_way(bool with_backup) {
    static const struct {
        const char* name;
        const char* note;
        bool backup_only;
    } names[] = {
        {"DOVARIZ.CLR", "A directory is in the place of DOVARIZ.CLR.  Nothing was written.\n",
         false},
        {"DOVARIZ.CL~", "A directory is in the place of DOVARIZ.CL~.  Nothing was written.\n",
         false},
        {"VUDIDU.BAK", "A directory is in the place of VUDIDU.BAK.  Nothing was written.\n", true},
        {"VUDIDU.BA~", "A directory is in the place of VUDIDU.BA~.  Nothing was written.\n", true},
        {journal_name, "A directory is in the place of DOVARIZ.JNL.  Nothing was written.\n", true},
        {journal_temporary, "A directory is in the place of DOVARIZ.JN~.  Nothing was written.\n",
         true},
        // A directory is never taken for a damaged history and moved aside.
        {history_name, "A directory is in the place of DOVARIZ.HIS.  Nothing was written.\n",
         false},
        {"DOVARIZ.HI~", "A directory is in the place of DOVARIZ.HI~.  Nothing was written.\n",
         false},
    };
    for (const auto& n : names) {
        dos_identity entry;
        if ((with_backup || !n.backup_only) && dos_entry(n.name, &entry) == 0 && entry.directory)
            return n.note;
    }
    return nullptr;
}

// The backup and the journal that names it and the table at `table`, both on
// the medium: done, or the step that failed (nothing of them is left then).
host_result make_backup_and_journal(const host_lock& lock, int64_t table, const byte_range& range) {
    write_journal record;
    record.table_offset = table;
    if (host_result copied = backup_of(lock.handle(), &record.backup_hash, &record.backup_size);
        failed(copied))
        return copied;
    dos_ftime stamp;
    if (dos_getftime(lock.handle(), &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.EXE");
        delete_backup();
        return host_result::unavailable;
    }
    record.changed_at = range.at;
    record.changed_length = range.end - range.at;
    record.host_atime = stamp.atime;
    record.host_mtime = stamp.mtime;
    const replace_result made = make_journal(record);
    if (made == replace_result::done) return host_result::done;
    // A journal renamed into place but not surely on the medium goes too.
    drop_journal_and_backup(made == replace_result::unconfirmed);
    if (made == replace_result::blocked)
        note_failure("Cannot create DOVARIZ.JNL.  Nothing was written.\n");
    return made == replace_result::blocked ? host_result::not_placed : host_result::short_transfer;
}

} // namespace

bool transaction_running() {
    return running;
}

namespace {

// A history that this write began goes again when the write left the host as
// it was: a failed write leaves nothing behind.
void forget_begun_history(const history_step* step) {
    if (step && step->begun) dos_unlink(history_name);
}

} // namespace

bool read_block(const host_table& table, const host_lock& lock, uint8_t* block) {
    std::memset(block, 0, block_size);
    const int64_t whole = (table.identity.size - block_offset(table.offset)) / record_size;
    const long records = static_cast<long>(std::clamp<int64_t>(whole, 0, table.regions()));
    return read_at(lock.handle(), block_offset(table.offset), block, long{record_size} * records);
}

host_result transact(const host_lock& lock, const host_table& table, const record_change* changes,
                     int count, bool with_backup, history_step* step) {
    running_mark mark;
    if (const char* in_the_way = own_name_in_the_way(with_backup)) {
        note_failure(in_the_way);
        return host_result::not_placed;
    }
    const byte_range range = range_of(table.offset, changes, count);
    if (count <= 0 || range.end > table.identity.size) return host_result::not_placed;
    uint8_t before[block_size];
    if (step && !read_block(table, lock, before)) {
        note_cause("Reading VUDIDU.EXE");
        return host_result::short_transfer;
    }
    if (with_backup) {
        if (host_result made = make_backup_and_journal(lock, table.offset, range); failed(made))
            return made;
    }
    // The colours before the write are kept first: a write that could not be
    // undone is not made.
    if (step) {
        if (!history_before_write(table, lock.handle(), before, *step)) {
            if (with_backup) drop_journal_and_backup(true);
            return host_result::unavailable;
        }
        std::memcpy(step->after, before, block_size);
        for (int i = 0; i < count; ++i)
            std::memcpy(step->after + block_place(changes[i].target), changes[i].bytes,
                        record_size);
    }

    bool touched = false, stamp_lost = false;
    const host_result written = write_in_place(table, lock, changes, count, &touched, &stamp_lost);
    if (failed(written)) {
        // Part of the records may have gone in: the untouched copy goes back.
        if (with_backup && touched) {
            const bool back = roll_back(table, lock, true);
            if (back) forget_begun_history(step);
            if (stamp_lost)
                note_failure(back ? "The date of VUDIDU.EXE could not be set back, so the write "
                                    "was undone; VUDIDU.EXE is as it was.\n"
                                  : "The date of VUDIDU.EXE could not be set back.\n");
        } else if (with_backup) {
            drop_backup(table, true);
            forget_begun_history(step);
        } else if (!touched) {
            forget_begun_history(step);
        } else if (stamp_lost)
            note_failure("VUDIDU.EXE was written, but its date could not be set back; there is "
                         "no backup.\n");
        else if (touched)
            note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
        return written;
    }
    if (!records_read_back(lock, table.offset, changes, count)) {
        if (with_backup && roll_back(table, lock, true))
            forget_begun_history(step);
        else if (!with_backup)
            note_failure("VUDIDU.EXE does not hold the new colours; there is no backup.\n");
        return host_result::unavailable;
    }
    if (!with_backup) {
        outcome().host_new = true;
        return host_result::done;
    }
    // The write is done once its journal is gone from the medium.
    switch (remove_journal()) {
    case journal_removal::removed:
        break;
    case journal_removal::kept:
        // Still marked unfinished: made so, rather than reported as done.
        if (roll_back(table, lock, true)) {
            forget_begun_history(step);
            note_failure("VUDIDU.EXE was put back as it was: DOVARIZ.JNL, which marks the write "
                         "as under way, could not be removed.\n");
        }
        return host_result::unavailable;
    case journal_removal::unconfirmed:
        outcome().host_new = true;
        note_failure("VUDIDU.EXE was written, but the disk did not confirm the end of the write; "
                     "VUDIDU.BAK is kept.\n");
        return host_result::done;
    }
    outcome().host_new = true;
    if (!delete_backup())
        note_failure("VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n");
    return host_result::done;
}

namespace {

// The host found, locked, whole again after a write that did not finish, and
// still the file whose table was found: done, or the failure.
host_result ready_host(host_table& table, const host_lock& lock) {
    if (!lock.held()) return host_result::unavailable;
    if (failed(recover_unfinished_write(table))) return host_result::unavailable;
    if (table_lookup found = find_offset(table); !found.found()) return found.result;
    // Another VUDIDU.EXE moved in since the table was found (a reinstall while
    // the editor was open): the cached offset means nothing in it.
    if (!same_host(table, lock.handle())) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return host_result::unavailable;
    }
    return host_result::done;
}

// The steps every write shares, with the ending signals held: the host found,
// locked and ready; then `write` under the lock.
template <class Write> host_result transaction(host_table& table, Write write) {
    // An ending signal waits until the host is written and verified, or rolled back.
    signal_hold hold;
    outcome() = write_outcome{};
    if (host_result found = find_vudidu(table); failed(found)) return found;
    host_lock lock(table);
    if (host_result ready = ready_host(table, lock); failed(ready)) return ready;
    return write(lock);
}

} // namespace

host_result write_records(host_table& table, const record_change* changes, int count,
                          bool with_backup) {
    return transaction(table, [&](const host_lock& lock) {
        return transact(lock, table, changes, count, with_backup);
    });
}

namespace {

// What every write does once the host holds the new colours, whatever else
// went wrong after the write: the saved colours follow them (region r's
// `record` the one just written), and the history records the write.
void finish_write(host_table& table, region r, const region_record& record, history_step& step) {
    const saved_file_result saved = save_colour_file(table, r, record);
    if (saved.refused)
        note_failure(saved.refused);
    else if (failed(saved.result))
        note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
    else if (!saved.confirmed)
        note_failure("DOVARIZ.CLR was saved, but the disk did not confirm it; a power cut may "
                     "still lose it.\n");
    if (!finish_history(step))
        note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
    outcome().complete = outcome().notes.empty();
}

region_record record_at(const uint8_t* block, region r) {
    region_record record;
    std::memcpy(record.data(), block + block_place(r), record_size);
    return record;
}

// The records of `block` in the regions set in `regions`, as changes: the count.
int changes_of(const host_table& table, const uint8_t* block, int regions, record_change* changes) {
    int count = 0;
    for (int number = 1; number <= table.regions(); ++number)
        if (regions >> (number - 1) & 1) {
            changes[count].target = static_cast<region>(number);
            std::memcpy(changes[count].bytes, block + record_size * (number - 1), record_size);
            ++count;
        }
    return count;
}

// The transaction of a write of `kind`, then the saved colours (`saved` the
// region they name) and the history.
host_result write_with_history(host_table& table, const host_lock& lock,
                               const record_change* changes, int count, bool with_backup,
                               write_kind kind, region saved) {
    history_step step;
    step.kind = kind;
    if (host_result written = transact(lock, table, changes, count, with_backup, &step);
        failed(written))
        return written;
    finish_write(table, saved, record_at(step.after, saved), step);
    return host_result::done;
}

// The state an undo goes back to, worked out on a copy of the history as it
// will stand once the colours before the write are kept. False when there is
// none, or it cannot be used (the note says why).
bool undo_target_of(const host_table& table, const host_lock& lock, const uint8_t* before,
                    uint8_t* target) {
    history past;
    const history_found found = load_history(table, lock.handle(), past);
    if (found != history_found::usable) {
        // Never through a history that is not this host's: it is left as it is.
        note_failure(history_refusal_note(found));
        return false;
    }
    // Colours changed since the last write become a state of their own, which
    // may drop the oldest after the first: what the file numbers a state by.
    const std::size_t kept = past.current + 1;
    const std::size_t dropped =
        keep_before_write(past, before, 0) ? kept + 1 - past.states.size() : 0;
    const history_state* state = undo_target(past);
    if (!state) {
        note_failure("Nothing left to undo: VUDIDU.EXE holds the first colours of its history.\n");
        return false;
    }
    // The file is whole, but its states are checked as saved colours are: a
    // state made elsewhere is refused by name.
    if (const state_verdict v = check_undo_to(past, past.current - 1);
        v.fault != state_fault::none) {
        const std::size_t number = v.state == 0 ? 0 : v.state + dropped;
        note_failure_text("Undo refused: state " + std::to_string(number) +
                          " of DOVARIZ.HIS is not as DOVARIZ writes it (" +
                          state_fault_text(past, v) + ").  Nothing was written.\n");
        return false;
    }
    std::memcpy(target, state->block.data(), block_size);
    return true;
}

} // namespace

host_result write_changes(host_table& table, region r, const region_record& record,
                          write_mode mode) {
    return write_changes(table, r, record, mode, write_kind::editor);
}

host_result write_changes(host_table& table, region r, const region_record& record, write_mode mode,
                          write_kind kind) {
    if (mode == write_mode::restore) {
        restore_report ignored;
        return restore_changes(table, ignored);
    }
    return transaction(table, [&](const host_lock& lock) {
        record_change change{r, {}};
        std::copy(record.begin(), record.end(), change.bytes);
        return write_with_history(table, lock, &change, 1, mode == write_mode::with_backup, kind,
                                  r);
    });
}

host_result restore_changes(host_table& table, restore_report& report) {
    report = {};
    return transaction(table, [&](const host_lock&) {
        history_step step;
        step.kind = write_kind::restore;
        const host_result restored = restore_colors(table, report, &step);
        if (restored == host_result::done && !finish_history(step))
            note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
        outcome().complete = restored == host_result::done && outcome().notes.empty();
        return restored;
    });
}

host_result write_regions(host_table& table, write_kind kind, const uint8_t* block, int regions,
                          region saved, int* changed) {
    *changed = 0;
    return transaction(table, [&](const host_lock& lock) {
        uint8_t before[block_size];
        if (!read_block(table, lock, before)) {
            note_cause("Reading VUDIDU.EXE");
            return host_result::short_transfer;
        }
        const int own = regions & ((1 << table.regions()) - 1);
        *changed = own & changed_regions(before, block, table.regions());
        if (own != 0 && *changed == 0) {
            // Nothing to write: the host holds these colours already.
            outcome().complete = outcome().notes.empty();
            return host_result::done;
        }
        record_change changes[region_count_max];
        const int count = changes_of(table, block, *changed, changes);
        if (count == 0) return host_result::unavailable;
        return write_with_history(table, lock, changes, count, true, kind, saved);
    });
}

host_result undo_changes(host_table& table, uint8_t* written, int* regions, region saved) {
    std::memset(written, 0, block_size);
    *regions = 0;
    return transaction(table, [&](const host_lock& lock) {
        uint8_t before[block_size];
        if (!read_block(table, lock, before)) {
            note_cause("Reading VUDIDU.EXE");
            return host_result::short_transfer;
        }
        if (!undo_target_of(table, lock, before, written)) return host_result::unavailable;
        *regions = changed_regions(before, written, table.regions());
        record_change changes[region_count_max];
        const int count = changes_of(table, written, *regions, changes);
        if (count > 0)
            return write_with_history(table, lock, changes, count, true, write_kind::undo, saved);
        // The host holds those colours already: the history steps back all the same.
        history_step step;
        step.kind = write_kind::undo;
        if (!history_before_write(table, lock.handle(), before, step))
            return host_result::unavailable;
        std::memcpy(step.after, before, block_size);
        outcome().host_new = true;
        finish_write(table, saved, record_at(written, saved), step);
        return host_result::done;
    });
}
