// Writing the region being edited into the host as one transaction: under the
// host's lock and with the ending signals held, the host checked to be the
// file whose table was found, a flushed backup, the record written in place
// with the stamp kept and flushed, verification, roll-back in place, and the
// saved colours.
#include "colour/colour.h"
#include "host/host.h"
#include "host/host_io.h"

namespace {

// The host's handle checked to be the locked file, or -1.
int open_locked_host_for_writing(int locked) {
    int handle = dos_open_write("VUDIDU.EXE");
    if (handle < 0) return -1;
    dos_identity opened, held;
    if (dos_identify(handle, &opened) != 0 || dos_identify(locked, &held) != 0 ||
        !opened.same_file(held)) {
        dos_close(handle);
        return -1;
    }
    return handle;
}

// Puts the host's original bytes and stamp back from VUDIDU.BAK, in place, so
// that the host stays the same file (a link's target, its other links, its
// owner), then drops the backup. False leaves VUDIDU.BAK where it is.
bool roll_back(int locked) {
    host_file copy(dos_open_read("VUDIDU.BAK"));
    host_file host(open_locked_host_for_writing(locked));
    dos_ftime stamp;
    bool back = copy.ok() && host.ok() && dos_getftime(copy.get(), &stamp) == 0 &&
                copy_file(copy.get(), host.get()) && dos_setftime(host.get(), &stamp) == 0 &&
                dos_fsync(host.get()) == 0;
    back = host.close() == 0 && back;
    if (!back) {
        note_failure("VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it was.\n");
        return false;
    }
    copy.close();
    delete_backup();
    return true;
}

// Nothing has been written yet, so the backup is not needed; should the host
// itself have gone meanwhile, the backup takes its place instead.
void drop_backup() {
    dos_identity host;
    if (dos_entry("VUDIDU.EXE", &host) == 0) {
        delete_backup();
    } else if (dos_rename("VUDIDU.BAK", "VUDIDU.EXE") == 0) {
        dos_fsync_dir();
    }
}

// Writes the record of region `r` with the host's stamp kept, and
// flushes it. 0 written; 1 host not openable or its stamp not readable; 2
// seek failed (or the record would not lie within the file); 3 short write,
// or the stamp not set back, or the flush failed; then *touched tells
// whether any byte may have changed.
int write_record(int locked, const host_table& table, region r, const region_record& record,
                 bool* touched) {
    *touched = false;
    host_file host(open_locked_host_for_writing(locked));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) return 1;
    const int64_t at = record_offset(table.offset, r);
    if (at + record_size > table.identity.size) return 2;
    if (dos_seek(host.get(), at, SEEK_SET) != at) return 2;
    *touched = true;
    if (write_full(host.get(), record.data(), record_size) != record_size) return 3;
    // The date tells the host's version: one not set back is a failed write.
    if (dos_setftime(host.get(), &stamp) != 0) {
        note_failure("The date of VUDIDU.EXE could not be set back.\n");
        return 3;
    }
    if (dos_fsync(host.get()) != 0) return 3;
    return host.close() == 0 ? 0 : 3;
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
    } names[] = {
        {"DOVARIZ.CLR", "A directory is in the place of DOVARIZ.CLR.  Nothing was written.\n"},
        {"DOVARIZ.CL~", "A directory is in the place of DOVARIZ.CL~.  Nothing was written.\n"},
        {"VUDIDU.BAK", "A directory is in the place of VUDIDU.BAK.  Nothing was written.\n"},
        {"VUDIDU.BA~", "A directory is in the place of VUDIDU.BA~.  Nothing was written.\n"},
    };
    for (int i = 0; i < (with_backup ? 4 : 2); ++i) {
        dos_identity entry;
        if (dos_entry(names[i].name, &entry) == 0 && entry.directory) return names[i].note;
    }
    return nullptr;
}

} // namespace

namespace {

// The steps every write shares: the host found and locked, its table found,
// and the host still the file the table was found in; then `write` with the
// lock's handle.
template <class Write> host_result transaction(host_table& table, Write write) {
    // An ending signal waits until the host is written and verified, or rolled back.
    signal_hold hold;
    outcome() = write_outcome{};

    if (host_result found = find_vudidu(table); failed(found)) return found;
    host_lock lock;
    if (lock.result() != 0) return host_result::unavailable;
    if (table_lookup found = find_offset(table); !found.found()) return found.result;
    // Another VUDIDU.EXE moved in since the table was found (a reinstall while
    // the editor was open): the cached offset means nothing in it.
    if (!same_host(table, lock.handle())) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return host_result::unavailable;
    }
    return write(lock.handle());
}

host_result write_locked(host_table& table, int locked, region r, const region_record& record,
                         bool with_backup) {
    if (const char* in_the_way = own_name_in_the_way(with_backup)) {
        note_failure(in_the_way);
        return host_result::not_placed;
    }
    if (with_backup)
        if (int result = backup_of(locked); result != 0) return result_of(result);

    bool touched = false;
    if (int result = write_record(locked, table, r, record, &touched); result != 0) {
        // Part of the record may have gone in: the untouched copy goes back.
        if (with_backup && touched)
            roll_back(locked);
        else if (with_backup)
            drop_backup();
        else if (touched)
            note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
        return result_of(result);
    }
    if (failed(verify_changes(table, r, record))) {
        if (with_backup)
            roll_back(locked);
        else
            note_failure("VUDIDU.EXE does not hold the new colours; there is no backup.\n");
        return host_result::unavailable;
    }
    outcome().host_new = true;
    if (with_backup && delete_backup() != 0) {
        note_failure("VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n");
        return host_result::unavailable;
    }
    if (failed(save_colour_file(table, r, record))) {
        note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
        return host_result::done;
    }
    outcome().complete = true;
    return host_result::done;
}

} // namespace

host_result write_changes(host_table& table, region r, const region_record& record,
                          write_mode mode) {
    if (mode == write_mode::restore) {
        restore_report ignored;
        return restore_changes(table, ignored);
    }
    return transaction(table, [&](int locked) {
        return write_locked(table, locked, r, record, mode == write_mode::with_backup);
    });
}

host_result restore_changes(host_table& table, restore_report& report) {
    report = {};
    return transaction(table, [&](int) {
        const int result = restore_colors(table, report);
        outcome().complete = result == 0;
        return result_of(result);
    });
}
