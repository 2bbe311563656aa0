/*
 * Makes the bytes of a synthetic host and writes them as a dated file. sample_host_bytes lays down
 * non-zero filler, then the MZ mark, then the colour table over both, so the table wins where they
 * overlap. write_sample_host saves the result and stamps it afterwards, because writing would
 * change the modification time again. The filler's seed is fixed, so equal options give equal
 * bytes.
 */
#include "sample/sample_host.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "colour/schemes.h"

namespace {

// A record with plausible colours everywhere but the unused bytes.
region_record plain_record(uint8_t base) {
    region_record r{};
    // The remainder is at most 0x6F and 17 shares no factor with 0x70, so the 40 values differ and
    // lie from base + 1 to base + 0x70. With base 0x10, byte 7 is 0x10 + 119 % 112 + 1 = 0x18.
    for (int i = 0; i < 40; ++i)
        r[i] = static_cast<uint8_t>(base + (i * 0x11) % 0x70 + 1);
    for (int unused : {6, 7, 30, 31})
        r[unused] = 0;
    return r;
}

region_record from_scheme(int scheme) {
    region_record r{};
    auto record = scheme_record(scheme);
    for (int i = 0; i < 40; ++i)
        r[i] = record[i];
    return r;
}

} // namespace

std::array<region_record, 4> sample_host::default_regions() {
    region_record bandw{};
    const uint8_t mono[4] = {0x07, 0x70, 0x0F, 0x7F};
    for (int i = 0; i < 40; ++i)
        bandw[i] = mono[i % 4];
    for (int unused : {6, 7, 30, 31})
        bandw[unused] = 0;
    region_record laptop = plain_record(0x00);
    return {bandw, from_scheme(scheme_default1), laptop, from_scheme(scheme_default2)};
}

region_record sample_lead_record() {
    region_record lead = plain_record(0x10);
    // Replaces the 0x4B that plain_record puts here.
    lead[10] = 0x1E;
    return lead;
}

std::vector<uint8_t> sample_host_bytes(const sample_host& host) {
    std::vector<uint8_t> bytes(host.size);
    uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half of the seed, as the low bits of such a generator repeat after short
        // periods.
        b = static_cast<uint8_t>(1 + (seed >> 16) % 255); // never 0
    }
    if (host.size >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    place_sample_table(bytes, host.offset, host.regions, host.version >= 4 ? 4 : 3);
    return bytes;
}

// Each byte is checked on its own, so a table that starts before 0 or runs past the end is cut,
// not refused. `region_count` may be at most 4, the size of `regions`.
void place_sample_table(std::vector<uint8_t>& bytes, long offset,
                        const std::array<region_record, 4>& regions, int region_count) {
    auto place = [&](long at, const region_record& r) {
        for (int i = 0; i < 40; ++i)
            if (at + i >= 0 && static_cast<size_t>(at + i) < bytes.size()) bytes[at + i] = r[i];
    };
    place(offset, sample_lead_record());
    for (int n = 1; n <= region_count; ++n)
        place(offset + record_size * n, regions[n - 1]);
}

bool write_file_bytes(const std::string& native_path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(native_path.c_str(), "wb");
    if (!f) return false;
    // An empty file is written by opening alone (fwrite must not get a null buffer).
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors in bytes still buffered.
    return std::fclose(f) == 0 && ok;
}

bool set_file_local_time(const std::string& native_path, int year, int month, int day, int hour,
                         int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether summer time applied on that date.
    tm.tm_isdst = -1;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, native_path.c_str(), times, 0) == 0;
}

// With year 0 the month and day are ignored too, but the time of day is still the host's: version
// 2 with the defaults gives 1 January 1989, 15:22:00.
sample_date sample_host_date(const sample_host& host) {
    if (host.year != 0)
        return {host.year, host.month, host.day, host.hour, host.minute, host.second};
    if (host.version >= 4) return {1993, 5, 14, host.hour, host.minute, host.second};
    if (host.version == 3) return {1992, 6, 1, host.hour, host.minute, host.second};
    return {1989, 1, 1, host.hour, host.minute, host.second};
}

bool stamp_sample_host(const std::string& native_path, const sample_host& host) {
    const sample_date d = sample_host_date(host);
    return set_file_local_time(native_path, d.year, d.month, d.day, d.hour, d.minute, d.second);
}

bool write_sample_host(const std::string& native_path, const sample_host& host) {
    bool ok = write_file_bytes(native_path, sample_host_bytes(host));
    return ok && stamp_sample_host(native_path, host);
}
