// The FAT volume on images that mkfs.fat and mtools made: every FAT kind,
// sector sizes, cluster sizes, a partition; reading, writing in place,
// creating, renaming, deleting and stamps; after every write fsck.fat finds
// nothing to mend and mtype reads exactly the bytes expected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <regex>

#include "fat_fixture.h"

namespace {

// Runs the FAT volume code against disk images and lets independent tools judge the result. A test
// formats an image in its own scratch directory, mounts a `file_range` over it, changes files
// through the volume and then checks what the tools read back. Several tests keep a map of names
// to expected bytes beside the image and pass it to `expect_image` after a step, so a change has
// to update both. The parameterised `fat_formats` tests run once per row of the `formats` table,
// while the `fat_volume_test` cases pick their own geometry to reach a limit. When the tools
// change an image, the volume is mounted again afterwards, so that no mounted volume lives across
// their edits.
struct format_case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores, as GoogleTest demands.
    const char* label;
    const char* options;
    unsigned kib;
    fat_kind kind;
};

// GoogleTest finds this overload through the type's namespace and prints the label when a case
// fails, instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const format_case& c) {
    return out << c.label;
}

// The FAT kind follows from the number of clusters, so size and cluster size must be changed
// together: below 4085 clusters is FAT12, below 65525 is FAT16, more is FAT32. For example 20480
// KiB in 4 KiB clusters gives at most 5120 clusters, just inside FAT16, and 280000 KiB gives about
// 70000, just inside FAT32.
const format_case formats[] = {
    {"floppy_1440", "", 1440, fat_kind::fat12},
    {"fat12_sector_4096", "-F 12 -S 4096", 4096, fat_kind::fat12},
    {"fat12_cluster_64k", "-F 12 -s 128", 16384, fat_kind::fat12},
    {"fat16_cluster_512", "-F 16 -s 1", 8192, fat_kind::fat16},
    {"fat16_cluster_4k", "-F 16 -s 8", 20480, fat_kind::fat16},
    {"fat16_sector_4096", "-F 16 -S 4096 -s 1", 20480, fat_kind::fat16},
    {"fat32_cluster_512", "-F 32 -s 1", 40000, fat_kind::fat32},
    {"fat32_cluster_4k", "-F 32 -s 8", 280000, fat_kind::fat32},
    {"fat32_sector_4096", "-F 32 -S 4096 -s 1", 300000, fat_kind::fat32},
};

// What the image must hold: mtype's bytes for each name (absent: "<missing>").
using expected_files = std::map<std::string, std::string>;

// Compares the names in the map and no others, so a stray file passes unless fsck.fat objects to
// it. The checks are EXPECTs: a failure is reported with its step and the test goes on.
void expect_image(const fat_image& image, const expected_files& files, const std::string& step) {
    EXPECT_EQ(image.fsck_complaints(), "") << "after " << step;
    for (const auto& [name, bytes] : files) {
        const std::string typed = image.type(name);
        // The four-iterator form stops at the shorter range, so a file cut short reports its own
        // length as the first difference: "hea" against "head" gives 3. The offset feeds the
        // message; the comparison below is what catches unequal lengths.
        const auto differ = std::mismatch(typed.begin(), typed.end(), bytes.begin(), bytes.end());
        // A plain true-or-false check keeps kilobytes of binary data out of the failure message,
        // which EXPECT_EQ would print in full.
        EXPECT_TRUE(typed == bytes)
            << "after " << step << ": " << name << " reads " << typed.size() << " bytes, not the "
            << bytes.size() << " expected, first differing at " << (differ.first - typed.begin());
    }
}

// The free bytes mdir reports ("16 711 680 bytes free").
uint64_t mdir_free_bytes(const fat_image& image) {
    // The match holds iterators into the listing, so the listing must be a named string that
    // outlives it.
    std::smatch m;
    const std::string listing = image.dir("\\");
    // When the line is absent the result is a value that no cluster count times a cluster size can
    // equal here, so the caller's comparison fails instead of passing by chance.
    if (!std::regex_search(listing, m, std::regex("([0-9 ]+) bytes free"))) return UINT64_MAX;
    std::string digits;
    // mdir groups digits with blanks and the pattern may also take blanks before the number, so
    // they are dropped before conversion: "16 711 680" becomes 16711680.
    for (char c : m[1].str())
        if (c != ' ') digits += c;
    return std::stoull(digits);
}

// GoogleTest builds a new fixture for each test and parameter, so the same image name can be used
// in every case without one meeting another's files.
class fat_formats : public ::testing::TestWithParam<format_case> {
  protected:
    scratch_dir scratch;
};

// One volume goes through a whole life of changes in sequence, and each step relies on the files
// left by the one before. The sizes are written in terms of the cluster size, so the same steps
// cross cluster boundaries in each format.
TEST_P(fat_formats, ReadsWritesCreatesRenamesAndDeletesAsTheToolsSeeIt) {
    const format_case& format = GetParam();
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format(format.options, format.kib));
    ASSERT_TRUE(image.mkdir("\\QM"));
    file_range range(image.path());
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    const fat_layout layout = volume->layout();
    EXPECT_EQ(layout.kind, format.kind);
    const uint32_t cb = layout.cluster_bytes;
    // The first mount serves to learn the geometry. It is dropped before mtools adds files, and a
    // new one is made after them.
    volume.reset();

    // Three full clusters and a partly used fourth: 1636 bytes when a cluster is 512. The next
    // file stays within a single cluster.
    std::string host = pattern(3 * cb + 100, 1);
    const std::string other = pattern(cb / 2 + 7, 2);
    const std::string long_named = "kept under its long name";
    ASSERT_TRUE(image.put("\\QM\\VUDIDU.EXE", host));
    ASSERT_TRUE(image.put("\\OTHER.TXT", other));
    ASSERT_TRUE(image.put("\\QM\\Long File Name.txt", long_named));
    expected_files files = {{"\\QM\\VUDIDU.EXE", host},
                            {"\\OTHER.TXT", other},
                            {"\\QM\\Long File Name.txt", long_named}};

    volume = mounted(range);
    ASSERT_TRUE(volume);
    // Lookups must ignore case, take either slash, do without a leading one, and find a long-named
    // file by its short alias.
    EXPECT_EQ(read_all(*volume, "\\qm\\vudidu.exe"), host);
    EXPECT_EQ(read_all(*volume, "qm/LONGFI~1.TXT"), long_named);
    // A found entry's path is spelt as the image spells its names.
    fat_entry spelt;
    ASSERT_TRUE(volume->find("qm/vudidu.Exe", spelt).ok());
    EXPECT_EQ(spelt.path, "\\QM\\VUDIDU.EXE");
    // The baseline for the check after the delete. It is taken once the tools' files are in place
    // and before the volume creates anything; the write in place below must not take a cluster
    // either.
    uint32_t free_at_start = 0;
    ASSERT_TRUE(volume->free_clusters(free_at_start).ok());
    EXPECT_EQ(uint64_t{free_at_start} * cb, mdir_free_bytes(image));

    // In place, across a cluster boundary: the bytes change and nothing else.
    fat_entry entry;
    fat_file file;
    ASSERT_TRUE(volume->find("\\QM\\VUDIDU.EXE", entry).ok());
    ASSERT_TRUE(volume->open(entry, file).ok());
    // A copy made before the write, since the write is given the same file object and could alter
    // its list.
    const std::vector<uint32_t> host_clusters = file.clusters;
    const std::string patch = "0123456789";
    // Five bytes fall at the end of the first cluster and five at the start of the second: offsets
    // 507 to 516 with 512-byte clusters.
    ASSERT_TRUE(volume->write(file, cb - 5, patch.data(), patch.size()).ok());
    host.replace(cb - 5, patch.size(), patch);
    files["\\QM\\VUDIDU.EXE"] = host;
    EXPECT_EQ(file.clusters, host_clusters);
    expect_image(image, files, "a write in place");

    // A new file, written in two parts that together span clusters.
    const fat_stamp stamp{static_cast<uint16_t>((2001 - 1980) << 9 | 2 << 5 | 3),
                          static_cast<uint16_t>(4 << 11 | 5 << 5 | 3)};
    fat_file made;
    ASSERT_TRUE(volume->create("\\qm\\dovariz.clr", stamp, made).ok());
    // The same name in another case counts as taken. This call was handed the same file object, so
    // the lines below find and open the file again before writing to it.
    EXPECT_EQ(volume->create("\\QM\\DOVARIZ.CLR", stamp, made).error, EEXIST);
    ASSERT_TRUE(volume->find("\\QM\\DOVARIZ.CLR", entry).ok());
    ASSERT_TRUE(volume->open(entry, made).ok());
    const std::string scheme = pattern(2 * cb + cb / 2, 3);
    ASSERT_TRUE(volume->write(made, 0, scheme.data(), cb + 1).ok());
    // The first part ends one byte into the second cluster, so this one must continue inside a
    // cluster already taken and then add a third. With 512-byte clusters the parts are 513 and 767
    // bytes, 1280 in all.
    ASSERT_TRUE(volume->write(made, cb + 1, scheme.data() + cb + 1, scheme.size() - cb - 1).ok());
    files["\\QM\\DOVARIZ.CLR"] = scheme;
    expect_image(image, files, "a file created and written");

    // Renamed in its entry, then replaced by another file moved into its entry.
    ASSERT_TRUE(volume->rename("\\QM\\DOVARIZ.CLR", "\\QM\\dovariz.his").ok());
    // Old names stay in the map as missing, so the later checks also prove that they have not come
    // back.
    files["\\QM\\DOVARIZ.CLR"] = "<missing>";
    files["\\QM\\DOVARIZ.HIS"] = scheme;
    expect_image(image, files, "a rename");
    fat_file backup;
    ASSERT_TRUE(volume->create("\\QM\\VUDIDU.BAK", stamp, backup).ok());
    const std::string backup_bytes = pattern(cb + 3, 4);
    ASSERT_TRUE(volume->write(backup, 0, backup_bytes.data(), backup_bytes.size()).ok());
    // The target already holds three clusters of data. They must be released when its entry is
    // taken over, or the free count after the delete comes out three short.
    ASSERT_TRUE(volume->rename("\\QM\\VUDIDU.BAK", "\\QM\\DOVARIZ.HIS").ok());
    files["\\QM\\VUDIDU.BAK"] = "<missing>";
    files["\\QM\\DOVARIZ.HIS"] = backup_bytes;
    expect_image(image, files, "a rename over an existing file");

    // Deleted: the entry goes and every cluster taken since the start is free again.
    ASSERT_TRUE(volume->remove("\\QM\\DOVARIZ.HIS").ok());
    files["\\QM\\DOVARIZ.HIS"] = "<missing>";
    expect_image(image, files, "a delete");
    uint32_t free_now = 0;
    ASSERT_TRUE(volume->free_clusters(free_now).ok());
    // Balances the creates, the replacement and the delete in one comparison. It also relies on
    // \QM not having grown: its entries fit in the 16 that a 512-byte cluster holds, so the
    // directory itself takes no new cluster.
    EXPECT_EQ(free_now, free_at_start);
    EXPECT_EQ(uint64_t{free_now} * cb, mdir_free_bytes(image));
    EXPECT_EQ(volume->find("\\QM\\DOVARIZ.HIS", entry).error, ENOENT);
    if (layout.kind == fat_kind::fat32) { // FSInfo keeps the count the FAT has
        // Read from the image file and not asked of the volume, so the count compared is the one
        // that reached the disk.
        const std::vector<uint8_t> bytes = file_bytes(image.path());
        const auto at = static_cast<std::size_t>(layout.fsinfo_offset + 488);
        // An offset of 0 would be the start of the volume, so the test stops here before reading
        // unrelated bytes as a count. The field itself is 32 bits, low byte first.
        ASSERT_GT(layout.fsinfo_offset, 0u);
        EXPECT_EQ(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                      uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24,
                  free_now);
    }

    // The long name of a file left alone is still there.
    EXPECT_NE(image.dir("\\QM").find("Long File Name.txt"), std::string::npos);
    EXPECT_EQ(read_all(*volume, "\\OTHER.TXT"), other);
}

TEST_P(fat_formats, StampIsSetAndReadBack) {
    const format_case& format = GetParam();
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format(format.options, format.kib));
    ASSERT_TRUE(image.put("\\VUDIDU.EXE", "host"));
    file_range range(image.path());
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    fat_entry entry;
    fat_file file;
    ASSERT_TRUE(volume->find("\\VUDIDU.EXE", entry).ok());
    ASSERT_TRUE(volume->open(entry, file).ok());
    // 1991-11-28 23:58:46, the seconds kept to two-second steps.
    const fat_stamp stamp{static_cast<uint16_t>(11 << 9 | 11 << 5 | 28),
                          static_cast<uint16_t>(23 << 11 | 58 << 5 | 23)};
    ASSERT_TRUE(volume->set_stamp(file, stamp).ok());
    // Setting a stamp rewrites part of the directory entry; the file's size and contents must come
    // through unchanged.
    expect_image(image, {{"\\VUDIDU.EXE", "host"}}, "a new stamp");
    EXPECT_NE(image.dir("\\").find("1991-11-28  23:58"), std::string::npos) << image.dir("\\");
    // A new mount makes the entry come from the image and not from the objects that set it.
    volume = mounted(range);
    ASSERT_TRUE(volume->find("\\vudidu.exe", entry).ok());
    // A date packs the years since 1980 from bit 9, the month from bit 5 and the day below, so
    // 1991 is stored as 11. A time packs hours from bit 11, minutes from bit 5 and half the
    // seconds below, so 46 seconds is stored as 23. The listing is matched to the minute, so the
    // seconds are proved here.
    EXPECT_EQ(entry.stamp.date, stamp.date);
    EXPECT_EQ(entry.stamp.time, stamp.time);
}

// New directories hold files as the tools see them: "." and ".." point
// where fsck.fat expects (".." of a directory in the root is 0, on FAT32
// too), and a name already taken, by a file or a directory, is refused.
TEST_P(fat_formats, MakesDirectoriesThatHoldFiles) {
    const format_case& format = GetParam();
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format(format.options, format.kib));
    ASSERT_TRUE(image.put("\\OTHER.TXT", "other"));
    file_range range(image.path());
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    // 1993-05-14 15:22:00
    const fat_stamp stamp{static_cast<uint16_t>(13 << 9 | 5 << 5 | 14),
                          static_cast<uint16_t>(15 << 11 | 22 << 5)};
    // The order matters: \qm must exist before Sub can be made in it. The last path also has no
    // leading backslash and names its parent as it was made, in lower case.
    for (const char* path : {"\\DOS", "\\qm", "qm\\Sub"})
        ASSERT_TRUE(volume->make_directory(path, stamp).ok()) << path;
    // The first two are spelt in another case than they were made with, and the third is a file,
    // so both kinds of clash are tried without regard to case.
    for (const char* taken : {"\\QM", "\\QM\\SUB", "\\other.txt"}) {
        const fat_result r = volume->make_directory(taken, stamp);
        EXPECT_EQ(r.error, EEXIST) << taken;
        EXPECT_NE(r.reason.find("already exists"), std::string::npos) << r.reason;
    }
    // Three refusals that callers can tell apart: a last part that is not a usable name, a parent
    // that does not exist, and a parent that is a file.
    EXPECT_EQ(volume->make_directory("\\QM\\..", stamp).error, EINVAL);
    EXPECT_EQ(volume->make_directory("\\NONE\\SUB", stamp).error, ENOENT);
    EXPECT_EQ(volume->make_directory("\\OTHER.TXT\\SUB", stamp).error, ENOTDIR);

    // Three clusters and one byte, so the file needs a chain of four inside a directory two levels
    // down.
    const std::string host = pattern(3 * volume->layout().cluster_bytes + 1, 6);
    fat_file file;
    ASSERT_TRUE(volume->create("\\QM\\SUB\\VUDIDU.EXE", stamp, file).ok());
    ASSERT_TRUE(volume->write(file, 0, host.data(), host.size()).ok());
    expect_image(image, {{"\\QM\\SUB\\VUDIDU.EXE", host}, {"\\OTHER.TXT", "other"}},
                 "directories made and a file written in one");
    const std::string listing = image.dir("\\QM");
    EXPECT_TRUE(std::regex_search(listing, std::regex("SUB +<DIR> +1993-05-14 +15:22"))) << listing;
    EXPECT_TRUE(std::regex_search(image.dir("\\"), std::regex("DOS +<DIR>")));

    volume = mounted(range);
    fat_entry entry;
    ASSERT_TRUE(volume->find("\\QM\\SUB", entry).ok());
    EXPECT_TRUE(entry.is_directory());
    EXPECT_EQ(entry.stamp.date, stamp.date);
    EXPECT_EQ(entry.stamp.time, stamp.time);
    // The listing must leave out "." and "..", so a new directory yields no names at all, although
    // mdir does count those two entries.
    std::vector<std::string> names;
    ASSERT_TRUE(volume
                    ->list("\\DOS",
                           [&](const fat_entry& e) {
                               names.push_back(e.name);
                               return true;
                           })
                    .ok());
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(read_all(*volume, "\\qm\\sub\\vudidu.exe"), host);
}

// The lambda names each case after its label, so a single format can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(kinds, fat_formats, ::testing::ValuesIn(formats),
                         [](const auto& p) { return std::string(p.param.label); });

// For cases that need one particular geometry; each test formats its own image.
class fat_volume_test : public ::testing::Test {
  protected:
    scratch_dir scratch;
};

TEST_F(fat_volume_test, FullRootIsRefusedBeforeAnyChangeAndADeletedSlotIsReused) {
    fat_image image(scratch, "disk.img");
    // The root directory of FAT16 has a fixed size, here 16 entries, and cannot grow. The 16 names
    // below fit the 8.3 form and take one entry each, which fills it exactly.
    ASSERT_TRUE(image.format("-F 16 -s 1 -r 16", 8192));
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(image.put("\\FILE" + std::to_string(i) + ".TXT", "x"));
    const std::vector<uint8_t> before = file_bytes(image.path());
    {
        // The inner scope ends this mount before the image is compared and before mdel edits it,
        // so anything written while closing would show in the comparison too.
        file_range range(image.path());
        auto volume = mounted(range);
        fat_file file;
        const fat_result full = volume->create("\\NEW.TXT", {}, file);
        EXPECT_EQ(full.error, ENOSPC);
        EXPECT_NE(full.reason.find("full"), std::string::npos) << full.reason;
        const fat_result no_directory = volume->make_directory("\\NEWDIR", {});
        EXPECT_EQ(no_directory.error, ENOSPC);
        EXPECT_NE(no_directory.reason.find("full"), std::string::npos) << no_directory.reason;
    }
    EXPECT_TRUE(file_bytes(image.path()) == before);

    // Frees one entry in the middle of the full root, the sole place where the next create can go.
    ASSERT_EQ(run_command("MTOOLS_SKIP_CHECK=1 mdel -i " + image.target("\\FILE3.TXT")).status, 0);
    file_range range(image.path());
    auto volume = mounted(range);
    fat_file file;
    ASSERT_TRUE(volume->create("\\NEW.TXT", {}, file).ok());
    ASSERT_TRUE(volume->write(file, 0, "new", 3).ok());
    // FILE4 lies after the reused entry, so finding it shows that the directory was not cut off at
    // that point.
    expect_image(image, {{"\\NEW.TXT", "new"}, {"\\FILE3.TXT", "<missing>"}, {"\\FILE4.TXT", "x"}},
                 "a create in a deleted slot");
}

// A directory of one-sector clusters holds 16 entries a cluster: creating
// many files grows it by clusters taken from free space.
TEST_F(fat_volume_test, DirectoryGrowsWhenFull) {
    struct grow_case {
        const char* options;
        unsigned kib;
        const char* directory;
        const char* listed; // by mdir, "." and ".." of a subdirectory with them
    };
    // The first case fills a subdirectory, the second the root, which on FAT32 is a cluster chain
    // and can grow like any other directory. Forty entries need three clusters of 16 in both, and
    // the subdirectory's own two make its count 42.
    const grow_case cases[] = {{"-F 16 -s 1", 8192, "\\SUB", "42 files"},
                               {"-F 32 -s 1", 40000, "", "40 files"}};
    for (const grow_case& c : cases) {
        SCOPED_TRACE(c.options);
        fat_image image(scratch, "grow.img");
        // Both cases use one file name, so the image of the case before is removed first. On the
        // first pass there may be nothing to remove, so the result is not checked.
        std::remove(image.path().c_str());
        ASSERT_TRUE(image.format(c.options, c.kib));
        if (*c.directory) {
            ASSERT_TRUE(image.mkdir(c.directory));
        }
        file_range range(image.path());
        auto volume = mounted(range);
        expected_files files;
        for (int i = 0; i < 40; ++i) {
            const std::string name = std::string(c.directory) + "\\F" + std::to_string(i) + ".DAT";
            // Sizes run from 0 to 1443 bytes, so the files take from no cluster to three, and the
            // clusters by which the directory grows lie scattered among those of the files.
            const std::string bytes =
                pattern(static_cast<std::size_t>(i * 37), static_cast<unsigned>(i));
            fat_file file;
            ASSERT_TRUE(volume->create(name, {}, file).ok()) << name;
            ASSERT_TRUE(volume->write(file, 0, bytes.data(), bytes.size()).ok());
            files[name] = bytes;
        }
        expect_image(image, files, "forty files created");
        EXPECT_NE(image.dir(*c.directory ? c.directory : "\\").find(c.listed), std::string::npos);
    }
}

// A directory made in a full subdirectory grows it: 14 entries are left in
// the first one-sector cluster beside "." and "..".
TEST_F(fat_volume_test, DirectoryGrowsWhenFullOfDirectories) {
    fat_image image(scratch, "grow.img");
    ASSERT_TRUE(image.format("-F 16 -s 1", 8192));
    ASSERT_TRUE(image.mkdir("\\SUB"));
    file_range range(image.path());
    auto volume = mounted(range);
    expected_files files;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "\\SUB\\D" + std::to_string(i);
        ASSERT_TRUE(volume->make_directory(name, {}).ok()) << name;
        fat_file file;
        // A file goes into each directory as soon as it is made, holding that directory's path, so
        // two directories sharing a cluster would show as wrong contents.
        ASSERT_TRUE(volume->create(name + "\\IN.TXT", {}, file).ok());
        ASSERT_TRUE(volume->write(file, 0, name.data(), name.size()).ok());
        files[name + "\\IN.TXT"] = name;
    }
    expect_image(image, files, "twenty directories made");
    EXPECT_NE(image.dir("\\SUB").find("22 files"), std::string::npos) << image.dir("\\SUB");
}

TEST_F(fat_volume_test, FullVolumeRefusesTheWriteAndKeepsNoClusterOfIt) {
    fat_image image(scratch, "small.img");
    ASSERT_TRUE(image.format("-F 12 -s 1", 200));
    file_range range(image.path());
    auto volume = mounted(range);
    uint32_t free_before = 0;
    ASSERT_TRUE(volume->free_clusters(free_before).ok());
    fat_file file;
    ASSERT_TRUE(volume->create("\\BIG.DAT", {}, file).ok());
    // One cluster more than is free, at 512 bytes a cluster.
    const std::string too_much = pattern(uint64_t{free_before + 1} * 512, 9);
    EXPECT_EQ(volume->write(file, 0, too_much.data(), too_much.size()).error, ENOSPC);
    uint32_t free_after = 0;
    ASSERT_TRUE(volume->free_clusters(free_after).ok());
    // Creating the empty file took no cluster, since the root has its own fixed space, so the
    // count must be the same as before the create as well.
    EXPECT_EQ(free_after, free_before);
    expect_image(image, {{"\\BIG.DAT", ""}}, "a write the volume had no room for");
}

// The last clusters of a floppy have FAT12 entries that straddle sectors
// (and the cache's blocks); a file that takes every free cluster uses them all.
TEST_F(fat_volume_test, FloppyFilledToItsLastCluster) {
    // A FAT12 entry is 12 bits and starts at byte n * 3 / 2 of the table. That of cluster 341
    // starts at byte 511, so with 512-byte sectors its other half is in the next sector, and an
    // update has to touch both.
    fat_image image(scratch, "floppy.img");
    ASSERT_TRUE(image.format("", 1440));
    ASSERT_TRUE(image.put("\\FIRST.TXT", "first"));
    file_range range(image.path());
    auto volume = mounted(range);
    uint32_t free = 0;
    ASSERT_TRUE(volume->free_clusters(free).ok());
    const uint32_t cb = volume->layout().cluster_bytes;
    fat_file file;
    ASSERT_TRUE(volume->create("\\ALL.BIN", {}, file).ok());
    const std::string all = pattern(uint64_t{free} * cb, 7);
    ASSERT_TRUE(volume->write(file, 0, all.data(), all.size()).ok());
    EXPECT_EQ(file.clusters.back(), volume->layout().last_cluster());
    expect_image(image, {{"\\ALL.BIN", all}, {"\\FIRST.TXT", "first"}}, "the floppy filled");
    // The file ends exactly on a cluster boundary, so even one more byte needs a new cluster.
    EXPECT_EQ(volume->write(file, all.size(), "x", 1).error, ENOSPC);
    const std::vector<uint8_t> full = file_bytes(image.path());
    // Unlike an empty file, a directory needs a cluster at once for its "." and "..", though the
    // root still has entries to spare.
    EXPECT_EQ(volume->make_directory("\\NEWDIR", {}).error, ENOSPC);
    EXPECT_TRUE(file_bytes(image.path()) == full); // refused before any change
    fat_file more;
    EXPECT_TRUE(volume->create("\\MORE.TXT", {}, more).ok()); // an entry needs no cluster
    ASSERT_TRUE(volume->remove("\\ALL.BIN").ok());
    uint32_t free_again = 0;
    ASSERT_TRUE(volume->free_clusters(free_again).ok());
    // MORE.TXT still exists but holds no cluster, so the count returns to its value before ALL.BIN
    // was made.
    EXPECT_EQ(free_again, free);
    expect_image(image, {{"\\ALL.BIN", "<missing>"}, {"\\MORE.TXT", ""}}, "the floppy emptied");
}

// FAT32 keeps the high half of a cluster number in another field of the entry.
TEST_F(fat_volume_test, Fat32ClustersPast65535) {
    fat_image image(scratch, "big.img");
    ASSERT_TRUE(image.format("-F 32 -s 1", 40000));
    // Clusters are numbered from 2, so 65534 of them carry numbers up to 65535. Taking 66000
    // leaves a chain that runs past that point, and the next file starts beyond it.
    const std::string fill = pattern(66000 * 512, 8);
    ASSERT_TRUE(image.put("\\FILL.BIN", fill));
    file_range range(image.path());
    auto volume = mounted(range);
    EXPECT_TRUE(read_all(*volume, "\\FILL.BIN") == fill);
    fat_file file;
    ASSERT_TRUE(volume->create("\\HIGH.DAT", {}, file).ok());
    const std::string high = pattern(1500, 9);
    ASSERT_TRUE(volume->write(file, 0, high.data(), high.size()).ok());
    // Guards the purpose of the test: with a lower first cluster the high half would be 0, and the
    // read below would pass even if that half were lost.
    EXPECT_GT(file.entry.first_cluster, 65535u);
    expect_image(image, {{"\\HIGH.DAT", high}}, "a file past cluster 65535");
    // The fresh mount must put the cluster number together from both halves in the entry.
    volume = mounted(range);
    EXPECT_EQ(read_all(*volume, "\\high.dat"), high);
}

TEST_F(fat_volume_test, WritePastTheEndLeavesZerosInTheGapAndTruncateFreesClusters) {
    fat_image image(scratch, "disk.img");
    ASSERT_TRUE(image.format("-F 16 -s 1", 8192));
    ASSERT_TRUE(image.put("\\DATA.BIN", "head"));
    file_range range(image.path());
    auto volume = mounted(range);
    fat_entry entry;
    fat_file file;
    ASSERT_TRUE(volume->find("\\DATA.BIN", entry).ok());
    ASSERT_TRUE(volume->open(entry, file).ok());
    // The file held 4 bytes, so the gap runs from 4 to 1499, which is 1496 zeros. The new size of
    // 1504 takes three 512-byte clusters.
    ASSERT_TRUE(volume->write(file, 1500, "tail", 4).ok());
    expect_image(image, {{"\\DATA.BIN", "head" + std::string(1496, '\0') + "tail"}},
                 "a write past the end");
    uint32_t free_long = 0, free_short = 0;
    ASSERT_TRUE(volume->free_clusters(free_long).ok());
    ASSERT_TRUE(volume->truncate(file, 3).ok());
    ASSERT_TRUE(volume->free_clusters(free_short).ok());
    // Three bytes still need one cluster, so two of the three are given back.
    EXPECT_EQ(free_short, free_long + 2);
    expect_image(image, {{"\\DATA.BIN", "hea"}}, "a truncation");
    // An empty file must have no first cluster, so here the last one goes as well and the entry
    // has to be cleared of it.
    ASSERT_TRUE(volume->truncate(file, 0).ok());
    expect_image(image, {{"\\DATA.BIN", ""}}, "a truncation to nothing");
}

// Only bytes inside the partition change; the tools read the volume where
// the partition table puts it.
TEST_F(fat_volume_test, PartitionIsWrittenInsideItsBoundsOnly) {
    fat_image image(scratch, "hd.img");
    // 20 MiB is 40960 sectors. The partition covers sectors 2048 to 32767, which leaves 1 MiB
    // before it and 4 MiB after it to watch for stray writes.
    ASSERT_EQ(run_command("truncate -s 20M " + shell_quoted(image.path())).status, 0);
    ASSERT_EQ(run_command("printf 'start=2048, size=30720, type=6\\n' | sfdisk -q " +
                          shell_quoted(image.path()))
                  .status,
              0);
    // The bounds are read back from the table, so the test uses what sfdisk wrote and not what it
    // was asked for.
    const command_result table = run_command("sfdisk --json " + shell_quoted(image.path()));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(table.out, m,
                                  std::regex("\"start\":\\s*([0-9]+),\\s*\"size\":\\s*([0-9]+)")))
        << table.out;
    const uint64_t start = std::stoull(m[1]) * 512, length = std::stoull(m[2]) * 512;
    // mkfs.fat takes the offset in sectors and the size in KiB, here 2048 and 15360. The size
    // keeps the volume from running on to the end of the image.
    ASSERT_EQ(run_command("mkfs.fat -F 16 --offset " + m[1].str() + " " +
                          shell_quoted(image.path()) + " " + std::to_string(length / 1024))
                  .status,
              0);
    // Must come before the first mtools call, since the volume no longer starts at the beginning
    // of the file.
    image.at_offset(start, length);
    ASSERT_TRUE(image.mkdir("\\QM"));
    std::string host = pattern(5000, 5);
    ASSERT_TRUE(image.put("\\QM\\VUDIDU.EXE", host));
    // Taken after the tools have finished writing, so that any later difference comes from the
    // volume.
    const std::vector<uint8_t> before = file_bytes(image.path());

    file_range range(image.path(), start, length);
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    fat_entry entry;
    fat_file file;
    ASSERT_TRUE(volume->find("\\QM\\VUDIDU.EXE", entry).ok());
    ASSERT_TRUE(volume->open(entry, file).ok());
    ASSERT_TRUE(volume->write(file, 0, "MZ", 2).ok());
    host.replace(0, 2, "MZ");
    fat_file made;
    ASSERT_TRUE(volume->create("\\QM\\DOVARIZ.CLR", {}, made).ok());
    ASSERT_TRUE(volume->write(made, 0, "scheme", 6).ok());
    expect_image(image, {{"\\QM\\VUDIDU.EXE", host}, {"\\QM\\DOVARIZ.CLR", "scheme"}},
                 "writes on a partition");
    const std::vector<uint8_t> after = file_bytes(image.path());
    // The comparisons below take the length from the first range alone, so unequal sizes must stop
    // the test before they could read past the end of the second.
    ASSERT_EQ(after.size(), before.size());
    // The first MiB holds the partition table; the check after it covers the space behind the
    // partition.
    EXPECT_TRUE(
        std::equal(before.begin(), before.begin() + static_cast<long>(start), after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(start + length), before.end(),
                           after.begin() + static_cast<long>(start + length)));
}

} // namespace
