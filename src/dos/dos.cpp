// What every implementation of the file services shares: the FAT packing of
// a time and the text of a service's error.

#include <cstring>
#include <ctime>

#include "dos/dos.h"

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

const char* dos_error_text(int error) {
    return error == dos_not_regular ? "not a regular file" : std::strerror(error);
}

time_t dos_unpack_time(uint16_t date, uint16_t time) {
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
