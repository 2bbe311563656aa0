// Directories: the fixed root of FAT12/16 and the cluster chains of every
// other directory, scanned entry by entry; a free slot found, or a
// subdirectory grown by a cluster when it has none; entries written and
// marked deleted.
#include <cerrno>
#include <cstring>
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

uint64_t fat_volume::cluster_offset(uint32_t cluster) const {
    return layout_.data_offset + uint64_t{cluster - 2} * layout_.cluster_bytes;
}

fat_result
fat_volume::scan_directory(uint32_t directory_cluster, const std::string& whose,
                           const std::function<bool(uint64_t where, const uint8_t* raw)>& each,
                           uint32_t* last_cluster) {
    std::vector<uint8_t> block;
    const auto scan_block = [&](uint64_t offset, std::size_t bytes, bool& go_on) -> fat_result {
        block.resize(bytes);
        if (!sectors_.read(offset, block.data(), bytes)) return medium_failed();
        for (std::size_t i = 0; go_on && i + entry_bytes <= bytes; i += entry_bytes)
            go_on = each(offset + i, block.data() + i);
        return {};
    };
    bool go_on = true;
    if (directory_cluster == 0) {
        const uint64_t bytes = uint64_t{layout_.root_entries} * entry_bytes;
        for (uint64_t done = 0; go_on && done < bytes; done += layout_.sector_bytes) {
            const auto part =
                static_cast<std::size_t>(std::min<uint64_t>(layout_.sector_bytes, bytes - done));
            if (auto r = scan_block(layout_.root_offset + done, part, go_on); !r.ok()) return r;
        }
        return {};
    }
    fat_result failed;
    auto walked = walk_chain(directory_cluster, whose, [&](uint32_t cluster) {
        if (last_cluster) *last_cluster = cluster;
        failed = scan_block(cluster_offset(cluster), layout_.cluster_bytes, go_on);
        return failed.ok() && go_on;
    });
    return failed.ok() ? walked : failed;
}

fat_result fat_volume::zero_cluster(uint32_t cluster) {
    const std::vector<uint8_t> zeros(layout_.cluster_bytes, 0);
    if (!sectors_.write(cluster_offset(cluster), zeros.data(), zeros.size()))
        return medium_failed();
    return {};
}

fat_result fat_volume::find_slot(uint32_t directory_cluster, const std::string& path, slot& room) {
    bool found = false;
    uint32_t last = 0;
    auto scanned = scan_directory(
        directory_cluster, path,
        [&](uint64_t where, const uint8_t* raw) {
            if (found) { // the one after the end mark
                if (raw[0] != end_of_directory) room.after = where;
                return false;
            }
            const entry_kind kind = kind_of(raw);
            if (kind != entry_kind::end && kind != entry_kind::deleted) return true;
            room = {where, kind == entry_kind::end, 0};
            found = true;
            return kind == entry_kind::end;
        },
        &last);
    if (!scanned.ok() || found) return scanned;
    if (directory_cluster == 0)
        return failure(ENOSPC, "the root directory " + path + " is full: no entry is left in it");
    // A new cluster, zeroed (so that it reads as the end of the directory),
    // linked at the end of the chain only once it is ready.
    uint32_t cluster = 0;
    if (auto r = take_free_cluster(cluster); !r.ok()) return r;
    if (auto r = zero_cluster(cluster); !r.ok()) return r;
    if (auto r = set_entry(last, cluster); !r.ok()) return r;
    room = {cluster_offset(cluster), true, 0};
    return {};
}

fat_result fat_volume::write_entry(uint64_t where, const uint8_t* raw) {
    if (!sectors_.write(where, raw, entry_bytes)) return medium_failed();
    return {};
}

// The long-name entries just before a short entry, with its checksum, are
// its long name: they go with it.
fat_result fat_volume::mark_deleted(const fat_entry& entry, bool long_name_only) {
    uint8_t raw[entry_bytes];
    if (!sectors_.read(entry.where, raw, entry_bytes)) return medium_failed();
    const uint8_t sum = short_name_checksum(raw);
    std::vector<uint64_t> long_name, doomed;
    auto scanned = scan_directory(
        entry.directory_cluster, entry.path, [&](uint64_t where, const uint8_t* slot_raw) {
            if (where == entry.where) {
                doomed = long_name;
                return false;
            }
            if (kind_of(slot_raw) == entry_kind::long_name && slot_raw[13] == sum)
                long_name.push_back(where);
            else
                long_name.clear();
            return kind_of(slot_raw) != entry_kind::end;
        });
    if (!scanned.ok()) return scanned;
    if (!long_name_only) doomed.push_back(entry.where);
    for (uint64_t where : doomed)
        if (!sectors_.write(where, &deleted_entry, 1)) return medium_failed();
    return {};
}
