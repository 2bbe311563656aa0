// Telling an image's format from its bytes: the formats that are refused,
// each with a line that names it and the way to a raw copy, and nothing
// written to them.
#include <gtest/gtest.h>

#include "disk/disk.h"
#include "support/disk_tools.h"
#include "support/program.h"

namespace {

class disk_formats : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!missing_tool({"qemu-img"}).empty())
            GTEST_SKIP() << "qemu-img is not installed (tools/deps check installs it)";
    }
    // Opening `path` for writing is refused with a line holding each of `says`,
    // and leaves the file as it was.
    void expect_refused(const std::string& path, const std::vector<std::string>& says) {
        const std::vector<uint8_t> before = read_file(path);
        std::string error;
        EXPECT_FALSE(disk_image::open(path, image_access::read_write, error));
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        for (const std::string& s : says)
            EXPECT_NE(error.find(s), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(read_file(path) == before);
    }
    std::string made(const std::string& name, const std::string& options) {
        const std::string path = scratch.file(name);
        std::string log;
        EXPECT_TRUE(
            run_tool("qemu-img create -q " + options + " " + shell_quoted(path) + " 8M", &log))
            << log;
        return path;
    }
    // A dynamic VHD whose disk type (in the footer and its copy) is `type`.
    std::string dynamic_of_type(const std::string& name, uint8_t type) {
        const std::string path = made(name, "-f vpc");
        const uint64_t end = read_file(path).size() - 512;
        for (uint64_t at : {uint64_t{0}, end}) {
            EXPECT_TRUE(patch_file(path, at + 60, {0, 0, 0, type}));
            EXPECT_TRUE(fix_vhd_checksum(path, at, false));
        }
        return path;
    }
    scratch_dir scratch;
};

TEST_F(disk_formats, other_formats_are_refused_by_name_with_the_way_to_a_raw_copy) {
    struct foreign {
        std::string file, options, name;
    };
    for (const foreign& f :
         {foreign{"disk.qcow2", "-f qcow2", "qcow2"}, foreign{"disk.vmdk", "-f vmdk", "VMDK"},
          foreign{"flat.vmdk", "-f vmdk -o subformat=monolithicFlat", "VMDK"},
          foreign{"disk.vdi", "-f vdi", "VDI"}}) {
        SCOPED_TRACE(f.file);
        const std::string path = made(f.file, f.options);
        expect_refused(
            path, {"is a " + f.name + " image", "qemu-img convert -O raw " + path + " disk.img"});
    }
}

TEST_F(disk_formats, a_differencing_vhd_is_refused_with_its_parent_named_as_the_way_out) {
    const std::string path = dynamic_of_type("child.vhd", 4);
    expect_refused(path, {"differencing VHD", "write the parent instead", "qemu-img convert"});
}

TEST_F(disk_formats, a_vhd_of_an_unknown_type_or_with_a_broken_footer_is_refused) {
    expect_refused(dynamic_of_type("odd.vhd", 7), {"VHD of a disk type", "qemu-img convert"});
    // The footer at the end fails its checksum; the copy at the start is intact.
    const std::string broken = made("broken.vhd", "-f vpc");
    ASSERT_TRUE(patch_file(broken, read_file(broken).size() - 512 + 40, {0x12}));
    expect_refused(broken, {"damaged VHD", "footer"});
    // A fixed image whose footer claims more than the file holds.
    const std::string fixed = made("fixed.vhd", "-f vpc -o subformat=fixed");
    const uint64_t end = read_file(fixed).size() - 512;
    ASSERT_TRUE(patch_file(fixed, end + 48, {0, 0, 0, 0, 0x10, 0, 0, 0}));
    ASSERT_TRUE(fix_vhd_checksum(fixed, end, false));
    expect_refused(fixed, {"damaged fixed VHD", "268435456 bytes"});
}

} // namespace
