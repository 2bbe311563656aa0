// VUDIDU.BAK: the copy of the host that a write can be rolled back to.
#include <cstdio>
#include <memory>

#include "host/host.h"
#include "host/host_io.h"

namespace {

constexpr int copy_failed = 3; // a read or write error while copying

// Copies the whole host into the backup through one block-sized buffer.
bool copy_file(int from, int to) {
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    for (;;) {
        long got = dos_read(from, buffer.get(), search_block);
        if (got < 0) return false;
        if (got == 0) return true;
        if (write_full(to, buffer.get(), got) != got) return false;
    }
}

} // namespace

int backup() {
    // The backup needs the host's size and a fifth more to spare.
    int64_t free_bytes = dos_freespace();
    if (free_bytes < 0 || static_cast<double>(info.size) * 1.2 > static_cast<double>(free_bytes))
        return 3;
    if (find_vudidu() != 0) return 1;

    host_file host(dos_open_read("VUDIDU.EXE"));
    if (!host.ok()) return 1;
    // Without the host's stamp the copy could not give it back on a roll-back.
    dos_ftime stamp;
    if (dos_getftime(host.get(), &stamp) != 0) return 1;

    host_file copy(dos_create("VUDIDU.BAK"));
    if (!copy.ok()) return 2;
    bool copied = copy_file(host.get(), copy.get()) &&
                  dos_copy_permissions(host.get(), copy.get()) == 0 &&
                  dos_setftime(copy.get(), &stamp) == 0;
    host.close();
    copied = copy.close() == 0 && copied;
    if (!copied) {
        // An incomplete copy must never be taken for the host.
        dos_unlink("VUDIDU.BAK");
        return copy_failed;
    }
    return 0;
}

int delete_backup() {
    return dos_unlink("VUDIDU.BAK") == 0 ? 0 : 1;
}
