/*
 * Keeps recently used sectors in a fixed set of slots between the volume code and the byte range.
 * read and write split a request at sector bounds and look each sector up in index_; a miss goes
 * through fill or take_slot, which may first write out an older changed sector by put. Large
 * requests take the through paths, which reconcile their bytes with the kept sectors instead.
 * Destroying the cache writes nothing, so write_back must be called for changes to last.
 */
#include "fat/sector_cache.h"

#include <algorithm>
#include <cstring>

namespace {

// The memory is fixed and the number of slots follows from the sector size: 512 slots for 512-byte
// sectors, 64 for 4096-byte ones.
constexpr std::size_t kept_bytes = 256 * 1024;
constexpr uint64_t table_read_bytes = 4096;

} // namespace

// The range is held by reference and must outlive the cache. Slot i of slots_ describes the i-th
// sector-sized piece of data_.
sector_cache::sector_cache(byte_range& range, uint32_t sector_bytes, fat_copies fat)
    : range_(range), sector_bytes_(sector_bytes), fat_(fat), fat_first_(fat.offset / sector_bytes),
      fat_end_((fat.offset + fat.bytes) / sector_bytes), slots_(kept_bytes / sector_bytes),
      data_(kept_bytes) {
    index_.reserve(slots_.size());
}

long sector_cache::find(uint64_t sector) const {
    const auto found = index_.find(sector);
    return found == index_.end() ? -1 : static_cast<long>(found->second);
}

// Call this only for a sector that is not kept; otherwise two slots would hold it and index_ would
// know just the newer.
long sector_cache::take_slot(uint64_t sector) {
    std::size_t chosen = 0;
    if (index_.size() < slots_.size()) {
        // Each index_ entry stands for one occupied slot, so with fewer entries than slots an
        // empty one is sure to be found.
        while (slots_[chosen].sector != UINT64_MAX)
            ++chosen;
    } else {
        for (std::size_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].used < slots_[chosen].used) chosen = i;
        slot& old = slots_[chosen];
        // On failure the old sector stays in its slot, still changed and still indexed, so its
        // data is not lost.
        if (old.changed && !put(old.sector, 1, bytes_of(chosen))) return -1;
        index_.erase(old.sector);
    }
    slots_[chosen] = slot{sector, ++clock_, false};
    index_[sector] = chosen;
    return static_cast<long>(chosen);
}

bool sector_cache::fill(uint64_t first, uint64_t end) {
    if (in_first_fat(first)) {
        const uint64_t group = std::max<uint64_t>(1, table_read_bytes / sector_bytes_);
        // The group is clipped to the first FAT. With 512-byte sectors and a FAT in sectors 1 to
        // 9, a miss on 5 lies in the group 0 to 7 and reads at most 1 to 7.
        const uint64_t low = std::max(fat_first_, first / group * group);
        const uint64_t high = std::min(fat_end_, (end + group - 1) / group * group);
        // Widening stops at a kept sector, whose bytes may be newer than the medium's and which
        // must not get a second slot.
        while (first > low && find(first - 1) < 0)
            --first;
        while (end < high && find(end) < 0)
            ++end;
    }
    // A run of kept sectors: bounded by the cache, so it fits in memory.
    std::vector<uint8_t> read(static_cast<std::size_t>((end - first) * sector_bytes_));
    if (!range_.read(first * sector_bytes_, read.data(), read.size())) return false;
    for (uint64_t s = first; s < end; ++s) {
        const long index = take_slot(s);
        if (index < 0) return false;
        std::memcpy(bytes_of(static_cast<std::size_t>(index)),
                    read.data() + (s - first) * sector_bytes_, sector_bytes_);
    }
    return true;
}

bool sector_cache::read(uint64_t offset, void* out, std::size_t length) {
    if (length > largest_kept_request()) return read_through(offset, out, length);
    auto* to = static_cast<uint8_t*>(out);
    const uint64_t end = offset + length;
    for (uint64_t at = offset; at < end;) {
        const uint64_t sector = at / sector_bytes_;
        long index = find(sector);
        if (index < 0) {
            // Neighbouring misses are gathered into one read, up to the end of the request or the
            // next kept sector.
            uint64_t run_end = sector + 1;
            while (run_end * sector_bytes_ < end && find(run_end) < 0)
                ++run_end;
            if (!fill(sector, run_end)) return false;
            index = find(sector);
            if (index < 0) return false; // not kept: a fill longer than the sectors kept
        }
        slot& kept = slots_[static_cast<std::size_t>(index)];
        kept.used = ++clock_;
        const uint64_t within = at - sector * sector_bytes_;
        // 100 bytes at offset 1000 with 512-byte sectors take 24 bytes from sector 1, then 76 from
        // sector 2.
        const auto part = static_cast<std::size_t>(std::min(sector_bytes_ - within, end - at));
        std::memcpy(to + (at - offset), bytes_of(static_cast<std::size_t>(index)) + within, part);
        at += part;
    }
    return true;
}

bool sector_cache::write(uint64_t offset, const void* in, std::size_t length) {
    if (length > largest_kept_request()) return write_through(offset, in, length);
    // Checked here because a kept write reaches the range only later, when the caller could no
    // longer be told which write was at fault. Subtracting avoids overflow in offset + length.
    if (offset > range_.size() || length > range_.size() - offset) return false;
    const auto* from = static_cast<const uint8_t*>(in);
    const uint64_t end = offset + length;
    for (uint64_t at = offset; at < end;) {
        const uint64_t sector = at / sector_bytes_;
        const uint64_t within = at - sector * sector_bytes_;
        const auto part = static_cast<std::size_t>(std::min(sector_bytes_ - within, end - at));
        long index = find(sector);
        // A whole-sector write skips the read, as the copy below overwrites everything in the
        // slot.
        if (index < 0 && part < sector_bytes_) { // the rest of the sector is needed
            if (!fill(sector, sector + 1)) return false;
            index = find(sector);
            if (index < 0) return false;
        } else if (index < 0) {
            index = take_slot(sector);
            if (index < 0) return false;
        }
        slot& kept = slots_[static_cast<std::size_t>(index)];
        kept.used = ++clock_;
        kept.changed = true;
        std::memcpy(bytes_of(static_cast<std::size_t>(index)) + within, from + (at - offset), part);
        at += part;
    }
    return true;
}

// Reads the medium first, then lays changed sectors over the result. Unchanged ones need no
// copying, since they match the medium.
bool sector_cache::read_through(uint64_t offset, void* out, std::size_t length) {
    if (!range_.read(offset, out, length)) return false;
    auto* to = static_cast<uint8_t*>(out);
    // A sector changed and not yet written out is newer than the medium's.
    for (const auto& [sector, index] : index_) {
        if (!slots_[index].changed) continue;
        const uint64_t start = std::max(offset, sector * sector_bytes_);
        const uint64_t stop = std::min(offset + length, (sector + 1) * sector_bytes_);
        if (start < stop)
            std::memcpy(to + (start - offset), bytes_of(index) + (start - sector * sector_bytes_),
                        static_cast<std::size_t>(stop - start));
    }
    return true;
}

// Leaves the changed flags alone: a clean sector still matches the medium after the patch, and a
// changed one may hold other bytes not yet written.
void sector_cache::copy_into_kept(uint64_t offset, const uint8_t* in, std::size_t length) {
    const auto patch = [&](uint64_t sector, std::size_t index) {
        const uint64_t start = std::max(offset, sector * sector_bytes_);
        const uint64_t stop = std::min(offset + length, (sector + 1) * sector_bytes_);
        if (start < stop)
            std::memcpy(bytes_of(index) + (start - sector * sector_bytes_), in + (start - offset),
                        static_cast<std::size_t>(stop - start));
    };
    const uint64_t first = offset / sector_bytes_;
    const uint64_t end = (offset + length + sector_bytes_ - 1) / sector_bytes_;
    // Takes the shorter walk. A 1 MiB write covers 2048 sectors of 512 bytes, more than the 512
    // that can be kept, so index_ is walked instead.
    if (end - first <= index_.size()) {
        for (uint64_t s = first; s < end; ++s)
            if (const long index = find(s); index >= 0) patch(s, static_cast<std::size_t>(index));
    } else {
        for (const auto& [sector, index] : index_)
            patch(sector, index);
    }
}

// The kept sectors are patched only once the range has taken the bytes. Nothing is mirrored to the
// other FAT copies here; that is done in put.
bool sector_cache::write_through(uint64_t offset, const void* in, std::size_t length) {
    if (!range_.write(offset, in, length)) return false;
    copy_into_kept(offset, static_cast<const uint8_t*>(in), length);
    return true;
}

bool sector_cache::put(uint64_t first, uint64_t count, const uint8_t* bytes) {
    const auto length = static_cast<std::size_t>(count * sector_bytes_);
    if (!range_.write(first * sector_bytes_, bytes, length)) return false;
    // Only the first sector is tested, so a run must lie wholly inside or wholly outside the first
    // FAT. take_slot passes single sectors and write_back splits its runs at the bounds.
    if (!in_first_fat(first)) return true;
    for (uint32_t copy = 1; copy < fat_.count; ++copy) {
        // With a FAT of 4608 bytes starting at sector 1, sector 3 is at byte 1536 and its second
        // copy at 6144, sector 12.
        const uint64_t at = first * sector_bytes_ + copy * fat_.bytes;
        if (!range_.write(at, bytes, length)) return false;
        // Sectors of the other copies can be kept too, and would go stale without this.
        copy_into_kept(at, bytes, length);
    }
    return true;
}

bool sector_cache::write_back() {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].changed) changed.push_back(i);
    // Sorting by sector brings neighbours together: changed sectors 9, 4, 3 and 5 go out as one
    // run of 3 to 5 and one of 9.
    std::sort(changed.begin(), changed.end(),
              [&](std::size_t a, std::size_t b) { return slots_[a].sector < slots_[b].sector; });
    std::vector<uint8_t> run;
    for (std::size_t i = 0; i < changed.size();) {
        // Neighbouring sectors on the same side of the first FAT copy's bounds.
        std::size_t j = i + 1;
        const uint64_t first = slots_[changed[i]].sector;
        while (j < changed.size() && slots_[changed[j]].sector == first + (j - i) &&
               in_first_fat(slots_[changed[j]].sector) == in_first_fat(first))
            ++j;
        run.resize((j - i) * sector_bytes_);
        for (std::size_t k = i; k < j; ++k)
            std::memcpy(run.data() + (k - i) * sector_bytes_, bytes_of(changed[k]), sector_bytes_);
        if (!put(first, j - i, run.data())) return false;
        // Flags are cleared only after the run and its FAT copies are written. A failure leaves
        // this run and the later ones changed, while earlier runs are done.
        for (std::size_t k = i; k < j; ++k)
            slots_[changed[k]].changed = false;
        i = j;
    }
    return true;
}

bool sector_cache::has_changes() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const slot& s) { return s.changed; });
}
