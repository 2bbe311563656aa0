// Where names lead while the program runs: the working directory the
// services read once, and the listings they keep for matching names without
// regard to case.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "dos_posix/posix_files.h"

namespace {

using dos_places = dos_tree;

bool exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

bool after(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Waits until the file system's clock has passed the directory's last
// change, so that a change made now moves its times even where they step in
// ticks (another process's change within the tick of one the services saw
// is, to them, one made a moment before they looked).
void wait_past_last_change(const std::string& dir) {
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (after(now, st.st_mtim) && after(now, st.st_ctim)) return;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

std::string resolved(const char* name) {
    std::string native;
    return run_files().resolve(name, native) ? native : "(none)";
}

// The directory the services work in is followed where it goes: renamed,
// and another one made under its old name, every name still leads into it.
TEST_F(dos_places, ARenamedWorkingDirectoryIsFollowedNeverReplaced) {
    make_file("QM/VUDIDU.EXE", "host");
    ASSERT_EQ(chdir(at("QM").c_str()), 0);
    fresh_files();
    dos_dirent entry;
    ASSERT_EQ(run_files().findfirst("vudidu.exe", &entry), 0);
    ASSERT_EQ(std::rename(at("QM").c_str(), at("QM.old").c_str()), 0);
    make_file("QM/VUDIDU.EXE", "decoy!");

    ASSERT_EQ(run_files().findfirst("VUDIDU.EXE", &entry), 0);
    EXPECT_EQ(entry.size, 4u);
    int fd = run_files().open_read("vudidu.exe");
    ASSERT_GE(fd, 0);
    char bytes[8] = {};
    EXPECT_EQ(run_files().read(fd, bytes, sizeof bytes), 4);
    EXPECT_STREQ(bytes, "host");
    EXPECT_EQ(run_files().close(fd), 0);
    fd = run_files().create_new("NEW.TMP", 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(run_files().close(fd), 0);
    EXPECT_EQ(run_files().rename("NEW.TMP", "KEPT.DAT"), 0);
    EXPECT_TRUE(exists(at("QM.old/KEPT.DAT")));
    EXPECT_EQ(run_files().fsync_dir(), 0);
    EXPECT_EQ(run_files().unlink("KEPT.DAT"), 0);
    EXPECT_FALSE(exists(at("QM.old/KEPT.DAT")));
    EXPECT_FALSE(exists(at("QM/NEW.TMP")));
    EXPECT_FALSE(exists(at("QM/KEPT.DAT")));
    EXPECT_EQ(read_text(at("QM/VUDIDU.EXE")), "decoy!");
}

// Removed, it fails every name in it, even once another directory stands
// under its name.
TEST_F(dos_places, ARemovedWorkingDirectoryFailsEveryNameInIt) {
    make_dir("QM");
    ASSERT_EQ(chdir(at("QM").c_str()), 0);
    fresh_files();
    dos_dirent entry;
    EXPECT_NE(run_files().findfirst("VUDIDU.EXE", &entry), 0);
    ASSERT_EQ(rmdir(at("QM").c_str()), 0);
    make_file("QM/VUDIDU.EXE", "decoy");

    EXPECT_NE(run_files().findfirst("VUDIDU.EXE", &entry), 0);
    EXPECT_LT(run_files().open_read("VUDIDU.EXE"), 0);
    EXPECT_LT(run_files().open_write("VUDIDU.EXE"), 0);
    EXPECT_LT(run_files().create_new("NEW.TMP", 0644), 0);
    EXPECT_LT(run_files().create("NEW.TMP"), 0);
    EXPECT_NE(run_files().rename("VUDIDU.EXE", "NEW.TMP"), 0);
    EXPECT_NE(run_files().unlink("VUDIDU.EXE"), 0);
    EXPECT_FALSE(exists(at("QM/NEW.TMP")));
    EXPECT_EQ(read_text(at("QM/VUDIDU.EXE")), "decoy");
}

// Another process's change to a directory already listed is seen by the
// next lookup: a spelling that comes first, the one matched gone, the
// directory itself replaced.
TEST_F(dos_places, AnotherProcessesChangeIsSeenByTheNextLookup) {
    make_file("Sub/report.txt");
    ASSERT_EQ(resolved("SUB\\REPORT.TXT"), at("Sub/report.txt"));
    struct step {
        const char* what;
        std::function<void()> change;
        const char* expected;
    };
    const std::vector<step> steps = {
        {"an earlier spelling", [&] { make_file("Sub/Report.txt"); }, "Sub/Report.txt"},
        {"the match removed",
         [&] {
             ASSERT_EQ(unlink(at("Sub/Report.txt").c_str()), 0);
             ASSERT_EQ(unlink(at("Sub/report.txt").c_str()), 0);
             make_file("Sub/rEPORT.TXT");
         },
         "Sub/rEPORT.TXT"},
        {"none left", [&] { ASSERT_EQ(unlink(at("Sub/rEPORT.TXT").c_str()), 0); },
         "Sub/REPORT.TXT"},
        {"the directory replaced",
         [&] {
             ASSERT_EQ(std::rename(at("Sub").c_str(), at("Sub.old").c_str()), 0);
             make_file("sub/RePort.txt");
         },
         "sub/RePort.txt"},
    };
    for (const step& s : steps) {
        wait_past_last_change(at(""));
        wait_past_last_change(exists(at("Sub")) ? at("Sub") : at(""));
        s.change();
        EXPECT_EQ(resolved("SUB\\REPORT.TXT"), at(s.expected)) << s.what;
    }
}

// The services' own creates, renames and unlinks are seen by the very next
// lookup, however soon it comes.
TEST_F(dos_places, TheServicesOwnChangesAreSeenAtOnce) {
    ASSERT_EQ(resolved("NEW.TMP"), at("NEW.TMP"));
    struct step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<const char*, const char*>> names; // name, where it leads
    };
    const std::vector<step> steps = {
        {"created new",
         [] {
             int fd = run_files().create_new("new.tmp", 0644);
             ASSERT_GE(fd, 0);
             run_files().close(fd);
         },
         {{"NEW.TMP", "new.tmp"}}},
        {"renamed",
         [] { ASSERT_EQ(run_files().rename("new.tmp", "Kept.Dat"), 0); },
         {{"KEPT.DAT", "Kept.Dat"}, {"NEW.TMP", "NEW.TMP"}}},
        {"created",
         [] {
             int fd = run_files().create("other.dat");
             ASSERT_GE(fd, 0);
             run_files().close(fd);
         },
         {{"OTHER.DAT", "other.dat"}}},
        {"renamed over another spelling",
         [] { ASSERT_EQ(run_files().rename("OTHER.DAT", "kept.dat"), 0); },
         {{"KEPT.DAT", "Kept.Dat"}, {"OTHER.DAT", "OTHER.DAT"}}},
        {"renamed onto another name of itself",
         [&] {
             wait_past_last_change(at(""));
             ASSERT_EQ(link(at("Kept.Dat").c_str(), at("Alias.Dat").c_str()), 0);
             ASSERT_EQ(run_files().rename("Kept.Dat", "Alias.Dat"), 0);
         },
         {{"KEPT.DAT", "Kept.Dat"}, {"ALIAS.DAT", "Alias.Dat"}}},
        {"unlinked",
         [] {
             ASSERT_EQ(run_files().unlink("KEPT.DAT"), 0);
             ASSERT_EQ(run_files().unlink("alias.dat"), 0);
         },
         {{"KEPT.DAT", "KEPT.DAT"}, {"alias.dat", "alias.dat"}}},
    };
    for (const step& s : steps) {
        s.change();
        for (const auto& [name, native] : s.names)
            EXPECT_EQ(resolved(name), at(native)) << s.what << ": " << name;
    }
}

// Each services object is a run of its own: the drives are read when it
// first serves a call, not when it is made, and are then its own, as is its
// seam. Another object made later reads them afresh and shares neither.
TEST_F(dos_places, EachServicesObjectReadsItsDrivesAtItsFirstCallAndKeepsItsSeam) {
    make_file("d/HOST.EXE", "on d");
    make_file("e/HOST.EXE", "on e");
    posix_files first;
    setenv("DOVARIZ_DRIVES", ("D=" + at("d")).c_str(), 1);
    std::string dir;
    ASSERT_EQ(first.getcurdir(4, dir), 0) << "D: is read at the first call";
    setenv("DOVARIZ_DRIVES", ("E=" + at("e")).c_str(), 1);
    posix_files second;
    EXPECT_EQ(second.getcurdir(4, dir), -1);
    EXPECT_EQ(second.getcurdir(5, dir), 0);
    EXPECT_EQ(first.getcurdir(5, dir), -1) << "the first keeps the drives it read";

    first.test_seams().fail = [](dos_service) { return true; };
    dos_dirent entry;
    EXPECT_EQ(first.findfirst("D:\\HOST.EXE", &entry), -1);
    EXPECT_EQ(second.findfirst("E:\\HOST.EXE", &entry), 0) << "another's seam is not this one's";
    EXPECT_EQ(entry.size, 4u);
    first.test_seams().fail = nullptr;
    ASSERT_EQ(first.findfirst("D:\\HOST.EXE", &entry), 0);
    EXPECT_EQ(entry.size, 4u);
}

} // namespace
