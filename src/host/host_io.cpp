// Whole reads and writes, and signal holding.
#include "host/host_io.h"

#include "dos/ending_signals.h"
#include "host/host.h"

// Loops over partial transfers until the count is met, so a short result means end of file or a
// full disk, while -1 loses the count of bytes already moved.
long read_full(int handle, void* buffer, long count) {
    auto* at = static_cast<uint8_t*>(buffer);
    long done = 0;
    while (done < count) {
        long got = dos_read(handle, at + done, count - done);
        if (got < 0) return -1;
        if (got == 0) break; // end of file
        done += got;
    }
    return done;
}

long write_full(int handle, const void* buffer, long count) {
    const auto* at = static_cast<const uint8_t*>(buffer);
    long done = 0;
    while (done < count) {
        long put = dos_write(handle, at + done, count - done);
        if (put < 0) return -1;
        if (put == 0) break; // the platform takes no more (disk full)
        done += put;
    }
    return done;
}

// A file that ends early fails too, with part of `buffer` already overwritten.
bool read_at(int handle, int64_t offset, void* buffer, long count) {
    return dos_seek(handle, offset, SEEK_SET) == offset &&
           read_full(handle, buffer, count) == count;
}

signal_hold::signal_hold() {
    const sigset_t ending = ending_signal_mask();
    sigprocmask(SIG_BLOCK, &ending, &previous_);
}

signal_hold::~signal_hold() {
    // Restores the saved mask rather than unblocking, so an inner hold that ends leaves the
    // signals of an outer one blocked.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
