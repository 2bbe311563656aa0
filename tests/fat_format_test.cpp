// New volumes and partition tables, as the sample disks are made: a 1.44 MB
// FAT12 floppy and a FAT16 partition behind a one-entry MBR. mkfs.fat writes
// the same parameter block for the same shape, fsck.fat finds nothing to
// mend, sfdisk and mtools read what was written, and so does the program's
// own disk and volume code; then files and directories go onto them.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "disk/byte_window.h"
#include "disk/disk.h"
#include "disk/partition_writer.h"
#include "fat/format.h"
#include "fat_fixture.h"

namespace {

constexpr uint64_t mib = 1024 * 1024;
// 1993-05-14 15:22:00
constexpr fat_stamp stamp{13 << 9 | 5 << 5 | 14, 15 << 11 | 22 << 5};

// Extends the file with zeros through truncate, so a 40 MiB image takes next to no disk space
// until something is written into it.
bool make_sparse_file(const std::string& path, uint64_t bytes) {
    return run_command("truncate -s " + std::to_string(bytes) + " " + shell_quoted(path)).status ==
           0;
}

// The boot sector's parameter block and extended fields: all but the jump,
// the maker's name and the code.
std::vector<uint8_t> parameter_block(const std::string& path, uint64_t at) {
    // The jump (3 bytes) and the name (8 bytes) make up the 11 bytes skipped, and the 51 compared
    // bytes run from offset 11 to 61. They include the hidden sector count, serial number and
    // label, so both images must be given the same ones. A short read leaves the stream failed and
    // gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(62 - 11);
    in.seekg(static_cast<std::streamoff>(at + 11));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : std::vector<uint8_t>();
}

// A file and a directory put on the volume by the program's own code, and
// read back by mtools.
void expect_volume_holds_files(fat_image& image, byte_range& range) {
    // The range must cover the same bytes that the image's tools read by path, so a partition
    // needs at_offset set before this call.
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    ASSERT_TRUE(volume->make_directory("\\QM", stamp).ok());
    fat_file file;
    // Long enough to need a real chain: 391 clusters of 512 bytes on the floppy, 98 of 2048 bytes
    // on the partition.
    const std::string host = pattern(200000, 3);
    ASSERT_TRUE(volume->create("\\QM\\VUDIDU.EXE", stamp, file).ok());
    ASSERT_TRUE(volume->write(file, 0, host.data(), host.size()).ok());
    // The tools look at the image while the volume is still mounted and no flush was asked for, so
    // create and write must have put their FAT and directory sectors down before returning.
    EXPECT_EQ(image.fsck_complaints(), "");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200000 bytes.
    EXPECT_TRUE(image.type("\\QM\\VUDIDU.EXE") == host);
    EXPECT_NE(image.dir("\\QM").find("VUDIDU   EXE    200000 1993-05-14  15:22"), std::string::npos)
        << image.dir("\\QM");
}

class fat_format_test : public ::testing::Test {
  protected:
    scratch_dir scratch;
};

TEST_F(fat_format_test, FloppyIsTheOneMkfsMakesAndTheToolsReadIt) {
    fat_image reference(scratch, "mkfs.img");
    ASSERT_TRUE(reference.format("-i 1234ABCD -n SAMPLE", 1440));
    fat_image image(scratch, "floppy.img");
    ASSERT_TRUE(make_sparse_file(image.path(), floppy_1440_bytes));
    // The file needs its full length before this: file_range takes the size once, in its
    // constructor.
    file_range range(image.path());
    fat_format format = floppy_1440_format();
    // Given in lower case, yet expected to match the SAMPLE that mkfs.fat was given, both in the
    // parameter block and in mdir's listing.
    format.label = "sample";
    format.serial = 0x1234ABCD;
    format.label_stamp = stamp;
    ASSERT_TRUE(format_volume(range, format).ok());

    EXPECT_EQ(parameter_block(image.path(), 0), parameter_block(reference.path(), 0));
    const std::vector<uint8_t> bytes = file_bytes(image.path());
    // The signature lies outside the bytes that parameter_block compares, so it is checked
    // separately.
    EXPECT_EQ(bytes[510], 0x55);
    EXPECT_EQ(bytes[511], 0xAA);
    EXPECT_EQ(image.fsck_complaints(), "");
    const std::string listing = image.dir("\\");
    EXPECT_NE(listing.find("Volume in drive : is SAMPLE"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Volume Serial Number is 1234-ABCD"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 457 664 bytes free"), std::string::npos) << listing; // 2847 clusters

    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->layout().kind, fat_kind::fat12);
    // Of 2880 sectors, 33 come before the first cluster: the boot sector, two FATs of 9 and 14 for
    // 224 root entries of 32 bytes. That leaves 2847 clusters of 512 bytes, the 1457664 free bytes
    // above.
    EXPECT_EQ(volume->layout().cluster_count, 2847u);
    EXPECT_EQ(volume->layout().root_entries, 224u);
    // The helper mounts the range again and changes it, so this volume and the sectors it keeps in
    // memory go first.
    volume.reset();
    expect_volume_holds_files(image, range);
}

TEST_F(fat_format_test, Fat16PartitionBehindItsMbrIsReadBySfdiskMtoolsAndTheDiskCode) {
    const uint64_t disk_bytes = 40 * mib, start = 2048;
    // 81920 sectors less the 2048 before the partition leave 79872, which end exactly at the end
    // of the disk.
    const uint64_t sectors = disk_bytes / 512 - start;
    fat_image image(scratch, "hd.img");
    ASSERT_TRUE(make_sparse_file(image.path(), disk_bytes));
    {
        file_range disk(image.path());
        std::string error;
        ASSERT_TRUE(
            write_single_partition_mbr(disk, {0x06, start, sectors, true}, 0x19930514, error))
            << error;
        // The window counts in bytes where the MBR entry counts in sectors. Offset 0 of the window
        // is byte 1048576 of the disk, so formatting cannot be confused with the MBR's own sector.
        byte_window partition(disk, start * 512, sectors * 512);
        fat_format format = fat16_partition_format(sectors * 512, start);
        format.label = "DOVARIZ";
        format.serial = 0x1234ABCD;
        ASSERT_TRUE(format_volume(partition, format).ok());
    }

    const command_result table = run_command("sfdisk -J " + shell_quoted(image.path()));
    ASSERT_EQ(table.status, 0) << table.out;
    EXPECT_TRUE(std::regex_search(table.out, std::regex("\"id\":\\s*\"0x19930514\""))) << table.out;
    EXPECT_TRUE(std::regex_search(
        table.out, std::regex("\"start\":\\s*2048,\\s*\"size\":\\s*" + std::to_string(sectors) +
                              ",\\s*\"type\":\\s*\"6\",\\s*\"bootable\":\\s*true")))
        << table.out;

    // What mkfs.fat writes for the same shape.
    fat_image reference(scratch, "mkfs.img");
    ASSERT_TRUE(make_sparse_file(reference.path(), disk_bytes));
    // The size is in blocks of 1 KiB, hence half the sectors: 39936. The offset is in sectors.
    // Without -a, mkfs.fat may align its structures and so change the reserved sectors that the
    // parameter block records.
    ASSERT_EQ(run_command("mkfs.fat -F 16 -s 4 -R 1 -r 512 -M 0xF8 -g 255/63 -h 2048 -D 0x80 -a "
                          "-i 1234ABCD -n DOVARIZ --offset 2048 " +
                          shell_quoted(reference.path()) + " " + std::to_string(sectors / 2))
                  .status,
              0);
    EXPECT_EQ(parameter_block(image.path(), start * 512),
              parameter_block(reference.path(), start * 512));

    // From here on mtools reads at the partition and fsck.fat gets a copy of it; before this call
    // both would start at the MBR.
    image.at_offset(start * 512, sectors * 512);
    EXPECT_EQ(image.fsck_complaints(), "");
    EXPECT_NE(image.dir("\\").find("Volume in drive : is DOVARIZ"), std::string::npos);

    std::string error;
    auto disk = disk_image::open(image.path(), image_access::read_write, error);
    ASSERT_TRUE(disk) << error;
    ASSERT_EQ(disk->volumes().size(), 1u);
    const disk_volume& c = disk->volumes()[0];
    EXPECT_EQ(c.drive, 'C');
    EXPECT_EQ(c.offset, start * 512);
    EXPECT_EQ(c.length, sectors * 512);
    auto range = disk->open_volume(c);
    {
        // Scoped so that this volume is gone before the helper mounts the same range, and before
        // the range itself goes.
        auto volume = mounted(*range);
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->layout().kind, fat_kind::fat16);
        EXPECT_EQ(volume->layout().cluster_bytes, 2048u);
    }
    expect_volume_holds_files(image, *range);
}

// A range that says it is large but keeps only its first sector: the
// table's far end without a disk of that size.
class first_sector_range : public byte_range {
  public:
    explicit first_sector_range(uint64_t bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_; }
    // Reads fail, so the MBR has to be written without relying on what the sector held before.
    bool read(uint64_t, void*, std::size_t) override { return false; }
    bool write(uint64_t offset, const void* buffer, std::size_t length) override {
        // Only one whole sector at offset 0 is taken; a write anywhere else is refused.
        if (offset != 0 || length != sector.size()) return false;
        std::memcpy(sector.data(), buffer, length);
        return true;
    }
    bool flush() override { return true; }
    std::vector<uint8_t> sector = std::vector<uint8_t>(512, 0);

  private:
    uint64_t bytes_;
};

// The addresses DOS reads by cylinder, head and sector: filled where they
// reach (fdisk's 0/32/33 for sector 2048), the marker values past them.
TEST_F(fat_format_test, MbrFillsCylinderHeadSectorOrItsMarker) {
    struct chs_case {
        uint64_t start, sectors;
        uint8_t first[3], last[3]; // head, sector and high cylinder bits, low cylinder byte
    };
    // With 63 sectors per track and 255 heads, sector 2048 is track 32, remainder 32: head 32,
    // sector 33, since sectors count from 1. The last case ends in cylinder 2610; its marker 254,
    // 0xFF, 0xFF reads as cylinder 1023, head 254, sector 63.
    const chs_case cases[] = {
        {2048, 79872, {32, 33, 0}, {25, 20, 5}}, // the sample's disk: 81919 is 5/25/20
        {63, 16002, {1, 1, 0}, {254, 63, 0}},    // one cylinder, from sector 63
        {2048, 20 * 1024 * 2048, {32, 33, 0}, {254, 0xFF, 0xFF}}, // 20 GiB: past cylinder 1023
    };
    for (const chs_case& c : cases) {
        SCOPED_TRACE(c.sectors);
        // The range ends with the partition's last sector, so a partition reaching exactly to the
        // end must be accepted.
        first_sector_range disk((c.start + c.sectors) * 512);
        std::string error;
        ASSERT_TRUE(write_single_partition_mbr(disk, {0x0E, c.start, c.sectors, false}, 0, error))
            << error;
        // The first table entry: flag at byte 0, first address at 1 to 3, type at 4, last address
        // at 5 to 7.
        const uint8_t* entry = disk.sector.data() + 0x1BE;
        EXPECT_EQ(entry[0], 0x00);
        EXPECT_EQ(entry[4], 0x0E);
        EXPECT_EQ(std::vector<uint8_t>(entry + 1, entry + 4),
                  std::vector<uint8_t>(c.first, c.first + 3));
        EXPECT_EQ(std::vector<uint8_t>(entry + 5, entry + 8),
                  std::vector<uint8_t>(c.last, c.last + 3));
    }
}

TEST_F(fat_format_test, ShapesAndLabelsThatMakeNoVolumeAreRefusedBeforeAnyWrite) {
    struct refusal {
        const char* what;
        uint64_t bytes;
        fat_kind kind;
        const char* label;
        const char* says;
    };
    const refusal cases[] = {
        {"a label too long", floppy_1440_bytes, fat_kind::fat12, "TWELVE CHARS", "label"},
        {"a dot in the label", floppy_1440_bytes, fat_kind::fat12, "QM.EXE", "label"},
        {"a control byte in the label", floppy_1440_bytes, fat_kind::fat12, "QM\x1b", "label"},
        {"too few clusters for FAT16", 4 * mib, fat_kind::fat16, "", "make no FAT16"},
        {"too many clusters for FAT12", 64 * mib, fat_kind::fat12, "", "make no FAT12"},
        {"no room for the FAT", 8 * 512, fat_kind::fat12, "", "make no FAT12"},
        {"FAT32", 64 * mib, fat_kind::fat32, "", "only FAT12 and FAT16"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        memory_range range(std::vector<uint8_t>(c.bytes, 0));
        fat_format format =
            c.kind == fat_kind::fat12 ? floppy_1440_format() : fat16_partition_format(c.bytes, 0);
        // Set after the shape is chosen, so the FAT32 case carries a FAT16 shape and is refused
        // for its kind.
        format.kind = c.kind;
        format.label = c.label;
        const fat_result r = format_volume(range, format);
        EXPECT_EQ(r.error, EINVAL);
        // Every refusal gives EINVAL, so the reason's text shows that the intended check made it.
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
        EXPECT_EQ(range.writes, 0);
    }

    memory_range disk(std::vector<uint8_t>(mib, 0));
    std::string error;
    // This partition also lies past the end of the 2048-sector disk, so the expected message
    // requires the type to be checked first.
    EXPECT_FALSE(write_single_partition_mbr(disk, {0x83, 2048, 10, true}, 0, error));
    EXPECT_NE(error.find("no FAT type"), std::string::npos) << error;
    // In turn: a start on the MBR's own sector, a start one past the last sector (2047), and an
    // end at 63 + 2048 = 2111, beyond 2048.
    for (const mbr_partition& outside :
         {mbr_partition{0x06, 0, 100, true}, mbr_partition{0x06, 2048, 1, true},
          mbr_partition{0x06, 63, 2048, true}}) {
        EXPECT_FALSE(write_single_partition_mbr(disk, outside, 0, error)) << outside.start;
        EXPECT_NE(error.find("does not lie on the disk"), std::string::npos) << error;
    }
    EXPECT_EQ(disk.writes, 0);
}

} // namespace
