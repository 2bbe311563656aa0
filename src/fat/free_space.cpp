// Free space: clusters counted, taken and freed in the FAT, and the count
// kept in FAT32's FSInfo sector.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

// The table is counted in pieces this large (a fixed bound on the memory
// however large the volume), each read with the 4 bytes after it, so that
// the entries that start in a piece are whole in it.
constexpr std::size_t count_piece = 64 * 1024;

} // namespace

fat_result fat_volume::count_free() {
    const uint64_t end = table_offset(layout_.kind, layout_.last_cluster()) +
                         (layout_.kind == fat_kind::fat32 ? 4 : 2);
    if (end > layout_.fat_bytes) return damaged("a FAT entry lies outside the FAT");
    std::vector<uint8_t> piece(count_piece + 4);
    uint32_t count = 0;
    uint32_t cluster = 2;
    for (uint64_t start = 0; start < end && cluster <= layout_.last_cluster();
         start += count_piece) {
        const auto length = static_cast<std::size_t>(std::min<uint64_t>(piece.size(), end - start));
        if (!sectors_.read_through(layout_.fat_offset + start, piece.data(), length))
            return medium_failed();
        for (; cluster <= layout_.last_cluster(); ++cluster) {
            const uint64_t at = table_offset(layout_.kind, cluster);
            if (at >= start + count_piece) break;
            count += table_value(layout_.kind, cluster, piece.data() + (at - start)) == 0;
        }
    }
    free_count_ = count;
    free_known_ = true;
    return {};
}

fat_result fat_volume::free_clusters(uint32_t& count) {
    if (!free_known_)
        if (auto r = count_free(); !r.ok()) return r;
    count = free_count_;
    return {};
}

fat_result fat_volume::take_free_cluster(uint32_t& cluster) {
    uint32_t free = 0;
    if (auto r = free_clusters(free); !r.ok()) return r;
    if (free == 0) return failure(ENOSPC, "the volume is full");
    const uint32_t span = layout_.cluster_count;
    for (uint32_t i = 0; i < span; ++i) {
        const uint32_t c = 2 + (next_free_ - 2 + i) % span;
        uint32_t value = 0;
        if (auto r = entry_of(c, value); !r.ok()) return r;
        if (value != 0) continue;
        if (auto r = set_entry(c, end_of_chain()); !r.ok()) return r;
        --free_count_;
        free_changed_ = true;
        next_free_ = c == layout_.last_cluster() ? 2 : c + 1;
        cluster = c;
        return {};
    }
    return failure(ENOSPC, "the volume is full");
}

// Each step frees the cluster it leaves, so even a chain that looped would
// end at the first cluster freed.
fat_result fat_volume::free_chain(uint32_t first, const std::string& whose) {
    if (first == 0) return {};
    if (!free_known_)
        if (auto r = count_free(); !r.ok()) return r;
    if (first < 2 || first > layout_.last_cluster())
        return damaged("the chain of " + whose + " starts past the end of the volume");
    for (uint32_t cluster = first;;) {
        uint32_t next = 0;
        bool end = false;
        if (auto r = next_in_chain(cluster, next, end, whose); !r.ok()) return r;
        if (auto r = set_entry(cluster, 0); !r.ok()) return r;
        ++free_count_;
        free_changed_ = true;
        if (end) return {};
        cluster = next;
    }
}

// FSInfo keeps the free count and where to look for the next free cluster;
// the count is the one just made by the scan, so it is exact.
fat_result fat_volume::write_fsinfo() {
    if (layout_.fsinfo_offset == 0 || !free_changed_) return {};
    free_changed_ = false;
    uint8_t sector[512];
    if (!sectors_.read(layout_.fsinfo_offset, sector, sizeof sector)) return medium_failed();
    if (get32(sector) != 0x41615252 || get32(sector + 484) != 0x61417272 ||
        get32(sector + 508) != 0xaa550000)
        return {};
    uint8_t fields[8];
    put32(fields, free_count_);
    put32(fields + 4, next_free_);
    if (!sectors_.write(layout_.fsinfo_offset + 488, fields, sizeof fields)) return medium_failed();
    return {};
}
