// The file allocation table: reading and setting entries (in every copy) and
// following chains with their checks. Entries are read and set in the first
// copy's sectors as the volume keeps them; the other copies receive each
// changed sector when it is written out.
#include <algorithm>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

// Both values are compared with what table_value returns, so they leave out the four reserved top
// bits of a FAT32 entry. `bad` is one exact value, while `end` is the lowest of a range: on FAT16
// 0xfff8 to 0xffff all end a chain.
struct chain_marks {
    uint32_t bad, end;
};

chain_marks marks_of(fat_kind kind) {
    switch (kind) {
    case fat_kind::fat12:
        return {0xff7, 0xff8};
    case fat_kind::fat16:
        return {0xfff7, 0xfff8};
    case fat_kind::fat32:
        return {0x0ffffff7, 0x0ffffff8};
    }
    return {0, 0};
}

} // namespace

uint64_t fat_detail::table_offset(fat_kind kind, uint32_t cluster) {
    switch (kind) {
    case fat_kind::fat12:
        // FAT12 packs two entries into three bytes, so neighbours share one. Cluster 4 starts at 4
        // + 2 = 6 and cluster 5 at 5 + 2 = 7, and byte 7 holds four bits of both.
        return uint64_t{cluster} + cluster / 2;
    case fat_kind::fat16:
        return uint64_t{cluster} * 2;
    case fat_kind::fat32:
        return uint64_t{cluster} * 4;
    }
    return 0;
}

uint32_t fat_detail::table_value(fat_kind kind, uint32_t cluster, const uint8_t* at) {
    switch (kind) {
    case fat_kind::fat12: {
        const uint32_t raw = get16(at);
        // An odd cluster has the upper 12 of the 16 bits, an even one the lower 12. If 0x4531 is
        // read for cluster 5, its value is 0x453 and the low digit 1 belongs to cluster 4.
        return (cluster & 1) ? raw >> 4 : raw & 0xfff;
    }
    case fat_kind::fat16:
        return get16(at);
    case fat_kind::fat32:
        return get32(at) & 0x0fffffff;
    }
    return 0;
}

uint32_t fat_volume::end_of_chain() const {
    switch (layout_.kind) {
    case fat_kind::fat12:
        return 0xfff;
    case fat_kind::fat16:
        return 0xffff;
    case fat_kind::fat32:
        return 0x0fffffff;
    }
    return 0;
}

fat_result fat_volume::table_entry_bytes(uint32_t cluster, uint8_t* bytes, uint64_t& at,
                                         std::size_t& width) {
    at = table_offset(layout_.kind, cluster);
    width = layout_.kind == fat_kind::fat32 ? 4 : 2;
    // The first test keeps the subtraction in the second from wrapping. Together they require the
    // whole width to lie inside one FAT copy.
    if (at >= layout_.fat_bytes || width > layout_.fat_bytes - at)
        return damaged("a FAT entry lies outside the FAT");
    if (!sectors_.read(layout_.fat_offset + at, bytes, width)) return medium_failed();
    return {};
}

fat_result fat_volume::entry_of(uint32_t cluster, uint32_t& value) {
    uint8_t bytes[4] = {};
    uint64_t at = 0;
    std::size_t width = 0;
    if (auto r = table_entry_bytes(cluster, bytes, at, width); !r.ok()) return r;
    value = table_value(layout_.kind, cluster, bytes);
    return {};
}

fat_result fat_volume::set_entry(uint32_t cluster, uint32_t value) {
    uint8_t bytes[4] = {};
    uint64_t at = 0;
    std::size_t width = 0;
    if (auto r = table_entry_bytes(cluster, bytes, at, width); !r.ok()) return r;
    // On FAT12 and FAT16 two bytes were read, so the upper half of `raw` is zero from the
    // initialiser.
    uint32_t raw = get32(bytes);
    switch (layout_.kind) {
    case fat_kind::fat12:
        // The neighbour's four bits in the shared byte must survive. With 0x4531 read, setting an
        // odd cluster to 0xfff gives 0xfff1, an even one 0x4fff.
        raw = (cluster & 1) ? (raw & 0x000f) | (value & 0xfff) << 4
                            : (raw & 0xf000) | (value & 0xfff);
        break;
    case fat_kind::fat16:
        raw = value & 0xffff;
        break;
    case fat_kind::fat32:
        // The top four bits are no part of the cluster number and go back as they were read.
        raw = (raw & 0xf0000000) | (value & 0x0fffffff);
        break;
    }
    put32(bytes, raw);
    if (!sectors_.write(layout_.fat_offset + at, bytes, width)) return medium_failed();
    return {};
}

fat_result fat_volume::next_in_chain(uint32_t cluster, uint32_t& next, bool& end,
                                     const std::string& whose) {
    uint32_t value = 0;
    if (auto r = entry_of(cluster, value); !r.ok()) return r;
    const chain_marks marks = marks_of(layout_.kind);
    // `next` receives the end mark too, so a caller has to look at `end` before using it as a
    // cluster.
    end = value >= marks.end;
    next = value;
    if (end) return {};
    if (value == 0) return damaged("the chain of " + whose + " runs into a free cluster");
    if (value == marks.bad) return damaged("the chain of " + whose + " runs into a bad cluster");
    if (value < 2 || value > layout_.last_cluster())
        return damaged("the chain of " + whose + " points past the end of the volume (cluster " +
                       std::to_string(value) + ")");
    return {};
}

// Brent's cycle check keeps the walk of a looping chain short and needs no
// memory of the clusters seen.
fat_result fat_volume::walk_chain(uint32_t first, const std::string& whose,
                                  const std::function<bool(uint32_t cluster)>& visit) {
    if (first < 2 || first > layout_.last_cluster())
        return damaged("the chain of " + whose + " starts past the end of the volume (cluster " +
                       std::to_string(first) + ")");
    uint32_t cluster = first, saved = first;
    uint64_t power = 1, steps = 0;
    for (;;) {
        // A visitor that stops the walk gets a success, with the rest of the chain unread.
        if (!visit(cluster)) return {};
        uint32_t next = 0;
        bool end = false;
        if (auto r = next_in_chain(cluster, next, end, whose); !r.ok()) return r;
        if (end) return {};
        cluster = next;
        if (cluster == saved) return damaged("the chain of " + whose + " loops");
        // The saved cluster moves up after 1, 2, 4 and so on steps. For 2, 3, 4, 5, 4 it becomes
        // 3, then 5, and the loop shows when 5 comes round again; by then `visit` has seen 4
        // twice, so it must bear repeats.
        if (++steps == power) {
            saved = cluster;
            power *= 2;
            steps = 0;
        }
    }
}
