// The FAT volume over crafted images. The first four bytes give the image's
// size (up to 64 MiB, so that FAT16 and FAT32 volumes fit); the rest are its
// first bytes, and everything past them reads as zeros.
// Checks besides the sanitizers: a refused mount, or a volume whose check
// fails, is never written; every file is read without leaving its chain; on
// a volume that checks clean, files created, written, renamed, stamped,
// truncated and deleted read back as written, so does a file in a directory
// made, and the volume still checks clean afterwards.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fat/fat_volume.h"
#include "harness.h"

namespace {

// The image: the input's bytes, zeros after them, and the writes made on top.
class sparse_range : public byte_range {
  public:
    sparse_range(const uint8_t* data, size_t size, uint64_t total)
        : base_(data, data + size), total_(std::max<uint64_t>(total, size)) {}
    uint64_t size() const override { return total_; }
    bool read(uint64_t offset, void* buffer, size_t length) override {
        if (offset > total_ || length > total_ - offset) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < length;) {
            const uint64_t at = offset + i;
            const uint64_t block = at / block_bytes, within = at % block_bytes;
            const size_t part =
                static_cast<size_t>(std::min<uint64_t>(length - i, block_bytes - within));
            if (auto it = written_.find(block); it != written_.end()) {
                std::memcpy(out + i, it->second.data() + within, part);
            } else {
                for (size_t j = 0; j < part; ++j)
                    out[i + j] = at + j < base_.size() ? base_[at + j] : 0;
            }
            i += part;
        }
        return true;
    }
    bool write(uint64_t offset, const void* buffer, size_t length) override {
        if (offset > total_ || length > total_ - offset) return false;
        const auto* in = static_cast<const uint8_t*>(buffer);
        for (size_t i = 0; i < length;) {
            const uint64_t at = offset + i;
            const uint64_t block = at / block_bytes, within = at % block_bytes;
            const size_t part =
                static_cast<size_t>(std::min<uint64_t>(length - i, block_bytes - within));
            auto it = written_.find(block);
            if (it == written_.end()) {
                std::vector<uint8_t> bytes(block_bytes);
                read(block * block_bytes, bytes.data(),
                     static_cast<size_t>(
                         std::min<uint64_t>(block_bytes, total_ - block * block_bytes)));
                it = written_.emplace(block, std::move(bytes)).first;
            }
            std::memcpy(it->second.data() + within, in + i, part);
            i += part;
        }
        ++writes;
        return true;
    }
    bool flush() override { return true; }
    int writes = 0;

  private:
    static constexpr uint64_t block_bytes = 4096;
    std::vector<uint8_t> base_;
    uint64_t total_;
    std::map<uint64_t, std::vector<uint8_t>> written_;
};

// Every file and directory, a few levels deep, each file read whole.
void read_everything(fat_volume& volume) {
    std::vector<std::string> directories{"\\"};
    int seen = 0;
    for (size_t d = 0; d < directories.size() && d < 16; ++d) {
        std::vector<fat_entry> entries;
        volume.list(directories[d], [&](const fat_entry& entry) {
            entries.push_back(entry);
            return ++seen < 64;
        });
        for (const fat_entry& entry : entries) {
            if (entry.is_directory()) {
                directories.push_back(entry.path);
                continue;
            }
            fat_file file;
            if (!volume.open(entry, file).ok()) continue;
            FUZZ_CHECK(file.clusters.size() * volume.layout().cluster_bytes >= entry.size);
            for (uint32_t c : file.clusters)
                FUZZ_CHECK(c >= 2 && c <= volume.layout().last_cluster());
            std::vector<uint8_t> buffer(std::min<uint32_t>(entry.size, 1 << 16) + 1);
            size_t got = 0;
            FUZZ_CHECK(volume.read(file, 0, buffer.data(), buffer.size(), got).ok());
            FUZZ_CHECK(got == std::min<size_t>(buffer.size(), entry.size));
        }
    }
}

std::string read_back(fat_volume& volume, const std::string& path) {
    fat_entry entry;
    fat_file file;
    if (!volume.find(path, entry).ok() || !volume.open(entry, file).ok()) return "<none>";
    std::string bytes(entry.size, '\0');
    size_t got = 0;
    if (!volume.read(file, 0, bytes.data(), bytes.size(), got).ok()) return "<unread>";
    return bytes;
}

// Changes a sound volume, the way the program's own files change.
void change(fat_volume& volume) {
    const fat_stamp stamp{0x2a21, 0x1234};
    std::string first(3000, 'a'), second(700, 'b');
    fat_entry there;
    for (const char* name : {"\\FUZZ.TXT", "\\FUZZ2.TXT", "\\FUZZ3.TXT"})
        if (volume.find(name, there).error != ENOENT) return;
    fat_file file;
    if (!volume.create("\\FUZZ.TXT", stamp, file).ok()) return;
    if (!volume.write(file, 0, first.data(), first.size()).ok()) first.clear();
    FUZZ_CHECK(volume.set_stamp(file, stamp).ok());
    FUZZ_CHECK(volume.rename("\\FUZZ.TXT", "\\FUZZ2.TXT").ok());
    FUZZ_CHECK(read_back(volume, "\\FUZZ2.TXT") == first);
    fat_file other;
    if (volume.create("\\FUZZ3.TXT", stamp, other).ok()) {
        if (!volume.write(other, 100, second.data(), second.size()).ok())
            second.clear();
        else
            second.insert(0, 100, '\0');
        FUZZ_CHECK(volume.rename("\\FUZZ3.TXT", "\\FUZZ2.TXT").ok());
        FUZZ_CHECK(read_back(volume, "\\FUZZ2.TXT") == second);
        FUZZ_CHECK(volume.find("\\FUZZ3.TXT", other.entry).error != 0);
        fat_entry entry;
        FUZZ_CHECK(volume.find("\\FUZZ2.TXT", entry).ok());
        FUZZ_CHECK(volume.open(entry, other).ok());
        FUZZ_CHECK(volume.truncate(other, 50).ok());
        second.resize(std::min<size_t>(second.size(), 50));
        FUZZ_CHECK(read_back(volume, "\\FUZZ2.TXT") == second);
    }
    FUZZ_CHECK(volume.remove("\\FUZZ2.TXT").ok());
}

// A directory made, and a file in it, where the volume has room for them.
void make_directory(fat_volume& volume) {
    fat_entry there;
    if (volume.find("\\FUZZDIR", there).error != ENOENT) return;
    if (!volume.make_directory("\\FUZZDIR", {}).ok()) return;
    FUZZ_CHECK(volume.find("\\FUZZDIR", there).ok() && there.is_directory());
    FUZZ_CHECK(volume.make_directory("\\fuzzdir", {}).error == EEXIST);
    fat_file file;
    FUZZ_CHECK(volume.create("\\FUZZDIR\\IN.TXT", {}, file).ok());
    const std::string bytes(1500, 'c');
    if (volume.write(file, 0, bytes.data(), bytes.size()).ok())
        FUZZ_CHECK(read_back(volume, "\\FUZZDIR\\IN.TXT") == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint64_t total = (uint64_t{data[0]} | uint64_t{data[1]} << 8 | uint64_t{data[2]} << 16 |
                            uint64_t{data[3]} << 24) &
                           0x03ffffff;
    sparse_range range(data + 4, size - 4, total);
    fat_result result;
    auto volume = fat_volume::mount(range, result);
    if (!volume) {
        FUZZ_CHECK(!result.ok() && !result.reason.empty());
        FUZZ_CHECK(range.writes == 0);
        return 0;
    }
    read_everything(*volume);
    FUZZ_CHECK(range.writes == 0);
    const fat_result checked = volume->check();
    if (!checked.ok()) {
        FUZZ_CHECK(!checked.reason.empty());
        fat_file file;
        FUZZ_CHECK(!volume->create("\\FUZZ.TXT", {}, file).ok());
        FUZZ_CHECK(!volume->remove("\\FUZZ.TXT").ok());
        FUZZ_CHECK(!volume->make_directory("\\FUZZDIR", {}).ok());
        FUZZ_CHECK(range.writes == 0);
        return 0;
    }
    uint32_t free_before = 0, free_after = 0;
    FUZZ_CHECK(volume->free_clusters(free_before).ok());
    change(*volume);
    FUZZ_CHECK(volume->free_clusters(free_after).ok());
    // Only a directory grown for the new entries keeps clusters.
    FUZZ_CHECK(free_after <= free_before && free_before - free_after <= 1);
    make_directory(*volume);
    FUZZ_CHECK(volume->free_clusters(free_after).ok());
    fat_result again;
    auto remounted = fat_volume::mount(range, again);
    FUZZ_CHECK(remounted);
    const fat_result still = remounted->check();
    if (!still.ok()) std::fprintf(stderr, "after the changes: %s\n", still.reason.c_str());
    FUZZ_CHECK(still.ok());
    uint32_t counted = 0;
    FUZZ_CHECK(remounted->free_clusters(counted).ok() && counted == free_after);
    return 0;
}
