// A FAT12, FAT16 or FAT32 volume inside a byte_range, read and changed in
// place the way DOS itself would:
// - mounting reads the boot sector and refuses a volume whose sizes do not
//   add up, that does not fit in its range, or that is marked dirty;
// - names are DOS's 8.3 names without regard to case; paths are DOS paths
//   below the volume's root ("\QM\VUDIDU.EXE", the leading "\" optional);
//   long-name entries are skipped on reading and kept intact;
// - a file is read and written in place, in the clusters it has; a write past
//   them takes clusters from free space; every FAT copy is updated, and on
//   FAT32 the FSInfo sector too;
// - files and subdirectories are created (a full subdirectory grown, a full
//   FAT12/16 root refused), files truncated, deleted (entry marked deleted, clusters freed) and
//   renamed within their directory; an entry's date and time are read and set.
// Reasons name files as they are spelt in the image: whoever shows one
// escapes it first, as for any text from outside.
// The volume's own sectors (FAT, directories, FSInfo) are kept in memory,
// a fixed number of them, so that a lookup reads each once and a change
// writes each once. Every call that changes the volume writes its changed
// sectors into the range (each FAT copy among them) before it returns, so
// that between calls the range holds every change made; flush() then puts
// them on the medium. A write that fails is reported by the call that made
// it, and its sectors stay changed, tried again by the next change and by
// flush(), which fails while they cannot be put down. Files' bytes are
// never kept: they are read from the range each time. Only this volume may
// change its range's FAT and directories while it is mounted.
// Nothing is ever followed outside the volume: a chain that loops, runs past
// the end, ends early or late for its size, or crosses another chain is
// refused with a reason, and before its first change the volume is checked
// whole, so that no write lands in a damaged one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk/byte_range.h"
#include "fat/sector_cache.h"

// What an operation came to: error 0, or an errno value (ENOENT, EEXIST,
// ENOSPC, EISDIR, ENOTDIR, EACCES, EINVAL, EXDEV, EFBIG, EIO for a failed
// medium, EUCLEAN for a damaged or dirty volume) with a line for the user.
struct fat_result {
    int error = 0;
    std::string reason;
    bool ok() const { return error == 0; }
};

enum class fat_kind { fat12, fat16, fat32 };

// The volume's shape, from its boot sector. Offsets are bytes into the range.
struct fat_layout {
    fat_kind kind = fat_kind::fat12;
    uint32_t sector_bytes = 0;
    uint32_t cluster_bytes = 0;
    uint32_t fat_count = 0;
    uint64_t fat_offset = 0; // the first copy; the others follow it
    uint64_t fat_bytes = 0;  // one copy
    uint64_t root_offset = 0;
    uint32_t root_entries = 0; // the fixed root of FAT12/16; 0 on FAT32
    uint32_t root_cluster = 0; // FAT32's root chain; 0 on FAT12/16
    uint64_t data_offset = 0;  // cluster 2
    uint32_t cluster_count = 0;
    uint64_t volume_bytes = 0;
    uint64_t fsinfo_offset = 0; // 0: no FSInfo sector
    uint64_t dirty_flag_offset = 0;
    uint32_t last_cluster() const { return cluster_count + 1; }
};

// A DOS date and time as FAT keeps them: date = (year - 1980) * 512 +
// month * 32 + day, time = hours * 2048 + minutes * 32 + seconds / 2.
struct fat_stamp {
    uint16_t date = 0;
    uint16_t time = 0;
};

namespace fat_attribute {
constexpr uint8_t read_only = 0x01, hidden = 0x02, system = 0x04, volume_label = 0x08,
                  directory = 0x10, archive = 0x20, long_name = 0x0f;
}

// A directory entry as found. `where` is the entry's byte offset in the
// range: a later change to the file rewrites the entry there, so an entry is
// stale once the file is renamed or deleted.
struct fat_entry {
    std::string path; // the DOS path, spelt as the image spells its names: "\QM\VUDIDU.EXE"
    std::string name; // the 8.3 name as DOS shows it: "VUDIDU.EXE"
    uint8_t attributes = 0;
    uint32_t first_cluster = 0;
    uint32_t size = 0;
    fat_stamp stamp;
    uint64_t where = 0;
    uint32_t directory_cluster = 0; // the directory holding it; 0: the fixed root
    bool is_directory() const { return (attributes & fat_attribute::directory) != 0; }
};

// An open file: its entry and its chain, checked against its size.
struct fat_file {
    fat_entry entry;
    std::vector<uint32_t> clusters;
};

class fat_volume {
  public:
    // Reads the boot sector (and the dirty flags). Null with the reason in
    // `result` when the volume is refused.
    static std::unique_ptr<fat_volume> mount(byte_range& range, fat_result& result);

    const fat_layout& layout() const { return layout_; }

    // The entry a path names. The root itself is named by "" or "\".
    fat_result find(std::string_view path, fat_entry& found);
    // Calls `each` for the files and subdirectories of a directory (the
    // volume label, deleted and long-name entries left out) until it returns false.
    fat_result list(std::string_view directory, const std::function<bool(const fat_entry&)>& each);

    // Opens a file found: its chain is walked and must match its size.
    fat_result open(const fat_entry& entry, fat_file& file);
    // Reads up to `length` bytes at `offset`; `got` is short only at the end.
    fat_result read(const fat_file& file, uint64_t offset, void* buffer, std::size_t length,
                    std::size_t& got);
    // Writes in place; past the file's clusters new ones are taken from free
    // space; past its size the size grows (a gap reads as zeros).
    fat_result write(fat_file& file, uint64_t offset, const void* data, std::size_t length);
    // Shortens the file to `size` bytes, freeing the clusters it no longer needs.
    fat_result truncate(fat_file& file, uint32_t size);
    fat_result set_stamp(fat_file& file, fat_stamp stamp);

    // A new empty file, with `stamp` as its date and time; EEXIST when the name is taken.
    fat_result create(std::string_view path, fat_stamp stamp, fat_file& file);
    // A new empty subdirectory, its "." and ".." entries in one zeroed
    // cluster from free space, with `stamp` as its date and time; EEXIST when
    // the name is taken.
    fat_result make_directory(std::string_view path, fat_stamp stamp);
    // Deletes a file: its entry (and the long name before it) marked deleted,
    // its clusters freed.
    fat_result remove(std::string_view path);
    // Renames a file within its directory; a file already at `to` is replaced.
    fat_result rename(std::string_view from, std::string_view to);

    // Free clusters, counted in the FAT.
    fat_result free_clusters(uint32_t& count);
    // Checks every chain of the volume: loops, ends past the volume, chains
    // shorter or longer than their file, crossed chains, a directory inside
    // itself. Done by itself before the first change.
    fat_result check();
    fat_result flush();

    fat_volume(const fat_volume&) = delete;
    fat_volume& operator=(const fat_volume&) = delete;
    ~fat_volume();

  private:
    struct slot { // where a directory has room for an entry
        uint64_t where = 0;
        bool was_end = false; // the slot held the end mark
        uint64_t after = 0;   // the slot after it, when that is not known to be unused
    };

    fat_volume(byte_range& range, const fat_layout& layout);

    // The FAT (fat_table.cpp) and its free clusters (free_space.cpp).
    fat_result entry_of(uint32_t cluster, uint32_t& value);
    fat_result set_entry(uint32_t cluster, uint32_t value);
    // The bytes of a cluster's entry in the first copy, where they lie and how many.
    fat_result table_entry_bytes(uint32_t cluster, uint8_t* bytes, uint64_t& at,
                                 std::size_t& width);
    fat_result next_in_chain(uint32_t cluster, uint32_t& next, bool& end, const std::string& whose);
    fat_result walk_chain(uint32_t first, const std::string& whose,
                          const std::function<bool(uint32_t cluster)>& visit);
    fat_result take_free_cluster(uint32_t& cluster);
    fat_result free_chain(uint32_t first, const std::string& whose);
    fat_result count_free();
    fat_result write_fsinfo();
    uint32_t end_of_chain() const;

    // Directories (directory.cpp).
    // Every entry slot of a directory in order, the end mark and the unused
    // slots after it too, until `each` returns false.
    fat_result scan_directory(uint32_t directory_cluster, const std::string& whose,
                              const std::function<bool(uint64_t where, const uint8_t* raw)>& each,
                              uint32_t* last_cluster = nullptr);
    fat_result find_slot(uint32_t directory_cluster, const std::string& path, slot& room);
    fat_result write_entry(uint64_t where, const uint8_t* raw);
    // Marks an entry deleted, with the long name before it; or only that long
    // name, when the entry itself stays under a new name.
    fat_result mark_deleted(const fat_entry& entry, bool long_name_only = false);
    fat_result zero_cluster(uint32_t cluster);

    // Paths (lookup.cpp).
    fat_result find_parent(std::string_view path, fat_entry& parent, std::string& last);
    fat_result find_in(const fat_entry& directory, const std::string& name, fat_entry& found);
    uint32_t directory_cluster_of(const fat_entry& directory) const;

    // Changes (file_data.cpp, file_entries.cpp, make_directory.cpp), each
    // called by the public one of its name, which writes its sectors out.
    fat_result write_in_place(fat_file& file, uint64_t offset, const void* data,
                              std::size_t length);
    fat_result truncate_chain(fat_file& file, uint32_t size);
    fat_result store_stamp(fat_file& file, fat_stamp stamp);
    fat_result create_entry(std::string_view path, fat_stamp stamp, fat_file& file);
    fat_result make_directory_entry(std::string_view path, fat_stamp stamp);
    fat_result remove_entry(std::string_view path);
    fat_result rename_entry(std::string_view from, std::string_view to);
    // What a change came to, once the sectors it changed are written out.
    fat_result written_out(fat_result change);
    fat_result before_change();
    // The parent of a new entry and its 11-byte name, in an otherwise zeroed
    // `raw`; EEXIST when the name is taken.
    fat_result new_name(std::string_view path, fat_entry& parent, uint8_t* raw);
    // Writes a new entry into the slot found for it.
    fat_result fill_slot(const slot& room, const uint8_t* raw);
    fat_result store_entry(const fat_entry& entry);
    fat_result check_chain(const fat_entry& entry, std::vector<uint32_t>* clusters);
    uint64_t cluster_offset(uint32_t cluster) const;

    byte_range& range_;
    fat_layout layout_;
    sector_cache sectors_; // every read and write of the range goes through it
    uint32_t free_count_ = 0;
    bool free_known_ = false;
    bool free_changed_ = false; // since FSInfo was last written
    uint32_t next_free_ = 2;
    bool checked_ = false;
};
