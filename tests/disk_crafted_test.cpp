// The crafted images the disk fuzz target starts from, each opened as it
// was made to be: small tables, chains and VHDs with 512-byte blocks.
#include <gtest/gtest.h>

#include "disk/disk.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

// The path points into the source tree, so the tests work on copies: opening for writing must not
// put the fuzz corpus at risk.
std::string seed(const std::string& name) {
    return std::string(DOVARIZ_SOURCE_DIR) + "/fuzz/corpus_fuzz_disk_image/" + name;
}

// What one seed must give. An empty format selects the refusal check, which uses says; otherwise
// format and volumes are compared and says is not read.
struct opened {
    const char* seed;
    const char* format;                             // "" when refused
    std::vector<std::pair<char, uint64_t>> volumes; // drive and offset
    const char* says;                               // in the refusal
};

TEST(disk_crafted, each_seed_opens_as_made_or_is_refused_as_made) {
    // Offsets are in bytes of the disk, not of the image file: with 512-byte sectors, 512, 2048
    // and 3072 are sectors 1, 4 and 6, the same in the raw image and the fixed VHD.
    const std::vector<opened> cases = {
        {"floppy", "raw", {{'A', 0}}, ""},
        {"mbr_two_logicals", "raw", {{'C', 512}, {'D', 2048}, {'E', 3072}}, ""},
        {"vhd_fixed", "fixed VHD", {{'C', 512}, {'D', 2048}, {'E', 3072}}, ""},
        {"vhd_dynamic", "dynamic VHD", {{'C', 512}}, ""},
        {"ebr_loop", "", {}, "loops back to sector 3"},
        {"vhd_differencing", "", {}, "differencing VHD"},
        {"qcow2", "", {}, "qcow2"},
    };
    scratch_dir scratch;
    for (const opened& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string path = scratch.file(c.seed);
        ASSERT_TRUE(run_tool("cp " + shell_quoted(seed(c.seed)) + " " + shell_quoted(path)));
        std::string error;
        auto disk = disk_image::open(path, image_access::read_write, error);
        if (!*c.format) {
            EXPECT_FALSE(disk);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(disk) << error;
        EXPECT_STREQ(disk->format(), c.format);
        // The count must match before the loop indexes both lists.
        ASSERT_EQ(disk->volumes().size(), c.volumes.size());
        for (std::size_t i = 0; i < c.volumes.size(); ++i) {
            EXPECT_EQ(disk->volumes()[i].drive, c.volumes[i].first);
            EXPECT_EQ(disk->volumes()[i].offset, c.volumes[i].second);
        }
    }
}

TEST(disk_crafted, a_dynamic_image_with_small_blocks_appends_one_per_block_written) {
    scratch_dir scratch;
    const std::string path = scratch.file("small.vhd");
    ASSERT_TRUE(run_tool("cp " + shell_quoted(seed("vhd_dynamic")) + " " + shell_quoted(path)));
    const uint64_t length = read_file(path).size();
    std::string error;
    {
        // The inner scope closes the image before its length is read, so the later open sees only
        // what reached the file. The volume is declared after the disk and so is destroyed before
        // it.
        auto disk = disk_image::open(path, image_access::read_write, error);
        ASSERT_TRUE(disk) << error;
        auto c = disk->open_volume(*disk->volume('C'));
        // Bytes 1000-1100 of C: are disk bytes 1512-1612, in blocks 2 and 3.
        const std::vector<uint8_t> bytes(101, 0x6B);
        // The first write covers disk bytes 1512-1523 and brings in block 2. The second starts at
        // 1524, fills the last 12 bytes of that block and puts 77 in block 3, so it must reuse one
        // block and add one.
        ASSERT_TRUE(c->write(1000 + 0, bytes.data(), 12));
        ASSERT_TRUE(c->write(1012, bytes.data(), bytes.size() - 12));
        ASSERT_TRUE(c->flush());
    }
    // An appended block takes 1024 bytes, a 512-byte sector bitmap and 512 bytes of data. Adding
    // block 2 twice would make the file longer than this.
    EXPECT_EQ(read_file(path).size(), length + 2 * 1024);
    auto disk = disk_image::open(path, image_access::read_only, error);
    ASSERT_TRUE(disk) << error;
    // Two bytes more than were written: 1511 and 1613, on either side, must read as zero, so the
    // untouched parts of new blocks hold no stray data.
    std::vector<uint8_t> back(103);
    ASSERT_TRUE(disk->disk().read(1511, back.data(), back.size()));
    EXPECT_EQ(back.front(), 0);
    EXPECT_EQ(back.back(), 0);
    EXPECT_TRUE(std::vector<uint8_t>(back.begin() + 1, back.end() - 1) ==
                std::vector<uint8_t>(101, 0x6B));
}

} // namespace
