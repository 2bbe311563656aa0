// Writing region records into the host as one transaction: under the host's
// lock and with the ending signals held, the host checked to be the file
// whose table was found, a flushed backup and the journal that names it, the
// records written in place with the stamp kept and flushed, read back from
// the medium, roll-back in place, the journal's removal as the point where
// the write is done, and the saved colours.
#include <algorithm>
#include <cstring>
#include <memory>

#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"
#include "host/journal.h"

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
int open_locked_host_for_writing(const host_table& table, int locked) {
    int handle = dos_open_write(host_name(table));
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
bool roll_back(const host_table& table, int locked, bool journal) {
    host_file copy(dos_open_read("VUDIDU.BAK"));
    if (!copy.ok()) note_cause("Opening VUDIDU.BAK");
    host_file host(copy.ok() ? open_locked_host_for_writing(table, locked) : -1);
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

// Writes the records with the host's stamp kept, and flushes them. 0
// written; 1 host not openable or its stamp not readable; 2 seek failed; 3
// short write, or the stamp not set back (*stamp_lost), or the flush failed;
// then *touched tells whether any byte may have changed.
int write_in_place(const host_table& table, int locked, const record_change* changes, int count,
                   bool* touched, bool* stamp_lost) {
    *touched = *stamp_lost = false;
    host_file host(open_locked_host_for_writing(table, locked));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) {
        note_cause("Reading the date of VUDIDU.EXE");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const int64_t at = record_offset(table.offset, changes[i].target);
        if (dos_seek(host.get(), at, SEEK_SET) != at) {
            note_cause("Seeking in VUDIDU.EXE");
            return 2;
        }
        *touched = true;
        if (write_full(host.get(), changes[i].bytes, record_size) != record_size) {
            note_cause("Writing VUDIDU.EXE");
            return 3;
        }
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
        if (!read_at(locked, record_offset(table, changes[i].target), now, record_size)) {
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

int transact(int locked, const host_table& table, const record_change* changes, int count,
             bool with_backup) {
    running_mark mark;
    if (const char* in_the_way = own_name_in_the_way(with_backup)) {
        note_failure(in_the_way);
        return 2;
    }
    const byte_range range = range_of(table.offset, changes, count);
    if (count <= 0 || range.end > table.identity.size) return 2;
    if (with_backup) {
        int result = make_backup_and_journal(locked, range);
        if (result != 0) return result;
    }

    bool touched = false, stamp_lost = false;
    int result = write_in_place(table, locked, changes, count, &touched, &stamp_lost);
    if (result != 0) {
        // Part of the records may have gone in: the untouched copy goes back.
        if (with_backup && stamp_lost)
            note_failure("The date of VUDIDU.EXE could not be set back.\n");
        if (with_backup && touched)
            roll_back(table, locked, true);
        else if (with_backup)
            drop_backup(table, true);
        else if (stamp_lost)
            note_failure("VUDIDU.EXE was written, but its date could not be set back; there is "
                         "no backup.\n");
        else if (touched)
            note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
        return result;
    }
    if (!records_read_back(locked, table.offset, changes, count)) {
        if (with_backup)
            roll_back(table, locked, true);
        else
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
        if (roll_back(table, locked, true))
            note_failure("VUDIDU.EXE was put back as it was: DOVARIZ.JNL, which marks the write "
                         "as under way, could not be removed.\n");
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
// still the file whose table was found: done, or the failure.
host_result ready_host(host_table& table, const host_lock& lock) {
    if (lock.result() != 0) return host_result::unavailable;
    if (recover_unfinished_write(table) != 0) return host_result::unavailable;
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
// locked and ready; then `write` with the lock's handle.
template <class Write> host_result transaction(host_table& table, Write write) {
    // An ending signal waits until the host is written and verified, or rolled back.
    signal_hold hold;
    outcome() = write_outcome{};
    if (host_result found = find_vudidu(table); failed(found)) return found;
    host_lock lock(table);
    if (host_result ready = ready_host(table, lock); failed(ready)) return ready;
    return write(lock.handle());
}

} // namespace

host_result write_records(host_table& table, const record_change* changes, int count,
                          bool with_backup) {
    return transaction(table, [&](int locked) {
        return result_of(transact(locked, table, changes, count, with_backup));
    });
}

host_result write_changes(host_table& table, region r, const region_record& record,
                          write_mode mode) {
    if (mode == write_mode::restore) {
        restore_report ignored;
        return restore_changes(table, ignored);
    }
    return transaction(table, [&](int locked) {
        record_change change{r, {}};
        std::copy(record.begin(), record.end(), change.bytes);
        const int result = transact(locked, table, &change, 1, mode == write_mode::with_backup);
        if (result != 0) return result_of(result);
        // The host holds the new colours: the saved colours follow them, whatever
        // else went wrong after the write.
        switch (save_colour_file(table, r, record)) {
        case 0:
            break;
        case 4:
            note_failure("DOVARIZ.CLR was saved, but the disk did not confirm it; a power cut "
                         "may still lose it.\n");
            break;
        default:
            note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
            break;
        }
        outcome().complete = outcome().notes.empty();
        return host_result::done;
    });
}

host_result restore_changes(host_table& table, restore_report& report) {
    report = {};
    return transaction(table, [&](int) {
        const int result = restore_colors(table, report);
        outcome().complete = result == 0 && outcome().notes.empty();
        return result_of(result);
    });
}
