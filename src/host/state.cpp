// What the store keeps for the whole run: how long a write waits for the lock.
#include "host/host.h"
#include "host/host_io.h"

const char* const read_failure = "Fatal Error!  Can not find or open VUDIDU.EXE.\n";
const char* const write_failure = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";

namespace {
int lock_wait_ms = usual_lock_wait_ms;
} // namespace

void set_lock_wait(int milliseconds) {
    lock_wait_ms = milliseconds;
}

int lock_wait() {
    return lock_wait_ms;
}

void reset_host_state() {
    lock_wait_ms = usual_lock_wait_ms;
    release_transaction_holds();
}
