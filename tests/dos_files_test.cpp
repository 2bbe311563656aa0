// File I/O by DOS name, stamps, and the failure seam of every service.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

#include "dos_fixture.h"
#include "sample/service_faults.h"

namespace {

using dos_files = dos_tree;

// The names as the host file system spells them, which is what the tests on spelling compare.
// Subdirectories are listed by name but not entered, and being a set the result does not depend on
// directory order.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The mask keeps the set-user-ID, set-group-ID and sticky bits beside the nine permission bits. A
// file that cannot be examined gives 0, the same as one with no permissions.
mode_t mode_of(const std::string& native) {
    struct stat st;
    return stat(native.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(dos_files, CreateKeepsTheProgramsSpellingOrTheExistingOne) {
    make_file("HOST.exe", "old contents");
    // Fixes the mask so that the mode checked below is 0644 whatever the caller's environment has.
    // It is put back before the first ASSERT, which could otherwise leave the test with the mask
    // still changed.
    mode_t old_mask = umask(022);
    int fd = run_files().create("NewFile.Dat");
    umask(old_mask);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(run_files().write(fd, "new", 3), 3);
    EXPECT_EQ(run_files().close(fd), 0);
    EXPECT_EQ(mode_of(at("NewFile.Dat")), 0644u);

    fd = run_files().create("host.EXE"); // truncates the existing file under its own name
    ASSERT_GE(fd, 0);
    EXPECT_EQ(run_files().write(fd, "ab", 2), 2);
    EXPECT_EQ(run_files().close(fd), 0);
    // A create that missed the existing file would show here as a third name, "host.EXE".
    EXPECT_EQ(listing(at("")), (std::set<std::string>{"HOST.exe", "NewFile.Dat"}));
    // Two bytes and nothing of "old contents" after them, so the file was truncated.
    EXPECT_EQ(read_text(at("HOST.exe")), "ab");
}

TEST_F(dos_files, OpenForWritingDoesNotTruncate) {
    make_file("data.bin", "0123456789");
    int fd = run_files().open_write("DATA.BIN");
    ASSERT_GE(fd, 0);
    // seek returns the new position, counted from the start of the file. The two bytes then
    // replace "45", and the end stays at 10.
    EXPECT_EQ(run_files().seek(fd, 4, SEEK_SET), 4);
    EXPECT_EQ(run_files().write(fd, "xy", 2), 2);
    EXPECT_EQ(run_files().seek(fd, 0, SEEK_END), 10);
    char byte;
    EXPECT_EQ(run_files().read(fd, &byte, 1), -1); // write only
    EXPECT_EQ(run_files().close(fd), 0);
    EXPECT_EQ(read_text(at("data.bin")), "0123xy6789");
    // Opening for writing needs an existing file; the failed attempt must not leave an empty one
    // behind.
    EXPECT_EQ(run_files().open_write("absent.bin"), -1);
    EXPECT_FALSE(file_exists(at("absent.bin")));
}

TEST_F(dos_files, ReadSeekAndCloseReportFailures) {
    make_file("Data.Bin", "0123456789");
    int fd = run_files().open_read("data.bin");
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    // Four bytes before the end of a ten-byte file is position 6, so the read of 16 that follows
    // gets the 4 bytes left.
    EXPECT_EQ(run_files().seek(fd, -4, SEEK_END), 6);
    EXPECT_EQ(run_files().read(fd, buffer, 16), 4);
    // The buffer was zeroed at the start, which supplies the terminator that the read itself does
    // not write.
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(run_files().read(fd, buffer, 16), 0); // the end of the file
    EXPECT_EQ(run_files().seek(fd, -1, SEEK_SET), -1);
    EXPECT_EQ(run_files().write(fd, "x", 1), -1); // read only
    EXPECT_EQ(run_files().close(fd), 0);
    // The descriptor is closed by now, and no file is opened before the next two calls, so its
    // number cannot have been given to another file and they must fail too.
    EXPECT_EQ(run_files().close(fd), -1);
    EXPECT_EQ(run_files().read(fd, buffer, 1), -1);
    EXPECT_EQ(run_files().seek(fd, 0, SEEK_SET), -1);
    EXPECT_EQ(run_files().open_read("nothing.bin"), -1);
    make_dir("Folder");
    EXPECT_EQ(run_files().open_read("FOLDER"), -1); // a directory is not a file to read
    EXPECT_EQ(run_files().open_write("FOLDER"), -1);
    EXPECT_EQ(run_files().create("FOLDER"), -1);
    EXPECT_EQ(run_files().open_read("NoDir\\data.bin"), -1);
}

TEST_F(dos_files, RenameReplacesTheTargetUnderItsOwnSpelling) {
    make_file("a.tmp", "new");
    make_file("target.TXT", "old");
    // Both names differ in case from those on disk. The old target is replaced, yet its own
    // spelling "target.TXT" stays.
    EXPECT_EQ(run_files().rename("A.TMP", "TARGET.txt"), 0);
    EXPECT_EQ(listing(at("")), (std::set<std::string>{"target.TXT"}));
    EXPECT_EQ(read_text(at("target.TXT")), "new");
    // No file has this name in any case, so the spelling passed in is the one that appears on
    // disk.
    EXPECT_EQ(run_files().rename("target.txt", "Fresh.Name"), 0);
    EXPECT_EQ(listing(at("")), (std::set<std::string>{"Fresh.Name"}));
    EXPECT_NE(run_files().rename("gone.txt", "x.txt"), 0);
    EXPECT_EQ(run_files().unlink("FRESH.NAME"), 0);
    EXPECT_TRUE(listing(at("")).empty());
    EXPECT_NE(run_files().unlink("FRESH.NAME"), 0);
}

TEST_F(dos_files, PermissionBitsCopyBetweenOpenFiles) {
    make_file("from.exe");
    make_file("to.bak");
    // The set-user-ID bit is included so that a copy of just the nine permission bits would be
    // noticed; the target starts from a different mode.
    ASSERT_EQ(chmod(at("from.exe").c_str(), 04751), 0);
    ASSERT_EQ(chmod(at("to.bak").c_str(), 0600), 0);
    int from = run_files().open_read("FROM.EXE");
    int to = run_files().open_write("TO.BAK");
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    EXPECT_EQ(run_files().copy_permissions(from, to), 0);
    run_files().close(from);
    run_files().close(to);
    EXPECT_EQ(mode_of(at("to.bak")), 04751u);
}

TEST_F(dos_files, StampSurvivesAWriteToTheNanosecond) {
    make_file("VUDIDU.EXE", "0123456789");
    // A FAT stamp counts in steps of two seconds, so the odd second and the nanoseconds could not
    // come back from its date and time fields. They have to travel in the stamp's `mtime`.
    const timespec atime{1234567890, 987654321}, mtime{1300000001, 123456789};
    timespec times[2] = {atime, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, at("VUDIDU.EXE").c_str(), times, 0), 0);

    int fd = run_files().open_write("vudidu.exe");
    ASSERT_GE(fd, 0);
    dos_ftime stamp;
    ASSERT_EQ(run_files().getftime(fd, &stamp), 0);
    EXPECT_EQ(stamp.mtime.tv_nsec, mtime.tv_nsec);
    uint16_t date, time;
    dos_pack_time(mtime.tv_sec, &date, &time);
    EXPECT_EQ(stamp.date, date);
    EXPECT_EQ(stamp.time, time);
    // The write moves the modification time to the present, so setftime has something to undo. It
    // must come after the write, or the write would replace the time again.
    EXPECT_EQ(run_files().write(fd, "abc", 3), 3);
    ASSERT_EQ(run_files().setftime(fd, &stamp), 0);
    ASSERT_EQ(run_files().close(fd), 0);

    struct stat st;
    ASSERT_EQ(stat(at("VUDIDU.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
    // The access time is expected back as well, though the test itself never touches it in the
    // stamp.
    EXPECT_EQ(st.st_atim.tv_sec, atime.tv_sec);
    EXPECT_EQ(st.st_atim.tv_nsec, atime.tv_nsec);
    EXPECT_EQ(read_text(at("VUDIDU.EXE")), "abc3456789");
}

TEST_F(dos_files, ChangedFatFieldsSetTheModificationTime) {
    make_file("f.bin");
    int fd = run_files().open_write("f.bin");
    ASSERT_GE(fd, 0);
    dos_ftime stamp;
    ASSERT_EQ(run_files().getftime(fd, &stamp), 0);
    // 30 June 2005, as 25 * 512 + 6 * 32 + 30 = 13022. The time below is 08:09:10, its seconds
    // stored halved as 5. `mtime` still holds the old time, so setftime must notice that the
    // fields no longer agree with it and go by the fields.
    stamp.date = (2005 - 1980) * 512 + 6 * 32 + 30;
    stamp.time = 8 * 2048 + 9 * 32 + 5;
    ASSERT_EQ(run_files().setftime(fd, &stamp), 0);
    run_files().close(fd);
    dos_dirent entry;
    // Read back through a directory search, not through the stamp that was just set.
    ASSERT_EQ(run_files().findfirst("F.BIN", &entry), 0);
    EXPECT_EQ(entry.date, stamp.date);
    EXPECT_EQ(entry.time, stamp.time);
}

time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = year - 1900, parts.tm_mon = month - 1, parts.tm_mday = day;
    // A tm_isdst of -1 leaves it to mktime to find out whether summer time applied on that date; a
    // fixed 0 would shift summer dates by an hour where it did.
    parts.tm_hour = hour, parts.tm_min = minute, parts.tm_sec = second, parts.tm_isdst = -1;
    return mktime(&parts);
}

// Day in the low five bits, month in the next four, years since 1980 in the top seven. 14 May 1993
// is 13 * 512 + 5 * 32 + 14 = 6830; the last year that fits is 1980 + 127 = 2107.
constexpr uint16_t fat_date(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
}
// Seconds are halved to fit five bits, so 15:22:06 and 15:22:07 both give 15 * 2048 + 22 * 32 + 3
// = 31427.
constexpr uint16_t fat_time(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

TEST(dos_stamps, PackingClampsAndHalvesSeconds) {
    struct row {
        time_t when;
        uint16_t date, time;
        const char* what;
    };
    // Times before 1980 become its first moment, and times after 2107 the last stamp there is,
    // 23:59:58 on 31 December. The final row lies so far ahead that its year does not fit the int
    // of a std::tm, so the conversion to local time fails and the clamp must still hold.
    const row rows[] = {
        {local_time(1993, 5, 14, 15, 22, 7), fat_date(1993, 5, 14), fat_time(15, 22, 6), "odd"},
        {local_time(2024, 2, 29, 23, 59, 58), fat_date(2024, 2, 29), fat_time(23, 59, 58), "leap"},
        {local_time(1980, 1, 1, 0, 0, 0), fat_date(1980, 1, 1), 0, "first"},
        {local_time(1979, 12, 31, 23, 59, 59), fat_date(1980, 1, 1), 0, "1979"},
        {0, fat_date(1980, 1, 1), 0, "epoch"},
        {-100000000000LL, fat_date(1980, 1, 1), 0, "far past"},
        {local_time(2107, 12, 31, 23, 59, 59), fat_date(2107, 12, 31), fat_time(23, 59, 58),
         "last"},
        {local_time(2108, 1, 1, 0, 0, 0), fat_date(2107, 12, 31), fat_time(23, 59, 58), "2108"},
        {time_t{1} << 60, fat_date(2107, 12, 31), fat_time(23, 59, 58), "beyond the C library"},
    };
    for (const row& r : rows) {
        // Not 0, because several rows expect a time of 0 and would pass even if nothing had been
        // stored.
        uint16_t date = 1, time = 1;
        dos_pack_time(r.when, &date, &time);
        EXPECT_EQ(date, r.date) << r.what;
        EXPECT_EQ(time, r.time) << r.what;
        // And back: every stamp stands for the one local time it was packed from.
        uint16_t again_date = 0, again_time = 0;
        // Stamps are compared and not times: a clamped or odd-second time cannot come back as it
        // was, but its stamp must.
        dos_pack_time(dos_unpack_time(date, time), &again_date, &again_time);
        EXPECT_EQ(again_date, date) << r.what;
        EXPECT_EQ(again_time, time) << r.what;
    }
    EXPECT_EQ(dos_unpack_time(fat_date(1993, 5, 14), fat_time(15, 22, 6)),
              local_time(1993, 5, 14, 15, 22, 6));
}

// Each service, made to fail by name: it reports failure and changes nothing.
// `dir` is the scratch directory, which holds Host.Exe and Sub (mounted as D:).
struct seam_case {
    // Must equal what service_name() gives: it selects the service that fails, and it also becomes
    // the name of the test.
    const char* service;
    std::function<void(const std::string& dir)> check;
};

const seam_case seam_cases[] = {
    {"findfirst",
     [](const std::string&) {
         dos_dirent entry;
         EXPECT_EQ(run_files().findfirst("HOST.EXE", &entry), -1);
     }},
    {"searchpath",
     [](const std::string&) {
         std::string full;
         EXPECT_EQ(run_files().searchpath("HOST.EXE", full), -1);
     }},
    {"setdisk",
     [](const std::string& dir) {
         // Drives count from 0 for A, so 3 is D, which is mounted and would otherwise be selected.
         // The drive stays 2, C, and the working directory stays put.
         run_files().setdisk(3);
         EXPECT_EQ(run_files().getdisk(), 2);
         EXPECT_EQ(cwd(), dir);
     }},
    {"getcurdir",
     [](const std::string&) {
         // Filled beforehand to show that a failing call leaves the caller's string alone.
         std::string text = "kept";
         EXPECT_EQ(run_files().getcurdir(0, text), -1);
         EXPECT_EQ(text, "kept");
     }},
    {"chdir",
     [](const std::string& dir) {
         // Once by a relative name and once by a path on another drive; both must fail before the
         // directory changes.
         EXPECT_EQ(run_files().chdir("SUB"), -1);
         EXPECT_EQ(run_files().chdir("D:\\"), -1);
         EXPECT_EQ(cwd(), dir);
     }},
    {"freespace",
     [](const std::string&) {
         // Supplies a plausible 1 TiB of free space, so that the -1 can come only from the failure
         // asked for, which has to take precedence over this seam.
         run_files().test_seams().freespace = [] { return int64_t{1} << 40; };
         EXPECT_EQ(run_files().freespace(), -1);
     }},
    {"open_read", [](const std::string&) { EXPECT_EQ(run_files().open_read("HOST.EXE"), -1); }},
    {"open_write", [](const std::string&) { EXPECT_EQ(run_files().open_write("HOST.EXE"), -1); }},
    {"create",
     [](const std::string& dir) {
         // Once for a file that exists and once for a new one: the failure must come before the
         // first is truncated or the second made.
         EXPECT_EQ(run_files().create("HOST.EXE"), -1);
         EXPECT_EQ(run_files().create("NEW.BAK"), -1);
         EXPECT_EQ(read_text(dir + "/Host.Exe"), "0123456789");
         EXPECT_FALSE(file_exists(dir + "/NEW.BAK"));
     }},
    {"seek",
     [](const std::string&) {
         int fd = run_files().open_read("HOST.EXE");
         EXPECT_EQ(run_files().seek(fd, 4, SEEK_SET), -1);
         // Asks the system directly, past the services, where the descriptor stands: the failed
         // seek must not have moved it.
         EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
         run_files().close(fd);
     }},
    {"read",
     [](const std::string&) {
         int fd = run_files().open_read("HOST.EXE");
         char buffer[4];
         EXPECT_EQ(run_files().read(fd, buffer, 4), -1);
         EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
         run_files().close(fd);
     }},
    {"write",
     [](const std::string& dir) {
         int fd = run_files().open_write("HOST.EXE");
         EXPECT_EQ(run_files().write(fd, "ab", 2), -1);
         run_files().close(fd);
         EXPECT_EQ(read_text(dir + "/Host.Exe"), "0123456789");
     }},
    {"close",
     [](const std::string&) {
         int fd = run_files().open_read("HOST.EXE");
         EXPECT_EQ(run_files().close(fd), -1);
         // fcntl fails on a descriptor that is no longer open, so although close reported failure,
         // the descriptor was released.
         EXPECT_EQ(fcntl(fd, F_GETFD), -1); // closed all the same
     }},
    {"getftime",
     [](const std::string&) {
         int fd = run_files().open_read("HOST.EXE");
         dos_ftime stamp;
         EXPECT_EQ(run_files().getftime(fd, &stamp), -1);
         run_files().close(fd);
     }},
    {"setftime",
     [](const std::string& dir) {
         timespec before = mtime_of(dir + "/Host.Exe");
         int fd = run_files().open_write("HOST.EXE");
         dos_ftime stamp;
         // A time in 2001, far from that of the file just made, so a stamp set in spite of the
         // failure would show. The date and time fields are packed from it so that the parts of
         // the stamp agree.
         stamp.mtime = {1000000000, 0};
         dos_pack_time(stamp.mtime.tv_sec, &stamp.date, &stamp.time);
         EXPECT_EQ(run_files().setftime(fd, &stamp), -1);
         run_files().close(fd);
         timespec after = mtime_of(dir + "/Host.Exe");
         EXPECT_EQ(after.tv_sec, before.tv_sec);
         EXPECT_EQ(after.tv_nsec, before.tv_nsec);
     }},
    {"copy_permissions",
     [](const std::string& dir) {
         ASSERT_EQ(chmod((dir + "/Host.Exe").c_str(), 0600), 0);
         ASSERT_EQ(chmod((dir + "/Other.Exe").c_str(), 0755), 0);
         int from = run_files().open_read("OTHER.EXE");
         int to = run_files().open_write("HOST.EXE");
         EXPECT_EQ(run_files().copy_permissions(from, to), -1);
         run_files().close(from);
         run_files().close(to);
         EXPECT_EQ(mode_of(dir + "/Host.Exe"), 0600u);
     }},
    {"unlink",
     [](const std::string& dir) {
         EXPECT_EQ(run_files().unlink("HOST.EXE"), -1);
         EXPECT_TRUE(file_exists(dir + "/Host.Exe"));
     }},
    {"rename",
     [](const std::string& dir) {
         EXPECT_EQ(run_files().rename("HOST.EXE", "OTHER.EXE"), -1);
         EXPECT_EQ(read_text(dir + "/Host.Exe"), "0123456789");
         EXPECT_EQ(read_text(dir + "/Other.Exe"), "other");
     }},
};

class dos_seam : public dos_tree, public ::testing::WithParamInterface<seam_case> {};

TEST_P(dos_seam, FailsByItsOwnNameAndChangesNothing) {
    make_file("Host.Exe", "0123456789");
    make_file("Other.Exe", "other");
    make_dir("Sub");
    // Mounted before the failure hook is set, so preparing the tree cannot fail by it, nor add to
    // the list of services asked.
    mount("D=Sub");
    const seam_case& c = GetParam();
    std::vector<std::string> asked;
    // Called with the service about to run; true makes it fail. It holds references to `asked` and
    // `c`, so it must not outlive this test, and fresh_files() below drops it while both still
    // exist.
    run_files().test_seams().fail = [&](dos_service service) {
        asked.emplace_back(service_name(service));
        return std::strcmp(service_name(service), c.service) == 0;
    };
    c.check(at(""));
    // Otherwise a case could pass because its call failed for some other reason without the
    // service ever being asked.
    EXPECT_NE(std::find(asked.begin(), asked.end(), c.service), asked.end());
    fresh_files();
    EXPECT_FALSE(run_files().test_seams().fail) << "fresh services have no seams";
}

// The service name becomes part of the test's name, so names in the table must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(services, dos_seam, ::testing::ValuesIn(seam_cases),
                         [](const auto& test) { return std::string(test.param.service); });

TEST(dos_seam_names, EveryServiceIsFoundByItsNameAndAMisspeltNameFailsAtOnce) {
    for (int i = 0; i < dos_service_count; ++i) {
        const auto service = static_cast<dos_service>(i);
        dos_service found;
        // ASSERT, because `found` has no value to compare unless the name was found.
        ASSERT_TRUE(service_named(service_name(service), &found)) << service_name(service);
        EXPECT_EQ(found, service);
    }
    service_faults faults(run_files());
    EXPECT_THROW(faults.at("opne_write"), std::invalid_argument);
    // Names are matched with regard to case, and after() checks its argument just as at() does.
    EXPECT_THROW(faults.at("write").after("Write"), std::invalid_argument);
    EXPECT_THROW((void)faults.count("fsyncdir"), std::invalid_argument);
    faults.at(dos_service::fsync).fail();
    // The descriptor is not an open file; what matters is that the call is counted. Both counts
    // below must give 1, whether the service is named by its enumerator or by its text.
    EXPECT_EQ(run_files().fsync(-1), -1);
    EXPECT_EQ(faults.count(dos_service::fsync), 1);
    EXPECT_EQ(faults.count("fsync"), 1);
}

} // namespace
