// Disk images, the room below the FAT volume. What it offers:
// - an image file opened and locked against other programs (image_access);
// - its format told from its bytes: raw, fixed VHD and dynamic VHD are read
//   and written; differencing VHD, qcow2, VMDK, VDI and anything else are
//   refused with a line that names the format and how to make a raw copy;
// - the disk's partition table, and one byte range per FAT volume that can
//   never reach a byte outside that volume.
//
// Drive letters, as DOS gives them on a single disk: a disk without a
// partition table (a boot sector with a BPB at its start: a floppy or a
// superfloppy) is A:. On a disk with an MBR, C: is the first primary FAT
// partition in table order, then come the logical drives of the extended
// partition in the order of its chain, then the other primary FAT
// partitions in table order; volumes past Z: get no letter and are left
// out. Partition tables count in 512-byte sectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/byte_range.h"
#include "disk/image_file.h"

// Partition types of FAT volumes: FAT12, FAT16 below 32 MiB, FAT16,
// FAT32, FAT32 by LBA, FAT16 by LBA.
inline constexpr uint8_t fat_partition_types[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};

struct disk_volume {
    char drive = 0;      // 'A', 'C', 'D', ...
    uint8_t type = 0;    // the partition type; 0 on a disk without a table
    int number = 0;      // 1-4 primary, 5 on logical; 0 on a disk without a table
    uint64_t offset = 0; // bytes from the start of the disk
    uint64_t length = 0; // bytes
};

// "primary partition 1", "logical partition 5", "the whole disk".
std::string volume_place(const disk_volume& volume);

class disk_image {
  public:
    // Opens and locks the image at `path`, tells its format and reads its
    // partition table. nullptr, with one line in `error` that names the
    // image (without the program's name), when any of that fails or the
    // disk holds no FAT volume. Nothing is ever written by opening.
    static std::unique_ptr<disk_image> open(const std::string& path, image_access access,
                                            std::string& error);
    ~disk_image();
    disk_image(const disk_image&) = delete;
    disk_image& operator=(const disk_image&) = delete;

    // "raw", "fixed VHD" or "dynamic VHD".
    const char* format() const { return format_; }
    // The FAT volumes in drive-letter order; never empty.
    const std::vector<disk_volume>& volumes() const { return volumes_; }
    // The volume of `drive` ('A'-'Z', either case), or nullptr.
    const disk_volume* volume(char drive) const;
    // The volume's bytes, read and written in place; writes are on the
    // medium after flush(). The range must not outlive this image.
    std::unique_ptr<byte_range> open_volume(const disk_volume& volume);
    // The whole disk as the emulator sees it (for a VHD, not the file).
    byte_range& disk() { return *disk_; }

  private:
    disk_image() = default;
    std::unique_ptr<image_file> file_;
    std::unique_ptr<byte_range> disk_;
    const char* format_ = "";
    std::vector<disk_volume> volumes_;
};
