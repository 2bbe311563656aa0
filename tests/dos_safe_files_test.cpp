// The file services a safe write is made of: exclusive creation that never
// follows a link, removing and replacing an entry without touching a link's
// target, flushes, the advisory lock, file identity and 64-bit offsets.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;

using dos_safe_files = dos_tree;

TEST_F(dos_safe_files, ExclusiveCreationNeverGoesThroughAnEntry) {
    make_file("target", "keep");
    make_link("target", "LINK.BAK");
    make_link("missing", "DANGLING.BAK");
    make_file("PLAIN.BAK", "old");
    make_dir("DIR.BAK");
    for (const char* name : {"LINK.BAK", "DANGLING.BAK", "PLAIN.BAK", "plain.bak", "DIR.BAK"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run_files().create_new(name, 0600), -1);
    }
    EXPECT_EQ(read_text(at("target")), "keep");
    EXPECT_FALSE(fs::exists(at("missing")));
    EXPECT_EQ(read_text(at("PLAIN.BAK")), "old");

    int fd = run_files().create_new("NEW.BAK", 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(run_files().write(fd, "abc", 3), 3);
    EXPECT_EQ(run_files().fsync(fd), 0);
    EXPECT_EQ(run_files().close(fd), 0);
    struct stat st {};
    ASSERT_EQ(stat(at("NEW.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(run_files().fsync_dir(), 0);
}

TEST_F(dos_safe_files, RemovingAndReplacingALinkLeavesItsTargetAlone) {
    make_file("target", "keep");
    make_link("target", "ONE.CLR");
    make_link("target", "TWO.CLR");
    make_file("NEW.TMP", "new");
    dos_identity entry;
    ASSERT_EQ(run_files().entry("one.clr", &entry), 0);
    EXPECT_TRUE(entry.symlink);
    EXPECT_FALSE(entry.regular);
    EXPECT_EQ(run_files().unlink("ONE.CLR"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("ONE.CLR"))));
    EXPECT_EQ(run_files().rename("NEW.TMP", "TWO.CLR"), 0);
    EXPECT_FALSE(fs::is_symlink(at("TWO.CLR")));
    EXPECT_EQ(read_text(at("TWO.CLR")), "new");
    EXPECT_EQ(read_text(at("target")), "keep");
    make_dir("DIR.CLR");
    EXPECT_EQ(run_files().unlink("DIR.CLR"), -1);
    ASSERT_EQ(run_files().entry("DIR.CLR", &entry), 0);
    EXPECT_TRUE(entry.directory);
    EXPECT_EQ(run_files().entry("NONE.CLR", &entry), -1);
}

TEST_F(dos_safe_files, IdentityTellsTheSameFileUnderAnyName) {
    make_file("HOST.EXE", "12345");
    ASSERT_EQ(link(at("HOST.EXE").c_str(), at("OTHER.EXE").c_str()), 0);
    make_file("COPY.EXE", "12345");
    int a = run_files().open_read("HOST.EXE"), b = run_files().open_read("OTHER.EXE"),
        c = run_files().open_read("COPY.EXE");
    dos_identity ia, ib, ic;
    ASSERT_EQ(run_files().identify(a, &ia), 0);
    ASSERT_EQ(run_files().identify(b, &ib), 0);
    ASSERT_EQ(run_files().identify(c, &ic), 0);
    EXPECT_TRUE(ia.same_file(ib));
    EXPECT_FALSE(ia.same_file(ic));
    EXPECT_EQ(ia.size, 5);
    EXPECT_EQ(ia.links, 2u);
    for (int fd : {a, b, c})
        run_files().close(fd);
}

TEST_F(dos_safe_files, TheLockWaitsABoundedTimeForAnotherHolder) {
    make_file("HOST.EXE", "x");
    int first = run_files().open_read("HOST.EXE"), second = run_files().open_read("HOST.EXE");
    ASSERT_EQ(run_files().lock(first, 0), 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run_files().lock(second, 100), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    run_files().close(first); // closing the holder's handle lets go
    EXPECT_EQ(run_files().lock(second, 0), 0);
    run_files().close(second);
}

TEST_F(dos_safe_files, OffsetsPast4GiBDoNotWrap) {
    int fd = ::open(at("BIG.EXE").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const int64_t size = (5LL << 30) + 7;
    ASSERT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    fd = run_files().open_read("BIG.EXE");
    EXPECT_EQ(run_files().seek(fd, 0, SEEK_END), size);
    EXPECT_EQ(run_files().seek(fd, (4LL << 30) + 1, SEEK_SET), (4LL << 30) + 1);
    run_files().close(fd);
}

} // namespace

namespace {

// What is at a name when a FIFO, a socket-like special file or a directory
// stands there: no open waits for a writer or reader, and none succeeds.
TEST_F(dos_safe_files, OnlyRegularFilesAreOpenedAndNoOpenWaits) {
    ASSERT_EQ(mkfifo(at("PIPE.EXE").c_str(), 0644), 0);
    make_dir("DIR.EXE");
    make_file("PLAIN.EXE", "abc");
    make_link("PIPE.EXE", "LINK.EXE"); // a link to the FIFO is no regular file either
    struct {
        const char* name;
        int error;
    } cases[] = {{"PIPE.EXE", dos_not_regular},
                 {"pipe.exe", dos_not_regular},
                 {"LINK.EXE", dos_not_regular},
                 {"DIR.EXE", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto open_it : {&dos_files::open_read, &dos_files::open_write}) {
            errno = 0;
            EXPECT_EQ((run_files().*open_it)(c.name), -1);
            // A FIFO without a reader refuses a writer with ENXIO before it is looked at.
            if (errno != ENXIO) {
                EXPECT_EQ(errno, c.error);
            }
        }
    }
    EXPECT_STREQ(dos_error_text(dos_not_regular), "not a regular file");
    // A regular file opened for writing takes a write that blocks as usual.
    int fd = run_files().open_write("PLAIN.EXE");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(run_files().close(fd), 0);
}

// The working directory is the truth for relative names: a name of it that
// holds "\" is taken as it is (never as two directories), and has no DOS
// form; one that cannot be read is not replaced by the root.
TEST_F(dos_safe_files, TheWorkingDirectoryIsNeverTakenForAnother) {
    make_file("q/we\\ird/HOST.EXE", "right");
    make_file("q/we/ird/HOST.EXE", "decoy");
    ASSERT_EQ(chdir(at("q/we\\ird").c_str()), 0);
    fresh_files();
    std::string native, dir = "kept";
    ASSERT_TRUE(run_files().resolve("HOST.EXE", native));
    EXPECT_EQ(native, at("q/we\\ird/HOST.EXE"));
    EXPECT_EQ(run_files().getcurdir(0, dir), -1);
    EXPECT_EQ(dir, "kept");
    dos_dirent entry;
    EXPECT_EQ(run_files().findfirst("host.exe", &entry), 0);
    EXPECT_EQ(entry.size, 5u);

    make_dir("gone");
    ASSERT_EQ(chdir(at("gone").c_str()), 0);
    ASSERT_EQ(rmdir(at("gone").c_str()), 0);
    fresh_files();
    EXPECT_EQ(run_files().getcurdir(0, dir), -1);
    EXPECT_FALSE(run_files().resolve("HOST.EXE", native));
    EXPECT_EQ(run_files().findfirst("HOST.EXE", &entry), -1);
    EXPECT_TRUE(run_files().resolve(("C:" + dos_root() + "\\q\\we\\ird\\HOST.EXE").c_str(), native))
        << "absolute names still resolve";
}

} // namespace
