// The file allocation table: reading and setting entries (in every copy) and
// following chains with their checks. The first copy is read through a
// one-block cache, which is all a chain walk or a scan of the table needs.
#include <algorithm>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

constexpr uint64_t cache_block = 4096;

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

uint64_t table_offset(fat_kind kind, uint32_t cluster) {
    switch (kind) {
    case fat_kind::fat12:
        return uint64_t{cluster} + cluster / 2;
    case fat_kind::fat16:
        return uint64_t{cluster} * 2;
    case fat_kind::fat32:
        return uint64_t{cluster} * 4;
    }
    return 0;
}

} // namespace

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

fat_result fat_volume::table_byte(uint64_t offset, uint8_t& value) {
    if (offset >= layout_.fat_bytes) return damaged("a FAT entry lies outside the FAT");
    if (offset < cache_.start || offset >= cache_.start + cache_.bytes.size()) {
        const uint64_t start = offset / cache_block * cache_block;
        const auto length =
            static_cast<std::size_t>(std::min(cache_block, layout_.fat_bytes - start));
        cache_.bytes.resize(length);
        if (!range_.read(layout_.fat_offset + start, cache_.bytes.data(), length)) {
            cache_.start = UINT64_MAX;
            cache_.bytes.clear();
            return medium_failed();
        }
        cache_.start = start;
    }
    value = cache_.bytes[static_cast<std::size_t>(offset - cache_.start)];
    return {};
}

fat_result fat_volume::entry_of(uint32_t cluster, uint32_t& value) {
    const uint64_t at = table_offset(layout_.kind, cluster);
    const int width = layout_.kind == fat_kind::fat32 ? 4 : 2;
    uint32_t raw = 0;
    for (int i = 0; i < width; ++i) {
        uint8_t byte = 0;
        if (auto r = table_byte(at + i, byte); !r.ok()) return r;
        raw |= uint32_t{byte} << (8 * i);
    }
    switch (layout_.kind) {
    case fat_kind::fat12:
        value = (cluster & 1) ? raw >> 4 : raw & 0xfff;
        break;
    case fat_kind::fat16:
        value = raw;
        break;
    case fat_kind::fat32:
        value = raw & 0x0fffffff;
        break;
    }
    return {};
}

fat_result fat_volume::set_entry(uint32_t cluster, uint32_t value) {
    const uint64_t at = table_offset(layout_.kind, cluster);
    const int width = layout_.kind == fat_kind::fat32 ? 4 : 2;
    uint8_t old[4] = {};
    for (int i = 0; i < width; ++i)
        if (auto r = table_byte(at + i, old[i]); !r.ok()) return r;
    uint32_t raw = get32(old);
    switch (layout_.kind) {
    case fat_kind::fat12:
        raw = (cluster & 1) ? (raw & 0x000f) | (value & 0xfff) << 4
                            : (raw & 0xf000) | (value & 0xfff);
        break;
    case fat_kind::fat16:
        raw = value & 0xffff;
        break;
    case fat_kind::fat32:
        raw = (raw & 0xf0000000) | (value & 0x0fffffff);
        break;
    }
    uint8_t bytes[4];
    put32(bytes, raw);
    for (uint32_t copy = 0; copy < layout_.fat_count; ++copy)
        if (!range_.write(layout_.fat_offset + copy * layout_.fat_bytes + at, bytes,
                          static_cast<std::size_t>(width)))
            return medium_failed();
    for (int i = 0; i < width; ++i)
        if (at + i >= cache_.start && at + i < cache_.start + cache_.bytes.size())
            cache_.bytes[static_cast<std::size_t>(at + i - cache_.start)] = bytes[i];
    return {};
}

fat_result fat_volume::next_in_chain(uint32_t cluster, uint32_t& next, bool& end,
                                     const std::string& whose) {
    uint32_t value = 0;
    if (auto r = entry_of(cluster, value); !r.ok()) return r;
    const chain_marks marks = marks_of(layout_.kind);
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
        if (!visit(cluster)) return {};
        uint32_t next = 0;
        bool end = false;
        if (auto r = next_in_chain(cluster, next, end, whose); !r.ok()) return r;
        if (end) return {};
        cluster = next;
        if (cluster == saved) return damaged("the chain of " + whose + " loops");
        if (++steps == power) {
            saved = cluster;
            power *= 2;
            steps = 0;
        }
    }
}
