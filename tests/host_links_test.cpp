// The built program never writes through an entry that merely carries the
// name of one of its own files: links (symbolic or hard, dangling or not) and
// directories at VUDIDU.BAK, DOVARIZ.CLR or their temporary names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "colour/schemes.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/run_in_dir.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

// Everything about a directory's entries that a stray write could change.
struct entry_state {
    bool link = false;
    // Empty unless the entry is a link. The bytes and the time are filled in only for other
    // entries, so two links compare by target and mode.
    std::string target;
    bytes_t bytes;
    mode_t mode = 0;
    timespec mtime{};
    bool operator==(const entry_state& o) const {
        return link == o.link && target == o.target && bytes == o.bytes && mode == o.mode &&
               same_time(mtime, o.mtime);
    }
};
// Keyed by name, so the order of the directory walk does not matter, and an entry added or removed
// makes two snapshots differ. Subdirectories are not entered.
std::map<std::string, entry_state> snapshot(const std::string& dir) {
    std::map<std::string, entry_state> entries;
    for (const auto& e : fs::directory_iterator(dir)) {
        entry_state s;
        struct stat st {};
        // lstat describes a link itself; stat would follow it and fail on a dangling one.
        lstat(e.path().c_str(), &st);
        s.link = S_ISLNK(st.st_mode);
        s.mode = st.st_mode;
        if (s.link) {
            s.target = fs::read_symlink(e.path()).string();
        } else {
            s.bytes = read_file(e.path().string());
            s.mtime = st.st_mtim;
        }
        entries[e.path().filename().string()] = s;
    }
    return entries;
}

// A failing case is traced by its position here, from 0 for symlink_outside to 5 for directory.
enum class entry_kind {
    symlink_outside,
    dangling,
    symlink_host,
    hard_link_host,
    hard_link_outside,
    directory
};

struct link_case {
    const char* name;
    entry_kind kind;
};

// Two sibling directories under scratch: qm, where the program runs beside its host, and outside,
// whose contents must survive. SetUp only names them, so a test calls fresh_tree before place.
class host_links : public program_test {
  protected:
    std::string qm, outside;
    bytes_t original, patched;

    void SetUp() override {
        program_test::SetUp();
        struct stat st {};
        if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built";
        qm = scratch.file("qm");
        outside = scratch.file("outside");
        sample_host host;
        bytes_t bytes = sample_host_bytes(host);
        original = bytes;
        auto spring = scheme_record(scheme_spring);
        // Records are 40 bytes long, so 80 skips two and the third one is replaced. The rest of
        // patched equals original, and comparing whole files also catches a stray byte elsewhere.
        std::memcpy(&bytes[host.offset + 80], spring.data(), 40);
        patched = bytes;
    }

    void fresh_tree() {
        // Removes links without touching their targets, and accepts a directory that does not
        // exist yet, as on the first call.
        fs::remove_all(qm);
        fs::remove_all(outside);
        fs::create_directories(qm);
        fs::create_directories(outside);
        ASSERT_TRUE(write_sample_host(qm + "/VUDIDU.EXE", sample_host{}));
        ASSERT_TRUE(write_file_bytes(outside + "/victim", bytes_t(500, 0x5A)));
        // Set explicitly so that the umask has no say in the mode the snapshots compare.
        ASSERT_EQ(chmod((outside + "/victim").c_str(), 0640), 0);
    }

    void place(const std::string& name, entry_kind kind) {
        const std::string at = qm + "/" + name;
        switch (kind) {
        case entry_kind::symlink_outside:
            // A relative target is resolved from the link's own directory, qm, not from the test's
            // current directory.
            ASSERT_EQ(symlink("../outside/victim", at.c_str()), 0);
            break;
        case entry_kind::dangling:
            // Opening this name to create a file would make outside/new, which the test looks for
            // afterwards.
            ASSERT_EQ(symlink("../outside/new", at.c_str()), 0);
            break;
        case entry_kind::symlink_host:
            ASSERT_EQ(symlink("VUDIDU.EXE", at.c_str()), 0);
            break;
        case entry_kind::hard_link_host:
            // A second name for the same file: writing in place would change the host, while
            // replacing or removing the name would not.
            ASSERT_EQ(link((qm + "/VUDIDU.EXE").c_str(), at.c_str()), 0);
            break;
        case entry_kind::hard_link_outside:
            ASSERT_EQ(link((outside + "/victim").c_str(), at.c_str()), 0);
            break;
        case entry_kind::directory:
            fs::create_directory(at);
            break;
        }
    }
};

TEST_F(host_links, NoEntryAtTheProgramsOwnNamesIsWrittenThrough) {
    const char* names[] = {"VUDIDU.BAK",  "DOVARIZ.CLR", "VUDIDU.BA~",
                           "DOVARIZ.CL~", "DOVARIZ.HI~", "vudidu.bak"};
    const entry_kind kinds[] = {entry_kind::symlink_outside,   entry_kind::dangling,
                                entry_kind::symlink_host,      entry_kind::hard_link_host,
                                entry_kind::hard_link_outside, entry_kind::directory};
    // Six names by six kinds make 36 runs, each in a rebuilt tree so that no run inherits
    // another's leftovers.
    for (const char* name : names) {
        for (entry_kind kind : kinds) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(static_cast<int>(kind)));
            fresh_tree();
            place(name, kind);
            // Link counts are not recorded, so the program may remove a hard link to victim
            // without causing a difference.
            const auto outside_before = snapshot(outside);
            finished_run run = run_in_dir(qm, {"spring"}, scratch.file("log"));

            EXPECT_EQ(snapshot(outside), outside_before) << "a file outside was changed";
            EXPECT_FALSE(file_exists(outside + "/new"));
            const bytes_t host = read_file(qm + "/VUDIDU.EXE");
            ASSERT_EQ(host.size(), original.size()) << "the host changed size";
            // The host must match the reported status, whichever it is; the status expected for
            // this kind is checked afterwards.
            if (run.status == 0) {
                EXPECT_EQ(host, patched);
                EXPECT_EQ(run.err, "");
            } else {
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_EQ(host, original);
                EXPECT_NE(run.err, "") << "a refusal says why";
                // The first newline must be the last character. Empty text would pass too, since
                // size() - 1 wraps round to npos, hence the check before it.
                EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "in one line";
            }
            // Only a directory is a reason to refuse.
            EXPECT_EQ(run.status, kind == entry_kind::directory ? 1 : 0) << run.err;
            if (run.status == 0) {
                // What the program leaves of its own is a regular file of its own.
                struct stat st {};
                // With lstat a symbolic link left here fails the regular file test, and a hard
                // link still shared with the host or victim shows a count of 2.
                ASSERT_EQ(lstat((qm + "/DOVARIZ.CLR").c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_nlink, 1u);
                EXPECT_EQ(read_file(qm + "/DOVARIZ.CLR").size(), 161u);
                // symlink_status does not follow links, so a dangling link still counts as
                // present.
                for (const char* gone : {"VUDIDU.BAK", "VUDIDU.BA~", "DOVARIZ.CL~", "DOVARIZ.HI~"})
                    EXPECT_FALSE(fs::exists(fs::symlink_status(qm + "/" + gone))) << gone;
            }
        }
    }
}

// A directory at the history's name is somebody else's: the write stops
// before anything changes, and the directory stays where it is.
TEST_F(host_links, ADirectoryAtTheHistorysNameStopsTheWriteAndStays) {
    fresh_tree();
    // Must come after fresh_tree, which would delete it.
    place("DOVARIZ.HIS", entry_kind::directory);
    finished_run run = run_in_dir(qm, {"spring"}, scratch.file("log"));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("A directory is in the place of DOVARIZ.HIS."), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(read_file(qm + "/VUDIDU.EXE"), original);
    EXPECT_TRUE(fs::is_directory(qm + "/DOVARIZ.HIS"));
    EXPECT_FALSE(fs::exists(qm + "/DOVARIZ.HI1"));
}

} // namespace
