// Subdirectories made: the new directory's cluster taken from free space and
// zeroed, its "." and ".." entries written into it, and only then its entry
// in the parent, so that the volume holds no entry for a directory that is
// not ready. A full FAT12/16 root, or a volume without a free cluster, is
// refused before any change.
#include <cerrno>
#include <cstring>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

void put_dot_entry(uint8_t* raw, const char* name, uint32_t cluster, fat_stamp stamp,
                   fat_kind kind) {
    std::memset(raw, 0, entry_bytes);
    short_name_of(name, raw);
    fat_entry dot;
    dot.attributes = fat_attribute::directory;
    dot.first_cluster = cluster;
    dot.stamp = stamp;
    encode_new_entry(dot, kind, raw);
}

} // namespace

fat_result fat_volume::make_directory_entry(std::string_view path, fat_stamp stamp) {
    fat_entry parent;
    uint8_t raw[entry_bytes];
    if (auto r = new_name(path, parent, raw); !r.ok()) return r;
    uint32_t free = 0;
    if (auto r = free_clusters(free); !r.ok()) return r;
    if (free == 0) return failure(ENOSPC, "the volume is full");
    const uint32_t directory = directory_cluster_of(parent);
    slot room;
    fat_result made = find_slot(directory, parent.path, room);
    uint32_t cluster = 0;
    if (made.ok()) made = take_free_cluster(cluster);
    if (made.ok()) made = zero_cluster(cluster);
    if (made.ok()) {
        // ".." names the root by cluster 0, on FAT32 too.
        uint8_t dots[2 * entry_bytes];
        put_dot_entry(dots, ".", cluster, stamp, layout_.kind);
        put_dot_entry(dots + entry_bytes, "..", parent.path == "\\" ? 0 : parent.first_cluster,
                      stamp, layout_.kind);
        if (!sectors_.write(cluster_offset(cluster), dots, sizeof dots)) made = medium_failed();
    }
    if (made.ok()) {
        fat_entry entry;
        entry.attributes = fat_attribute::directory;
        entry.first_cluster = cluster;
        entry.stamp = stamp;
        encode_new_entry(entry, layout_.kind, raw);
        made = fill_slot(room, raw);
    }
    if (auto f = write_fsinfo(); made.ok()) made = f;
    return made;
}
