// A file's bytes: its chain checked against its size when it is opened, then
// read and written in place cluster by cluster (runs of neighbouring
// clusters in one transfer); a write past the chain takes clusters from free
// space, a truncation frees them. Each change is ordered so that an
// interruption leaves at worst clusters that no file owns.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "fat/fat_internal.h"

using namespace fat_detail;

namespace {

uint64_t clusters_for(uint64_t bytes, uint32_t cluster_bytes) {
    // Rounds up in 64 bits, so a size near 4 GiB cannot wrap. With 2048-byte clusters 0 bytes need
    // 0, 2048 need 1 and 2049 need 2.
    return (bytes + cluster_bytes - 1) / cluster_bytes;
}

} // namespace

fat_result fat_volume::check_chain(const fat_entry& entry, std::vector<uint32_t>* clusters) {
    const uint64_t needed = clusters_for(entry.size, layout_.cluster_bytes);
    if (entry.first_cluster == 0) {
        if (needed > 0)
            return damaged(entry.path + " has no clusters for its " + std::to_string(entry.size) +
                           " bytes");
        return {};
    }
    uint64_t count = 0;
    if (clusters) clusters->clear();
    auto walked = walk_chain(entry.first_cluster, entry.path, [&](uint32_t cluster) {
        // Clusters beyond the size are counted but not stored, which keeps an overlong chain from
        // swelling the list.
        if (clusters && count < needed) clusters->push_back(cluster);
        // A second bound beside the loop check: a sound chain cannot have more clusters than the
        // volume.
        return ++count <= layout_.cluster_count;
    });
    if (!walked.ok()) return walked;
    if (count < needed) return damaged("the chain of " + entry.path + " is shorter than its size");
    // This also refuses an empty file that still has a first cluster, since its count is at least
    // 1 and it needs 0.
    if (count > needed) return damaged("the chain of " + entry.path + " is longer than its size");
    return {};
}

fat_result fat_volume::open(const fat_entry& entry, fat_file& file) {
    if (entry.is_directory()) return failure(EISDIR, entry.path + " is a directory");
    // The entry is copied before the chain is checked, so `file` is fit for use only when the
    // result is ok.
    file.entry = entry;
    return check_chain(entry, &file.clusters);
}

// Calls `move` for each run of neighbouring clusters that [offset, offset +
// length) covers, with the run's place in the range and in the request.
template <typename Move>
static fat_result by_runs(const fat_layout& layout, const std::vector<uint32_t>& clusters,
                          uint64_t offset, uint64_t length, Move move) {
    // The clusters must cover the whole request, as the index is not checked here. With 2048-byte
    // clusters 5, 6, 9, offset 1000 and length 4000, the first run covers 1048 + 2048 = 3096 bytes
    // across 5 and 6; the second takes the remaining 904 from the start of 9.
    const uint32_t cb = layout.cluster_bytes;
    for (uint64_t done = 0; done < length;) {
        const uint64_t at = offset + done;
        std::size_t index = static_cast<std::size_t>(at / cb);
        const uint64_t start = layout.data_offset + uint64_t{clusters[index] - 2} * cb + at % cb;
        uint64_t run = cb - at % cb;
        while (run < length - done && index + 1 < clusters.size() &&
               clusters[index + 1] == clusters[index] + 1) {
            run += cb;
            ++index;
        }
        // The last cluster was added whole and is trimmed to what the request still wants.
        run = std::min(run, length - done);
        if (!move(start, done, static_cast<std::size_t>(run))) return medium_failed();
        done += run;
    }
    return {};
}

fat_result fat_volume::read(const fat_file& file, uint64_t offset, void* buffer, std::size_t length,
                            std::size_t& got) {
    got = 0;
    // Reading at or past the end succeeds with `got` 0, and the subtraction below cannot wrap.
    if (offset >= file.entry.size) return {};
    const uint64_t wanted = std::min<uint64_t>(length, file.entry.size - offset);
    auto* out = static_cast<uint8_t*>(buffer);
    auto r = by_runs(layout_, file.clusters, offset, wanted,
                     [&](uint64_t at, uint64_t done, std::size_t run) {
                         return sectors_.read_through(at, out + done, run);
                     });
    // After a failure `got` stays 0, even if earlier runs have already filled part of the buffer.
    if (r.ok()) got = static_cast<std::size_t>(wanted);
    return r;
}

fat_result fat_volume::write_in_place(fat_file& file, uint64_t offset, const void* data,
                                      std::size_t length) {
    if (auto r = before_change(); !r.ok()) return r;
    // An empty write past the end does not grow the file.
    if (length == 0) return {};
    const uint64_t end = offset + length;
    if (end > UINT32_MAX) return failure(EFBIG, file.entry.path + " would grow past 4 GiB");
    // New clusters first, chained to each other but to nothing else yet.
    const std::size_t old_count = file.clusters.size();
    const uint64_t needed = clusters_for(end, layout_.cluster_bytes);
    while (file.clusters.size() < needed) {
        uint32_t cluster = 0;
        auto r = take_free_cluster(cluster);
        // The first new cluster is left unlinked: joining it to the old chain has to wait until
        // the data is down.
        if (r.ok() && file.clusters.size() > old_count)
            r = set_entry(file.clusters.back(), cluster);
        if (!r.ok()) {
            // The old chain and the entry are still untouched, so cutting the list back restores
            // the open file. The error returned is the one that stopped the growth, whatever the
            // freeing comes to.
            std::vector<uint32_t> taken(file.clusters.begin() + static_cast<long>(old_count),
                                        file.clusters.end());
            file.clusters.resize(old_count);
            if (!taken.empty()) free_chain(taken.front(), file.entry.path);
            write_fsinfo();
            return r;
        }
        file.clusters.push_back(cluster);
    }
    // The data, with zeros in any gap between the old end and the offset.
    const uint64_t from = std::min<uint64_t>(offset, file.entry.size);
    std::vector<uint8_t> gap(static_cast<std::size_t>(offset - from), 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto r = by_runs(
        layout_, file.clusters, from, end - from, [&](uint64_t at, uint64_t done, std::size_t run) {
            bool ok = true;
            // One run can hold both the end of the gap and the start of the data, so it is written
            // in parts, each from one source.
            for (std::size_t i = 0; ok && i < run;) {
                const uint64_t pos = done + i;
                const bool in_gap = pos < gap.size();
                const std::size_t part =
                    in_gap ? static_cast<std::size_t>(std::min<uint64_t>(run - i, gap.size() - pos))
                           : run - i;
                ok = sectors_.write_through(
                    at + i, in_gap ? gap.data() + pos : bytes + (pos - gap.size()), part);
                i += part;
            }
            return ok;
        });
    // Then the new clusters joined to the chain, and the entry.
    if (r.ok() && old_count > 0 && file.clusters.size() > old_count)
        r = set_entry(file.clusters[old_count - 1], file.clusters[old_count]);
    // An overwrite within the size leaves the entry alone. A file that had no clusters needs its
    // first cluster recorded.
    if (r.ok() && (end > file.entry.size || old_count == 0)) {
        fat_entry updated = file.entry;
        updated.size = std::max<uint32_t>(file.entry.size, static_cast<uint32_t>(end));
        if (!file.clusters.empty()) updated.first_cluster = file.clusters.front();
        r = store_entry(updated);
        // The open file takes the new size and cluster once the entry is stored, so a failure
        // leaves its copy as it was.
        if (r.ok()) file.entry = updated;
    }
    // FSInfo is written after a failure too, but the earlier error is the one reported.
    if (auto f = write_fsinfo(); r.ok()) r = f;
    return r;
}

// The entry shrinks first, then the chain is cut, then the tail is freed; stopping midway leaves
// surplus clusters rather than a size without clusters. From 5000 to 3000 bytes at 2048 a cluster,
// `keep` is 2 and the third cluster starts the tail. A size not below the present one changes
// nothing.
fat_result fat_volume::truncate_chain(fat_file& file, uint32_t size) {
    if (auto r = before_change(); !r.ok()) return r;
    if (size >= file.entry.size) return {};
    const auto keep = static_cast<std::size_t>(clusters_for(size, layout_.cluster_bytes));
    fat_entry updated = file.entry;
    updated.size = size;
    // An empty file has first cluster 0, which is what check_chain expects of it.
    if (keep == 0) updated.first_cluster = 0;
    if (auto r = store_entry(updated); !r.ok()) return r;
    file.entry = updated;
    // The cut fell inside the last cluster, so the FAT needs no change.
    if (keep == file.clusters.size()) return {};
    const uint32_t tail = file.clusters[keep];
    fat_result r;
    // The end mark goes in before the tail is freed, so that the kept part does not point at free
    // clusters.
    if (keep > 0) r = set_entry(file.clusters[keep - 1], end_of_chain());
    if (r.ok()) r = free_chain(tail, file.entry.path);
    // The list is cut even after a failure, to match the size already stored in the entry.
    file.clusters.resize(keep);
    if (auto f = write_fsinfo(); r.ok()) r = f;
    return r;
}
