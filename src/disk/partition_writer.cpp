/*
 * Builds a complete 512-byte boot record in memory and writes it over the disk's first sector in
 * one call. The partition is checked before anything is written, so a refused one leaves the disk
 * as it was.
 */
#include "disk/partition_writer.h"

#include <algorithm>
#include <iterator>

#include "disk/disk.h"

namespace {

constexpr uint64_t sector_bytes = 512;
constexpr uint64_t heads = 255, track_sectors = 63, last_cylinder = 1023;

void put_le32(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The three bytes of a cylinder/head/sector address: head, sector with the
// cylinder's two high bits, the cylinder's low byte.
void put_chs(uint8_t* p, uint64_t lba) {
    // Sectors count from 1, heads and cylinders from 0: LBA 2048 gives cylinder 0, head 32, sector
    // 33.
    uint64_t cylinder = lba / (heads * track_sectors);
    uint64_t head = lba / track_sectors % heads, sector = lba % track_sectors + 1;
    if (cylinder > last_cylinder) {
        cylinder = last_cylinder;
        head = heads - 1;
        sector = track_sectors;
    }
    p[0] = static_cast<uint8_t>(head);
    // Sector is at most 63, so its six bits leave the top two free for cylinder bits 8 and 9.
    p[1] = static_cast<uint8_t>(sector | (cylinder >> 2 & 0xC0));
    p[2] = static_cast<uint8_t>(cylinder);
}

} // namespace

bool write_single_partition_mbr(byte_range& disk, const mbr_partition& partition, uint32_t disk_id,
                                std::string& error) {
    const uint64_t disk_sectors = disk.size() / sector_bytes;
    if (std::find(std::begin(fat_partition_types), std::end(fat_partition_types), partition.type) ==
        std::end(fat_partition_types)) {
        error = "partition type " + std::to_string(partition.type) + " is no FAT type";
        return false;
    }
    // Testing start first keeps the subtraction from wrapping. The 32-bit limit matters because
    // put_le32 silently drops higher bits.
    if (partition.start == 0 || partition.sectors == 0 || partition.start > disk_sectors ||
        partition.sectors > disk_sectors - partition.start ||
        partition.start + partition.sectors > UINT32_MAX) {
        error = "the partition does not lie on the disk";
        return false;
    }
    // The remaining bytes are zero, which leaves the other three table entries empty.
    uint8_t mbr[sector_bytes] = {0xFA, 0xF4, 0xEB, 0xFD}; // cli; hlt; jmp back to hlt
    put_le32(mbr + 0x1B8, disk_id);
    uint8_t* entry = mbr + 0x1BE;
    entry[0] = partition.active ? 0x80 : 0x00;
    put_chs(entry + 1, partition.start);
    entry[4] = partition.type;
    // The end address is inclusive: start 2048 with 100 sectors ends at 2147.
    put_chs(entry + 5, partition.start + partition.sectors - 1);
    put_le32(entry + 8, partition.start);
    put_le32(entry + 12, partition.sectors);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    if (!disk.write(0, mbr, sizeof mbr)) {
        error = "the partition table could not be written";
        return false;
    }
    return true;
}
