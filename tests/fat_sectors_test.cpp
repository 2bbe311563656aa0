// The FAT volume's own sectors kept in memory: what it reads and writes of
// its range, counted. A lookup reads only what it walks, and a second one
// nothing; a change writes each sector it changed once into every FAT
// copy; a write-out that fails is reported by its call and put down later;
// sectors given up half-way through a large change are written out first;
// files' bytes are always those on the medium.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <regex>
#include <set>

#include "fat_fixture.h"

namespace {

// A range that counts what passes through it and fails the writes a test chooses.
class counting_range : public byte_range {
  public:
    explicit counting_range(byte_range& whole) : whole_(whole) {}
    uint64_t size() const override { return whole_.size(); }
    bool read(uint64_t offset, void* buffer, std::size_t length) override {
        ++reads;
        bytes_read += length;
        return whole_.read(offset, buffer, length);
    }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        if (fail_write && fail_write(offset, length)) return false;
        ++writes;
        return whole_.write(offset, buffer, length);
    }
    bool flush() override { return whole_.flush(); }
    void reset() { reads = writes = bytes_read = 0; }
    uint64_t reads = 0, writes = 0, bytes_read = 0;
    std::function<bool(uint64_t offset, std::size_t length)> fail_write;

  private:
    byte_range& whole_;
};

class fat_sectors_test : public ::testing::Test {
  protected:
    scratch_dir scratch;
};

// Every FAT copy of the image holds the same bytes.
void expect_copies_equal(const fat_layout& layout, const std::vector<uint8_t>& image,
                         const std::string& step) {
    for (uint32_t copy = 1; copy < layout.fat_count; ++copy)
        EXPECT_TRUE(std::equal(
            image.begin() + static_cast<long>(layout.fat_offset),
            image.begin() + static_cast<long>(layout.fat_offset + layout.fat_bytes),
            image.begin() + static_cast<long>(layout.fat_offset + copy * layout.fat_bytes)))
            << "FAT copy " << copy + 1 << " differs from the first after " << step;
}

TEST_F(fat_sectors_test, FindingAHostOnA2GiBFat32ReadsOnlyTheChainsAndDirectoriesWalked) {
    fat_image image(scratch, "big.img");
    ASSERT_TRUE(image.format("-F 32", 2 * 1024 * 1024));
    for (const char* dir : {"\\DOS", "\\GAMES", "\\QM"})
        ASSERT_TRUE(image.mkdir(dir));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(image.put("\\DOS\\TOOL" + std::to_string(i) + ".COM", pattern(3000, i)));
    ASSERT_TRUE(image.put("\\QM\\README.TXT", pattern(900, 1)));
    const std::string host = pattern(200000, 2);
    ASSERT_TRUE(image.put("\\QM\\VUDIDU.EXE", host));

    file_range file(image.path());
    counting_range counted(file);
    auto volume = mounted(counted);
    ASSERT_TRUE(volume);
    const fat_layout& layout = volume->layout();
    const auto find_and_read = [&] {
        fat_entry entry;
        fat_file opened;
        EXPECT_TRUE(volume->find("\\qm\\vudidu.exe", entry).ok());
        EXPECT_TRUE(volume->open(entry, opened).ok());
        std::string bytes(entry.size, '\0');
        std::size_t got = 0;
        EXPECT_TRUE(volume->read(opened, 0, bytes.data(), bytes.size(), got).ok());
        EXPECT_TRUE(bytes == host);
        return opened;
    };
    const fat_file opened = find_and_read();

    // The boot sector, the 4 KiB pieces of the FAT that hold the entries of
    // the chains walked (the root's, \QM's and the host's, and entry 1 with
    // the clean bit), the two directories of one cluster each, the host.
    fat_entry qm;
    ASSERT_TRUE(volume->find("\\QM", qm).ok());
    std::set<uint64_t> pieces{4 / 4096};
    for (uint32_t cluster : {layout.root_cluster, qm.first_cluster})
        pieces.insert(uint64_t{cluster} * 4 / 4096);
    for (uint32_t cluster : opened.clusters)
        pieces.insert(uint64_t{cluster} * 4 / 4096);
    const uint64_t bound = 512 + 4096 * pieces.size() + 2 * layout.cluster_bytes + host.size();
    EXPECT_LE(counted.bytes_read, bound) << "of a volume of " << layout.volume_bytes << " bytes";

    counted.reset();
    find_and_read();
    EXPECT_EQ(counted.bytes_read, host.size()) << "a second lookup reads the directories again";
}

// The program's backup on an MBR-sized FAT16: one call that writes 200000
// bytes into new clusters.
TEST_F(fat_sectors_test, AChangeWritesEachSectorOnceIntoEveryFatCopy) {
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format("-F 16 -s 4", 40960));
    ASSERT_TRUE(image.mkdir("\\QM"));
    file_range file(image.path());
    counting_range counted(file);
    auto volume = mounted(counted);
    ASSERT_TRUE(volume);
    fat_file backup;
    ASSERT_TRUE(volume->create("\\QM\\VUDIDU.BAK", {}, backup).ok());
    const std::string bytes = pattern(200000, 3);
    ASSERT_TRUE(volume->write(backup, 0, "", 0).ok()); // the check of the volume made first
    counted.reset();
    ASSERT_TRUE(volume->write(backup, 0, bytes.data(), bytes.size()).ok());
    // The data in one run, the FAT's changed sectors into each of two
    // copies, the directory's sector.
    EXPECT_LE(counted.writes, 4u);
    EXPECT_EQ(image.fsck_complaints(), "");
    EXPECT_TRUE(image.type("\\QM\\VUDIDU.BAK") == bytes);
    expect_copies_equal(volume->layout(), file_bytes(image.path()), "the write");
}

// Writes that fail: every one while a file is made, or only those into the
// second FAT copy while a file is written. The change says so, a flush
// while the medium still fails says so too, and what the change did is put
// down whole by the flush once the medium takes it again.
TEST_F(fat_sectors_test, AFailedWriteOutIsReportedAndPutDownByTheNextFlush) {
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format("-F 16 -s 1", 8192));
    ASSERT_TRUE(image.mkdir("\\QM"));
    memory_range memory(file_bytes(image.path()));
    counting_range counted(memory);
    auto volume = mounted(counted);
    ASSERT_TRUE(volume);
    const fat_layout layout = volume->layout();
    const uint64_t second_copy = layout.fat_offset + layout.fat_bytes;
    const std::string bytes = pattern(3000, 4);
    fat_file made;
    const struct {
        const char* what;
        std::function<bool(uint64_t, std::size_t)> fails;
        std::function<fat_result()> change;
        std::string expected; // what the file then holds
    } cases[] = {
        {"every write while a file is made", [](uint64_t, std::size_t) { return true; },
         [&] { return volume->create("\\QM\\NEW.TXT", {}, made); }, ""},
        {"the second FAT copy while the file is written",
         [&](uint64_t offset, std::size_t) {
             return offset >= second_copy && offset < second_copy + layout.fat_bytes;
         },
         [&] { return volume->write(made, 0, bytes.data(), bytes.size()); }, bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        counted.fail_write = c.fails;
        const fat_result failed = c.change();
        EXPECT_EQ(failed.error, EIO) << failed.reason;
        EXPECT_EQ(volume->flush().error, EIO);
        counted.fail_write = nullptr;
        ASSERT_TRUE(volume->flush().ok());
        std::ofstream(image.path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(memory.bytes().data()),
                   static_cast<std::streamsize>(memory.bytes().size()));
        EXPECT_EQ(image.fsck_complaints(), "");
        expect_copies_equal(layout, memory.bytes(), c.what);
        EXPECT_EQ(image.type("\\QM\\NEW.TXT"), c.expected);
    }
}

// Freeing an 80000-cluster chain changes more FAT sectors than the volume
// keeps: those it gives up half-way are written out first, into both copies.
TEST_F(fat_sectors_test, SectorsGivenUpDuringALargeChangeAreWrittenOut) {
    fat_image image(scratch, "big.img");
    ASSERT_TRUE(image.format("-F 32 -s 1", 65536));
    ASSERT_TRUE(image.put("\\LARGE.BIN", pattern(80000 * 512, 5)));
    ASSERT_TRUE(image.put("\\SMALL.TXT", "small"));
    file_range file(image.path());
    auto volume = mounted(file);
    ASSERT_TRUE(volume);
    uint32_t before = 0, after = 0;
    ASSERT_TRUE(volume->free_clusters(before).ok());
    ASSERT_TRUE(volume->remove("\\LARGE.BIN").ok());
    ASSERT_TRUE(volume->free_clusters(after).ok());
    EXPECT_EQ(after, before + 80000);
    EXPECT_EQ(image.fsck_complaints(), "");
    EXPECT_EQ(image.type("\\LARGE.BIN"), "<missing>");
    EXPECT_EQ(image.type("\\SMALL.TXT"), "small");
    expect_copies_equal(volume->layout(), file_bytes(image.path()), "the removal");
    auto fresh = mounted(file);
    uint32_t counted = 0;
    ASSERT_TRUE(fresh->free_clusters(counted).ok());
    EXPECT_EQ(counted, after);
}

// A file's bytes changed on the medium while the volume is mounted (as a
// medium that lost a write leaves them) are read as they are now.
TEST_F(fat_sectors_test, FilesBytesAreReadFromTheMediumEachTime) {
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format("", 1440));
    ASSERT_TRUE(image.put("\\HOST.EXE", pattern(5000, 6)));
    file_range file(image.path());
    auto volume = mounted(file);
    ASSERT_TRUE(volume);
    fat_entry entry;
    fat_file opened;
    ASSERT_TRUE(volume->find("\\HOST.EXE", entry).ok());
    ASSERT_TRUE(volume->open(entry, opened).ok());
    std::string bytes = read_all(*volume, "\\HOST.EXE");
    const uint64_t second_cluster =
        volume->layout().data_offset +
        uint64_t{opened.clusters[1] - 2} * volume->layout().cluster_bytes;
    ASSERT_TRUE(file.write(second_cluster, "spoilt", 6));
    bytes.replace(volume->layout().cluster_bytes, 6, "spoilt");
    EXPECT_TRUE(read_all(*volume, "\\HOST.EXE") == bytes);
}

} // namespace
