// Writing region records into the host as one transaction: under the host's
// lock and with the ending signals held, the host checked to be the file
// whose table was found, the colours before the write kept in the history, a
// flushed backup, the records written in place with the stamp kept and
// flushed, verification, roll-back in place, the history and the saved
// colours. The region being edited, the regions of a scheme file, or the
// state an undo goes back to: all or none of them.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "host/block_write.h"
#include "host/history_file.h"
#include "host/host.h"
#include "host/host_io.h"
#include "host/saved_check.h"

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

// The records a write puts in: first .. end - 1 (0 = B&W) of a colour block.
struct record_span {
    int first = 0, end = 0;
    long offset() const { return long{record_size} * first; }
    long length() const { return long{record_size} * (end - first); }
};

// Writes the span's records of `block` with the host's stamp kept, and
// flushes them. 0 written; 1 host not openable or its stamp not readable; 2
// seek failed (or the records would not lie within the file); 3 short write,
// or the stamp not set back, or the flush failed; then *touched tells
// whether any byte may have changed.
int write_records(int locked, int64_t table, const uint8_t* block, record_span span,
                  bool* touched) {
    *touched = false;
    host_file host(open_locked_host_for_writing(locked));
    if (!host.ok()) return 1;
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) return 1;
    int64_t at = table + 40 + span.offset();
    if (at + span.length() > table_host.size) return 2;
    if (dos_seek(host.get(), at, SEEK_SET) != at) return 2;
    *touched = true;
    if (write_full(host.get(), block + span.offset(), span.length()) != span.length()) return 3;
    // The date tells the host's version: one not set back is a failed write.
    if (dos_setftime(host.get(), &stamp) != 0) {
        note_failure("The date of VUDIDU.EXE could not be set back.\n");
        return 3;
    }
    if (dos_fsync(host.get()) != 0) return 3;
    return host.close() == 0 ? 0 : 3;
}

// The host, opened afresh, holds the span's records of `block`.
bool records_verified(int64_t table, const uint8_t* block, record_span span) {
    host_file host(dos_open_read("VUDIDU.EXE"));
    uint8_t written[block_size];
    return host.ok() && read_at(host.get(), table + 40 + span.offset(), written, span.length()) &&
           std::memcmp(written, block + span.offset(), static_cast<size_t>(span.length())) == 0;
}

// The host's records as they stand; a record it does not have, or that does
// not lie wholly within the file, stays zeros.
bool read_block(int locked, int64_t table, uint8_t* block) {
    std::memset(block, 0, block_size);
    const int64_t whole = (table_host.size - table - 40) / record_size;
    const long records = static_cast<long>(std::clamp<int64_t>(whole, 0, host_region_count()));
    return read_at(locked, table + 40, block, long{record_size} * records);
}

// The smallest span that holds every region in which the blocks differ;
// empty when they are the same.
record_span differing_span(const uint8_t* a, const uint8_t* b) {
    const uint8_t changed = changed_regions(a, b, host_region_count());
    record_span span;
    for (int region = 0; region < 4; ++region)
        if (changed & 1u << region) {
            if (span.end == 0) span.first = region;
            span.end = region + 1;
        }
    return span;
}

// What one transaction writes.
struct write_plan {
    write_kind kind = write_kind::editor;
    bool undo = false;         // the block comes from the history
    uint8_t block[block_size]; // the records to write
    record_span span;
    uint8_t changed = 0; // undo: the regions it puts back (bit n - 1: region n)
};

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

// The state an undo goes back to, worked out on a copy of the history as it
// will stand once the colours before the write are kept. 1 when there is
// none (the note says why).
int plan_undo(int locked, int64_t table, const uint8_t* before, write_plan& plan) {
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
    const history_state* target = undo_target(past);
    if (!target) {
        note_failure("Nothing left to undo: VUDIDU.EXE holds the first colours of its history.\n");
        return 1;
    }
    // States are what the host held, so this cannot happen unless the file was made elsewhere.
    for (int region = 1; region <= 3; ++region)
        if (hides_table(target->block.data() + record_size * (region - 1), region)) {
            note_failure("The colours before the last write would lock DOVARIZ out.  Nothing was "
                         "written.\n");
            return 1;
        }
    std::memcpy(plan.block, target->block.data(), block_size);
    plan.span = differing_span(before, plan.block);
    plan.changed = changed_regions(before, plan.block, host_region_count());
    return 0;
}

// A history that this write began goes again when the write left the host as
// it was: a failed write leaves nothing behind.
void forget_begun_history(bool begun) {
    if (begun) dos_unlink(history_name);
}

// Puts the restore's saved colours into the host, the history kept around it.
int restore_transaction(int locked, int64_t table, const uint8_t* before) {
    history past;
    bool begun = false;
    if (!history_before_write(locked, table, before, past, &begun)) return 1;
    const int result = restore_colors();
    if (result != 0) {
        if (!outcome().host_new) forget_begun_history(begun);
        return result;
    }
    uint8_t after[block_size];
    if (!read_block(locked, table, after) ||
        !history_after_write(past, after, write_kind::restore)) {
        note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
        return 0;
    }
    outcome().complete = true;
    return 0;
}

// The one transaction: 0, or the code of the first step that failed.
int run_transaction(char write_mode, write_plan& plan) {
    // An ending signal waits until the host is written and verified, or rolled back.
    signal_hold hold;
    outcome() = write_outcome{};
    const bool with_backup = write_mode == 1;

    int result = find_vudidu();
    if (result != 0) return result;
    host_lock lock;
    if (lock.result() != 0) return 1;
    int64_t table = find_offset();
    if (table <= 9) return static_cast<int>(table);
    // Another VUDIDU.EXE moved in since the table was found (a reinstall while
    // the editor was open): the cached offset means nothing in it.
    if (!same_host(lock.handle(), table)) {
        note_failure("VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
        return 1;
    }
    uint8_t before[block_size];
    if (!read_block(lock.handle(), table, before)) {
        note_failure("VUDIDU.EXE could not be read.  Nothing was written.\n");
        return 3;
    }
    if (write_mode == 2) return restore_transaction(lock.handle(), table, before);
    if (plan.undo && (result = plan_undo(lock.handle(), table, before, plan)) != 0) return result;
    if (const char* in_the_way = own_name_in_the_way(with_backup)) {
        note_failure(in_the_way);
        return 2;
    }
    const record_span span = plan.span;
    const bool writes = span.length() > 0;
    if (writes && with_backup && (result = backup_of(lock.handle())) != 0) return result;
    // The colours before the write are kept first: a write that could not be
    // undone is not made.
    history past;
    bool begun = false;
    if (!history_before_write(lock.handle(), table, before, past, &begun)) {
        if (writes && with_backup) drop_backup();
        return 1;
    }
    if (writes) {
        bool touched = false;
        result = write_records(lock.handle(), table, plan.block, span, &touched);
        if (result != 0) {
            // Part of the records may have gone in: the untouched copy goes back.
            if (with_backup && touched) {
                if (roll_back(lock.handle())) forget_begun_history(begun);
            } else if (with_backup) {
                drop_backup();
                forget_begun_history(begun);
            } else if (touched) {
                note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
            } else {
                forget_begun_history(begun);
            }
            return result;
        }
        if (!records_verified(table, plan.block, span)) {
            if (!with_backup)
                note_failure("VUDIDU.EXE does not hold the new colours; there is no backup.\n");
            else if (roll_back(lock.handle()))
                forget_begun_history(begun);
            return 1;
        }
    }
    outcome().host_new = true;
    if (writes && with_backup && delete_backup() != 0) {
        note_failure("VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n");
        return 1;
    }
    uint8_t after[block_size];
    std::memcpy(after, before, block_size);
    std::memcpy(after + span.offset(), plan.block + span.offset(),
                static_cast<size_t>(span.length()));
    const int saved_region = color_flag >= 1 && color_flag <= 4 ? color_flag : 2;
    const bool saved = save_colors(after + record_size * (saved_region - 1)) == 0;
    if (!saved) note_failure("VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n");
    bool kept = true;
    if (plan.undo) {
        record_undo(past, static_cast<int64_t>(std::time(nullptr)));
        kept = save_history(past) == 0;
    } else {
        kept = history_after_write(past, after, plan.kind);
    }
    if (!kept) note_failure("VUDIDU.EXE was written, but DOVARIZ.HIS could not be saved.\n");
    outcome().complete = saved && kept;
    return 0;
}

} // namespace

int write_changes(char write_mode) {
    return write_changes(write_mode, write_mode == 2 ? write_kind::restore : write_kind::editor);
}

int write_changes(char write_mode, write_kind kind) {
    write_plan plan;
    plan.kind = write_mode == 2 ? write_kind::restore : kind;
    std::memset(plan.block, 0, block_size);
    if (color_flag >= 1 && color_flag <= 4) {
        convert_to_array(plan.block + record_size * (color_flag - 1));
        plan.span = {color_flag - 1, color_flag};
    }
    return run_transaction(write_mode, plan);
}

int write_regions(char write_mode, write_kind kind, const uint8_t* block, int first, int end) {
    write_plan plan;
    plan.kind = kind;
    std::memcpy(plan.block, block, block_size);
    plan.span = {first, end};
    return run_transaction(write_mode, plan);
}

int undo_changes(char write_mode, uint8_t* written, uint8_t* regions) {
    write_plan plan;
    plan.undo = true;
    std::memset(plan.block, 0, block_size);
    const int result = run_transaction(write_mode, plan);
    std::memcpy(written, plan.block, block_size);
    *regions = plan.changed;
    return result;
}
