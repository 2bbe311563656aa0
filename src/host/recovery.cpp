// A write that did not finish (the power failed, the program was killed)
// leaves its journal and the whole backup it names. Before anything reads or
// writes the host, the host is put back from that backup: its bytes and its
// date, flushed; then the journal and the backup go. A VUDIDU.BAK that no
// journal names, or that is not the copy the journal describes, never undoes
// anything.
#include <memory>
#include <string>

#include "host/host.h"
#include "host/host_io.h"
#include "host/journal.h"

namespace {

constexpr const char* put_back_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not finish.\n";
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
bool backup_is_the_copy(int backup, const write_journal& record) {
    dos_identity id;
    if (dos_identify(backup, &id) != 0 || id.size != record.backup_size) return false;
    content_hash hash;
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    if (dos_seek(backup, 0, SEEK_SET) != 0) return false;
    int64_t total = 0;
    for (;;) {
        long got = dos_read(backup, buffer.get(), search_block);
        if (got < 0) return false;
        if (got == 0) break;
        hash.add(buffer.get(), got);
        total += got;
    }
    return total == record.backup_size && hash.value() == record.backup_hash;
}

// The host (open for reading) is the file the backup was taken of: the same
// size, and the same bytes outside the span the write may have changed.
bool host_is_the_original(int host, int backup, const write_journal& record) {
    dos_identity id;
    if (dos_identify(host, &id) != 0 || id.size != record.backup_size) return false;
    auto mine = std::make_unique<uint8_t[]>(search_block);
    auto theirs = std::make_unique<uint8_t[]>(search_block);
    if (dos_seek(host, 0, SEEK_SET) != 0 || dos_seek(backup, 0, SEEK_SET) != 0) return false;
    const int64_t changed_end = record.changed_at + record.changed_length;
    for (int64_t at = 0; at < record.backup_size;) {
        long a = read_full(host, mine.get(), search_block);
        long b = read_full(backup, theirs.get(), search_block);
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

// Writes the backup's bytes of the changed span into the host, then the
// host's date from the journal, and flushes it.
bool put_back(int host, int backup, const write_journal& record) {
    if (record.changed_length <= 0 || record.changed_length > search_block) return false;
    auto bytes = std::make_unique<uint8_t[]>(static_cast<size_t>(record.changed_length));
    if (!read_at(backup, record.changed_at, bytes.get(), static_cast<long>(record.changed_length)))
        return false;
    if (dos_seek(host, record.changed_at, SEEK_SET) != record.changed_at ||
        write_full(host, bytes.get(), static_cast<long>(record.changed_length)) !=
            record.changed_length) {
        note_cause("Writing VUDIDU.EXE");
        return false;
    }
    dos_ftime stamp;
    stamp.atime = record.host_atime;
    stamp.mtime = record.host_mtime;
    dos_pack_time(stamp.mtime.tv_sec, &stamp.date, &stamp.time);
    if (dos_setftime(host, &stamp) != 0) {
        note_cause("Setting the date of VUDIDU.EXE");
        return false;
    }
    if (dos_fsync(host) != 0) {
        note_cause("Flushing VUDIDU.EXE");
        return false;
    }
    return true;
}

// A file the program left is owned by whoever ran it: the user running now,
// or one who could write the host (its owner). Another user's files, planted
// in a shared directory, are not taken for a leftover.
bool owned_by_a_writer(const dos_identity& file, const dos_identity& host) {
    return file.owner == dos_user() || file.owner == host.owner;
}

// The journal's record holds no more: it goes, and one line says why.
void forget_journal(const char* line) {
    remove_journal();
    tell_user_at_end(line);
}

} // namespace

host_result recover_unfinished_write(host_table& table) {
    if (transaction_running()) return host_result::done; // the journal is this write's own
    dos_identity entry;
    // The usual case: nothing left.
    if (dos_entry(journal_name, &entry) != 0) return host_result::done;
    // Another DOVARIZ writing now holds the lock: its journal is no leftover.
    host_lock lock(table);
    if (!lock.held()) return host_result::unavailable;
    write_journal record;
    // None, or not one of ours: nothing to undo.
    if (read_journal(&record) != journal_read::whole) return host_result::done;

    // The program's own backup is a plain file, never a link.
    dos_identity backup_entry;
    const bool plain = dos_entry("VUDIDU.BAK", &backup_entry) == 0 && backup_entry.regular;
    dos_identity held;
    if (dos_identify(lock.handle(), &held) != 0) {
        note_cause("Looking at VUDIDU.EXE");
        note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    if (!owned_by_a_writer(entry, held) || (plain && !owned_by_a_writer(backup_entry, held)))
        return host_result::done; // planted by another user: nothing to undo
    host_file backup(plain ? dos_open_read("VUDIDU.BAK") : -1);
    if (!backup.ok() || !backup_is_the_copy(backup.get(), record)) {
        forget_journal(not_the_copy_line);
        return host_result::done;
    }
    host_file host(dos_open_write(host_name(table)));
    dos_identity opened;
    if (!host.ok() || dos_identify(host.get(), &opened) != 0 || !opened.same_file(held)) {
        if (!host.ok()) note_cause("Opening VUDIDU.EXE for writing");
        note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    if (!host_is_the_original(lock.handle(), backup.get(), record)) {
        forget_journal(host_replaced_line);
        return host_result::done;
    }
    if (!put_back(host.get(), backup.get(), record)) {
        note_failure(not_put_back_line);
        return host_result::unavailable;
    }
    host.close();
    backup.close();
    // The host is whole on the medium: the journal goes first, then the backup.
    // A journal that may still be there would undo whatever the command wrote
    // next, so the command stops.
    switch (remove_journal()) {
    case journal_removal::removed:
        break;
    case journal_removal::kept:
        note_failure(journal_kept_line);
        return host_result::unavailable;
    case journal_removal::unconfirmed:
        note_failure(journal_unconfirmed_line);
        return host_result::unavailable;
    }
    delete_backup();
    tell_user_at_end(put_back_line);
    // Its directory entry now tells the date as it was again.
    dos_findfirst(host_name(table), &table.entry);
    return host_result::done;
}
