// A write that did not finish (the power failed, the program was killed)
// leaves its journal and the whole backup it names. Before anything reads or
// writes the host, the host is put back from that backup: its bytes and its
// date, flushed; then the journal and the backup go. A VUDIDU.BAK that no
// journal names, or that is not the copy the journal describes, never undoes
// anything. What a journal puts back is no more than a write changes: whole
// region records of the colour table the backup itself holds, and the date
// the backup keeps.
#include <memory>
#include <string>

#include "colour/colour.h"
#include "colour/region.h"
#include "durable/durable.h"
#include "durable/journal.h"
#include "find/find.h"
#include "find/owner_rule.h"
#include "formats/own_files.h"

namespace {

constexpr const char* put_back_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not finish.\n";
constexpr const char* put_back_redated_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not finish, "
    "with the date of VUDIDU.BAK, not the other one that DOVARIZ.JNL gives.\n";
constexpr const char* span_refused_line =
    "DOVARIZ.JNL names bytes of VUDIDU.EXE that no write changes, so nothing is put back from "
    "VUDIDU.BAK.\n";
constexpr const char* table_refused_line =
    "VUDIDU.BAK holds no colour table where DOVARIZ.JNL says, so nothing is put back from it.\n";
constexpr const char* not_the_copy_line =
    "A write to VUDIDU.EXE did not finish, and VUDIDU.BAK is not the copy it made; VUDIDU.EXE "
    "is left as it is.\n";
constexpr const char* host_replaced_line =
    "A write to VUDIDU.EXE did not finish, but VUDIDU.EXE has been replaced since; it and "
    "VUDIDU.BAK are left as they are.\n";
constexpr const char* journal_kept_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, but DOVARIZ.JNL, which marks the write as "
    "unfinished, could not be removed; nothing more is done.\n";
constexpr const char* journal_unconfirmed_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, but the disk did not confirm the removal of "
    "DOVARIZ.JNL, which marks the write as unfinished; nothing more is done.\n";
constexpr const char* not_put_back_line =
    "VUDIDU.EXE could not be put back from VUDIDU.BAK, left by a write that did not finish.\n";

// VUDIDU.BAK is the whole copy the journal names: its size and the hash of
// its bytes.
bool backup_is_the_copy(dos_files& files, int backup, const write_journal& record) {
    dos_identity id;
    if (files.identify(backup, &id) != 0 || id.size != record.backup_size) return false;
    content_hash hash;
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    if (files.seek(backup, 0, SEEK_SET) != 0) return false;
    int64_t total = 0;
    for (;;) {
        long got = files.read(backup, buffer.get(), search_block);
        if (got < 0) return false;
        if (got == 0) break;
        hash.add(buffer.get(), got);
        total += got;
    }
    return total == record.backup_size && hash.value() == record.backup_hash;
}

// The host (open for reading) is the file the backup was taken of: the same
// size, and the same bytes outside the span the write may have changed.
bool host_is_the_original(dos_files& files, int host, int backup, const write_journal& record) {
    dos_identity id;
    if (files.identify(host, &id) != 0 || id.size != record.backup_size) return false;
    auto mine = std::make_unique<uint8_t[]>(search_block);
    auto theirs = std::make_unique<uint8_t[]>(search_block);
    if (files.seek(host, 0, SEEK_SET) != 0 || files.seek(backup, 0, SEEK_SET) != 0) return false;
    const int64_t changed_end = record.changed_at + record.changed_length;
    for (int64_t at = 0; at < record.backup_size;) {
        long a = read_full(files, host, mine.get(), search_block);
        long b = read_full(files, backup, theirs.get(), search_block);
        if (a <= 0 || a != b) return false;
        for (long i = 0; i < a; ++i) {
            const int64_t where = at + i;
            if ((where < record.changed_at || where >= changed_end) && mine[i] != theirs[i])
                return false;
        }
        at += a;
    }
    return true;
}

// Whether the journal's span is one a write makes: whole region records of
// the table whose lead record is at `table` (the lead record itself is never
// written), all within the copy.
bool span_of_records(const write_journal& r, int64_t table) {
    const int64_t first = block_offset(table);
    const int64_t end = first + block_size;
    return r.changed_length > 0 && r.changed_length % record_size == 0 && r.changed_at >= first &&
           r.changed_at <= end - r.changed_length && (r.changed_at - first) % record_size == 0 &&
           r.changed_at <= r.backup_size - r.changed_length;
}

// How the journal's span stands against the table that the backup (the copy,
// checked) holds, found there by its signature as in the host.
enum class span_fit {
    records,     // region records of that table, at the offset the journal names
    no_table,    // the backup holds no table, or not at the journal's offset
    not_records, // bytes that no write changes
    unreadable,  // the backup could not be searched (the cause is noted)
};
span_fit fit_of(dos_files& files, store_log& log, int backup, const write_journal& record) {
    const table_lookup copy =
        table_in_file(files, log, backup, record.backup_size, own_file::backup);
    if (copy.result == host_result::not_placed || copy.result == host_result::short_transfer)
        return span_fit::unreadable;
    // A journal of an earlier release names no table: its span alone is checked.
    if (!copy.found() || (record.table_offset != 0 && record.table_offset != copy.offset))
        return span_fit::no_table;
    return span_of_records(record, copy.offset) ? span_fit::records : span_fit::not_records;
}

// Writes the backup's bytes of the changed span into the host, then the date
// the backup keeps (`date`, the host's before the write), and flushes it.
bool put_back(dos_files& files, store_log& log, int host, int backup, const write_journal& record,
              const dos_ftime& date) {
    uint8_t bytes[block_size];
    const long length = static_cast<long>(record.changed_length);
    if (length <= 0 || length > block_size ||
        !read_at(files, backup, record.changed_at, bytes, length))
        return false;
    if (files.seek(host, record.changed_at, SEEK_SET) != record.changed_at ||
        write_full(files, host, bytes, length) != length) {
        log.note_cause("Writing VUDIDU.EXE");
        return false;
    }
    if (files.setftime(host, &date) != 0) {
        log.note_cause("Setting the date of VUDIDU.EXE");
        return false;
    }
    if (files.fsync(host) != 0) {
        log.note_cause("Flushing VUDIDU.EXE");
        return false;
    }
    return true;
}

// The journal's record holds no more: it goes, and one line says why.
void forget_journal(dos_files& files, store_log& log, const char* line) {
    remove_journal(files, log);
    log.tell_user_at_end(line);
}

} // namespace

host_result recover_unfinished_write(host_store& store) {
    dos_files& files = store.files;
    if (store.writing) return host_result::done; // the journal is this write's own
    host_table& table = store.table;
    store_log& log = store.log;
    dos_identity entry;
    // The usual case: nothing left.
    if (files.entry(journal_name, &entry) != 0) return host_result::done;
    // Another DOVARIZ writing now holds the lock: its journal is no leftover.
    host_lock lock(store);
    if (!lock.held()) return host_result::unavailable;
    write_journal record;
    // None, or not one of ours: nothing to undo.
    if (read_journal(files, &record) != journal_read::whole) return host_result::done;

    // The program's own backup is a plain file, never a link.
    dos_identity backup_entry;
    const bool plain = files.entry(own_file::backup, &backup_entry) == 0 && backup_entry.regular;
    dos_identity held;
    if (files.identify(lock.handle(), &held) != 0) {
        log.note_cause("Looking at VUDIDU.EXE");
        log.note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    if (!owned_by_a_writer(files, entry, held) ||
        (plain && !owned_by_a_writer(files, backup_entry, held)))
        return host_result::done; // planted by another user: nothing to undo
    host_file backup(files, plain ? files.open_read(own_file::backup) : -1);
    // Its date is read before its bytes, whose reading may change its time of
    // access: the host gets back the date the copy kept.
    dos_ftime date;
    if (backup.ok() && files.getftime(backup.get(), &date) != 0) {
        log.note_cause("Reading the date of VUDIDU.BAK");
        log.note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    if (!backup.ok() || !backup_is_the_copy(files, backup.get(), record)) {
        forget_journal(files, log, not_the_copy_line);
        return host_result::done;
    }
    // A journal that would put back more than a write changes is not applied;
    // it and the backup stay as they are, and each look at the host in this
    // run finds them again.
    switch (fit_of(files, log, backup.get(), record)) {
    case span_fit::records:
        break;
    case span_fit::no_table:
        log.tell_user_at_end_once(table_refused_line);
        return host_result::done;
    case span_fit::not_records:
        log.tell_user_at_end_once(span_refused_line);
        return host_result::done;
    case span_fit::unreadable:
        log.note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    host_file host(files, files.open_write(host_name(table)));
    dos_identity opened;
    if (!host.ok() || files.identify(host.get(), &opened) != 0 || !opened.same_file(held)) {
        if (!host.ok()) log.note_cause("Opening VUDIDU.EXE for writing");
        log.note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    if (!host_is_the_original(files, lock.handle(), backup.get(), record)) {
        forget_journal(files, log, host_replaced_line);
        return host_result::done;
    }
    if (!put_back(files, log, host.get(), backup.get(), record, date)) {
        log.note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    host.close();
    backup.close();
    // The host is whole on the medium: the journal goes first, then the backup.
    // A journal that may still be there would undo whatever the command wrote
    // next, so the command stops.
    switch (remove_journal(files, log)) {
    case journal_removal::removed:
        break;
    case journal_removal::kept:
        log.note_failure(journal_kept_line);
        return host_result::unavailable;
    case journal_removal::unconfirmed:
        log.note_failure(journal_unconfirmed_line);
        return host_result::unavailable;
    }
    delete_backup(files, log);
    // The backup's date wins: it is what the host had, and it tells the host's version.
    const bool redated = date.mtime.tv_sec != record.host_mtime.tv_sec;
    log.tell_user_at_end(redated ? put_back_redated_line : put_back_line);
    // Its directory entry now tells the date as it was again.
    files.findfirst(host_name(table), &table.entry);
    return host_result::done;
}

table_lookup find_table(host_store& store) {
    if (host_result found = find_vudidu(store); failed(found)) return {found};
    if (failed(recover_unfinished_write(store))) return {};
    return find_offset(store);
}
