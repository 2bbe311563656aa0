// VUDIDU.BAK: the copy of the host that a write can be rolled back to. It is
// made under a temporary name and renamed only when whole and flushed, so
// that any VUDIDU.BAK the program leaves is a complete copy.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "durable/durable.h"
#include "durable/journal.h"
#include "find/find.h"
#include "formats/own_files.h"

namespace {

constexpr const char* backup_name = own_file::backup;
constexpr const char* backup_temporary = own_file::backup_temporary;
constexpr int private_mode = 0600; // nobody else reads the copy while it is made
// Copies go in pieces this large: few enough calls that a copy costs about
// what the system's own copying does, and a fixed amount of memory.
constexpr long copy_piece = 128 * 1024;

} // namespace

bool copy_file(dos_files& files, store_log& log, const copy_ends& ends, content_hash* hash) {
    const std::string reading = std::string("Reading ") + ends.from_name;
    const std::string writing = std::string("Writing ") + ends.to_name;
    if (files.seek(ends.from, 0, SEEK_SET) != 0) {
        log.note_cause(reading.c_str());
        return false;
    }
    auto buffer = std::make_unique<uint8_t[]>(copy_piece);
    for (;;) {
        long got = files.read(ends.from, buffer.get(), copy_piece);
        if (got < 0) {
            log.note_cause(reading.c_str());
            return false;
        }
        if (got == 0) return true;
        if (write_full(files, ends.to, buffer.get(), got) != got) {
            log.note_cause(writing.c_str());
            return false;
        }
        if (hash) hash->add(buffer.get(), got);
    }
}

host_result backup_of(dos_files& files, store_log& log, int host, uint64_t* hash, int64_t* size) {
    // The backup needs the host's size and a fifth more to spare.
    dos_identity host_id;
    if (files.identify(host, &host_id) != 0) {
        log.note_cause("Looking at VUDIDU.EXE");
        return host_result::unavailable;
    }
    int64_t free_bytes = files.freespace();
    if (free_bytes < 0) {
        log.note_cause("Measuring the free space for VUDIDU.BAK");
        return host_result::short_transfer;
    }
    if (static_cast<double>(host_id.size) * 1.2 > static_cast<double>(free_bytes)) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "dovariz: not enough free space for VUDIDU.BAK: %" PRId64
                      " bytes needed, %" PRId64 " free.\n",
                      static_cast<int64_t>(static_cast<double>(host_id.size) * 1.2), free_bytes);
        log.note_cause_text(line);
        return host_result::short_transfer;
    }
    // Without the host's stamp the copy could not give it back on a roll-back.
    dos_ftime stamp;
    if (files.getftime(host, &stamp) != 0) {
        log.note_cause("Reading the date of VUDIDU.EXE");
        return host_result::unavailable;
    }

    content_hash hash_of_copy;
    const auto copied =
        replace_file(files, log, backup_name, backup_temporary, private_mode, [&](int copy) {
            // The host's permissions once the copy is whole; its stamp last.
            if (!copy_file(files, log, {host, copy, "VUDIDU.EXE", backup_temporary}, &hash_of_copy))
                return false;
            if (files.copy_permissions(host, copy) != 0) {
                log.note_cause("Setting the permissions of VUDIDU.BA~");
                return false;
            }
            if (files.setftime(copy, &stamp) != 0) {
                log.note_cause("Setting the date of VUDIDU.BA~");
                return false;
            }
            return true;
        });
    if (hash) *hash = hash_of_copy.value();
    if (size) *size = host_id.size;
    if (copied == replace_result::done) return host_result::done;
    // A copy not surely on the medium is no backup.
    if (copied == replace_result::unconfirmed) files.unlink(backup_name);
    if (copied == replace_result::blocked)
        log.note_failure("Cannot create VUDIDU.BAK.  Nothing was written.\n");
    return copied == replace_result::blocked ? host_result::not_placed
                                             : host_result::short_transfer;
}

host_result backup(host_store& store) {
    dos_files& files = store.files;
    if (failed(find_vudidu(store))) return host_result::unavailable;
    host_file host(files, files.open_read(host_name(store.table)));
    if (!host.ok()) return host_result::unavailable;
    return backup_of(files, store.log, host.get());
}

bool delete_backup(dos_files& files, store_log& log) {
    if (files.unlink(backup_name) == 0) return true;
    log.note_cause("Removing VUDIDU.BAK");
    return false;
}
