// A new master boot record for a disk of one primary partition: what a
// sample hard disk, or a test, starts from. The reading side is
// partition_table.h.
#pragma once

#include <cstdint>
#include <string>

#include "disk/byte_range.h"

struct mbr_partition {
    uint8_t type = 0;   // one of fat_partition_types (disk.h)
    uint64_t start = 0; // 512-byte sectors
    uint64_t sectors = 0;
    bool active = true; // the one the BIOS starts
};

// Writes sector 0 of `disk`: code that only halts (the disk holds no boot
// loader), `disk_id` as the disk's signature, and one table entry whose
// cylinder/head/sector fields follow a geometry of 255 heads and 63 sectors
// a track, or hold the marker values 1023/254/63 where they cannot reach.
// False, with a line in `error`, when the partition is no FAT one or does
// not lie on the disk clear of sector 0, or the write failed.
bool write_single_partition_mbr(byte_range& disk, const mbr_partition& partition, uint32_t disk_id,
                                std::string& error);
