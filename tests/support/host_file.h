// Writing a sample host for a test and keeping what it wrote: its bytes and
// its modification time, which may be given nanoseconds so that a write that
// keeps the stamp is seen to keep it exactly.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "sample/sample_host.h"
#include "support/program_run.h"

struct written_host {
    bool ok = false;
    std::vector<uint8_t> bytes;
    timespec stamp{};
};

// `nanoseconds` < 0 leaves the time as writing it made it.
inline written_host write_host_file(const std::string& path, const sample_host& host,
                                    long nanoseconds = -1) {
    written_host made;
    if (!write_sample_host(path, host)) return made;
    if (nanoseconds >= 0) {
        timespec times[2];
        times[0] = times[1] = mtime_of(path);
        times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return made;
    }
    made.ok = true;
    made.bytes = read_file(path);
    made.stamp = mtime_of(path);
    return made;
}
