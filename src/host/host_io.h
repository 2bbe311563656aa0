// Small helpers of the host store: a file handle that is always closed, whole
// reads and writes through the file services, and holding the ending signals
// while a write to the host is under way.
#pragma once

#include <signal.h>

#include <cstdint>

#include "dos/dos.h"

// Closes its handle when it goes out of scope, so that no way out of an
// operation leaks a descriptor.
class host_file {
  public:
    explicit host_file(int handle) : handle_(handle) {}
    ~host_file() { close(); }
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;

    // Closes the handle held and takes `handle` instead.
    void reset(int handle) {
        close();
        handle_ = handle;
    }
    bool ok() const { return handle_ >= 0; }
    int get() const { return handle_; }
    // 0 when the handle was closed cleanly (or was never open).
    int close() {
        if (handle_ < 0) return 0;
        int result = dos_close(handle_);
        handle_ = -1;
        return result;
    }

  private:
    int handle_;
};

// Reads until `count` bytes are in or the file ends; the bytes read, -1 on error.
long read_full(int handle, void* buffer, long count);
// Writes all `count` bytes unless the platform refuses; the bytes written, -1 on error.
long write_full(int handle, const void* buffer, long count);

// Holds SIGINT, SIGTERM and SIGHUP from construction to destruction; a signal
// that arrives meanwhile is acted on once the previous mask is back. Nests.
class signal_hold {
  public:
    signal_hold();
    ~signal_hold();
    signal_hold(const signal_hold&) = delete;
    signal_hold& operator=(const signal_hold&) = delete;

  private:
    sigset_t previous_;
};

// Host versions by file date (FAT packed, compared unsigned): up to 1 October
// 1989 version 2, up to 1 January 1993 version 3 (three regions), later 4.
constexpr uint16_t last_version2_date = 4929;
constexpr uint16_t last_version3_date = 6689;

// The number of region records the host described by `info` has: 3 or 4.
int host_region_count();
