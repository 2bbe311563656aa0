// The disk inside a VHD, checked against qemu-img: a fixed or dynamic
// image made from a raw disk reads as that disk, writes into it (blocks
// appended to a dynamic one) read back through qemu-img as the same writes
// on the raw disk, and damaged allocation tables are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

constexpr uint64_t mib = 1024 * 1024;
constexpr uint64_t block = 2 * mib; // qemu-img's block size for dynamic images

// A primary FAT16, a FAT32 logical drive and room past them never written.
const std::vector<test_partition> layout = {
    {1, 2048, 8192, "6", "16"}, {2, 12288, 90112, "5", ""}, {5, 14336, 75776, "c", "32"}};

class disk_vhd : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = missing_tool({"qemu-img", "sfdisk", "mkfs.fat"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
        std::string log;
        ASSERT_TRUE(make_partitioned_disk(raw, 64 * mib, layout, log)) << log;
    }
    std::string as_vhd(const std::string& subformat) {
        const std::string path = scratch.file(subformat + ".vhd");
        std::string log;
        EXPECT_TRUE(run_tool("qemu-img convert -f raw -O vpc -o subformat=" + subformat +
                                 ",force_size=on " + shell_quoted(raw) + " " + shell_quoted(path),
                             &log))
            << log;
        return path;
    }
    // qemu-img's own reading of a VHD holds exactly the bytes of a raw disk.
    void expect_same_disk(const std::string& vhd, const std::string& expected) {
        std::string log;
        EXPECT_TRUE(run_tool("qemu-img compare -q -f raw -F vpc " + shell_quoted(expected) + " " +
                                 shell_quoted(vhd),
                             &log))
            << log;
        EXPECT_TRUE(run_tool("qemu-img info " + shell_quoted(vhd), &log)) << log;
    }
    scratch_dir scratch;
    std::string raw = scratch.file("disk.img");
    std::string error;
};

// Writes at the places that matter for a dynamic image: inside a block it
// has (the boot sector), inside blocks it lacks (the FAT32 data area and
// the last byte of the disk's last volume), and across a block boundary.
void write_marks(disk_image& disk) {
    struct mark {
        char drive;
        uint64_t offset; // in the volume; UINT64_MAX - n: n bytes before its end
        std::size_t length;
        uint8_t value;
    };
    const disk_volume& d = *disk.volume('D');
    const uint64_t boundary = 10 * block - d.offset; // a block boundary inside D:
    for (const mark& m :
         {mark{'C', 3, 8, 0x11}, mark{'D', 20 * mib, 5000, 0x22},
          mark{'D', boundary - 700, 1400, 0x33}, mark{'D', UINT64_MAX - 1, 1, 0x44}}) {
        auto range = disk.open_volume(*disk.volume(m.drive));
        const uint64_t at =
            m.offset > range->size() ? range->size() - (UINT64_MAX - m.offset) : m.offset;
        const std::vector<uint8_t> bytes(m.length, m.value);
        ASSERT_TRUE(range->write(at, bytes.data(), bytes.size()));
        std::vector<uint8_t> back(m.length);
        ASSERT_TRUE(range->read(at, back.data(), back.size()));
        EXPECT_TRUE(back == bytes);
        ASSERT_TRUE(range->flush());
    }
}

TEST_F(disk_vhd, a_vhd_reads_as_the_raw_disk_it_was_made_from) {
    const std::vector<uint8_t> disk_bytes = read_file(raw);
    for (const char* subformat : {"fixed", "dynamic"}) {
        SCOPED_TRACE(subformat);
        auto disk = disk_image::open(as_vhd(subformat), image_access::read_only, error);
        ASSERT_TRUE(disk) << error;
        EXPECT_EQ(std::string(disk->format()), std::string(subformat) + " VHD");
        ASSERT_EQ(disk->disk().size(), disk_bytes.size());
        ASSERT_EQ(disk->volumes().size(), 2u);
        EXPECT_EQ(disk->volumes()[0].offset, 2048u * 512);
        EXPECT_EQ(disk->volumes()[1].offset, 14336u * 512);
        std::vector<uint8_t> seen(disk_bytes.size());
        ASSERT_TRUE(disk->disk().read(0, seen.data(), seen.size()));
        EXPECT_TRUE(seen == disk_bytes);
    }
}

TEST_F(disk_vhd, writes_into_a_vhd_are_what_qemu_img_reads_back) {
    const std::string fixed = as_vhd("fixed"), dynamic = as_vhd("dynamic");
    const uint64_t dynamic_length = read_file(dynamic).size();
    for (const std::string& path : {raw, fixed, dynamic}) {
        SCOPED_TRACE(path);
        auto disk = disk_image::open(path, image_access::read_write, error);
        ASSERT_TRUE(disk) << error;
        write_marks(*disk);
    }
    expect_same_disk(fixed, raw);
    expect_same_disk(dynamic, raw);
    // Three blocks were appended (the one at the boundary was there already
    // or not: the file grew by whole blocks and a bitmap sector each).
    const uint64_t grown = read_file(dynamic).size() - dynamic_length;
    EXPECT_GT(grown, 0u);
    EXPECT_EQ(grown % (block + 512), 0u);
    // The file still ends in its footer, the same as its copy at the start.
    const std::vector<uint8_t> bytes = read_file(dynamic);
    EXPECT_EQ(std::memcmp(bytes.data(), bytes.data() + bytes.size() - 512, 512), 0);
    EXPECT_EQ(std::memcmp(bytes.data(), "conectix", 8), 0);
    // And it opens again, with the writes in place.
    auto again = disk_image::open(dynamic, image_access::read_only, error);
    ASSERT_TRUE(again) << error;
    auto d = again->open_volume(*again->volume('D'));
    uint8_t mark = 0;
    ASSERT_TRUE(d->read(d->size() - 1, &mark, 1));
    EXPECT_EQ(mark, 0x44);
}

TEST_F(disk_vhd, zeros_written_where_a_dynamic_image_has_no_block_add_none) {
    const std::string dynamic = as_vhd("dynamic");
    const uint64_t length = read_file(dynamic).size();
    {
        auto disk = disk_image::open(dynamic, image_access::read_write, error);
        ASSERT_TRUE(disk) << error;
        const std::vector<uint8_t> zeros(3 * block, 0);
        ASSERT_TRUE(disk->disk().write(40 * mib, zeros.data(), zeros.size()));
        ASSERT_TRUE(disk->disk().flush());
    }
    EXPECT_EQ(read_file(dynamic).size(), length);
    expect_same_disk(dynamic, raw);
}

TEST_F(disk_vhd, an_image_opened_to_read_is_never_written) {
    const std::string dynamic = as_vhd("dynamic");
    const std::vector<uint8_t> before = read_file(dynamic);
    auto disk = disk_image::open(dynamic, image_access::read_only, error);
    ASSERT_TRUE(disk) << error;
    const uint8_t byte = 7;
    EXPECT_FALSE(disk->disk().write(0, &byte, 1));        // a block it has
    EXPECT_FALSE(disk->disk().write(40 * mib, &byte, 1)); // a block it lacks
    disk.reset();
    EXPECT_TRUE(read_file(dynamic) == before);
}

TEST_F(disk_vhd, a_damaged_dynamic_image_is_refused_and_left_as_it_was) {
    // qemu-img's layout: footer copy at 0, dynamic header at 512, the
    // allocation table at 1536; the first block of the disk is stored.
    struct damage {
        const char* name;
        uint64_t at;
        std::vector<uint8_t> bytes;
        bool header_checksum; // the patch lies in the header, whose checksum is set again
        const char* says;
    };
    const std::vector<damage> cases = {
        {"a block past the end of the file",
         1536,
         {0x00, 0x10, 0x00, 0x00},
         false,
         "points outside the file"},
        {"a block over the allocation table", 1536, {0, 0, 0, 2}, false, "over its tables"},
        {"a block over the footer copy", 1536, {0, 0, 0, 0}, false, "over its tables"},
        {"two entries for one block", 1540, {}, false, "overlap"},
        {"an allocation table past the end",
         512 + 16,
         {0, 0, 0, 0, 0x7F, 0, 0, 0},
         true,
         "allocation table lies outside"},
        {"a table too small for the disk", 512 + 28, {0, 0, 0, 2}, true, "too few entries"},
        {"a block size that is no power of two", 512 + 32, {0, 0x20, 0, 1}, true, "block size"},
        {"a header that fails its checksum", 512 + 32, {0, 0x10, 0, 0}, false, "checksum"},
        {"a footer copy that differs", 40, {0x77}, false, "copy of its footer"},
    };
    const std::string pristine = as_vhd("dynamic");
    const std::vector<uint8_t> original = read_file(pristine);
    for (const damage& d : cases) {
        SCOPED_TRACE(d.name);
        const std::string path = scratch.file("damaged.vhd");
        ASSERT_TRUE(run_tool("cp " + shell_quoted(pristine) + " " + shell_quoted(path)));
        std::vector<uint8_t> bytes = d.bytes;
        if (bytes.empty()) bytes.assign(original.begin() + 1536, original.begin() + 1540);
        ASSERT_TRUE(patch_file(path, d.at, bytes));
        if (d.header_checksum) {
            ASSERT_TRUE(fix_vhd_checksum(path, 512, true));
        }
        const std::vector<uint8_t> before = read_file(path);
        EXPECT_FALSE(disk_image::open(path, image_access::read_write, error));
        EXPECT_NE(error.find("damaged dynamic VHD"), std::string::npos) << error;
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
        EXPECT_TRUE(read_file(path) == before);
    }
}

} // namespace
