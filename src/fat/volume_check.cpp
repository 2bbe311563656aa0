// The whole volume checked before its first change: every directory walked
// from the root, every chain followed once, each cluster owned by one chain
// only, each file's chain as long as its size needs, and no directory that
// holds itself or one of the directories it lies in.
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

struct pending_directory {
    uint32_t cluster; // 0: the fixed root
    std::string path;
    std::vector<uint32_t> inside; // the clusters of the directories it lies in, and its own
};

} // namespace

fat_result fat_volume::check() {
    std::vector<bool> owned(uint64_t{layout_.cluster_count} + 2, false);
    // Marks a chain's clusters; `needed` < 0 for a directory, whose length is free.
    const auto mark = [&](uint32_t first, const std::string& path, int64_t needed) -> fat_result {
        uint64_t count = 0;
        uint32_t shared = 0;
        auto walked = walk_chain(first, path, [&](uint32_t cluster) {
            if (owned[cluster]) {
                shared = cluster;
                return false;
            }
            owned[cluster] = true;
            ++count;
            return true;
        });
        if (!walked.ok()) return walked;
        if (shared != 0) {
            // Seen before in this very chain (among the `count` clusters
            // it marked), or in another one?
            bool loop = false;
            uint64_t seen = 0;
            walk_chain(first, path, [&](uint32_t cluster) {
                if (seen++ >= count) return false;
                loop = cluster == shared;
                return !loop;
            });
            if (loop) return damaged("the chain of " + path + " loops");
            return damaged("the chain of " + path + " crosses another chain at cluster " +
                           std::to_string(shared));
        }
        const auto length = static_cast<int64_t>(count);
        if (needed >= 0 && length < needed)
            return damaged("the chain of " + path + " is shorter than its size");
        if (needed >= 0 && length > needed)
            return damaged("the chain of " + path + " is longer than its size");
        return {};
    };

    std::vector<pending_directory> pending;
    if (layout_.kind == fat_kind::fat32) {
        if (auto r = mark(layout_.root_cluster, "\\", -1); !r.ok()) return r;
        pending.push_back({layout_.root_cluster, "\\", {layout_.root_cluster}});
    } else {
        pending.push_back({0, "\\", {}});
    }
    while (!pending.empty()) {
        const pending_directory directory = std::move(pending.back());
        pending.pop_back();
        fat_result fault;
        auto scanned =
            scan_directory(directory.cluster, directory.path, [&](uint64_t, const uint8_t* raw) {
                const entry_kind kind = kind_of(raw);
                if (kind == entry_kind::end) return false;
                if (kind != entry_kind::file || raw[0] == '.') return true;
                fat_entry entry;
                decode_entry(raw, layout_.kind, entry);
                entry.path = (directory.path == "\\" ? "" : directory.path) + "\\" + entry.name;
                if (!entry.is_directory()) {
                    const uint64_t needed =
                        (uint64_t{entry.size} + layout_.cluster_bytes - 1) / layout_.cluster_bytes;
                    if (entry.first_cluster == 0)
                        fault = needed == 0 ? fat_result{}
                                            : damaged(entry.path + " has no clusters for its size");
                    else
                        fault = mark(entry.first_cluster, entry.path, static_cast<int64_t>(needed));
                    return fault.ok();
                }
                const uint32_t cluster = entry.first_cluster;
                for (uint32_t outer : directory.inside)
                    if (cluster == outer) {
                        fault = damaged("the directory " + entry.path + " contains itself");
                        return false;
                    }
                if (cluster == 0) {
                    fault = damaged("the directory " + entry.path + " has no cluster");
                    return false;
                }
                fault = mark(cluster, entry.path, -1);
                if (!fault.ok()) return false;
                std::vector<uint32_t> inside = directory.inside;
                inside.push_back(cluster);
                pending.push_back({cluster, entry.path, std::move(inside)});
                return true;
            });
        if (!scanned.ok()) return scanned;
        if (!fault.ok()) return fault;
    }
    return {};
}
