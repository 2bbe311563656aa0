/*
 * Builds an empty volume's boot sector, FAT copies and root directory and writes them to a byte
 * range. format_volume checks the label and cluster size, then has shape_of work out the sector
 * counts that place everything else. The FATs go out first, then the root, then the boot sector.
 * The data clusters are not written, so they keep whatever bytes the range held.
 */
#include "fat/format.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

constexpr uint32_t sector_bytes = 512;
constexpr uint32_t reserved_sectors = 1;
constexpr uint32_t fat_copies = 2;
constexpr std::size_t label_bytes = 11;

// A label is spelt as DOS keeps it: upper case, padded with spaces; it may
// hold spaces, but not the characters no name may hold.
bool label_field(const std::string& label, uint8_t field[label_bytes]) {
    std::memset(field, ' ', label_bytes);
    // A leading space is refused because boot_sector takes a space in the first byte to mean no
    // label. An empty label passes and leaves the field all spaces.
    if (label.size() > label_bytes || (!label.empty() && label[0] == ' ')) return false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        // The range test comes first because strchr would also match a zero byte, at the string's
        // own end.
        if (c < 0x20 || c >= 0x7f || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
        field[i] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return true;
}

struct shape {
    uint64_t total = 0; // sectors
    uint32_t fat_sectors = 0;
    uint32_t root_sectors = 0;
    uint32_t clusters = 0;
};

// The smallest FAT that holds an entry for every cluster it leaves room for.
bool shape_of(const fat_format& format, uint64_t total, shape& out) {
    out.total = total;
    out.root_sectors =
        (format.root_entries * uint32_t{entry_bytes} + sector_bytes - 1) / sector_bytes;
    // A larger FAT leaves fewer clusters, so the first size that fits is the smallest. For 2880
    // sectors, one sector a cluster and 14 root sectors, 8 FAT sectors leave 2849 clusters, whose
    // 12-bit entries need 4277 bytes and have 4096; 9 leave 2847, which need 4274 and have 4608.
    // The largest FAT16 table fills 256 sectors, so the search ends there.
    for (uint32_t fat = 1; fat <= 256; ++fat) {
        const uint64_t before_data =
            reserved_sectors + uint64_t{fat_copies} * fat + out.root_sectors;
        // Keeps the unsigned subtraction below from wrapping when the tables alone fill the range.
        if (before_data >= total) return false;
        const uint64_t clusters = (total - before_data) / format.cluster_sectors;
        if (clusters > 0x0ffffff5) return false;
        if (table_bytes_needed(format.kind, static_cast<uint32_t>(clusters)) <=
            uint64_t{fat} * sector_bytes) {
            out.fat_sectors = fat;
            out.clusters = static_cast<uint32_t>(clusters);
            // The kind follows from the cluster count, so a count that belongs to another kind is
            // refused even though its table fits.
            return kind_for(out.clusters) == format.kind;
        }
    }
    return false;
}

std::vector<uint8_t> boot_sector(const fat_format& format, const shape& s,
                                 const uint8_t label[label_bytes]) {
    std::vector<uint8_t> b(sector_bytes, 0);
    b[0] = 0xEB; // a short jump over the parameter block,
    b[1] = 0x3C;
    b[2] = 0x90;
    b[0x3E] = 0xF4; // to code that halts (hlt; jmp back): the volume holds no system
    b[0x3F] = 0xEB;
    b[0x40] = 0xFD;
    std::memcpy(b.data() + 3, "DOVARIZ ", 8);
    put16(&b[11], sector_bytes);
    b[13] = static_cast<uint8_t>(format.cluster_sectors);
    put16(&b[14], reserved_sectors);
    b[16] = fat_copies;
    put16(&b[17], format.root_entries);
    // Just one of the two total fields is filled; the other stays zero. A floppy's 2880 goes in
    // the 16-bit field, 65536 sectors or more in the 32-bit one.
    if (s.total < 0x10000)
        put16(&b[19], static_cast<uint32_t>(s.total));
    else
        put32(&b[32], static_cast<uint32_t>(s.total));
    b[21] = format.media;
    put16(&b[22], s.fat_sectors);
    put16(&b[24], format.track_sectors);
    put16(&b[26], format.heads);
    put32(&b[28], format.hidden_sectors);
    b[36] = format.drive_number;
    b[38] = 0x29; // the extended fields follow: serial, label, kind
    put32(&b[39], format.serial);
    // A volume without a label says so where the label would be, as DOS does.
    std::memcpy(&b[43], label[0] == ' ' ? reinterpret_cast<const uint8_t*>("NO NAME    ") : label,
                label_bytes);
    std::memcpy(&b[54], format.kind == fat_kind::fat12 ? "FAT12   " : "FAT16   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

// The first sector of a FAT copy: entry 0 holds the media byte, entry 1 the
// end mark (on FAT16 with the bits that say the volume is clean).
std::vector<uint8_t> first_fat_sector(const fat_format& format) {
    // With media 0xF0, FAT12's two 12-bit entries take three bytes, F0 FF FF, and read 0xFF0 and
    // 0xFFF. FAT16's take four, hence the extra 0xFF.
    std::vector<uint8_t> fat(sector_bytes, 0);
    fat[0] = format.media;
    fat[1] = fat[2] = 0xFF;
    if (format.kind == fat_kind::fat16) fat[3] = 0xFF;
    return fat;
}

} // namespace

fat_format floppy_1440_format() {
    fat_format format;
    format.kind = fat_kind::fat12;
    format.cluster_sectors = 1;
    format.root_entries = 224;
    format.media = 0xF0;
    format.track_sectors = 18;
    format.heads = 2;
    format.drive_number = 0x00;
    return format;
}

fat_format fat16_partition_format(uint64_t bytes, uint32_t start_sector) {
    fat_format format;
    format.kind = fat_kind::fat16;
    format.cluster_sectors = 4;
    // The whole partition is divided, tables included, so the estimate is never below the real
    // cluster count. For 512 MiB, 1048576 sectors, it gives 262144, 131072 and 65536 clusters at
    // 4, 8 and 16 sectors, and stops at 32 sectors with 32768. A partition still too large at 128
    // is left for shape_of to refuse.
    while (bytes / sector_bytes / format.cluster_sectors >= 65525 && format.cluster_sectors < 128)
        format.cluster_sectors *= 2;
    format.root_entries = 512;
    format.media = 0xF8;
    format.track_sectors = 63;
    format.heads = 255;
    format.hidden_sectors = start_sector;
    format.drive_number = 0x80;
    return format;
}

fat_result format_volume(byte_range& range, const fat_format& format) {
    uint8_t label[label_bytes];
    if (!label_field(format.label, label))
        return failure(EINVAL, "\"" + format.label + "\" is no DOS volume label");
    // Zero needs its own test: it would pass the power-of-two check and then be a divisor in
    // shape_of. That check clears the lowest set bit, so 8 & 7 is 0 but 12 & 11 is 8.
    if (format.kind == fat_kind::fat32 || format.cluster_sectors == 0 ||
        format.cluster_sectors > 128 || (format.cluster_sectors & (format.cluster_sectors - 1)))
        return failure(EINVAL,
                       "only FAT12 and FAT16 volumes of 1 to 128 sectors a cluster are made");
    shape s;
    if (!shape_of(format, range.size() / sector_bytes, s))
        return failure(EINVAL, std::to_string(range.size()) + " bytes make no " +
                                   (format.kind == fat_kind::fat12 ? "FAT12" : "FAT16") +
                                   " volume of " + std::to_string(format.cluster_sectors) +
                                   " sectors a cluster");
    const std::vector<uint8_t> zeros(sector_bytes, 0), first = first_fat_sector(format);
    const auto put = [&](uint64_t sector, const std::vector<uint8_t>& bytes) {
        return range.write(sector * sector_bytes, bytes.data(), bytes.size());
    };
    for (uint32_t copy = 0; copy < fat_copies; ++copy) {
        const uint64_t start = reserved_sectors + uint64_t{copy} * s.fat_sectors;
        for (uint32_t i = 0; i < s.fat_sectors; ++i)
            if (!put(start + i, i == 0 ? first : zeros)) return medium_failed();
    }
    // On a 1.44 MB floppy the FATs start at sectors 1 and 10, the root at 19 and the data at 33.
    const uint64_t root = reserved_sectors + uint64_t{fat_copies} * s.fat_sectors;
    for (uint32_t i = 0; i < s.root_sectors; ++i) {
        std::vector<uint8_t> sector = zeros;
        // The label takes the first entry's 11 name bytes. The zeros after it end the directory,
        // since an entry starting with a zero byte marks the end.
        if (i == 0 && !format.label.empty()) {
            std::memcpy(sector.data(), label, label_bytes);
            fat_entry entry;
            entry.attributes = fat_attribute::volume_label;
            entry.stamp = format.label_stamp;
            encode_fields(entry, format.kind, sector.data());
        }
        if (!put(root + i, sector)) return medium_failed();
    }
    if (!put(0, boot_sector(format, s, label))) return medium_failed();
    return {};
}
