// Damaged images through the file services: a volume marked dirty, one that
// is no FAT volume, a cut image, a file whose chain does not match its size,
// crossed chains and an unreadable AUTOEXEC.BAT each give a failure with a
// reason (and the way to mend it), never a crash, and change nothing.
#include <cerrno>
#include <functional>
#include <vector>

#include "dos_image_fixture.h"

namespace {

const std::string host = pattern(20000, 6);

// Where a drive's volume starts in the raw disk, and its length.
struct volume_place {
    uint64_t offset, length;
};
volume_place place_of(char drive) {
    const test_partition& p = drive == 'D' ? d_drive : c_drive;
    return {p.start * sector, p.sectors * sector};
}

// The volume's own reading of an entry, and of the volume's shape.
struct found_entry {
    fat_entry entry;
    fat_layout layout;
    uint64_t disk_offset = 0; // of the 32-byte entry in the disk
};
found_entry entry_on(const std::string& image, char drive, const std::string& path) {
    const volume_place at = place_of(drive);
    file_range range(image, at.offset, at.length);
    found_entry found;
    auto fat = mounted(range);
    if (!fat) return found;
    found.layout = fat->layout();
    EXPECT_TRUE(fat->find(path, found.entry).ok()) << path;
    found.disk_offset = at.offset + found.entry.where;
    return found;
}

std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(dos_image_test, an_image_whose_first_volume_is_unusable_is_refused_with_one_line) {
    struct refusal {
        const char* what;
        std::function<void(const std::string& image)> damage;
        std::vector<std::string> said;
    };
    const std::vector<refusal> refusals = {
        {"marked dirty",
         [](const std::string& image) {
             const found_entry root = entry_on(image, 'C', "\\");
             ASSERT_TRUE(
                 patch_file(image, place_of('C').offset + root.layout.dirty_flag_offset, {0x01}));
         },
         {"drive C: (primary partition 1)", "marked dirty", "fsck.fat"}},
        {"no FAT volume in its partition",
         [](const std::string& image) {
             ASSERT_TRUE(patch_file(image, place_of('C').offset, std::vector<uint8_t>(512, 0)));
         },
         {"drive C:", "no FAT volume"}},
        {"cut short inside it",
         [](const std::string& image) {
             ASSERT_TRUE(run_tool("truncate -s 2M " + shell_quoted(image)));
         },
         {}},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        auto disk = made(disk_kind::fat16, host);
        r.damage(disk->path());
        const std::vector<uint8_t> before = read_file(disk->path());
        std::string error;
        EXPECT_FALSE(image_files::open(disk->path(), image_access::read_write, error));
        EXPECT_TRUE(contains(error, disk->path())) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        for (const std::string& part : r.said)
            EXPECT_TRUE(contains(error, part)) << error;
        EXPECT_TRUE(read_file(disk->path()) == before) << "the image changed";
    }
}

TEST_F(dos_image_test, a_damaged_second_drive_fails_where_it_is_used) {
    auto disk = made(disk_kind::fat32_logical, host);
    const found_entry root = entry_on(disk->path(), 'D', "\\");
    ASSERT_TRUE(
        patch_file(disk->path(), place_of('D').offset + root.layout.dirty_flag_offset, {0x01}));
    const std::vector<uint8_t> before = read_file(disk->path());
    auto files = disk->open();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->chdir("D:\\QM"), -1);
    EXPECT_EQ(errno, EUCLEAN);
    EXPECT_TRUE(contains(files->last_reason(), "drive D:")) << files->last_reason();
    EXPECT_TRUE(contains(files->last_reason(), "fsck.fat")) << files->last_reason();
    files->setdisk(3);
    EXPECT_EQ(files->getdisk(), 2);
    // AUTOEXEC.BAT's PATH leads there: the search says why it found nothing.
    std::string full;
    EXPECT_EQ(files->searchpath("VUDIDU.EXE", full), -1);
    EXPECT_EQ(errno, EUCLEAN);
    EXPECT_TRUE(contains(files->last_reason(), "fsck.fat")) << files->last_reason();
    // C: is as usable as ever.
    EXPECT_EQ(read_whole(*files, "C:\\AUTOEXEC.BAT"), path_to_qm_on_d);
    files.reset();
    EXPECT_TRUE(read_file(disk->path()) == before) << "the image changed";
}

TEST_F(dos_image_test, damaged_chains_fail_the_services_that_meet_them_and_nothing_is_written) {
    struct damage_case {
        const char* what;
        std::function<void(test_disk& disk)> damage;
        std::function<long(image_files& files)> call;
        std::string said;
    };
    const std::vector<damage_case> cases = {
        {"a host larger than its chain",
         [](test_disk& disk) {
             const found_entry host_entry = entry_on(disk.path(), 'C', "\\QM\\VUDIDU.EXE");
             ASSERT_TRUE(patch_file(disk.path(), host_entry.disk_offset + 28, le32(900000)));
         },
         [](image_files& f) { return f.open_read("C:\\QM\\VUDIDU.EXE"); },
         "VUDIDU.EXE is shorter than its size"},
        {"crossed chains, met by the first change",
         [](test_disk& disk) {
             fat_image c = disk.volume('C');
             ASSERT_TRUE(c.put("\\A.TXT", "first") && c.put("\\B.TXT", "second"));
             const found_entry a = entry_on(disk.path(), 'C', "\\A.TXT");
             const found_entry b = entry_on(disk.path(), 'C', "\\B.TXT");
             const auto first = static_cast<uint16_t>(a.entry.first_cluster);
             ASSERT_TRUE(
                 patch_file(disk.path(), b.disk_offset + 26,
                            {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8)}));
         },
         [](image_files& f) { return f.create_new("C:\\NEW.TXT", 0600); }, "crosses another chain"},
        {"an AUTOEXEC.BAT larger than its chain",
         [](test_disk& disk) {
             const found_entry autoexec = entry_on(disk.path(), 'C', "\\AUTOEXEC.BAT");
             ASSERT_TRUE(patch_file(disk.path(), autoexec.disk_offset + 28, le32(70000)));
         },
         [](image_files& f) {
             std::string full;
             return f.searchpath("VUDIDU.EXE", full);
         },
         "AUTOEXEC.BAT"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto disk = made(disk_kind::fat16, host);
        c.damage(*disk);
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> before = read_file(disk->path());
        auto files = disk->open();
        ASSERT_TRUE(files);
        errno = 0;
        EXPECT_EQ(c.call(*files), -1);
        EXPECT_EQ(errno, EUCLEAN);
        EXPECT_TRUE(contains(files->last_reason(), c.said)) << files->last_reason();
        EXPECT_TRUE(contains(files->last_reason(), "fsck.fat")) << files->last_reason();
        // Nothing else gets written into the damaged volume either.
        EXPECT_EQ(files->create("C:\\QM\\DOVARIZ.CLR"), -1);
        const int host_file = files->open_write("C:\\QM\\VUDIDU.EXE");
        EXPECT_TRUE(host_file < 0 || files->write(host_file, "x", 1) == -1);
        files.reset();
        EXPECT_TRUE(read_file(disk->path()) == before) << "the image changed";
    }
}

} // namespace
