// Writing region records into the host as one transaction: under the host's
// lock and with the ending signals held, the host checked to be the file
// whose table was found, a flushed backup and the journal that names it, the
// records written in place with the stamp kept and flushed, read back from
// the medium, roll-back in place, the journal's removal as the point where
// the write is done, and the saved colours.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/app.h"
#include "colour/colour.h"
#include "host/block_write.h"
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
int open_locked_host_for_writing(int locked) {
    int handle = dos_open_write(host_name());
    if (handle < 0) {
        note_cause("Opening VUDIDU.EXE for writing");
        return -1;
    }
    dos_identity opened, held;
    if (dos_identify(handle, &opened) != 0 || dos_identify(locked, &held) != 0 ||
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
    if (journal && remove_journal() == 1) return; // the next run puts the host back
    delete_backup();
}

// Puts the host's original bytes and stamp back from VUDIDU.BAK, in place, so
// that the host stays the same file (a link's target, its other links, its
// owner), then drops the journal and the backup. False leaves both where
// they are, for the next run to put the host back with.
bool roll_back(int locked, bool journal) {
    host_file copy(dos_open_read("VUDIDU.BAK"));
    if (!copy.ok()) note_cause("Opening VUDIDU.BAK");
    host_file host(copy.ok() ? open_locked_host_for_writing(locked) : -1);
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
void drop_backup(bool journal) {
    dos_identity host;
    if (dos_entry(host_name(), &host) == 0) {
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
        int64_t at = table + 40LL * changes[i].region;
        r.at = std::min(r.at, at);
        r.end = std::max(r.end, at + record_size);
    }
    return r;
}

// Writes the records with the host's stamp kept, and flushes them. 0
// written; 1 host not openable or its stamp not readable; 2 the records
// around the changed ones not readable, or a seek failed; 3
// short write, or the stamp not set back (*stamp_lost), or the flush failed;
// then *touched tells whether any byte may have changed.
int write_records(int locked, int64_t table, const record_change* changes, int count, bool* touched,
                  bool* stamp_lost) {
    *touched = *stamp_lost = false;
    // The records go in as one run of bytes in one write, the records between
    // them as they are, so that a program killed during the write leaves all
    // of them or none.
    const byte_range range = range_of(table, changes, count);
    const long length = static_cast<long>(range.end - range.at);
    uint8_t run[block_size];
    if (length > block_size || !read_at(locked, range.at, run, length)) {
        note_cause("Reading VUDIDU.EXE");
        return 2;
    }
    for (int i = 0; i < count; ++i)
        std::memcpy(run + (table + 40LL * changes[i].region - range.at), changes[i].bytes,
                    record_size);
    host_file host(open_locked_host_for_writing(locked));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.EXE");
        return 1;
    }
    if (dos_seek(host.get(), range.at, SEEK_SET) != range.at) {
        note_cause("Seeking in VUDIDU.EXE");
        return 2;
    }
    *touched = true;
    if (write_full(host.get(), run, length) != length) {
        note_cause("Writing VUDIDU.EXE");
        return 3;
    }
    // The date tells the host's version: one not set back is a failed write.
    if (dos_setftime(host.get(), &stamp) != 0) {
        note_cause("Setting the date of VUDIDU.EXE");
        *stamp_lost = true;
        return 3;
    }
    if (dos_fsync(host.get()) != 0) {
        note_cause("Flushing VUDIDU.EXE");
        return 3;
    }
    host.close(); // flushed: a failing close loses nothing
    return 0;
}

// The records read back from the medium, not from the cache of what was
// just written, so that a device that lost the write is caught while the
// backup is still there.
bool records_read_back(int locked, int64_t table, const record_change* changes, int count) {
    const byte_range range = range_of(table, changes, count);
    dos_drop_cache(locked, range.at, range.end - range.at); // where it can; a read follows
    for (int i = 0; i < count; ++i) {
        uint8_t now[record_size];
        if (!read_at(locked, table + 40LL * changes[i].region, now, record_size)) {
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
    };
    for (const auto& n : names) {
        dos_identity entry;
        if ((with_backup || !n.backup_only) && dos_entry(n.name, &entry) == 0 && entry.directory)
            return n.note;
    }
    return nullptr;
}

// The backup and the journal that names it, both on the medium: 0, or the
// code of the step that failed (nothing of them is left then).
int make_backup_and_journal(int locked, const byte_range& range) {
    write_journal record;
    int result = backup_of(locked, &record.backup_hash, &record.backup_size);
    if (result != 0) return result;
    dos_ftime stamp;
    if (dos_getftime(locked, &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.EXE");
        delete_backup();
        return 1;
    }
    record.changed_at = range.at;
    record.changed_length = range.end - range.at;
    record.host_atime = stamp.atime;
    record.host_mtime = stamp.mtime;
    result = make_journal(record);
    if (result == 0) return 0;
    // A journal renamed into place but not surely on the medium goes too.
    drop_journal_and_backup(result == 5);
    if (result == 2) note_failure("Cannot create DOVARIZ.JNL.  Nothing was written.\n");
    return result == 2 ? 2 : 3;
}

} // namespace

bool transaction_running() {
    return running;
}

// A history that this write began goes again when the write left the host as
// it was: a failed write leaves nothing behind.
void forget_begun_history(const history_step* step) {
    if (step && step->begun) dos_unlink(history_name);
}

// The host's records as they stand; a record it does not have, or that does
// not lie wholly within the file, stays zeros.
bool read_block(int locked, int64_t table, uint8_t* block) {
    std::memset(block, 0, block_size);
    const int64_t whole = (table_host.size - table - 40) / record_size;
    const long records = static_cast<long>(std::clamp<int64_t>(whole, 0, host_region_count()));
    return read_at(locked, table + 40, block, long{record_size} * records);
}

int transact(int locked, int64_t table, const record_change* changes, int count, bool with_backup,
             history_step* step) {
    running_mark mark;
    if (const char* in_the_way = own_name_in_the_way(with_backup)) {
        note_failure(in_the_way);
        return 2;
    }
    const byte_range range = range_of(table, changes, count);
    if (count <= 0 || range.end > table_host.size) return 2;
    uint8_t before[block_size];
    if (step && !read_block(locked, table, before)) {
        note_cause("Reading VUDIDU.EXE");
        return 3;
    }
    if (with_backup) {
        int result = make_backup_and_journal(locked, range);
        if (result != 0) return result;
    }
    // The colours before the write are kept first: a write that could not be
    // undone is not made.
    if (step) {
        if (!history_before_write(locked, table, before, step->past, &step->begun)) {
            if (with_backup) drop_journal_and_backup(true);
            return 1;
        }
        step->kept = true;
        std::memcpy(step->after, before, block_size);
        for (int i = 0; i < count; ++i)
            std::memcpy(step->after + record_size * (changes[i].region - 1), changes[i].bytes,
                        record_size);
    }

    bool touched = false, stamp_lost = false;
    int result = write_records(locked, table, changes, count, &touched, &stamp_lost);
    if (result != 0) {
        // Part of the records may have gone in: the untouched copy goes back.
        if (with_backup && stamp_lost)
            note_failure("The date of VUDIDU.EXE could not be set back.\n");
        if (with_backup && touched) {
            if (roll_back(locked, true)) forget_begun_history(step);
        } else if (with_backup) {
            drop_backup(true);
            forget_begun_history(step);
        } else if (!touched) {
            forget_begun_history(step);
        } else if (stamp_lost)
            note_failure("VUDIDU.EXE was written, but its date could not be set back; there is "
                         "no backup.\n");
        else if (touched)
            note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
        return result;
    }
    if (!records_read_back(locked, table, changes, count)) {
        if (with_backup && roll_back(locked, true))
            forget_begun_history(step);
        else if (!with_backup)
            note_failure("VUDIDU.EXE does not hold the new colours; there is no backup.\n");
        return 1;
    }
    if (!with_backup) {
        outcome().host_new = true;
        return 0;
    }
    // The write is done once its journal is gone from the medium.
    switch (remove_journal()) {
    case 0:
        break;
    case 1:
        // Still marked unfinished: made so, rather than reported as done.
        if (roll_back(locked, true)) {
            forget_begun_history(step);
            note_failure("VUDIDU.EXE was put back as it was: DOVARIZ.JNL, which marks the write "
                         "as under way, could not be removed.\n");
        }
        return 1;
    default:
        outcome().host_new = true;
        note_failure("VUDIDU.EXE was written, but the disk did not confirm the end of the write; "
                     "VUDIDU.BAK is kept.\n");
        return 0;
    }
    outcome().host_new = true;
    if (delete_backup() != 0)
        note_failure("VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n");
    return 0;
}

namespace {

// The host found, locked, whole again after a write that did not finish, and
// still the file whose table was found: 0 and the table's offset in *table,
// or the failure's code.
int ready_host(const host_lock& lock, int64_t* table) {
    if (lock.result() != 0) return 1;
    if (recover_unfinished_write() != 0) return 1;
    *table = find_offset();
    if (*table <= 9) return static_cast<int>(*table);
    // Another VUDIDU.EXE moved in since the table was found (a reinstall while
    // the editor was open): the cached offset means nothing in it.
    if (!same_host(lock.handle(), *table)) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return 1;
    }
    return 0;
}

} // namespace

namespace {

// What every write does once the host holds the new colours, whatever else
// went wrong after the write: the saved colours follow them (`record` the
// region being edited's), and the history records the write.
void finish_write(const uint8_t* record, history_step& step) {
    switch (save_colors(record)) {
    case 0:
        break;
    case 4:
        note_failure("DOVARIZ.CLR was saved, but the disk did not confirm it; a power cut may "
                     "still lose it.\n");
        break;
    default:
        note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
        break;
    }
    if (!finish_history(step))
        note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
    outcome().complete = outcome().notes.empty();
}

// The records of `block` that differ from `before`, as changes: the count.
int changes_between(const uint8_t* before, const uint8_t* block, record_change* changes) {
    const uint8_t changed = changed_regions(before, block, host_region_count());
    int count = 0;
    for (int region = 1; region <= 4; ++region)
        if (changed >> (region - 1) & 1) {
            changes[count].region = region;
            std::memcpy(changes[count].bytes, block + record_size * (region - 1), record_size);
            ++count;
        }
    return count;
}

// The state an undo goes back to, worked out on a copy of the history as it
// will stand once the colours before the write are kept. 1 when there is
// none, or it cannot be used (the note says why).
int undo_target_of(int locked, int64_t table, const uint8_t* before, uint8_t* target) {
    history_owner owner;
    history past;
    const history_found found =
        history_owner_of(locked, table, owner) ? load_history(owner, past) : history_found::damaged;
    if (found != history_found::usable) {
        // Never through a history that is not this host's: it is left as it is.
        note_failure(history_refusal_note(found));
        return 1;
    }
    keep_before_write(past, before, 0);
    const history_state* state = undo_target(past);
    if (!state) {
        note_failure("Nothing left to undo: VUDIDU.EXE holds the first colours of its history.\n");
        return 1;
    }
    // States are what the host held, so this cannot happen unless the file was made elsewhere.
    for (int region = 1; region <= 3; ++region)
        if (hides_table(state->block.data() + record_size * (region - 1), region)) {
            note_failure("The colours before the last write would lock DOVARIZ out.  Nothing was "
                         "written.\n");
            return 1;
        }
    std::memcpy(target, state->block.data(), block_size);
    return 0;
}

// The region record that the saved colours take as the one just written.
const uint8_t* saved_record(const uint8_t* block) {
    const int region = color_flag >= 1 && color_flag <= 4 ? color_flag : 2;
    return block + record_size * (region - 1);
}

// Runs `write` on the host found, locked and made ready, with the ending
// signals held (a signal waits until the host is written and verified, or
// rolled back) and the outcome fresh: its result, or the code of the step
// before it that failed.
template <class Write> int on_ready_host(Write&& write) {
    signal_hold hold;
    outcome() = write_outcome{};
    int result = find_vudidu();
    if (result != 0) return result;
    host_lock lock;
    int64_t table = 0;
    if ((result = ready_host(lock, &table)) != 0) return result;
    return write(lock.handle(), table);
}

// The transaction of a write of `kind`, then the saved colours and the history.
int write_with_history(int locked, int64_t table, const record_change* changes, int count,
                       bool with_backup, write_kind kind) {
    history_step step;
    step.kind = kind;
    const int result = transact(locked, table, changes, count, with_backup, &step);
    if (result == 0) finish_write(saved_record(step.after), step);
    return result;
}

} // namespace

int write_records(const record_change* changes, int count, bool with_backup) {
    return on_ready_host([&](int locked, int64_t table) {
        return transact(locked, table, changes, count, with_backup);
    });
}

int write_changes(char write_mode) {
    return write_changes(write_mode, write_mode == 2 ? write_kind::restore : write_kind::editor);
}

int write_changes(char write_mode, write_kind kind) {
    return on_ready_host([&](int locked, int64_t table) {
        if (write_mode == 2) {
            history_step step;
            step.kind = write_kind::restore;
            const int result = restore_colors(&step);
            if (result == 0 && !finish_history(step))
                note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
            outcome().complete = result == 0 && outcome().notes.empty();
            return result;
        }
        record_change change{color_flag, {}};
        convert_to_array(change.bytes);
        return write_with_history(locked, table, &change, 1, write_mode == 1, kind);
    });
}

int write_regions(char write_mode, write_kind kind, const uint8_t* block, int regions) {
    return on_ready_host([&](int locked, int64_t table) {
        record_change changes[4];
        int count = 0;
        for (int region = 1; region <= host_region_count(); ++region)
            if (regions >> (region - 1) & 1) {
                changes[count].region = region;
                std::memcpy(changes[count].bytes, block + record_size * (region - 1), record_size);
                ++count;
            }
        if (count == 0) return 1;
        return write_with_history(locked, table, changes, count, write_mode == 1, kind);
    });
}

int undo_changes(char write_mode, uint8_t* written, uint8_t* regions) {
    std::memset(written, 0, block_size);
    *regions = 0;
    return on_ready_host([&](int locked, int64_t table) {
        uint8_t before[block_size];
        if (!read_block(locked, table, before)) {
            note_cause("Reading VUDIDU.EXE");
            return 3;
        }
        int result = undo_target_of(locked, table, before, written);
        if (result != 0) return result;
        record_change changes[4];
        const int count = changes_between(before, written, changes);
        *regions = changed_regions(before, written, host_region_count());
        if (count > 0)
            return write_with_history(locked, table, changes, count, write_mode == 1,
                                      write_kind::undo);
        // The host holds those colours already: the history steps back all the same.
        history_step step;
        step.kind = write_kind::undo;
        if (!history_before_write(locked, table, before, step.past, &step.begun)) return 1;
        step.kept = true;
        std::memcpy(step.after, before, block_size);
        outcome().host_new = true;
        finish_write(saved_record(written), step);
        return 0;
    });
}
