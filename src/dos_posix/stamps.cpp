// File stamps: FAT date and time from the native modification time, and the
// exact native times carried alongside so that putting a stamp back loses
// nothing.

#include <sys/stat.h>

#include "dos_posix/posix_files.h"

namespace {

bool same_fat(time_t t, uint16_t date, uint16_t time) {
    uint16_t d, h;
    dos_pack_time(t, &d, &h);
    return d == date && h == time;
}

} // namespace

int posix_files::getftime(int handle, dos_ftime* stamp) {
    if (failing(dos_service::getftime) || !stamp) return -1;
    struct stat st;
    if (fstat(handle, &st) != 0) return -1;
    dos_pack_time(st.st_mtime, &stamp->date, &stamp->time);
    stamp->atime = st.st_atim;
    stamp->mtime = st.st_mtim;
    return 0;
}

// The native times go back exactly. A stamp whose FAT fields no longer agree
// with its native modification time was changed by the caller: the FAT
// fields win then.
int posix_files::setftime(int handle, const dos_ftime* stamp) {
    if (failing(dos_service::setftime) || !stamp) return -1;
    timespec times[2] = {stamp->atime, stamp->mtime};
    if (!same_fat(stamp->mtime.tv_sec, stamp->date, stamp->time)) {
        times[1] = timespec{dos_unpack_time(stamp->date, stamp->time), 0};
        if (stamp->atime.tv_sec == 0 && stamp->atime.tv_nsec == 0) times[0].tv_nsec = UTIME_OMIT;
    }
    if (futimens(handle, times) != 0) return -1;
    if (seams().observe) {
        dos_call call{dos_service::setftime};
        call.handle = handle;
        struct stat st;
        if (fstat(handle, &st) == 0) call.mtime = st.st_mtim;
        observed(call);
    }
    return 0;
}
