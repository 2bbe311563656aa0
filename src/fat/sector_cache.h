// The volume's own sectors (its FAT, its directories and FSInfo) kept in
// memory, so that a sector is read once however often it is looked at, and
// written once per change of the volume however many entries in it change.
// - A fixed number of sectors is kept (the same from a floppy to a 2 GiB
//   disk); the one used longest ago goes first, written out if it changed.
// - Changed sectors reach the range at write_back(), neighbours in one
//   write; the first FAT copy's sectors are written into every other copy
//   there too. A failed write-back keeps them changed, to be tried again.
// - Misses in the first FAT copy read the aligned 4 KiB around them, so a
//   chain walked or a table scanned costs few reads; elsewhere only the
//   sectors asked for are read.
// - Files' bytes pass straight through (read_through, write_through), the
//   sectors kept in step with them, so either path sees the other's bytes.
// Offsets are bytes into the range, which holds whole sectors from offset 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "disk/byte_range.h"

class sector_cache {
  public:
    // The FAT's copies: the first at `offset`, each `bytes` long, one after another.
    struct fat_copies {
        uint64_t offset = 0;
        uint64_t bytes = 0;
        uint32_t count = 1;
    };
    sector_cache(byte_range& range, uint32_t sector_bytes, fat_copies fat);

    bool read(uint64_t offset, void* out, std::size_t length);
    bool write(uint64_t offset, const void* in, std::size_t length);
    bool read_through(uint64_t offset, void* out, std::size_t length);
    bool write_through(uint64_t offset, const void* in, std::size_t length);
    // Puts every changed sector on the range (not flushed). False when a
    // write failed: what was not written stays changed.
    bool write_back();
    bool has_changes() const;

  private:
    struct slot {
        uint64_t sector = UINT64_MAX; // UINT64_MAX: empty
        uint64_t used = 0;
        bool changed = false;
    };
    uint8_t* bytes_of(std::size_t index) { return data_.data() + index * sector_bytes_; }
    // The slot holding `sector`, or -1.
    long find(uint64_t sector) const;
    // A slot made free for `sector` (its contents left to the caller); -1
    // when the one it replaces could not be written out.
    long take_slot(uint64_t sector);
    // Reads the run of sectors [first, end) that are not kept, widened in
    // the first FAT copy, and keeps them.
    bool fill(uint64_t first, uint64_t end);
    // Writes `count` sectors from `first` on, and into the other FAT copies
    // where they lie in the first.
    bool put(uint64_t first, uint64_t count, const uint8_t* bytes);
    void copy_into_kept(uint64_t offset, const uint8_t* in, std::size_t length);
    bool in_first_fat(uint64_t sector) const { return sector >= fat_first_ && sector < fat_end_; }
    // Requests this long bypass the sectors kept.
    std::size_t largest_kept_request() const { return slots_.size() * sector_bytes_ / 4; }

    byte_range& range_;
    uint32_t sector_bytes_;
    fat_copies fat_;
    uint64_t fat_first_, fat_end_; // the first copy's sectors
    std::vector<slot> slots_;
    std::vector<uint8_t> data_;
    std::unordered_map<uint64_t, std::size_t> index_; // sector -> slot
    uint64_t clock_ = 0;
};
