// The host's lock for one write, and the check that the host is still the
// file whose table was found.
#include "host/host.h"
#include "host/host_io.h"

// Takes the host's lock once and shares it through the store's hold: the host_lock that gets it
// becomes the owner, and one made while it is held only borrows the handle.
host_lock::host_lock(host_store& store) : store_(store) {
    if (store_.hold.lock_handle() >= 0) {
        held_ = true; // for the rest of the run already
        return;
    }
    store_log& log = store_.log;
    int handle = dos_open_read(host_name(store_.table));
    if (handle < 0) {
        log.note_cause("Opening VUDIDU.EXE");
        log.note_failure("Cannot open VUDIDU.EXE.\n");
        return;
    }
    const int taken = dos_lock(handle, store_.lock_wait_ms);
    if (taken != 0) {
        // 1 means another holder, which is no system error, so only a negative result has a cause
        // to note.
        if (taken < 0) log.note_cause("Locking VUDIDU.EXE");
        dos_close(handle);
        log.note_failure(taken == 1 ? "VUDIDU.EXE is being written by another DOVARIZ.  Nothing "
                                      "was written.\n"
                                    : "Cannot lock VUDIDU.EXE.  Nothing was written.\n");
        return;
    }
    store_.hold.keep_lock(handle);
    owner_ = true;
    held_ = true;
}

host_lock::~host_lock() {
    // A borrower must leave the handle open, as the owner still relies on it.
    if (!owner_ || store_.hold.keeps_lock()) return;
    dos_close(store_.hold.lock_handle());
    store_.hold.drop_lock();
}

int host_lock::handle() const {
    return store_.hold.lock_handle();
}

bool same_host(const host_table& table, int handle) {
    dos_identity now;
    if (dos_identify(handle, &now) != 0 || !now.same_file(table.identity) ||
        now.size != table.identity.size)
        return false;
    // 152 bytes just reach the last tested byte: 6 + 145 = 151, counted from 0.
    uint8_t lead[152];
    return read_at(handle, table.offset, lead, sizeof lead) && table_signature(lead);
}
