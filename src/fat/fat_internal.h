// Pieces the files of the FAT volume share: little-endian fields, the boot
// sector's reading, 8.3 names and the 32-byte directory entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fat/fat_volume.h"

namespace fat_detail {

constexpr std::size_t entry_bytes = 32;
constexpr uint8_t end_of_directory = 0x00, deleted_entry = 0xe5, escaped_e5 = 0x05;

inline uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

fat_result failure(int error, std::string reason);
// A volume that must be mended before it is used: says so and how.
fat_result damaged(const std::string& what);
fat_result medium_failed();

// The kind of FAT follows from the number of clusters alone.
fat_kind kind_for(uint32_t clusters);
// The bytes one FAT copy needs for `clusters` clusters and the two reserved entries.
uint64_t table_bytes_needed(fat_kind kind, uint32_t clusters);

// Where a cluster's entry starts in a FAT, and its value read from there
// (the bytes of a whole entry: 2 on FAT12 and FAT16, 4 on FAT32).
uint64_t table_offset(fat_kind kind, uint32_t cluster);
uint32_t table_value(fat_kind kind, uint32_t cluster, const uint8_t* at);

// The layout a boot sector describes, checked against itself and against
// the `range_bytes` it has to fit in. `sector` holds at least 512 bytes.
fat_result read_boot_sector(const uint8_t* sector, uint64_t range_bytes, fat_layout& layout);

// The 11-byte on-disk form of one path component ("vudidu.exe" ->
// "VUDIDU  EXE"); false when it is no valid 8.3 name. "." and ".." map to
// the entries of those names.
bool short_name_of(std::string_view component, uint8_t name[11]);
// The name as DOS shows it: "VUDIDU.EXE".
std::string shown_name(const uint8_t* raw);
// Two on-disk names equal without regard to ASCII case.
bool same_name(const uint8_t* a, const uint8_t* b);

enum class entry_kind { end, deleted, long_name, volume_label, file };
entry_kind kind_of(const uint8_t* raw);
uint32_t first_cluster_of(const uint8_t* raw, fat_kind kind);
// The entry's fields (all but path, where and directory_cluster).
void decode_entry(const uint8_t* raw, fat_kind kind, fat_entry& entry);
// Writes the entry's cluster, size and stamp into its raw form.
void encode_fields(const fat_entry& entry, fat_kind kind, uint8_t* raw);
// The same for a new entry, whose creation and last-read dates are its stamp too.
void encode_new_entry(const fat_entry& entry, fat_kind kind, uint8_t* raw);
// The checksum a long-name entry keeps of the short name it belongs to.
uint8_t short_name_checksum(const uint8_t* raw);

} // namespace fat_detail
