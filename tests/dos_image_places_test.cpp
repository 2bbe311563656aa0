// Where things are inside an image, through the file services only: the
// search along AUTOEXEC.BAT's PATH on every kind of disk, drives with their
// own current directories, names resolved and shown as DOS shows them,
// find-first's ordinary files, identities and free space.
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "dos_image_fixture.h"

namespace {

const std::string host = pattern(70000, 3);

TEST_F(dos_image_test, vudidu_is_found_along_the_path_autoexec_bat_sets_on_every_kind_of_disk) {
    for (const disk_kind_info& kind : every_disk_kind) {
        SCOPED_TRACE(kind.name);
        auto disk = made(kind.kind, host);
        auto files = disk->open();
        ASSERT_TRUE(files);
        const std::string full = disk->qm_dir() + "\\VUDIDU.EXE";
        std::string found;
        dos_dirent entry;
        // From the root of the first drive, where the program starts.
        EXPECT_EQ(files->findfirst("VUDIDU.EXE", &entry), -1);
        if (kind.kind == disk_kind::floppy) {
            // No AUTOEXEC.BAT, no PATH: only the current directory counts.
            EXPECT_EQ(files->searchpath("vudidu.exe", found), -1);
            EXPECT_EQ(errno, ENOENT);
            ASSERT_EQ(files->start_in("A:\\QM"), 0) << files->last_reason();
        }
        ASSERT_EQ(files->searchpath("vudidu.exe", found), 0) << files->last_reason();
        EXPECT_EQ(found, full);
        EXPECT_EQ(read_whole(*files, found.c_str()), host);
        // Where it was found, find-first gives its entry as DOS shows it.
        ASSERT_EQ(files->start_in(disk->qm_dir()), 0) << files->last_reason();
        ASSERT_EQ(files->findfirst("vudidu.exe", &entry), 0) << files->last_reason();
        EXPECT_STREQ(entry.name, "VUDIDU.EXE");
        EXPECT_EQ(entry.size, host.size());
        EXPECT_NE(entry.date, 0);
    }
}

TEST_F(dos_image_test, a_path_entry_without_a_drive_is_on_the_current_drive) {
    auto disk = made(disk_kind::fat32_logical, host);
    ASSERT_TRUE(disk->volume('C').put("\\AUTOEXEC.BAT", "PATH \\DOS;\\QM;\\qm\r\n"));
    auto files = disk->open();
    ASSERT_TRUE(files);
    std::string found;
    EXPECT_EQ(files->searchpath("VUDIDU.EXE", found), -1); // C: has no \QM
    EXPECT_EQ(errno, ENOENT);
    files->setdisk(3);
    ASSERT_EQ(files->searchpath("VUDIDU.EXE", found), 0) << files->last_reason();
    EXPECT_EQ(found, "D:\\QM\\VUDIDU.EXE");
}

TEST_F(dos_image_test, each_drive_keeps_its_own_current_directory) {
    auto disk = made(disk_kind::fat32_logical, host);
    auto files = disk->open();
    ASSERT_TRUE(files);
    std::string dir = "?";
    dos_dirent entry;
    EXPECT_EQ(files->getdisk(), 2); // C:
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "");
    // Another drive's directory is only noted.
    ASSERT_EQ(files->chdir("d:\\qm"), 0) << files->last_reason();
    EXPECT_EQ(files->getdisk(), 2);
    ASSERT_EQ(files->getcurdir(4, dir), 0);
    EXPECT_EQ(dir, "QM");
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(files->findfirst("VUDIDU.EXE", &entry), -1);
    EXPECT_EQ(files->findfirst("D:VUDIDU.EXE", &entry), 0) << files->last_reason();
    files->setdisk(3);
    EXPECT_EQ(files->getdisk(), 3);
    EXPECT_EQ(files->findfirst("vudidu.exe", &entry), 0) << files->last_reason();
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "QM");
    // Drives the disk lacks are not changed to.
    for (int missing : {0, 1, 4, 25, 26, -1}) {
        files->setdisk(missing);
        EXPECT_EQ(files->getdisk(), 3) << missing;
    }
    EXPECT_EQ(files->getcurdir(6, dir), -1);
    // Directories that are not there, or not directories, are not entered.
    struct refusal {
        const char* path;
        int error;
    };
    for (const refusal& r : {refusal{"\\NOPE", ENOENT}, refusal{"\\QM\\VUDIDU.EXE", ENOTDIR},
                             refusal{"D:", ENOENT}, refusal{"E:\\", ENOENT}}) {
        EXPECT_EQ(files->chdir(r.path), -1) << r.path;
        EXPECT_EQ(errno, r.error) << r.path;
        EXPECT_FALSE(files->last_reason().empty()) << r.path;
    }
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "QM");
    ASSERT_EQ(files->chdir("C:\\dos"), 0);
    ASSERT_EQ(files->chdir(".."), 0);
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "");
    ASSERT_EQ(files->getcurdir(3, dir), 0);
    EXPECT_EQ(dir, "DOS");
    // The starting place names its drive; one the disk lacks is refused.
    ASSERT_EQ(files->start_in("c:\\dos\\..\\DOS"), 0) << files->last_reason();
    EXPECT_EQ(files->getdisk(), 2);
    ASSERT_EQ(files->getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "DOS");
    EXPECT_EQ(files->start_in("E:\\QM"), -1);
    EXPECT_NE(files->last_reason().find("E:"), std::string::npos) << files->last_reason();
    EXPECT_EQ(files->start_in("D:\\NOPE"), -1);
    EXPECT_EQ(files->getdisk(), 2);
}

TEST_F(dos_image_test, names_resolve_to_full_dos_paths_and_find_first_finds_ordinary_files_only) {
    auto disk = made(disk_kind::fat16, host);
    fat_image c = disk->volume('C');
    ASSERT_TRUE(c.put("\\QM\\HIDDEN.TXT", "h") && c.put("\\QM\\SYSTEM.TXT", "s"));
    ASSERT_EQ(run_command("MTOOLS_SKIP_CHECK=1 mattrib +h -i " + c.target("\\QM\\HIDDEN.TXT") +
                          " && MTOOLS_SKIP_CHECK=1 mattrib +s -i " + c.target("\\QM\\SYSTEM.TXT"))
                  .status,
              0);
    auto files = disk->open();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->medium(), disk->path());
    ASSERT_EQ(files->start_in("C:\\QM"), 0);
    struct name_case {
        const char* name;
        const char* shown; // nullptr: does not resolve
    };
    for (const name_case& n : {
             name_case{"vudidu.exe", "C:\\QM\\VUDIDU.EXE"},
             name_case{"dovariz.clr", "C:\\QM\\dovariz.clr"}, // not there: spelt as given
             name_case{"..\\autoexec.bat", "C:\\AUTOEXEC.BAT"},
             name_case{"/qm/./Vudidu.Exe", "C:\\QM\\VUDIDU.EXE"},
             name_case{"c:\\", "C:\\"},
             name_case{"\\NOPE\\X", nullptr},
             name_case{"VUDIDU.EXE\\X", nullptr},
             name_case{"F:\\X", nullptr},
         }) {
        std::string shown;
        EXPECT_EQ(files->resolve(n.name, shown), n.shown != nullptr) << n.name;
        if (n.shown) {
            EXPECT_EQ(shown, n.shown) << n.name;
        }
    }
    dos_dirent entry;
    for (const char* not_ordinary : {"\\QM", "HIDDEN.TXT", "SYSTEM.TXT", "NOPE.EXE", ""})
        EXPECT_EQ(files->findfirst(not_ordinary, &entry), -1) << not_ordinary;
    // They are there all the same, and a hidden file opens as DOS opens one.
    EXPECT_EQ(read_whole(*files, "HIDDEN.TXT"), "h");
}

TEST_F(dos_image_test, identities_tell_files_apart_and_a_rename_in_place_keeps_one) {
    auto disk = made(disk_kind::fat32_logical, host);
    auto files = disk->open();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->start_in("D:\\QM"), 0);
    const int h = files->open_read("VUDIDU.EXE");
    ASSERT_GE(h, 0) << files->last_reason();
    dos_identity opened, named, root, autoexec;
    ASSERT_EQ(files->identify(h, &opened), 0);
    ASSERT_EQ(files->entry("vudidu.exe", &named), 0);
    EXPECT_TRUE(opened.same_file(named));
    EXPECT_TRUE(opened.regular);
    EXPECT_FALSE(opened.directory || opened.symlink);
    EXPECT_EQ(opened.size, static_cast<int64_t>(host.size()));
    EXPECT_EQ(opened.links, 1u);
    EXPECT_EQ(opened.owner, files->user());
    EXPECT_EQ(files->user(), static_cast<uint32_t>(geteuid()));
    EXPECT_EQ(opened.mode, 0644u);
    ASSERT_EQ(files->entry("\\", &root), 0);
    EXPECT_TRUE(root.directory);
    ASSERT_EQ(files->entry("C:\\AUTOEXEC.BAT", &autoexec), 0);
    EXPECT_FALSE(autoexec.same_file(opened));
    EXPECT_EQ(files->entry("NOPE.EXE", &named), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(files->entry("VUDIDU.EXE\\X", &named), -1);
    EXPECT_EQ(errno, ENOTDIR);
    // A rename within the directory keeps the entry, and so the identity.
    const int made_file = files->create_new("A.TMP", 0600);
    ASSERT_GE(made_file, 0) << files->last_reason();
    dos_identity before, after;
    ASSERT_EQ(files->identify(made_file, &before), 0);
    ASSERT_EQ(files->rename("A.TMP", "B.TMP"), 0) << files->last_reason();
    ASSERT_EQ(files->entry("B.TMP", &after), 0);
    EXPECT_TRUE(after.same_file(before));
    ASSERT_EQ(files->identify(made_file, &after), 0);
    EXPECT_TRUE(after.same_file(before));
    EXPECT_EQ(files->close(made_file), 0);
    EXPECT_EQ(files->close(h), 0);
}

// mdir's count of free bytes: "  1 234 567 bytes free".
int64_t mdir_free_bytes(const std::string& listing) {
    std::smatch m;
    if (!std::regex_search(listing, m, std::regex("([0-9][0-9 ]*) bytes free"))) return -1;
    std::string digits;
    for (char c : m[1].str())
        if (c != ' ') digits += c;
    return std::stoll(digits);
}

TEST_F(dos_image_test, free_space_is_the_free_clusters_of_the_current_drive) {
    const std::string big = pattern(300000, 9);
    auto disk = made(disk_kind::fat32_logical, host);
    ASSERT_TRUE(disk->volume('C').put("\\BIG.DAT", big));
    auto files = disk->open();
    ASSERT_TRUE(files);
    for (char drive : {'C', 'D'}) {
        SCOPED_TRACE(drive);
        ASSERT_EQ(files->start_in(std::string(1, drive) + ":\\"), 0);
        const int64_t free = files->freespace();
        EXPECT_EQ(free, mdir_free_bytes(disk->volume(drive).dir("\\")));
    }
    // The test seam's figure stands in for the measured one.
    files->test_seams().freespace = [] { return int64_t{12345}; };
    EXPECT_EQ(files->freespace(), 12345);
}

} // namespace
