// The partition table of a disk image, written by sfdisk and formatted by
// mkfs.fat: DOS's drive letters, the byte range of each FAT volume that no
// write through it can leave, and the tables that are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

constexpr uint64_t mib = 1024 * 1024;

using partition = test_partition;

class disk_partitions : public ::testing::Test {
  protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so a machine without the tools reports
    // a skip and not a failure.
    void SetUp() override {
        const std::string missing = missing_tool({"sfdisk", "mkfs.fat"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }
    // A 64 MiB disk with these partitions.
    void make_disk(const std::vector<partition>& parts) {
        // An ASSERT in a void helper leaves just that helper. When the tools fail here the test is
        // marked failed but goes on, so callers must still check what open_image() gives them.
        std::string log;
        ASSERT_TRUE(make_partitioned_disk(image, 64 * mib, parts, log)) << log;
    }
    // Can return null: the EXPECT records the failure with its reason but does not stop the test,
    // so callers assert the pointer before using it.
    std::unique_ptr<disk_image> open_image(image_access access = image_access::read_write) {
        auto disk = disk_image::open(image, access, error);
        EXPECT_TRUE(disk) << error;
        return disk;
    }
    // Must stay declared before `image`, whose initialiser calls scratch.file(); members are built
    // in declaration order.
    scratch_dir scratch;
    std::string image = scratch.file("disk.img");
    std::string error;
};

// Primary FAT16, an extended partition with a FAT16 and a FAT32 logical
// drive, a Linux partition, and a primary FAT12.
const std::vector<partition> four_kinds = {
    {1, 2048, 8192, "6", "16"},   {2, 10240, 90112, "5", ""},  {5, 12288, 8192, "e", "16"},
    {6, 22528, 75776, "c", "32"}, {3, 100352, 8192, "83", ""}, {4, 108544, 8192, "1", "12"},
};

TEST_F(disk_partitions, drive_letters_follow_dos_first_primary_then_logicals_then_other_primaries) {
    struct layout {
        const char* name;
        std::vector<partition> parts;
        std::vector<std::pair<char, int>> drives; // letter, partition number
    };
    // Each layout lists its partitions and the letters expected for them. In the first, partition
    // 2 is the extended container and 3 is Linux, so neither gets a letter: C is 1, then the
    // logical drives 5 and 6, and only then primary 4 as F.
    const std::vector<layout> layouts = {
        {"primary, two logicals, Linux, primary",
         four_kinds,
         {{'C', 1}, {'D', 5}, {'E', 6}, {'F', 4}}},
        {"the first primary is not FAT",
         {{1, 2048, 8192, "83", ""}, {2, 10240, 8192, "e", "16"}, {3, 18432, 8192, "4", "16"}},
         {{'C', 2}, {'D', 3}}},
        {"logical drives only",
         {{1, 2048, 40960, "f", ""}, {5, 4096, 8192, "1", "12"}, {6, 14336, 8192, "6", "16"}},
         {{'C', 5}, {'D', 6}}},
    };
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        make_disk(l.parts);
        auto disk = open_image();
        ASSERT_TRUE(disk);
        EXPECT_STREQ(disk->format(), "raw");
        // Guards the indexing below, and also shows that no further volume was listed, such as the
        // extended or the Linux partition.
        ASSERT_EQ(disk->volumes().size(), l.drives.size());
        for (std::size_t i = 0; i < l.drives.size(); ++i) {
            const disk_volume& v = disk->volumes()[i];
            // Looked up by number because table order is not letter order: in the first layout D
            // is the second drive, while the second part is the extended partition. The result can
            // be dereferenced since each number in `drives` occurs in `parts`.
            const partition& p = *std::find_if(l.parts.begin(), l.parts.end(), [&](auto& q) {
                return q.number == l.drives[i].second;
            });
            EXPECT_EQ(v.drive, l.drives[i].first);
            EXPECT_EQ(v.number, p.number);
            // The layouts count in 512-byte sectors, volumes in bytes: start 2048 becomes offset
            // 1048576.
            EXPECT_EQ(v.offset, p.start * 512);
            EXPECT_EQ(v.length, p.sectors * 512);
            // The type is sfdisk's hexadecimal text without a prefix, hence base 16: "e" is 14.
            EXPECT_EQ(v.type, std::stoi(p.type, nullptr, 16));
            // A lower-case letter finds the volume too. Comparing addresses demands the very
            // element of volumes(), not an equal copy.
            EXPECT_EQ(disk->volume(static_cast<char>(v.drive + 'a' - 'A')), &v);
            // The volume starts with the boot sector mkfs.fat wrote there.
            auto range = disk->open_volume(v);
            uint8_t boot[512];
            ASSERT_TRUE(range->read(0, boot, sizeof boot));
            EXPECT_EQ(boot[510], 0x55);
            // The file system name stands at byte 82 of a FAT32 boot sector and at byte 54 of a
            // FAT12 or FAT16 one. Finding it shows that the offset leads to the right volume and
            // not merely to some sector with a signature.
            EXPECT_EQ(std::memcmp(boot + (std::strcmp(p.fat, "32") == 0 ? 82 : 54), "FAT", 3), 0);
        }
        EXPECT_EQ(disk->volume('Z'), nullptr);
    }
}

TEST_F(disk_partitions, no_write_through_a_volume_changes_a_byte_outside_it) {
    make_disk(four_kinds);
    for (char drive : {'C', 'D', 'E', 'F'}) {
        SCOPED_TRACE(std::string(1, drive) + ":");
        // Read anew for each drive, so the marks left by earlier rounds belong to the baseline and
        // are not counted as changes of this one.
        const std::vector<uint8_t> before = read_file(image);
        uint64_t start = 0, length = 0;
        {
            // The inner scope ends the range and the disk before the file is read again for
            // comparison; start and length are copied out because `v` refers into the disk.
            auto disk = open_image();
            ASSERT_TRUE(disk);
            const disk_volume& v = *disk->volume(drive);
            start = v.offset;
            length = v.length;
            auto range = disk->open_volume(v);
            ASSERT_EQ(range->size(), length);
            const std::vector<uint8_t> marks(4096, 0xA5);
            // Its first and last bytes are written; anything reaching past
            // its end is refused whole.
            EXPECT_TRUE(range->write(0, marks.data(), marks.size()));
            // Ends exactly at the volume's end: for C, 4194304 bytes long, it covers 4190208 to
            // 4194303.
            EXPECT_TRUE(range->write(length - marks.size(), marks.data(), marks.size()));
            // One byte too many: 100 bytes are left and 101 are asked for.
            EXPECT_FALSE(range->write(length - 100, marks.data(), 101));
            EXPECT_FALSE(range->write(length, marks.data(), 1));
            // Offset plus length wraps round to 89 here, so a bounds check that simply added the
            // two would take this write for one inside the volume.
            EXPECT_FALSE(range->write(UINT64_MAX - 10, marks.data(), 100));
            std::vector<uint8_t> back(200);
            // A read across the end fails as well; it is not cut down to the 100 bytes that exist.
            EXPECT_FALSE(range->read(length - 100, back.data(), back.size()));
            EXPECT_TRUE(range->flush());
        }
        const std::vector<uint8_t> after = read_file(image);
        // Equal sizes make it valid to index `before` in the loop, and rule out a write that made
        // the file longer.
        ASSERT_EQ(after.size(), before.size());
        uint64_t changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            // ASSERT and not EXPECT: the first stray byte ends the test, where a misplaced write
            // could otherwise print thousands of failures.
            ASSERT_TRUE(i >= start && i < start + length) << "byte " << i << " outside changed";
            ++changed;
        }
        // Without this the loop would also pass if no write had reached the file. The two checks
        // after it pin the marks to the first and last byte of the volume.
        EXPECT_GT(changed, 0u);
        EXPECT_EQ(after[static_cast<std::size_t>(start)], 0xA5);
        EXPECT_EQ(after[static_cast<std::size_t>(start + length - 1)], 0xA5);
    }
}

TEST_F(disk_partitions, a_disk_without_a_table_is_drive_a) {
    if (!missing_tool({"mkfs.fat"}).empty()) GTEST_SKIP();
    struct floppy {
        const char* name;
        const char* options;
        // Size in units of 1024 bytes, as mkfs.fat takes it on its command line.
        uint64_t kib;
    };
    for (const floppy& f :
         {floppy{"1.44 MB floppy", "", 1440}, floppy{"360 KB floppy", "", 360},
          floppy{"FAT16 superfloppy", "-F 16", 32 * 1024},
          floppy{"FAT32 superfloppy, 4096-byte sectors", "-F 32 -S 4096", 300 * 1024}}) {
        SCOPED_TRACE(f.name);
        // mkfs.fat -C refuses to overwrite an existing file, so the image of the round before has
        // to go first.
        std::remove(image.c_str());
        std::string out;
        ASSERT_TRUE(run_tool("mkfs.fat -C " + std::string(f.options) + " " + shell_quoted(image) +
                                 " " + std::to_string(f.kib),
                             &out))
            << out;
        auto disk = open_image();
        ASSERT_TRUE(disk);
        ASSERT_EQ(disk->volumes().size(), 1u);
        const disk_volume& v = disk->volumes()[0];
        EXPECT_EQ(v.drive, 'A');
        // With no table in front, the volume begins at byte 0 and its length is the file's: 1440
        // KiB gives 1474560 bytes.
        EXPECT_EQ(v.offset, 0u);
        EXPECT_EQ(v.length, f.kib * 1024);
        EXPECT_EQ(volume_place(v), "the whole disk");
    }
}

// One table entry: status, type, first sector, sectors.
std::vector<uint8_t> entry(uint8_t status, uint8_t type, uint32_t start, uint32_t sectors) {
    // The bytes not set below, the cylinder, head and sector fields, stay zero, so a case rests on
    // the sector numbers alone.
    std::vector<uint8_t> e(16, 0);
    e[0] = status;
    e[4] = type;
    // Both numbers are stored with the low byte first: start 5000 (0x1388) becomes 88 13 00 00.
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = static_cast<uint8_t>(start >> (8 * i));
        e[12 + i] = static_cast<uint8_t>(sectors >> (8 * i));
    }
    return e;
}

TEST_F(disk_partitions,
       a_damaged_table_or_one_without_dos_volumes_is_refused_with_one_line_and_nothing_written) {
    // A 1 MiB disk (2048 sectors); each case writes table sectors: the
    // MBR's entries at sector 0 and extended boot records where it says.
    struct table_sector {
        // Counted from the start of the disk, unlike the start inside an entry of an extended boot
        // record.
        uint64_t lba;
        // Slot in the table, from 0. In an extended boot record, slot 0 holds the logical drive
        // and slot 1 the link to the next record.
        int index;
        std::vector<uint8_t> bytes;
    };
    struct damage {
        const char* name;
        std::vector<table_sector> sectors;
        const char* says;
    };
    // In a record, a drive's start counts from that record, but a link counts from the start of
    // the extended partition. So in the chain of two, the link 200 leads to sector 100 + 200 =
    // 300, and the link 0 found there leads back to 100.
    const std::vector<damage> cases = {
        {"a partition past the end of the disk",
         {{0, 0, entry(0, 0x06, 64, 4096)}},
         "past the end"},
        {"a partition that starts at the table", {{0, 0, entry(0, 0x06, 0, 100)}}, "past the end"},
        {"a bad status byte", {{0, 0, entry(0x7F, 0x06, 64, 100)}}, "status byte 127"},
        {"overlapping FAT partitions",
         {{0, 0, entry(0, 0x06, 64, 200)}, {0, 1, entry(0, 0x0E, 200, 100)}},
         "overlap"},
        {"a logical drive that loops to its own record",
         {{0, 0, entry(0, 0x05, 100, 1000)},
          {100, 0, entry(0, 0x06, 10, 50)},
          {100, 1, entry(0, 0x05, 0, 100)}},
         "loops back to sector 100"},
        {"a chain of two records that loops",
         {{0, 0, entry(0, 0x0F, 100, 1000)},
          {100, 0, entry(0, 0x06, 10, 50)},
          {100, 1, entry(0, 0x05, 200, 100)},
          {300, 0, entry(0, 0x06, 10, 50)},
          {300, 1, entry(0, 0x05, 0, 100)}},
         "loops back"},
        {"a logical drive outside the extended partition",
         {{0, 0, entry(0, 0x05, 100, 200)}, {100, 0, entry(0, 0x06, 10, 500)}},
         "outside the extended partition"},
        {"a logical drive over its own record",
         {{0, 0, entry(0, 0x05, 100, 200)}, {100, 0, entry(0, 0x06, 0, 50)}},
         "outside the extended partition"},
        {"a primary over an extended boot record",
         {{0, 0, entry(0, 0x05, 100, 200)},
          {0, 1, entry(0, 0x06, 90, 20)},
          {100, 0, entry(0, 0x06, 10, 50)}},
         "covers the table's own sector 100"},
        {"a chain that leaves the extended partition",
         {{0, 0, entry(0, 0x05, 100, 200)},
          {100, 0, entry(0, 0x06, 10, 50)},
          {100, 1, entry(0, 0x05, 5000, 100)}},
         "leaves the extended partition"},
        {"an extended boot record without its signature",
         {{0, 0, entry(0, 0x05, 100, 200)}},
         "has no signature"},
        {"no FAT partition", {{0, 0, entry(0, 0x83, 64, 100)}}, "no FAT partition"},
        {"a Linux extended partition, which DOS does not follow",
         {{0, 0, entry(0, 0x85, 100, 200)}, {100, 0, entry(0, 0x06, 10, 50)}},
         "no FAT partition"},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.name);
        // A new file of zeros for each case, so no entry of an earlier case is left in it. The
        // case without a signature relies on this: sector 100 is never written.
        ASSERT_TRUE(make_empty_file(image, mib));
        // Every sector written has its signature; others are zeros.
        for (const table_sector& s : d.sectors) {
            const uint64_t at = s.lba * 512;
            // The table begins at byte 0x1BE (446) with 16 bytes an entry, so index 1 lies at 462.
            ASSERT_TRUE(
                patch_file(image, at + 0x1BE + 16 * static_cast<uint64_t>(s.index), s.bytes));
            ASSERT_TRUE(patch_file(image, at + 510, {0x55, 0xAA}));
        }
        const std::vector<uint8_t> before = read_file(image);
        EXPECT_FALSE(disk_image::open(image, image_access::read_write, error));
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
        // rfind with position 0 can match at the very start only, so this asks that the message
        // begin with the image's path.
        EXPECT_EQ(error.rfind(image, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(read_file(image) == before);
    }
}

TEST_F(disk_partitions, bytes_that_start_no_disk_are_refused_with_the_way_to_convert_them) {
    for (uint64_t size : {uint64_t{0}, uint64_t{100}, mib}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(make_empty_file(image, size));
        EXPECT_FALSE(disk_image::open(image, image_access::read_write, error));
        // From 512 bytes up there is a whole first sector to look at, and the message names the
        // conversion command; the sizes 0 and 100 are refused for their length.
        const std::string says =
            size >= 512 ? "qemu-img convert -O raw " + image + " disk.img" : "too short";
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_EQ(read_file(image).size(), size);
    }
}

} // namespace
