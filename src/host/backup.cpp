// VUDIDU.BAK: the copy of the host that a write can be rolled back to. It is
// made under a temporary name and renamed only when whole and flushed, so
// that any VUDIDU.BAK the program leaves is a complete copy.
#include <memory>

#include "host/host.h"
#include "host/host_io.h"

namespace {

constexpr const char* backup_name = "VUDIDU.BAK";
constexpr const char* backup_temporary = "VUDIDU.BA~";
constexpr int private_mode = 0600; // nobody else reads the copy while it is made

} // namespace

bool copy_file(int from, int to) {
    if (dos_seek(from, 0, SEEK_SET) != 0) return false;
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    for (;;) {
        long got = dos_read(from, buffer.get(), search_block);
        if (got < 0) return false;
        if (got == 0) return true;
        if (write_full(to, buffer.get(), got) != got) return false;
    }
}

int backup_of(int host) {
    // The backup needs the host's size and a fifth more to spare.
    dos_identity host_id;
    if (dos_identify(host, &host_id) != 0) return 1;
    int64_t free_bytes = dos_freespace();
    if (free_bytes < 0 || static_cast<double>(host_id.size) * 1.2 > static_cast<double>(free_bytes))
        return 3;
    // Without the host's stamp the copy could not give it back on a roll-back.
    dos_ftime stamp;
    if (dos_getftime(host, &stamp) != 0) return 1;

    int result = replace_file(backup_name, backup_temporary, private_mode, [&](int copy) {
        // The host's permissions once the copy is whole; its stamp last.
        return copy_file(host, copy) && dos_copy_permissions(host, copy) == 0 &&
               dos_setftime(copy, &stamp) == 0;
    });
    if (result == 0) return 0;
    if (result == 5) dos_unlink(backup_name); // a copy not surely on the medium is no backup
    if (result == 2) note_failure("Cannot create VUDIDU.BAK.  Nothing was written.\n");
    return result == 2 ? 2 : 3;
}

host_result backup(host_table& table) {
    if (host_result found = find_vudidu(table); failed(found)) return found;
    host_file host(dos_open_read("VUDIDU.EXE"));
    if (!host.ok()) return host_result::unavailable;
    return result_of(backup_of(host.get()));
}

int delete_backup() {
    return dos_unlink(backup_name) == 0 ? 0 : 1;
}
