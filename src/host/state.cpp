// The host store's globals and their initial values.
#include "host/host.h"
#include "host/host_io.h"

int64_t Goffset = 0;
dos_dirent info;
int16_t version = 4;
dos_identity table_host;
int lock_wait_ms = usual_lock_wait_ms;

void reset_host_state() {
    Goffset = 0;
    info = dos_dirent{};
    version = 4;
    table_host = dos_identity{};
    lock_wait_ms = usual_lock_wait_ms;
    release_transaction_holds();
}
