// The write transaction: each step of the diagram in transaction.h, and the
// roll-back that the state reached decides.
#include "durable/transaction.h"

#include <algorithm>
#include <cstring>

#include "colour/colour.h"
#include "durable/journal.h"
#include "formats/own_files.h"

namespace {

// Marks this run's write as under way for as long as it is in scope: its
// journal is then no leftover.
class writing_mark {
  public:
    explicit writing_mark(bool& writing) : writing_(writing) { writing_ = true; }
    ~writing_mark() { writing_ = false; }
    writing_mark(const writing_mark&) = delete;
    writing_mark& operator=(const writing_mark&) = delete;

  private:
    bool& writing_;
};

// The host's handle checked to be the locked file, or -1.
int open_locked_host_for_writing(dos_files& files, store_log& log, const host_table& table,
                                 int locked) {
    int handle = files.open_write(host_name(table));
    if (handle < 0) {
        log.note_cause("Opening VUDIDU.EXE for writing");
        return -1;
    }
    dos_identity opened, held;
    if (files.identify(handle, &opened) != 0 || files.identify(locked, &held) != 0 ||
        !opened.same_file(held)) {
        log.note_cause_text("dovariz: VUDIDU.EXE opened for writing is not the file locked.\n");
        files.close(handle);
        return -1;
    }
    return handle;
}

// Drops the journal, then the backup: the order in which a crash leaves
// nothing that the next run would take for an unfinished write.
void drop_journal_and_backup(dos_files& files, store_log& log, bool journal) {
    if (journal && remove_journal(files, log) == journal_removal::kept)
        return; // the next run puts the host back
    delete_backup(files, log);
}

// The program's own files that this write makes can take their new content
// when no directory sits at any of their names (a directory is never
// removed). Checked before the host is touched, so that a write never fails
// after it for this reason: the line that says which name is in the way, or
// nullptr.
const char* own_name_in_the_way(dos_files& files, bool with_backup) {
    for (const own_file::entry& own : own_file::table) {
        dos_identity entry;
        if ((with_backup || !own.backup_only) && files.entry(own.name, &entry) == 0 &&
            entry.directory)
            return own.in_the_way;
    }
    return nullptr;
}

} // namespace

write_transaction::write_transaction(host_store& store) : store_(store) {
    // An ending signal waits until the host is written and verified, or rolled back.
    store_.log.outcome = write_outcome{};
}

host_result write_transaction::open() {
    if (host_result found = find(); failed(found)) return fail(found);
    if (host_result checked = check(); failed(checked)) return fail(checked);
    return host_result::done;
}

host_result write_transaction::find() {
    if (host_result found = find_vudidu(store_); failed(found)) return found;
    lock_.emplace(store_);
    if (!lock_->held()) return host_result::unavailable;
    state_ = write_state::found;
    return host_result::done;
}

host_result write_transaction::check() {
    dos_files& files = store_.files;
    if (failed(recover_unfinished_write(store_))) return host_result::unavailable;
    if (table_lookup found = find_offset(store_); !found.found()) return found.result;
    // Another VUDIDU.EXE moved in since the table was found (a reinstall while
    // the editor was open): the cached offset means nothing in it.
    if (!same_host(files, store_.table, lock_->handle())) {
        store_.log.note_failure("VUDIDU.EXE has changed since it was read.  Nothing was "
                                "written.\n");
        return host_result::unavailable;
    }
    state_ = write_state::host_checked;
    return host_result::done;
}

int write_transaction::host_handle() const {
    return lock_->handle();
}

bool write_transaction::read_block(uint8_t* block) const {
    dos_files& files = store_.files;
    const host_table& t = store_.table;
    std::memset(block, 0, block_size);
    const int64_t whole = (t.identity.size - block_offset(t.offset)) / record_size;
    const long records = static_cast<long>(std::clamp<int64_t>(whole, 0, t.regions()));
    return read_at(files, lock_->handle(), block_offset(t.offset), block,
                   long{record_size} * records);
}

host_result write_transaction::write(const record_change* changes, int count, bool with_backup,
                                     write_history* history) {
    dos_files& files = store_.files;
    writing_mark mark(store_.writing);
    changes_ = changes;
    count_ = count;
    with_backup_ = with_backup;
    history_ = history;
    if (const char* in_the_way = own_name_in_the_way(files, with_backup)) {
        store_.log.note_failure(in_the_way);
        return fail(host_result::not_placed);
    }
    range_at_ = INT64_MAX;
    range_end_ = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t at = record_offset(store_.table.offset, changes[i].target);
        range_at_ = std::min(range_at_, at);
        range_end_ = std::max(range_end_, at + record_size);
    }
    if (count <= 0 || range_end_ > store_.table.identity.size) return fail(host_result::not_placed);
    uint8_t before[block_size];
    if (history && !read_block(before)) {
        store_.log.note_cause("Reading VUDIDU.EXE");
        return fail(host_result::short_transfer);
    }
    if (with_backup) {
        if (host_result made = back_up(); failed(made)) return fail(made);
        if (host_result made = journal(); failed(made)) return fail(made);
    }
    // The colours before the write are kept first: a write that could not be
    // undone is not made.
    if (history && !keep_history(before)) return fail(host_result::unavailable);
    state_ = write_state::history_kept;
    if (host_result written = write_records(); failed(written)) return fail(written);
    if (!verify()) return fail(host_result::unavailable);
    if (!with_backup) {
        state_ = write_state::committed;
        store_.log.outcome.host_new = true;
        return host_result::done;
    }
    return commit();
}

host_result write_transaction::keep_history_only(const uint8_t* block, write_history& history) {
    if (!history.keep(store_.files, store_.log, store_.table, lock_->handle(), block, block))
        return fail(host_result::unavailable);
    state_ = write_state::committed;
    store_.log.outcome.host_new = true;
    return host_result::done;
}

host_result write_transaction::back_up() {
    dos_files& files = store_.files;
    if (host_result copied =
            backup_of(files, store_.log, lock_->handle(), &backup_hash_, &backup_size_);
        failed(copied))
        return copied; // nothing of it is left
    state_ = write_state::backed_up;
    return host_result::done;
}

host_result write_transaction::journal() {
    dos_files& files = store_.files;
    store_log& log = store_.log;
    write_journal record;
    record.table_offset = store_.table.offset;
    record.backup_hash = backup_hash_;
    record.backup_size = backup_size_;
    dos_ftime stamp;
    if (files.getftime(lock_->handle(), &stamp) != 0) {
        log.note_cause("Reading the date of VUDIDU.EXE");
        return host_result::unavailable;
    }
    record.changed_at = range_at_;
    record.changed_length = range_end_ - range_at_;
    record.host_atime = stamp.atime;
    record.host_mtime = stamp.mtime;
    const replace_result made = make_journal(files, log, record);
    // A journal renamed into place but not surely on the medium is there all
    // the same: it goes as one that is.
    if (made == replace_result::done || made == replace_result::unconfirmed)
        state_ = write_state::journalled;
    if (made == replace_result::done) return host_result::done;
    if (made == replace_result::blocked)
        log.note_failure("Cannot create DOVARIZ.JNL.  Nothing was written.\n");
    return made == replace_result::blocked ? host_result::not_placed : host_result::short_transfer;
}

bool write_transaction::keep_history(const uint8_t* before) {
    uint8_t after[block_size];
    std::memcpy(after, before, block_size);
    for (int i = 0; i < count_; ++i)
        std::memcpy(after + block_place(changes_[i].target), changes_[i].bytes, record_size);
    return history_->keep(store_.files, store_.log, store_.table, lock_->handle(), before, after);
}

host_result write_transaction::write_records() {
    dos_files& files = store_.files;
    store_log& log = store_.log;
    // The records go in as one run of bytes in one write, the records between
    // them as they are, so that a program killed during the write leaves all
    // of them or none.
    const long length = static_cast<long>(range_end_ - range_at_);
    uint8_t run[block_size];
    if (length > block_size || !read_at(files, lock_->handle(), range_at_, run, length)) {
        log.note_cause("Reading VUDIDU.EXE");
        return host_result::not_placed;
    }
    for (int i = 0; i < count_; ++i)
        std::memcpy(run + (record_offset(store_.table.offset, changes_[i].target) - range_at_),
                    changes_[i].bytes, record_size);
    host_file host(files, open_locked_host_for_writing(files, log, store_.table, lock_->handle()));
    if (!host.ok()) return host_result::unavailable;
    dos_ftime stamp;
    if (files.getftime(host.get(), &stamp) != 0) {
        log.note_cause("Reading the date of VUDIDU.EXE");
        return host_result::unavailable;
    }
    if (files.seek(host.get(), range_at_, SEEK_SET) != range_at_) {
        log.note_cause("Seeking in VUDIDU.EXE");
        return host_result::not_placed;
    }
    state_ = write_state::writing;
    if (write_full(files, host.get(), run, length) != length) {
        log.note_cause("Writing VUDIDU.EXE");
        return host_result::short_transfer;
    }
    state_ = write_state::records_in;
    // The date tells the host's version: one not set back is a failed write.
    if (files.setftime(host.get(), &stamp) != 0) {
        log.note_cause("Setting the date of VUDIDU.EXE");
        return host_result::stamp_lost;
    }
    state_ = write_state::dated;
    if (files.fsync(host.get()) != 0) {
        log.note_cause("Flushing VUDIDU.EXE");
        return host_result::not_flushed;
    }
    host.close(); // flushed: a failing close loses nothing
    state_ = write_state::records_written;
    return host_result::done;
}

// The records read back from the medium, not from the cache of what was
// just written, so that a device that lost the write is caught while the
// backup is still there.
bool write_transaction::verify() {
    dos_files& files = store_.files;
    files.drop_cache(lock_->handle(), range_at_,
                     range_end_ - range_at_); // where it can; a read follows
    for (int i = 0; i < count_; ++i) {
        uint8_t now[record_size];
        if (!read_at(files, lock_->handle(), record_offset(store_.table.offset, changes_[i].target),
                     now, record_size)) {
            store_.log.note_cause("Reading back VUDIDU.EXE");
            return false;
        }
        if (std::memcmp(now, changes_[i].bytes, record_size) != 0) return false;
    }
    state_ = write_state::verified;
    return true;
}

// The write is done once its journal is gone from the medium.
host_result write_transaction::commit() {
    dos_files& files = store_.files;
    store_log& log = store_.log;
    switch (remove_journal(files, log)) {
    case journal_removal::removed:
        break;
    case journal_removal::kept:
        // Still marked unfinished: made so, rather than reported as done.
        return fail(host_result::unavailable);
    case journal_removal::unconfirmed:
        state_ = write_state::committed;
        log.outcome.host_new = true;
        log.note_failure("VUDIDU.EXE was written, but the disk did not confirm the end of the "
                         "write; VUDIDU.BAK is kept.\n");
        return host_result::done;
    }
    state_ = write_state::committed;
    log.outcome.host_new = true;
    if (!delete_backup(files, log))
        log.note_failure("VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n");
    return host_result::done;
}

// Puts the host's original bytes and stamp back from VUDIDU.BAK, in place, so
// that the host stays the same file (a link's target, its other links, its
// owner), then drops the journal and the backup. False leaves both where
// they are, for the next run to put the host back with.
bool write_transaction::roll_back() {
    dos_files& files = store_.files;
    store_log& log = store_.log;
    host_file copy(files, files.open_read(own_file::backup));
    if (!copy.ok()) log.note_cause("Opening VUDIDU.BAK");
    host_file host(
        files,
        copy.ok() ? open_locked_host_for_writing(files, log, store_.table, lock_->handle()) : -1);
    dos_ftime stamp;
    bool back = copy.ok() && host.ok();
    if (back && files.getftime(copy.get(), &stamp) != 0) {
        log.note_cause("Reading the date of VUDIDU.BAK");
        back = false;
    }
    back =
        back && copy_file(files, log, {copy.get(), host.get(), own_file::backup, own_file::host});
    if (back && files.setftime(host.get(), &stamp) != 0) {
        log.note_cause("Setting the date of VUDIDU.EXE");
        back = false;
    }
    if (back && files.fsync(host.get()) != 0) {
        log.note_cause("Flushing VUDIDU.EXE");
        back = false;
    }
    host.close();
    if (!back) {
        // This line comes first: it says what holds now.
        log.note_failure_first("VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it "
                               "was.\n");
        return false;
    }
    copy.close();
    drop_journal_and_backup(files, log, true);
    return true;
}

// The host is as it was: a history this write began goes again, for a failed
// write leaves nothing behind.
void write_transaction::end_rolled_back() {
    if (history_ && state_ >= write_state::history_kept) history_->forget(store_.files);
    state_ = write_state::rolled_back;
}

host_result write_transaction::fail(host_result why) {
    dos_files& files = store_.files;
    store_log& log = store_.log;
    const write_state reached = state_;
    switch (reached) {
    case write_state::begun:
    case write_state::found:
    case write_state::host_checked:
        state_ = write_state::rolled_back; // nothing was made
        return why;
    case write_state::backed_up:
        delete_backup(files, log);
        state_ = write_state::rolled_back;
        return why;
    case write_state::journalled:
        drop_journal_and_backup(files, log, true);
        state_ = write_state::rolled_back;
        return why;
    case write_state::history_kept:
        // Nothing has been written yet, so the backup is not needed; should
        // the host itself have gone meanwhile, the backup takes its place.
        if (with_backup_) {
            dos_identity host;
            if (files.entry(host_name(store_.table), &host) == 0) {
                drop_journal_and_backup(files, log, true);
            } else if (files.rename(own_file::backup, own_file::host) == 0) {
                files.fsync_dir();
                remove_journal(files, log);
            }
        }
        end_rolled_back();
        return why;
    case write_state::writing:
    case write_state::records_in:
    case write_state::dated:
    case write_state::records_written:
    case write_state::verified:
        break;
    case write_state::committed:
    case write_state::rolled_back:
    case write_state::stuck:
    case write_state::unprotected:
        return why; // ended already
    }
    if (!with_backup_) {
        state_ = write_state::unprotected;
        if (reached == write_state::records_in)
            log.note_failure("VUDIDU.EXE was written, but its date could not be set back; there "
                             "is no backup.\n");
        else if (reached == write_state::records_written)
            log.note_failure("VUDIDU.EXE does not hold the new colours; there is no backup.\n");
        else
            log.note_failure("VUDIDU.EXE may be partly written; there is no backup.\n");
        return why;
    }
    // Part of the records may have gone in: the untouched copy goes back.
    const bool back = roll_back();
    if (back)
        end_rolled_back();
    else
        state_ = write_state::stuck;
    if (reached == write_state::records_in)
        log.note_failure(back ? "The date of VUDIDU.EXE could not be set back, so the write was "
                                "undone; VUDIDU.EXE is as it was.\n"
                              : "The date of VUDIDU.EXE could not be set back.\n");
    if (reached == write_state::verified && back)
        log.note_failure("VUDIDU.EXE was put back as it was: DOVARIZ.JNL, which marks the write "
                         "as under way, could not be removed.\n");
    return why;
}

host_result write_records(host_store& store, const record_change* changes, int count,
                          bool with_backup) {
    write_transaction tx(store);
    if (host_result opened = tx.open(); failed(opened)) return opened;
    return tx.write(changes, count, with_backup);
}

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
