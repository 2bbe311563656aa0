// The host's lock for one write, and the ending signals held meanwhile.
#include "dos/ending_signals.h"
#include "durable/durable.h"
#include "find/find.h"

host_lock::host_lock(host_store& store) : store_(store) {
    dos_files& files = store.files;
    if (store_.hold.lock_handle() >= 0) {
        held_ = true; // for the rest of the run already
        return;
    }
    store_log& log = store_.log;
    int handle = files.open_read(host_name(store_.table));
    if (handle < 0) {
        log.note_cause("Opening VUDIDU.EXE");
        log.note_failure(cannot_open_host_line);
        return;
    }
    const int taken = files.lock(handle, store_.lock_wait_ms);
    if (taken != 0) {
        if (taken < 0) log.note_cause("Locking VUDIDU.EXE");
        files.close(handle);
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
    if (!owner_ || store_.hold.keeps_lock()) return;
    store_.files.close(store_.hold.lock_handle());
    store_.hold.drop_lock();
}

int host_lock::handle() const {
    return store_.hold.lock_handle();
}

signal_hold::signal_hold() {
    const sigset_t ending = ending_signal_mask();
    sigprocmask(SIG_BLOCK, &ending, &previous_);
}

signal_hold::~signal_hold() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
