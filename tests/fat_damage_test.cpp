// Damaged volumes: an image made by mkfs.fat and mtools, then bytes of it
// spoiled in memory. Each one is refused with its reason, before any byte is
// written, and no chain is followed where it must not go.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "fat_fixture.h"

namespace {

// Stores the low 16 bits, low byte first as FAT volumes keep them; higher bits of the value are
// dropped. Both bytes must lie inside the vector, as nothing checks the offset.
void put16(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
    const auto at = static_cast<std::size_t>(offset);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A FAT16 volume of one-sector clusters: \A.TXT (3 clusters), \B.TXT (2),
// \QM\VUDIDU.EXE (2), and what the tests need to know of where they lie.
class fat_damage : public ::testing::Test {
  public: // the spoilers in the tables below reach in
    void SetUp() override {
        fat_image image(scratch, "base.img");
        // One-sector clusters keep the chains short but longer than one link: with 512-byte
        // sectors, 1500 bytes take 3 clusters, 1000 take 2 and 600 take 2.
        ASSERT_TRUE(image.format("-F 16 -s 1", 8192));
        ASSERT_TRUE(image.mkdir("\\QM"));
        ASSERT_TRUE(image.put("\\A.TXT", pattern(1500, 1)));
        ASSERT_TRUE(image.put("\\B.TXT", pattern(1000, 2)));
        ASSERT_TRUE(image.put("\\QM\\VUDIDU.EXE", pattern(600, 3)));
        // Read once all files are in place. The damage tests spoil a copy of these bytes, so the
        // positions noted below stay valid for every case.
        base = file_bytes(image.path());
        memory_range range(base);
        auto volume = mounted(range);
        ASSERT_TRUE(volume);
        layout = volume->layout();
        a = chain_of(*volume, "\\A.TXT");
        b = chain_of(*volume, "\\B.TXT");
        ASSERT_TRUE(volume->find("\\QM", qm).ok());
        ASSERT_TRUE(volume->find("\\QM\\VUDIDU.EXE", host).ok());
        // The tables index a[2] and b[0] directly, so a chain of another length must stop the test
        // here.
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 2u);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
    // it still returns whatever clusters it has, and the length checks in SetUp catch a chain that
    // is too short.
    static std::vector<uint32_t> chain_of(fat_volume& volume, const std::string& path) {
        fat_entry entry;
        fat_file file;
        EXPECT_TRUE(volume.find(path, entry).ok());
        EXPECT_TRUE(volume.open(entry, file).ok());
        return file.clusters;
    }
    // Sets a FAT entry in every copy.
    void set_fat(std::vector<uint8_t>& bytes, uint32_t cluster, uint32_t value) const {
        // An entry is two bytes, which holds for FAT16 only: cluster 5 in the second copy lies at
        // fat_offset + fat_bytes + 10. Changing all copies alike makes the damage one of the chain
        // itself, not a mere difference between copies.
        for (uint32_t copy = 0; copy < layout.fat_count; ++copy)
            put16(bytes, layout.fat_offset + copy * layout.fat_bytes + cluster * 2, value);
    }
    // The last cluster is free as long as the few small files of SetUp do not reach the end of the
    // volume. Larger files there would need another choice.
    uint32_t a_free_cluster() const { return layout.last_cluster(); }

    scratch_dir scratch;
    std::vector<uint8_t> base;
    fat_layout layout;
    std::vector<uint32_t> a, b;
    fat_entry qm, host;
};

struct damage_case {
    const char* what;
    // Gets the fixture for its cluster numbers and entry positions, and changes only the byte
    // vector it is handed.
    std::function<void(const fat_damage&, std::vector<uint8_t>&)> spoil;
    const char* reason;     // a word of the refusal
    // Null where the case does not try to open a file: the damage may show only when chains are
    // compared, or the mount itself is refused.
    const char* unreadable; // a file that cannot be opened either, or nullptr
};

TEST_F(fat_damage, EachDamageIsRefusedBeforeAnyWrite) {
    // A link of 0 marks a free cluster, 0xfff7 a bad one and 0xffff the end of a chain; offset 26
    // of a directory entry holds its first cluster. In the cross-linked case B.TXT becomes b[0],
    // a[2], the two clusters its 1000 bytes need, so it looks whole by itself and only a
    // comparison with A.TXT's chain shows the damage.
    const damage_case cases[] = {
        {"chain loop", [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[2], d.a[0]); }, "loops",
         "\\A.TXT"},
        {"loop onto itself", [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[1], d.a[1]); },
         "loops", "\\A.TXT"},
        {"cross-linked chains", [](const fat_damage& d, auto& v) { d.set_fat(v, d.b[0], d.a[2]); },
         "crosses", nullptr},
        {"chains crossed at the first cluster",
         [](const fat_damage& d, auto& v) { put16(v, d.host.where + 26, d.a[0]); }, "crosses",
         nullptr},
        {"cluster past the end",
         [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[1], d.layout.last_cluster() + 1); },
         "past the end", "\\A.TXT"},
        {"first cluster past the end",
         [](const fat_damage& d, auto& v) { put16(v, d.host.where + 26, 0xfff0); }, "past the end",
         "\\QM\\VUDIDU.EXE"},
        {"free cluster inside a chain",
         [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[1], 0); }, "free cluster", "\\A.TXT"},
        {"bad cluster inside a chain",
         [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[1], 0xfff7); }, "bad cluster",
         "\\A.TXT"},
        {"chain shorter than the size",
         [](const fat_damage& d, auto& v) { d.set_fat(v, d.a[1], 0xffff); }, "shorter", "\\A.TXT"},
        {"chain longer than the size",
         [](const fat_damage& d, auto& v) {
             // A.TXT now has a fourth cluster, properly ended, while its 1500 bytes need three.
             // Without the end mark on the added cluster the case would be about a free cluster
             // instead.
             d.set_fat(v, d.a[2], d.a_free_cluster());
             d.set_fat(v, d.a_free_cluster(), 0xffff);
         },
         "longer", "\\A.TXT"},
        {"size without clusters",
         [](const fat_damage& d, auto& v) { put16(v, d.host.where + 26, 0); }, "no clusters",
         "\\QM\\VUDIDU.EXE"},
        {"directory that contains itself",
         [](const fat_damage& d, auto& v) {
             // The file's entry becomes a directory starting at the first cluster of \QM, which
             // holds that very entry. A walk down the tree without a guard would go round for
             // ever.
             v[static_cast<std::size_t>(d.host.where + 11)] = fat_attribute::directory;
             put16(v, d.host.where + 26, d.qm.first_cluster);
         },
         "contains itself", nullptr},
        {"directory chain past the end",
         [](const fat_damage& d, auto& v) { d.set_fat(v, d.qm.first_cluster, 0xfff0); },
         "past the end", nullptr},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = base;
        c.spoil(*this, bytes);
        memory_range range(bytes);
        auto volume = mounted(range);
        // Damage in chains and directories does not stop the mount; it is check() that finds it.
        ASSERT_TRUE(volume);
        const fat_result checked = volume->check();
        EXPECT_EQ(checked.error, EUCLEAN);
        EXPECT_NE(checked.reason.find(c.reason), std::string::npos) << checked.reason;
        EXPECT_NE(checked.reason.find("fsck.fat"), std::string::npos) << checked.reason;
        fat_file file;
        // The changes below are refused because of the volume, not the file: B.TXT itself is
        // untouched in most of the cases, and \NEW.TXT does not exist yet.
        const fat_result created = volume->create("\\NEW.TXT", {}, file);
        EXPECT_EQ(created.error, EUCLEAN) << created.reason;
        EXPECT_EQ(volume->remove("\\B.TXT").error, EUCLEAN);
        EXPECT_EQ(volume->rename("\\B.TXT", "\\C.TXT").error, EUCLEAN);
        if (c.unreadable) {
            fat_entry entry;
            const fat_result found = volume->find(c.unreadable, entry);
            // Either step may be the one that refuses, so the result of find is taken if it failed
            // and that of open otherwise.
            const fat_result opened = found.ok() ? volume->open(entry, file) : found;
            EXPECT_EQ(opened.error, EUCLEAN);
            EXPECT_NE(opened.reason.find(c.reason), std::string::npos) << opened.reason;
        }
        // Counted after all the attempts, so a change that wrote something first and noticed the
        // damage later would fail here.
        EXPECT_EQ(range.writes, 0);
    }
}

TEST_F(fat_damage, WritingToAnOpenFileIsRefusedOnADamagedVolume) {
    std::vector<uint8_t> bytes = base;
    set_fat(bytes, b[0], a[2]); // B.TXT's chain runs into A.TXT's
    memory_range range(bytes);
    auto volume = mounted(range);
    fat_entry entry;
    fat_file file;
    ASSERT_TRUE(volume->find("\\A.TXT", entry).ok());
    ASSERT_TRUE(volume->open(entry, file).ok()); // A's own chain is whole
    // Opening the file does not exempt it from the check of the whole volume: each changing call
    // on the handle has to refuse as well.
    EXPECT_EQ(volume->write(file, 0, "x", 1).error, EUCLEAN);
    EXPECT_EQ(volume->set_stamp(file, {}).error, EUCLEAN);
    // Cutting A.TXT to nothing would free a[2], which B.TXT's chain now uses too.
    EXPECT_EQ(volume->truncate(file, 0).error, EUCLEAN);
    EXPECT_EQ(range.writes, 0);
}

TEST_F(fat_damage, VolumeIsRefusedAtMount) {
    // These cases spoil the boot sector, the FAT's second entry or the image length, which mount
    // has to judge before any file is looked up. For instance, 0x7fff clears the top bit of FAT
    // entry 1, and a FAT of 2 sectors has room for only 1024 / 2 = 512 entries.
    const damage_case cases[] = {
        {"dirty flag in the boot sector", [](const fat_damage&, auto& v) { v[0x25] |= 1; }, "dirty",
         nullptr},
        {"dirty bit in the FAT", [](const fat_damage& d, auto& v) { d.set_fat(v, 1, 0x7fff); },
         "dirty", nullptr},
        {"no jump", [](const fat_damage&, auto& v) { v[0] = 0; }, "no FAT volume", nullptr},
        {"sector size 100", [](const fat_damage&, auto& v) { put16(v, 11, 100); }, "sector size",
         nullptr},
        {"no sectors per cluster", [](const fat_damage&, auto& v) { v[13] = 0; },
         "sectors per cluster", nullptr},
        {"three sectors per cluster", [](const fat_damage&, auto& v) { v[13] = 3; },
         "sectors per cluster", nullptr},
        {"no FAT copies", [](const fat_damage&, auto& v) { v[16] = 0; }, "FAT copies", nullptr},
        {"total smaller than the FATs", [](const fat_damage&, auto& v) { put16(v, 19, 40); },
         "do not add up", nullptr},
        {"FAT too small for the clusters", [](const fat_damage&, auto& v) { put16(v, 22, 2); },
         "too small", nullptr},
        {"volume larger than the image",
         [](const fat_damage&, auto& v) { v.resize(v.size() - 512); }, "larger than", nullptr},
        {"truncated to a few bytes", [](const fat_damage&, auto& v) { v.resize(100); }, "too small",
         nullptr},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = base;
        c.spoil(*this, bytes);
        memory_range range(bytes);
        fat_result result;
        EXPECT_FALSE(fat_volume::mount(range, result));
        // Any error code will do here, unlike the EUCLEAN asked for above; the reason text tells
        // the cases apart.
        EXPECT_NE(result.error, 0);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(range.writes, 0);
    }
}

// The long-name entries of other files stay as they were; those of a file
// renamed or deleted go with its old name.
TEST_F(fat_damage, LongNamesGoWithTheirFileOnly) {
    fat_image image(scratch, "long.img");
    ASSERT_TRUE(image.format("-F 12", 1440));
    ASSERT_TRUE(image.put("\\First Long Name.txt", "one"));
    ASSERT_TRUE(image.put("\\Second Long Name.txt", "two"));
    ASSERT_TRUE(image.put("\\Third Long Name.txt", "three"));
    // Works on the image file itself, not a copy in memory, because fsck and mtools examine the
    // result below. They do so while the volume is still open, so each change must have reached
    // the file when its call returns.
    file_range range(image.path());
    auto volume = mounted(range);
    ASSERT_TRUE(volume);
    std::vector<std::string> names;
    ASSERT_TRUE(volume
                    ->list("\\",
                           [&](const fat_entry& e) {
                               names.push_back(e.name);
                               // Returning true keeps the listing going to the next entry.
                               return true;
                           })
                    .ok());
    // The listing gives short names: the first six letters of the long name without its blanks,
    // then ~1, as in FIRSTL~1.TXT. The calls below use these names.
    EXPECT_EQ(names, (std::vector<std::string>{"FIRSTL~1.TXT", "SECOND~1.TXT", "THIRDL~1.TXT"}));
    ASSERT_TRUE(volume->rename("\\FIRSTL~1.TXT", "\\RENAMED.TXT").ok());
    ASSERT_TRUE(volume->remove("\\THIRDL~1.TXT").ok());
    // Long-name entries left behind without their file would be reported here.
    EXPECT_EQ(image.fsck_complaints(), "");
    const std::string listing = image.dir("\\");
    EXPECT_NE(listing.find("Second Long Name.txt"), std::string::npos) << listing;
    // The old long name must go on a rename, or the file would still be shown under it;
    // RENAMED.TXT fits a short name and needs none.
    EXPECT_EQ(listing.find("First Long Name.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Third"), std::string::npos) << listing;
    EXPECT_EQ(image.type("\\RENAMED.TXT"), "one");
    EXPECT_EQ(image.type("\\Second Long Name.txt"), "two");
}

TEST_F(fat_damage, NamesAndPathsThatCannotBe) {
    // Uses the unspoiled bytes directly, which is possible because no call below is expected to
    // write.
    memory_range range(base);
    auto volume = mounted(range);
    fat_entry entry;
    fat_file file;
    // A file in the middle of a path gives ENOTDIR, a missing directory ENOENT.
    EXPECT_EQ(volume->find("\\A.TXT\\X", entry).error, ENOTDIR);
    EXPECT_EQ(volume->find("\\NONE\\X", entry).error, ENOENT);
    // Eleven letters before the dot exceed the eight a short name can hold. Looking it up just
    // finds nothing, whereas creating a name that cannot be stored, as below, gives EINVAL.
    EXPECT_EQ(volume->find("\\TOOLONGNAME.TXT", entry).error, ENOENT);
    EXPECT_EQ(volume->create("\\BAD*.TXT", {}, file).error, EINVAL);
    EXPECT_EQ(volume->create("\\A.B.C", {}, file).error, EINVAL);
    EXPECT_EQ(volume->create("\\", {}, file).error, EINVAL);
    EXPECT_EQ(volume->remove("\\QM").error, EISDIR);
    // A rename stays within one directory; a target in another one is refused as if it were on
    // another device.
    EXPECT_EQ(volume->rename("\\A.TXT", "\\QM\\A.TXT").error, EXDEV);
    // An existing directory as target gives EISDIR, while an existing file as target, in the next
    // line, gives EEXIST.
    EXPECT_EQ(volume->rename("\\A.TXT", "\\QM").error, EISDIR);
    EXPECT_EQ(volume->rename("\\QM", "\\A.TXT").error, EEXIST);
    ASSERT_TRUE(volume->find("\\QM", entry).ok());
    EXPECT_EQ(volume->open(entry, file).error, EISDIR);
    EXPECT_EQ(range.writes, 0);
    // Lookup ignores case and follows the .. entry of \QM back to the root; the entry still
    // carries its name in capitals.
    ASSERT_TRUE(volume->find("\\qm\\..\\a.txt", entry).ok());
    EXPECT_EQ(entry.name, "A.TXT");
}

} // namespace
