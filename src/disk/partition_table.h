// Reading a disk's partition table: the MBR's primary entries and the
// chain of extended boot records of its extended partition, or no table at
// all when the disk starts with a FAT boot sector. Each FAT volume found is
// checked to lie on the disk, clear of the table's own sectors and of every
// other FAT volume, and is given its drive letter (see disk.h for the order).
#pragma once

#include <string>
#include <vector>

#include "disk/byte_range.h"
#include "disk/disk.h"

// The FAT volumes of `disk` in drive-letter order. False, with one line in
// `error` (naming the image as `shown`), when the table is damaged, the disk
// holds no FAT volume, or it starts with neither a table nor a boot sector.
bool read_partition_table(byte_range& disk, const std::string& shown,
                          std::vector<disk_volume>& volumes, std::string& error);

// Whether a sector starts with a FAT boot sector's jump and a BPB whose
// values are possible (sector size, cluster size, reserved sectors, FAT
// count, media byte): the start of a disk without a partition table.
bool looks_like_boot_sector(const uint8_t* sector);

// Whether the first sector of a disk holds a partition table (its 55 AA
// signature) or a boot sector: what tells a raw image from other bytes.
bool starts_a_disk(const uint8_t* sector);
