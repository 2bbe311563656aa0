/*
 * Finds the FAT volumes of a disk from its first sector. A FAT boot sector there makes the whole
 * disk one volume; otherwise the four primary entries are read, and the first extended partition
 * is followed through its chain of boot records. What is found gathers in a table_reading, in
 * sectors, and is checked for overlaps before it is put in drive order and turned into bytes. A
 * failed check stores its reason in the reading and returns false up to read_partition_table,
 * which passes the reason on.
 */
#include "disk/partition_table.h"

#include <algorithm>
#include <set>

#include "disk/byte_order.h"

namespace {

constexpr uint64_t sector_bytes = 512;
// Four entries of 16 bytes from 446 end at 510, right where the two signature bytes begin.
constexpr std::size_t entries_at = 0x1BE;
constexpr std::size_t entry_bytes = 16;
// Further than any DOS goes (it has letters up to Z); a chain that long is damaged.
constexpr int most_logical = 128;

struct table_entry {
    uint8_t status;
    uint8_t type;
    // Kept in 64 bits though stored in 32, so that adding starts and lengths, or multiplying by
    // 512, cannot overflow.
    uint64_t start; // sectors, relative as the table has it
    uint64_t sectors;
    bool empty() const { return type == 0 || sectors == 0; }
};

// The index runs from 0 to 3. Entry 1 begins at 446 + 16 = 462, with its start sector at 470 and
// its count at 474; the CHS fields are passed over.
table_entry entry_of(const uint8_t* sector, int index) {
    const uint8_t* e = sector + entries_at + entry_bytes * static_cast<std::size_t>(index);
    return {e[0], e[4], le32(e + 8), le32(e + 12)};
}

bool has_signature(const uint8_t* sector) {
    return sector[510] == 0x55 && sector[511] == 0xAA;
}
bool is_fat(uint8_t type) {
    return std::find(std::begin(fat_partition_types), std::end(fat_partition_types), type) !=
           std::end(fat_partition_types);
}
// The types DOS follows into a chain of logical drives (by CHS, by LBA).
bool is_extended(uint8_t type) {
    return type == 0x05 || type == 0x0F;
}
bool is_power_of_two(unsigned n) {
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767 is
    // 512.
    return n != 0 && (n & (n - 1)) == 0;
}

// The sectors of the disk that the table itself occupies, and the FAT
// volumes found, in sectors; checked against each other at the end.
struct table_reading {
    byte_range& disk;
    const std::string& shown;
    // Whole sectors only; a partial one at the end of the disk is not counted.
    uint64_t disk_sectors;
    std::vector<uint64_t> table_sectors;
    std::vector<disk_volume> primary, logical; // offsets and lengths in sectors until the end
    std::string error;

    // Returns false so that a check can record its reason and leave in one statement.
    bool fail(const std::string& why) {
        error = shown + ": the partition table is damaged: " + why;
        return false;
    }
    bool read_sector(uint64_t lba, uint8_t* sector) {
        return disk.read(lba * sector_bytes, sector, sector_bytes) ||
               fail("sector " + std::to_string(lba) + " cannot be read");
    }
};

std::string place_named(int number) {
    return (number <= 4 ? "primary partition " : "logical partition ") + std::to_string(number);
}

// A partition of `sectors` at `start` that must lie in [low, high).
bool within(uint64_t start, uint64_t sectors, uint64_t low, uint64_t high) {
    // Subtracts instead of adding, so a huge count cannot wrap. With high at 100, a start of 90
    // leaves room for 10 sectors, and 11 are refused.
    return start >= low && start <= high && sectors <= high - start;
}

// Expects an extended partition already checked to lie on the disk. The two entries of a boot
// record count from different places: the partition from that record, the link from the start of
// the extended partition. With ext_start 1000, a link of 500 leads to sector 1500, and a partition
// start of 63 there means sector 1563.
bool read_logical_chain(table_reading& r, uint64_t ext_start, uint64_t ext_sectors) {
    const uint64_t ext_end = ext_start + ext_sectors;
    std::set<uint64_t> seen;
    uint64_t ebr = ext_start;
    uint8_t sector[sector_bytes];
    // The number advances with the boot record, even when its partition is empty or not FAT, so
    // the volumes' numbers can have gaps.
    for (int number = 5;; ++number) {
        if (number - 5 >= most_logical)
            return r.fail("more than " + std::to_string(most_logical) + " logical partitions");
        if (ebr < ext_start || ebr >= ext_end)
            return r.fail("the chain of logical partitions leaves the extended partition");
        // Without this a looping chain would add the same volumes again until the limit is
        // reached.
        if (!seen.insert(ebr).second)
            return r.fail("the chain of logical partitions loops back to sector " +
                          std::to_string(ebr));
        if (!r.read_sector(ebr, sector)) return false;
        if (!has_signature(sector))
            return r.fail("the extended boot record at sector " + std::to_string(ebr) +
                          " has no signature");
        r.table_sectors.push_back(ebr);
        const table_entry part = entry_of(sector, 0), next = entry_of(sector, 1);
        if (!part.empty()) {
            const uint64_t start = ebr + part.start;
            if (part.start == 0 || !within(start, part.sectors, ext_start, ext_end))
                return r.fail(place_named(number) + " lies outside the extended partition");
            // A partition of another type is checked for its place but not kept.
            if (is_fat(part.type)) r.logical.push_back({0, part.type, number, start, part.sectors});
        }
        if (next.empty() || !is_extended(next.type)) return true;
        // The new position is checked at the top of the loop before it is read.
        ebr = ext_start + next.start;
    }
}

bool read_mbr(table_reading& r, const uint8_t* mbr) {
    r.table_sectors.push_back(0);
    bool extended_seen = false;
    for (int i = 0; i < 4; ++i) {
        const table_entry e = entry_of(mbr, i);
        if (e.empty()) continue;
        // Checked before the type, so a bad status in a used entry fails the table even if the
        // entry would be skipped.
        if (e.status != 0x00 && e.status != 0x80)
            return r.fail(place_named(i + 1) + " has the status byte " + std::to_string(e.status) +
                          " (0 or 128 expected)");
        if (!is_fat(e.type) && !(is_extended(e.type) && !extended_seen)) continue; // not DOS's
        // The lower bound of 1 keeps a partition off sector 0, which holds the table.
        if (e.start == 0 || !within(e.start, e.sectors, 1, r.disk_sectors))
            return r.fail(place_named(i + 1) + " reaches past the end of the disk");
        if (is_fat(e.type)) {
            r.primary.push_back({0, e.type, i + 1, e.start, e.sectors});
        } else {
            extended_seen = true; // DOS reads the first extended partition only
            if (!read_logical_chain(r, e.start, e.sectors)) return false;
        }
    }
    return true;
}

// DOS's order on one disk: the first primary, the logical drives, the
// other primaries. Offsets and lengths turn into bytes here.
std::vector<disk_volume> in_drive_order(const table_reading& r) {
    // With primaries 1 and 3 and logicals 5 and 6, the order is 1, 5, 6, 3, which become C:, D:,
    // E: and F:.
    std::vector<disk_volume> order;
    if (!r.primary.empty()) order.push_back(r.primary.front());
    order.insert(order.end(), r.logical.begin(), r.logical.end());
    if (r.primary.size() > 1) order.insert(order.end(), r.primary.begin() + 1, r.primary.end());
    // Cut before the letters are given out, since the 24th volume already takes Z:.
    if (order.size() > 24) order.resize(24); // C: to Z:
    char letter = 'C';
    for (disk_volume& v : order) {
        v.drive = letter++;
        v.offset *= sector_bytes;
        v.length *= sector_bytes;
    }
    return order;
}

// Must run while offsets are still in sectors, as the table sectors are. Volumes are half-open
// ranges, so neighbours may touch: one of 100 sectors at 63 ends at 163, where the next may start.
bool volumes_apart(table_reading& r) {
    std::vector<disk_volume> all = r.primary;
    all.insert(all.end(), r.logical.begin(), r.logical.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (uint64_t t : r.table_sectors)
            if (t >= all[i].offset && t - all[i].offset < all[i].length)
                return r.fail(place_named(all[i].number) + " covers the table's own sector " +
                              std::to_string(t));
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i].offset < all[j].offset + all[j].length &&
                all[j].offset < all[i].offset + all[i].length)
                return r.fail(place_named(all[i].number) + " and " + place_named(all[j].number) +
                              " overlap");
    }
    return true;
}

} // namespace

std::string volume_place(const disk_volume& volume) {
    return volume.number == 0 ? "the whole disk" : place_named(volume.number);
}

// Tests the BPB fields for plausible values and not the closing signature, which a boot sector
// shares with an MBR and which cannot tell them apart.
bool looks_like_boot_sector(const uint8_t* s) {
    const bool jump = (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9;
    const unsigned bytes_per_sector = le16(s + 11);
    return jump && bytes_per_sector >= 512 && bytes_per_sector <= 4096 &&
           is_power_of_two(bytes_per_sector) && is_power_of_two(s[13]) && le16(s + 14) >= 1 &&
           s[16] >= 1 && (s[21] == 0xF0 || s[21] >= 0xF8);
}

bool starts_a_disk(const uint8_t* sector) {
    return has_signature(sector) || looks_like_boot_sector(sector);
}

bool read_partition_table(byte_range& disk, const std::string& shown,
                          std::vector<disk_volume>& volumes, std::string& error) {
    uint8_t first[sector_bytes];
    if (disk.size() < sector_bytes || !disk.read(0, first, sizeof first)) {
        error = shown + ": the disk is shorter than one sector";
        return false;
    }
    // This test comes first: a boot sector may carry the signature as well, and its code would
    // then be read as partition entries.
    if (looks_like_boot_sector(first)) {
        // Number 0 marks a disk without a table, which volume_place words as the whole disk.
        volumes = {{'A', 0, 0, 0, disk.size()}};
        return true;
    }
    if (!has_signature(first)) {
        error = shown + ": the disk starts with neither a partition table nor a FAT boot sector";
        return false;
    }
    table_reading r{disk, shown, disk.size() / sector_bytes, {}, {}, {}, {}};
    // The overlap check needs the complete reading, so it runs only after the table and chain were
    // read without a fault.
    if (!read_mbr(r, first) || !volumes_apart(r)) {
        error = r.error;
        return false;
    }
    volumes = in_drive_order(r);
    if (volumes.empty()) {
        error = shown + ": the disk has no FAT partition";
        return false;
    }
    return true;
}
