// A new, empty FAT12 or FAT16 volume written over a whole byte range, as
// DOS's FORMAT leaves one: boot sector with its BIOS parameter block, every
// FAT copy, an empty root directory holding the volume label. Everything in
// it comes from the caller, so that the same shape, label and serial give the
// same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "disk/byte_range.h"
#include "fat/fat_volume.h"

struct fat_format {
    fat_kind kind = fat_kind::fat12; // fat12 or fat16; it must follow from the cluster count
    uint32_t cluster_sectors = 0;
    uint32_t root_entries = 0;
    uint8_t media = 0;          // 0xF0 a 1.44 MB floppy, 0xF8 a hard disk
    uint16_t track_sectors = 0; // the geometry the BIOS is told
    uint16_t heads = 0;
    uint32_t hidden_sectors = 0; // the sectors before the volume on its disk
    uint8_t drive_number = 0;    // 0x00 the first floppy, 0x80 the first hard disk
    std::string label;           // up to 11 characters; empty for none
    uint32_t serial = 0;
    fat_stamp label_stamp; // the date and time of the label's root entry
};

// Bytes in a 1.44 MB floppy: 80 tracks of 18 sectors on each of 2 sides.
constexpr uint64_t floppy_1440_bytes = 80 * 2 * 18 * 512;
// Its shape: one sector a cluster, 224 root entries, media 0xF0.
fat_format floppy_1440_format();
// A FAT16 partition of `bytes` that starts at `start_sector` of a disk of
// 255 heads and 63 sectors a track: clusters of 2 KiB, larger where the
// count would pass FAT16's limit, and 512 root entries.
fat_format fat16_partition_format(uint64_t bytes, uint32_t start_sector);

// Formats the whole range (512-byte sectors). Refused with EINVAL, before
// anything is written, when the label is no DOS label or the range's size
// does not make a volume of the kind asked for; EIO when a write failed.
// The boot sector is written last, so that a format cut short leaves no
// volume; flushing is the caller's.
fat_result format_volume(byte_range& range, const fat_format& format);
