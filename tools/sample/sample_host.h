// Synthetic host executables for trying the program and for tests: an MZ
// header, filler bytes that hold no zero byte, and a colour table (a lead
// record and three or four region records) at a chosen offset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour.h"

using region_record = std::array<uint8_t, record_size>;

struct sample_host {
    size_t size = 200000;
    long offset = 150000; // file offset of the lead record
    // The file offset of region n's record (1 B&W, 2 Color1, 3 Laptop, 4 Color2).
    long record_at(int region) const { return offset + record_size * region; }
    int version = 4; // 4: four regions, dated 14 May 1993; 3: three, 1 Jun 1992; 2: 1989
    // File date and time (local); year 0 means the version's default date.
    int year = 0, month = 0, day = 0, hour = 15, minute = 22, second = 0;
    // B&W, Color1, Laptop, Color2 (Color2 is left out for version 3).
    std::array<region_record, 4> regions = default_regions();

    static std::array<region_record, 4> default_regions();
};

region_record sample_lead_record();
std::vector<uint8_t> sample_host_bytes(const sample_host& host);
// Lays a colour table (the lead record and `region_count` records) into
// `bytes` at `offset`; what falls outside the bytes is left out.
void place_sample_table(std::vector<uint8_t>& bytes, long offset,
                        const std::array<region_record, 4>& regions, int region_count);
// Writes bytes to a file, replacing it; false on failure.
bool write_file_bytes(const std::string& native_path, const std::vector<uint8_t>& bytes);
// A local date and time, as a file's stamp.
struct sample_date {
    int year, month, day, hour, minute, second;
};
// The host's date and time: its own, or that of its version when it names none.
sample_date sample_host_date(const sample_host& host);
// Gives a file the host's date and time; false on failure.
bool stamp_sample_host(const std::string& native_path, const sample_host& host);
// Writes the file and gives it the host's date and time; false on failure.
bool write_sample_host(const std::string& native_path, const sample_host& host);
// Sets a file's modification (and access) time to a local date and time.
bool set_file_local_time(const std::string& native_path, int year, int month, int day, int hour,
                         int minute, int second);
