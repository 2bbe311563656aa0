// File stamps: FAT date and time from local time, and the exact native
// times carried alongside so that putting a stamp back loses nothing.

#include <sys/stat.h>

#include "dos/dos.h"
#include "dos/dos_internal.h"

using namespace dos_internal;

namespace {

bool same_fat(time_t t, uint16_t date, uint16_t time) {
    uint16_t d, h;
    dos_pack_time(t, &d, &h);
    return d == date && h == time;
}

// Local time of a FAT stamp (seconds in two-second steps).
time_t fat_to_time(uint16_t date, uint16_t time) {
    std::tm parts{};
    parts.tm_year = 80 + (date >> 9);
    parts.tm_mon = ((date >> 5) & 15) - 1;
    parts.tm_mday = date & 31;
    parts.tm_hour = time >> 11;
    parts.tm_min = (time >> 5) & 63;
    parts.tm_sec = (time & 31) * 2;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

} // namespace

void dos_pack_time(time_t t, uint16_t* date, uint16_t* time) {
    std::tm parts{};
    int year, month, day, hour, minute, second;
    if (localtime_r(&t, &parts)) {
        year = parts.tm_year + 1900;
        month = parts.tm_mon + 1;
        day = parts.tm_mday;
        hour = parts.tm_hour;
        minute = parts.tm_min;
        second = parts.tm_sec > 59 ? 59 : parts.tm_sec; // a leap second
    } else {
        year = t < 0 ? 0 : 9999; // beyond what the C library can show: clamp by sign
        month = day = 1;
        hour = minute = second = 0;
    }
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    }
    *date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
    *time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

int dos_getftime(int handle, dos_ftime* stamp) {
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
int dos_setftime(int handle, const dos_ftime* stamp) {
    if (failing(dos_service::setftime) || !stamp) return -1;
    timespec times[2] = {stamp->atime, stamp->mtime};
    if (!same_fat(stamp->mtime.tv_sec, stamp->date, stamp->time)) {
        times[1] = timespec{fat_to_time(stamp->date, stamp->time), 0};
        if (stamp->atime.tv_sec == 0 && stamp->atime.tv_nsec == 0) times[0].tv_nsec = UTIME_OMIT;
    }
    if (futimens(handle, times) != 0) return -1;
    if (dos_test_seams().observe) {
        dos_call call{dos_service::setftime};
        call.handle = handle;
        struct stat st;
        if (fstat(handle, &st) == 0) call.mtime = st.st_mtim;
        dos_test_seams().observe(call);
    }
    return 0;
}
