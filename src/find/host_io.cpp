// Whole reads and writes.
#include "find/find.h"

long read_full(dos_files& files, int handle, void* buffer, long count) {
    auto* at = static_cast<uint8_t*>(buffer);
    long done = 0;
    while (done < count) {
        long got = files.read(handle, at + done, count - done);
        if (got < 0) return -1;
        if (got == 0) break; // end of file
        done += got;
    }
    return done;
}

long write_full(dos_files& files, int handle, const void* buffer, long count) {
    const auto* at = static_cast<const uint8_t*>(buffer);
    long done = 0;
    while (done < count) {
        long put = files.write(handle, at + done, count - done);
        if (put < 0) return -1;
        if (put == 0) break; // the platform takes no more (disk full)
        done += put;
    }
    return done;
}

bool read_at(dos_files& files, int handle, int64_t offset, void* buffer, long count) {
    return files.seek(handle, offset, SEEK_SET) == offset &&
           read_full(files, handle, buffer, count) == count;
}
