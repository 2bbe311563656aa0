// The boot sector's BIOS parameter block: the volume's shape, checked so that
// every region it names lies inside the volume and the volume inside its range.
#include <cerrno>
#include <string>

#include "fat/fat_internal.h"

namespace fat_detail {

fat_result failure(int error, std::string reason) {
    return {error, std::move(reason)};
}

fat_result damaged(const std::string& what) {
    return failure(EUCLEAN, what + " (run fsck.fat)");
}

fat_result medium_failed() {
    return failure(EIO, "the image could not be read or written");
}

namespace {

bool power_of_two(uint32_t n) {
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, 6 & 5 is 4. Zero
    // would pass that test, so it is excluded first.
    return n != 0 && (n & (n - 1)) == 0;
}

fat_result not_fat(const std::string& why) {
    return failure(EUCLEAN, "no FAT volume here: " + why);
}

} // namespace

// The cluster count alone decides the type: 4084 is still FAT12, 4085 is FAT16, 65525 is FAT32.
fat_kind kind_for(uint32_t clusters) {
    if (clusters < 4085) return fat_kind::fat12;
    if (clusters < 65525) return fat_kind::fat16;
    return fat_kind::fat32;
}

uint64_t table_bytes_needed(fat_kind kind, uint32_t clusters) {
    // Cluster numbers start at 2, so the table has two entries more than there are clusters.
    const uint64_t entries = uint64_t{clusters} + 2;
    switch (kind) {
    case fat_kind::fat12:
        // Twelve bits an entry, rounded up to a whole byte: 5 entries need 8 bytes, not 7.
        return (entries * 3 + 1) / 2;
    case fat_kind::fat16:
        return entries * 2;
    case fat_kind::fat32:
        return entries * 4;
    }
    return 0;
}

// `layout` may be used only when the result is ok: the FAT32 checks at the end can still fail
// after it has been filled.
fat_result read_boot_sector(const uint8_t* s, uint64_t range_bytes, fat_layout& layout) {
    if (s[0] != 0xeb && s[0] != 0xe9) return not_fat("the boot sector does not start with a jump");
    const uint32_t sector = get16(s + 11);
    const uint32_t per_cluster = s[13];
    const uint32_t reserved = get16(s + 14);
    const uint32_t fats = s[16];
    const uint32_t root_entries = get16(s + 17);
    // A 16-bit total of zero means that the count is in the 32-bit field; the FAT size below works
    // the same way.
    const uint64_t total = get16(s + 19) != 0 ? get16(s + 19) : get32(s + 32);
    const uint32_t fat_sectors16 = get16(s + 22);
    const uint32_t fat_sectors = fat_sectors16 != 0 ? fat_sectors16 : get32(s + 36);
    if (sector < 512 || sector > 4096 || !power_of_two(sector))
        return not_fat("sector size " + std::to_string(sector));
    // This also turns away 0, by which the cluster count below would divide.
    if (!power_of_two(per_cluster))
        return not_fat("sectors per cluster " + std::to_string(per_cluster));
    if (reserved == 0) return not_fat("no reserved sectors");
    if (fats == 0 || fats > 4) return not_fat(std::to_string(fats) + " FAT copies");
    if (fat_sectors == 0) return not_fat("a FAT of no sectors");
    // Rounded up to whole sectors: 100 entries of 32 bytes take 7 sectors of 512. A FAT32 volume
    // has 0 entries here and so 0 sectors.
    const uint64_t root_sectors = (uint64_t{root_entries} * entry_bytes + sector - 1) / sector;
    const uint64_t before_data = reserved + uint64_t{fats} * fat_sectors + root_sectors;
    // Must come before the subtraction, which is unsigned and would wrap to a huge cluster count.
    if (total <= before_data) return not_fat("its sizes do not add up");
    const uint64_t clusters = (total - before_data) / per_cluster;
    // The upper limit keeps the highest cluster number, count + 1, below the FAT32 marks for bad
    // clusters and chain ends, and lets the count fit 32 bits.
    if (clusters == 0 || clusters > 0x0ffffff5) return not_fat("its sizes do not add up");
    const fat_kind kind = kind_for(static_cast<uint32_t>(clusters));
    // The type found by counting must agree with the fields: only FAT32 leaves both the 16-bit FAT
    // size and the root entry count at zero.
    if ((kind == fat_kind::fat32) != (fat_sectors16 == 0 && root_entries == 0))
        return not_fat("its sizes do not add up");
    if (kind != fat_kind::fat32 && root_entries == 0)
        return not_fat("a root directory of no entries");
    if (uint64_t{fat_sectors} * sector < table_bytes_needed(kind, static_cast<uint32_t>(clusters)))
        return not_fat("its FAT is too small for its clusters");
    if (total * sector > range_bytes)
        return failure(EUCLEAN, "the volume is larger than its partition or image (" +
                                    std::to_string(total * sector) + " bytes in " +
                                    std::to_string(range_bytes) + ")");

    // The reset leaves the FAT32-only fields at their defaults on FAT12 and FAT16.
    layout = {};
    layout.kind = kind;
    layout.sector_bytes = sector;
    layout.cluster_bytes = sector * per_cluster;
    layout.fat_count = fats;
    layout.fat_offset = uint64_t{reserved} * sector;
    layout.fat_bytes = uint64_t{fat_sectors} * sector;
    layout.root_offset = layout.fat_offset + fats * layout.fat_bytes;
    layout.root_entries = root_entries;
    layout.data_offset = before_data * sector;
    layout.cluster_count = static_cast<uint32_t>(clusters);
    layout.volume_bytes = total * sector;
    // FAT32's longer parameter block moves this byte 28 places on.
    layout.dirty_flag_offset = kind == fat_kind::fat32 ? 0x41 : 0x25;
    if (kind == fat_kind::fat32) {
        if (get16(s + 42) != 0) return not_fat("FAT32 version " + std::to_string(get16(s + 42)));
        layout.root_cluster = get32(s + 44);
        // Cluster offsets are counted from cluster 2, so a lower number would wrap around.
        if (layout.root_cluster < 2 || layout.root_cluster > layout.last_cluster())
            return damaged("the root directory starts past the end of the volume");
        const uint32_t fsinfo = get16(s + 48);
        // 0 and 0xffff mean that there is no information sector; a number outside the reserved
        // area is ignored, not refused, and the offset keeps its default.
        if (fsinfo != 0 && fsinfo != 0xffff && fsinfo < reserved)
            layout.fsinfo_offset = uint64_t{fsinfo} * sector;
    }
    return {};
}

} // namespace fat_detail
