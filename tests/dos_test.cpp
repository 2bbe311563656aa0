// Drives, names, find-first, the PATH search and current directories, on
// real directories.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "dos_fixture.h"

namespace {

using dos_names = dos_tree;

// The scratch directory has to lie on a file system that tells case apart, since ab, AB and Ab
// must stand side by side. Each part of a name is looked up by its exact spelling first, and only
// then by the first listing entry that matches without regard to case. Upper-case letters sort
// before lower-case ones, so "aB" leads to AB and "cd" to Cd, ahead of cD.
TEST_F(dos_names, ResolvesCaseInsensitivelyPreferringExactThenByteOrder) {
    make_file("ab");
    make_file("AB");
    make_file("Ab");
    make_file("cD"); // no upper-case spelling of "cd": the listing decides
    make_file("Cd");
    make_file("Sub Dir/Report.Txt");
    make_dir("Sub Dir/Inner");
    struct row {
        const char* name;
        const char* native; // under the scratch directory; nullptr: does not resolve
    };
    const row rows[] = {
        {"ab", "ab"}, // exact spelling wins
        {"Ab", "Ab"}, // exact again
        {"aB", "AB"}, // first of the case matches in byte order
        {"cd", "Cd"},
        {"SUB DIR\\REPORT.TXT", "Sub Dir/Report.Txt"},
        {"sub dir/report.txt", "Sub Dir/Report.Txt"},
        {"SUB DIR\\INNER\\..\\Report.TXT", "Sub Dir/Report.Txt"},
        {".\\sub dir\\.\\report.txt", "Sub Dir/Report.Txt"},
        {"SUB DIR\\NewFile.Dat", "Sub Dir/NewFile.Dat"}, // a new name keeps its spelling
        {"Missing\\NewFile.Dat", nullptr},               // a directory part must exist
    };
    for (const row& r : rows) {
        std::string native;
        bool ok = run_files().resolve(r.name, native);
        // The last row must fail as a whole: only the final part of a name may be new, so a
        // missing directory part leaves nothing to build on.
        if (!r.native) {
            EXPECT_FALSE(ok) << r.name;
            continue;
        }
        ASSERT_TRUE(ok) << r.name;
        EXPECT_EQ(native, at(r.native)) << r.name;
    }
    std::string native;
    // C: stands for "/", so the scratch directory's own path with backslashes after "C:" is an
    // absolute DOS name, matched like the relative ones.
    ASSERT_TRUE(run_files().resolve(("C:" + dos_root() + "\\SUB DIR").c_str(), native));
    EXPECT_EQ(native, at("Sub Dir"));
}

// The working directory's own parts are taken as they are spelled; a name
// that climbs out of them with ".." and back in under another spelling is
// matched again, part by part.
TEST_F(dos_names, ClimbingOutOfTheWorkingDirectoryMatchesEachPartAgain) {
    make_file("Sub Dir/Report.Txt");
    make_file("Sub Dir/Inner/Here.Txt");
    ASSERT_EQ(chdir(at("Sub Dir/Inner").c_str()), 0);
    // The third row climbs twice to the scratch directory and comes back down: SUB DIR is matched
    // to Sub Dir, INNER to Inner and here.txt to Here.Txt. New.Dat in the last row does not exist,
    // so it keeps the spelling it was given.
    const std::pair<const char*, const char*> rows[] = {
        {"HERE.TXT", "Sub Dir/Inner/Here.Txt"},
        {"..\\REPORT.TXT", "Sub Dir/Report.Txt"},
        {"..\\..\\SUB DIR\\INNER\\here.txt", "Sub Dir/Inner/Here.Txt"},
        {"..\\..\\sub dir\\report.txt", "Sub Dir/Report.Txt"},
        {"..\\Inner\\New.Dat", "Sub Dir/Inner/New.Dat"},
    };
    for (const auto& [name, expected] : rows) {
        std::string native;
        ASSERT_TRUE(run_files().resolve(name, native)) << name;
        EXPECT_EQ(native, at(expected)) << name;
    }
}

// A ".." at a drive's root is dropped. Were the three here followed natively, they would leave
// dosd and TOP.TXT would not be found; dropped, they leave D:\TOP.TXT, which matches Top.txt.
TEST_F(dos_names, DotDotNeverClimbsAboveTheDriveRoot) {
    make_file("dosd/Top.txt");
    mount("D=dosd");
    std::string native;
    ASSERT_TRUE(run_files().resolve("D:\\..\\..\\..\\TOP.TXT", native));
    EXPECT_EQ(native, at("dosd/Top.txt"));
    ASSERT_TRUE(run_files().resolve("C:\\..\\..", native));
    EXPECT_EQ(native, "/");
}

using dos_find = dos_tree;

// The entry carries the spelling on disk, not the one asked for. A link counts by what it leads
// to: link.exe is found with the 3 bytes of its target, while a link to a directory or to nothing
// is no find. Directories, dot names and the empty name are refused too.
TEST_F(dos_find, FindsOnlyOrdinaryFilesUnderTheirOwnSpelling) {
    make_file("Host.Exe", "twelve bytes");
    make_dir("VUDIDU.EXE");
    make_file(".hidden");
    make_file("target.bin", "abc");
    make_link(at("target.bin"), "link.exe");
    make_dir("realdir");
    make_link(at("realdir"), "dirlink.exe");
    make_link(at("nowhere"), "dangling.exe");
    struct row {
        const char* name;
        const char* found; // own spelling; nullptr: not found
        uint32_t size;
    };
    const row rows[] = {
        {"HOST.EXE", "Host.Exe", 12}, {"host.exe", "Host.Exe", 12}, {"VUDIDU.EXE", nullptr, 0},
        {".HIDDEN", nullptr, 0},      {"LINK.EXE", "link.exe", 3},  {"DIRLINK.EXE", nullptr, 0},
        {"DANGLING.EXE", nullptr, 0}, {"NOPE.EXE", nullptr, 0},     {"", nullptr, 0},
    };
    for (const row& r : rows) {
        dos_dirent entry;
        int result = run_files().findfirst(r.name, &entry);
        if (!r.found) {
            EXPECT_NE(result, 0) << r.name;
            continue;
        }
        ASSERT_EQ(result, 0) << r.name;
        EXPECT_STREQ(entry.name, r.found) << r.name;
        EXPECT_EQ(entry.size, r.size) << r.name;
    }
}

// A FAT date packs years since 1980, month and day; a FAT time packs hours, minutes and seconds
// halved. 14 May 1993 gives 13 * 512 + 5 * 32 + 14 = 6830, and 15:22:07 gives 30720 + 704 + 3 =
// 31427, the odd second being lost.
TEST_F(dos_find, EntryCarriesTheLocalModificationTimeInFatForm) {
    make_file("QM/VUDIDU.EXE");
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so 93 and 4 mean May 1993; the
    // expected date below uses month 5.
    local.tm_year = 93, local.tm_mon = 4, local.tm_mday = 14;
    // With tm_isdst at -1, mktime works out daylight saving itself, so the test holds in whatever
    // time zone it runs.
    local.tm_hour = 15, local.tm_min = 22, local.tm_sec = 7, local.tm_isdst = -1;
    timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("QM/VUDIDU.EXE").c_str(), times, 0), 0);
    dos_dirent entry;
    ASSERT_EQ(run_files().findfirst("qm\\vudidu.exe", &entry), 0);
    EXPECT_EQ(entry.date, (1993 - 1980) * 512 + 5 * 32 + 14);
    EXPECT_EQ(entry.time, 15 * 2048 + 22 * 32 + 3);
}

TEST_F(dos_find, SearchLooksHereThenAlongPathInOrder) {
    make_file("first/vudidu.exe");
    make_file("second/VUDIDU.EXE");
    std::string full;
    // The empty entry between the two colons means the current directory, which holds no host yet.
    // A missing directory is passed over, and second comes before first, so its host wins.
    setenv("PATH", (at("missing") + "::" + at("second") + ":" + at("first")).c_str(), 1);
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\SECOND\\VUDIDU.EXE");

    make_file("VuDiDu.Exe"); // the current directory comes before PATH
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\VUDIDU.EXE");
}

// A directory bearing the host's name in a and a dot file in b do not end the search; it goes on
// to c. The scratch directory holds such a directory as well, so the last search, with PATH unset,
// finds nothing here either.
TEST_F(dos_find, SearchSkipsWhatFindFirstWouldNotFind) {
    make_dir("VUDIDU.EXE");
    make_dir("a/vudidu.exe");
    make_file("b/.vudidu.exe");
    make_file("c/Vudidu.exe");
    setenv("PATH", (at("a") + ":" + at("b") + ":" + at("c")).c_str(), 1);
    std::string full;
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\C\\VUDIDU.EXE");
    setenv("PATH", (at("a") + ":" + at("b")).c_str(), 1);
    EXPECT_NE(run_files().searchpath("vudidu.exe", full), 0);
    unsetenv("PATH");
    EXPECT_NE(run_files().searchpath("vudidu.exe", full), 0);
}

// A directory whose name holds "\" has a DOS form that names another
// directory (here one with a decoy host) or none: a host in it is no find.
TEST_F(dos_find, SearchSkipsAHostWhoseDosNameLeadsElsewhere) {
    make_file("q/we\\ird/VUDIDU.EXE");
    make_file("q/we/ird/VUDIDU.EXE", "decoy");
    make_file("good/VUDIDU.EXE");
    std::string full;
    setenv("PATH", at("q/we\\ird").c_str(), 1);
    EXPECT_NE(run_files().searchpath("vudidu.exe", full), 0) << full;
    // The skipped host does not end the search: the next entry on PATH is still looked at.
    setenv("PATH", (at("q/we\\ird") + ":" + at("good")).c_str(), 1);
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\GOOD\\VUDIDU.EXE");
    ASSERT_EQ(chdir(at("q/we\\ird").c_str()), 0); // found here, the same holds
    // The working directory was changed behind the services' back, so they must be made anew to
    // read it again.
    fresh_files();
    unsetenv("PATH");
    EXPECT_NE(run_files().searchpath("vudidu.exe", full), 0) << full;
}

// link and a are the same directory under two names, and link comes up twice. Meeting it again
// must neither stop the search before b nor, with nothing else on PATH, keep it from ending in
// failure.
TEST_F(dos_find, ADirectoryNamedTwiceOnPathIsNoObstacle) {
    make_dir("a");
    make_file("b/Vudidu.Exe");
    ASSERT_EQ(symlink(at("a").c_str(), at("link").c_str()), 0);
    std::string full;
    setenv("PATH", (at("link") + ":" + at("a") + ":" + at("link") + ":" + at("b")).c_str(), 1);
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\B\\VUDIDU.EXE");
    setenv("PATH", (at("link") + ":" + at("a")).c_str(), 1);
    EXPECT_NE(run_files().searchpath("vudidu.exe", full), 0);
    unsetenv("PATH");
}

TEST_F(dos_find, EmptyAndRelativePathEntriesMeanTheCurrentDirectory) {
    make_file("rel/bin/VUDIDU.EXE");
    make_dir("elsewhere");
    // The empty first entry finds nothing here; rel/bin is then taken from the current directory,
    // and the result is still a full name with a drive.
    setenv("PATH", ":rel/bin", 1);
    std::string full;
    ASSERT_EQ(run_files().searchpath("VUDIDU.EXE", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\REL\\BIN\\VUDIDU.EXE");
    setenv("PATH", "", 1); // one empty entry: the current directory only
    EXPECT_NE(run_files().searchpath("VUDIDU.EXE", full), 0);
    ASSERT_EQ(chdir(at("rel/bin").c_str()), 0);
    fresh_files();
    ASSERT_EQ(run_files().searchpath("VUDIDU.EXE", full), 0);
}

// What the host finder does with the answer: cut the file name, change to
// the directory (adding "\" to a bare drive), make the drive current.
std::string enter_host_directory(std::string full) {
    // The 11 characters cut are "\VUDIDU.EXE", so "D:\QM\VUDIDU.EXE" leaves "D:\QM" and
    // "E:\VUDIDU.EXE" leaves the bare "E:".
    std::string dir = full.substr(0, full.size() - 11);
    // A bare "E:" names no directory to change to and fails, hence the second try with "E:\".
    if (run_files().chdir(dir.c_str()) != 0 && dir.size() < 3) dir += "\\";
    // This repeats a first call that succeeded, which does no harm because the name is absolute.
    if (run_files().chdir(dir.c_str()) != 0) return "chdir failed";
    // Changing directory on a drive that is not current only notes it there; making the drive
    // current is what moves the process. Drives count from 0 here, so 'D' gives 3.
    run_files().setdisk(dir[0] - 'A');
    return cwd();
}

TEST_F(dos_find, UpperCaseResultLeadsBackToTheSameDirectory) {
    make_file("Usr/Local/Qm/vudidu.exe");
    setenv("PATH", at("Usr/Local/Qm").c_str(), 1);
    std::string full;
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\USR\\LOCAL\\QM\\VUDIDU.EXE");
    // Starting from the root shows that the upper-case name alone leads back, not the place the
    // search began in.
    ASSERT_EQ(chdir("/"), 0);
    fresh_files();
    EXPECT_EQ(enter_host_directory(full), at("Usr/Local/Qm"));
    dos_dirent entry;
    EXPECT_EQ(run_files().findfirst("VUDIDU.EXE", &entry), 0);
}

// "QM" would find the sibling "qM" first in byte order, so that component
// keeps its own spelling.
TEST_F(dos_find, ComponentsThatUpperCaseWouldMistakeKeepTheirSpelling) {
    make_file("Usr/Local/qm/vudidu.exe");
    // No entry is spelled exactly QM, so byte order would decide, and qM sorts before qm. QM.old
    // merely begins alike and is no match. The parts above have no such rival and still turn to
    // upper case.
    make_dir("Usr/Local/qM");
    make_dir("Usr/Local/QM.old");
    setenv("PATH", at("Usr/Local/qm").c_str(), 1);
    std::string full;
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "C:" + dos_root_upper() + "\\USR\\LOCAL\\qm\\VUDIDU.EXE");
    ASSERT_EQ(chdir("/"), 0);
    fresh_files();
    EXPECT_EQ(enter_host_directory(full), at("Usr/Local/qm"));
}

TEST_F(dos_find, MappedDriveGivesItsLetterAndItsRootWorks) {
    make_file("dosd/QM/VUDIDU.EXE");
    make_file("dosroot/vudidu.exe");
    mount("D=dosd;E=dosroot");
    std::string full;
    setenv("PATH", at("dosd/QM").c_str(), 1);
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "D:\\QM\\VUDIDU.EXE");
    EXPECT_EQ(enter_host_directory(full), at("dosd/QM"));
    EXPECT_EQ(run_files().getdisk(), 3);

    run_files().setdisk(2); // back to the scratch directory, which holds no host
    setenv("PATH", at("dosroot").c_str(), 1);
    ASSERT_EQ(run_files().searchpath("vudidu.exe", full), 0);
    EXPECT_EQ(full, "E:\\VUDIDU.EXE");
    EXPECT_EQ(enter_host_directory(full), at("dosroot"));
    EXPECT_EQ(run_files().getdisk(), 4);
    std::string dir;
    ASSERT_EQ(run_files().getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "");
}

using dos_drives = dos_tree;

// dos/inner/deep lies under the roots of both D and E, and the longer one, E, takes it. dos2/x
// begins with the letters of D's root but not with its whole component, so it belongs to F.
TEST_F(dos_drives, LongestRootWinsComponentByComponent) {
    make_dir("dos/inner/deep");
    make_dir("dos2/x");
    make_dir("other");
    mount("D=dos;E=dos/inner;F=dos2");
    struct row {
        const char* native;
        int drive;
        const char* dir;
    };
    const row rows[] = {
        {"dos", 3, ""},
        {"dos/inner/deep", 4, "deep"},
        {"dos2/x", 5, "x"},
        {"other", 2, nullptr}, // on C: below "/"
    };
    for (const row& r : rows) {
        ASSERT_EQ(chdir(at(r.native).c_str()), 0);
        fresh_files();
        // getdisk counts drives from 0 (A), while getcurdir counts from 1 and takes 0 for the
        // current drive.
        EXPECT_EQ(run_files().getdisk(), r.drive) << r.native;
        std::string dir;
        ASSERT_EQ(run_files().getcurdir(0, dir), 0);
        // On C the text is the whole path below "/", which depends on where the scratch directory
        // lies. It carries no leading backslash, so one is added to compare.
        if (r.dir)
            EXPECT_EQ(dir, r.dir) << r.native;
        else
            EXPECT_EQ("\\" + dir, dos_root() + "\\other");
    }
}

TEST_F(dos_drives, MappingsAreReadOnFirstUseAndAfterReset) {
    make_dir("one");
    make_dir("two");
    setenv("DOVARIZ_DRIVES", at("one").insert(0, "D=").c_str(), 1);
    fresh_files();
    std::string native;
    ASSERT_TRUE(run_files().resolve("D:\\", native));
    EXPECT_EQ(native, at("one"));
    // The drive letter may be lower case and the root may end in a slash. C cannot be moved from
    // "/", and entries without a letter or without "=" are passed over.
    setenv("DOVARIZ_DRIVES", ("d=" + at("two") + "/;C=/nowhere;junk;=x").c_str(), 1);
    ASSERT_TRUE(run_files().resolve("D:\\", native));
    EXPECT_EQ(native, at("one")); // still the table read first
    fresh_files();
    ASSERT_TRUE(run_files().resolve("D:\\", native));
    EXPECT_EQ(native, at("two"));
    ASSERT_TRUE(run_files().resolve("C:\\", native));
    EXPECT_EQ(native, "/");
    EXPECT_FALSE(run_files().resolve("E:\\", native));
}

// The system reports the working directory with links resolved, as real/QM. The mapped root has to
// be resolved likewise, or the directory would seem to lie outside D.
TEST_F(dos_drives, RootThroughASymbolicLinkHoldsTheRealDirectory) {
    make_dir("real/QM");
    make_link(at("real"), "alias");
    mount("D=alias");
    ASSERT_EQ(chdir(at("alias/QM").c_str()), 0); // the working directory is the physical one
    fresh_files();
    EXPECT_EQ(run_files().getdisk(), 3);
    std::string dir;
    ASSERT_EQ(run_files().getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "QM");
}

TEST_F(dos_drives, EachDriveKeepsItsOwnDirectory) {
    make_dir("dosd/X/Y");
    make_dir("dose");
    mount("D=dosd;E=dose");
    const std::string start = cwd();
    ASSERT_EQ(run_files().getdisk(), 2);

    ASSERT_EQ(run_files().chdir("D:\\x"), 0);
    EXPECT_EQ(cwd(), start); // only D's directory is noted
    EXPECT_EQ(run_files().getdisk(), 2);
    std::string dir;
    ASSERT_EQ(run_files().getcurdir(4, dir), 0);
    EXPECT_EQ(dir, "X");
    ASSERT_EQ(run_files().chdir("D:y"), 0); // relative to D's own directory
    ASSERT_EQ(run_files().getcurdir(4, dir), 0);
    EXPECT_EQ(dir, "X\\Y");
    ASSERT_EQ(run_files().getcurdir(5, dir), 0); // a drive never visited is at its root
    EXPECT_EQ(dir, "");

    // Only now does the process move, straight to the directory noted for D by the two calls
    // above.
    run_files().setdisk(3);
    EXPECT_EQ(run_files().getdisk(), 3);
    EXPECT_EQ(cwd(), at("dosd/X/Y"));
    ASSERT_EQ(run_files().getcurdir(0, dir), 0);
    EXPECT_EQ(dir, "X\\Y");
    ASSERT_EQ(run_files().getcurdir(3, dir), 0); // C remembers where it was
    EXPECT_EQ("\\" + dir, dos_root());
    ASSERT_EQ(run_files().chdir("\\"), 0); // the current drive's root
    EXPECT_EQ(cwd(), at("dosd"));

    run_files().setdisk(2);
    EXPECT_EQ(cwd(), start);
    // A drive that is not mapped leaves the current one as it was. Q is 16 counted from 0 and 17
    // counted from 1.
    run_files().setdisk(16); // Q: is not mapped
    EXPECT_EQ(run_files().getdisk(), 2);
    EXPECT_NE(run_files().getcurdir(17, dir), 0);
}

TEST_F(dos_drives, ChangeDirectoryRules) {
    make_dir("Sub");
    make_file("plain.txt");
    // dosd is never made in this test, so "D:\" has no directory to lead to and must fail.
    mount("D=dosd");
    const std::string start = cwd();
    struct row {
        const char* path;
        bool ok;
    };
    const row rows[] = {
        {"C:", false},   {"", false},     {"NOPE", false}, {"plain.txt", false},
        {"Q:\\", false}, {"D:\\", false}, {"SUB", true},   {"sub\\..\\SUB\\.", true},
    };
    for (const row& r : rows) {
        EXPECT_EQ(run_files().chdir(r.path) == 0, r.ok) << r.path;
        EXPECT_EQ(cwd(), r.ok ? at("Sub") : start) << r.path;
        // Each row starts from the scratch directory again, whether or not the one before it
        // moved.
        ASSERT_EQ(chdir(start.c_str()), 0);
    }
    EXPECT_EQ(run_files().chdir("C:\\"), 0);
    EXPECT_EQ(cwd(), "/");
}

// Both spellings exist, so text turned to upper case would lead to QM instead of qm. The directory
// is therefore given in its own spelling, and the way back from the root must end in the very same
// place.
TEST_F(dos_drives, CurrentDirectoryTextLeadsBackExactly) {
    make_dir("Mixed Case/qm");
    make_dir("Mixed Case/QM");
    ASSERT_EQ(chdir(at("Mixed Case/qm").c_str()), 0);
    fresh_files();
    std::string dir;
    ASSERT_EQ(run_files().getcurdir(0, dir), 0);
    EXPECT_EQ("\\" + dir, dos_root() + "\\Mixed Case\\qm");
    ASSERT_EQ(run_files().chdir("C:\\"), 0);
    ASSERT_EQ(run_files().chdir(("\\" + dir).c_str()), 0);
    EXPECT_EQ(cwd(), at("Mixed Case/qm"));
}

TEST_F(dos_drives, FreeSpaceIsMeasuredInSixtyFourBits) {
    struct statvfs fs;
    ASSERT_EQ(statvfs(".", &fs), 0);
    int64_t measured = run_files().freespace();
    // Both factors are widened before they are multiplied, so the product cannot be cut to a
    // narrower type.
    int64_t expected = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    EXPECT_GE(measured, 0);
    // Other processes write meanwhile; the figure is the same within a margin.
    EXPECT_LE(std::llabs(measured - expected), int64_t{64} << 20);
    // The seam stands in for the file system with 5 TiB, a figure far beyond 32 bits that must
    // come through whole on a disk of whatever size.
    run_files().test_seams().freespace = [] { return int64_t{5} << 40; };
    EXPECT_EQ(run_files().freespace(), int64_t{5} << 40);
}

} // namespace
