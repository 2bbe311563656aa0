// What holds a write together: the order of its flushes, the check that the
// host is still the file whose table was found, the lock against a second
// writer, the private and whole backup, ending signals, 64-bit offsets, and
// names that cannot make the round trip through their DOS form.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/schemes.h"
#include "dos/ending_signals.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"
#include "support/signal_count.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

// Compared word for word with the note of the last outcome, so the two spaces after the first
// sentence and the closing newline count.
const char* const changed_note =
    "VUDIDU.EXE has changed since it was read.  Nothing was written.\n";

// Each test starts from a freshly written sample host in the scratch directory, with known colours
// in cols() to write into it. The tests judge a write from outside: by its result and note, by the
// bytes and names left on the disk, and by the service calls that service_faults recorded or made
// to fail.
class host_transaction : public program_test {
  protected:
    sample_host host;
    // The host's bytes before any write. Equality with it means the file was not touched, and
    // inequality that the colours went in.
    bytes_t original;

    void SetUp() override {
        // The base goes first, since the lines below use its scratch directory and cols().
        program_test::SetUp();
        ASSERT_TRUE(write_sample_host(host_path(), host));
        original = read_file(host_path());
        region_record colours{};
        // The bytes run from 0x21 to 0x48 with no value twice, so a record written one place off
        // cannot compare equal.
        for (int i = 0; i < 40; ++i)
            colours[i] = static_cast<uint8_t>(0x21 + i);
        unpack_record(colours.data(), cols());
    }

    std::string host_path() const { return scratch.file("VUDIDU.EXE"); }
    std::string bak_path() const { return scratch.file("VUDIDU.BAK"); }
    std::string clr_path() const { return scratch.file("DOVARIZ.CLR"); }

    // The position of the nth call of `service` in the calls made, or -1.
    static long position(const std::vector<std::string>& calls, const std::string& service,
                         int nth = 1) {
        // nth drops only at a matching name, and the match that brings it to 0 is the answer. For
        // lock, fsync, rename, fsync and the second fsync, index 1 takes nth from 2 to 1 and index
        // 3 takes it to 0, so 3 is returned. Too few matches give -1.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == service && --nth == 0) return static_cast<long>(i);
        return -1;
    }
};

TEST_F(host_transaction, FlushesComeBeforeTheHostIsTouchedAndBeforeTheBackupGoes) {
    // No fault is set here. The object only records the calls, so it has to exist before the write
    // starts.
    service_faults faults(run_files());
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    const auto& calls = faults.calls();
    // In order: the lock; the backup flushed, named and its directory flushed;
    // the journal likewise; the history with the colours before the write
    // likewise; the host written and flushed, read back from the medium; the
    // journal removed and that flushed (the write is done); the backup
    // removed; the saved colours named and flushed; the history that records
    // the write named and flushed.
    const struct {
        const char* name;
        // The index in the recorded calls. The ordinals given to position() count one service over
        // the whole write: the host's fsync is the 4th because the backup, the journal and the
        // first history each had one before it. A flush added earlier in the write shifts every
        // later ordinal of that service.
        long at;
    } order[] = {
        {"the lock taken", position(calls, "lock")},
        {"the backup flushed", position(calls, "fsync")},
        {"the backup named", position(calls, "rename")},
        {"the backup's directory flushed", position(calls, "fsync_dir")},
        {"the journal flushed", position(calls, "fsync", 2)},
        {"the journal named", position(calls, "rename", 2)},
        {"the journal's directory flushed", position(calls, "fsync_dir", 2)},
        {"the history before the write flushed", position(calls, "fsync", 3)},
        {"that history named", position(calls, "rename", 3)},
        {"that history's directory flushed", position(calls, "fsync_dir", 3)},
        {"the host opened for writing", position(calls, "open_write")},
        {"the host flushed", position(calls, "fsync", 4)},
        {"the host read back from the medium", position(calls, "drop_cache")},
        {"the journal removed", position(calls, "unlink")},
        {"the journal's removal flushed", position(calls, "fsync_dir", 4)},
        {"the backup removed", position(calls, "unlink", 2)},
        {"the saved colours named", position(calls, "rename", 4)},
        {"the saved colours' directory flushed", position(calls, "fsync_dir", 5)},
        {"the history of the write named", position(calls, "rename", 5)},
        {"its directory flushed", position(calls, "fsync_dir", 6)},
    };
    for (size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i].name);
        // A call that never came has position -1, which would pass as earlier than anything in the
        // next comparison. Stopping here keeps a missing step from looking like a well-ordered
        // one.
        ASSERT_GE(order[i].at, 0);
        if (i > 0) {
            // Only the relative order is fixed, so other calls may lie between two neighbours of
            // the table.
            EXPECT_LT(order[i - 1].at, order[i].at) << "after " << order[i - 1].name;
        }
    }
    // Nothing is ever created by truncating whatever sits at a name.
    EXPECT_EQ(faults.count("create"), 0);
}

// Each flush and removal named by what stands on the disk when it is asked
// for: which file is being made (its temporary name is there), or which of
// the journal and the backup is still there to remove.
TEST_F(host_transaction, TheCheckpointsOfAWriteComeInTheirOrder) {
    // Declared outside the inner scope because both hooks append to it by reference and it is read
    // after they are gone.
    std::vector<std::string> checkpoints;
    {
        service_faults faults(run_files());
        // One hook has to see all six flushes of the write, which is what call(0) is for.
        faults.at(dos_service::fsync).call(0).run([&] {
            // The host is the last choice because it is written under its own name and has no
            // temporary to recognise it by.
            const char* made = file_exists(scratch.file("VUDIDU.BA~"))    ? "backup flushed"
                               : file_exists(scratch.file("DOVARIZ.JN~")) ? "journal flushed"
                               : file_exists(scratch.file("DOVARIZ.HI~")) ? "history flushed"
                               : file_exists(scratch.file("DOVARIZ.CL~")) ? "saved colours flushed"
                                                                          : "host flushed";
            checkpoints.emplace_back(made);
            // False lets the real call go on. The hook only looks, and the write must still end in
            // done.
            return false;
        });
        faults.at(dos_service::unlink).call(0).run([&] {
            // The journal has to be asked about first. At the first removal both files are still
            // there and it is the journal that goes; at the second only the backup is left.
            checkpoints.emplace_back(file_exists(scratch.file("DOVARIZ.JNL")) ? "journal removed"
                                     : file_exists(bak_path())                ? "backup removed"
                                                                              : "other removed");
            return false;
        });
        ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    }
    const std::vector<std::string> expected = {
        "backup flushed",  "journal flushed", "history flushed",       "host flushed",
        "journal removed", "backup removed",  "saved colours flushed", "history flushed",
    };
    // Comparing whole lists also catches an extra, a missing or a repeated step, which the
    // pairwise check of the test above would let through.
    EXPECT_EQ(checkpoints, expected);
}

TEST_F(host_transaction, AHostReplacedSinceItsTableWasFoundIsNotWritten) {
    struct {
        const char* what;
        // A rename puts a different file at the host's name, while a rewrite changes the contents
        // under the name. Both must be noticed. The row with the very same bytes shows that equal
        // contents are not enough when the file itself is another one.
        bool moved_in; // a new file renamed over the host; else rewritten in place
        size_t size;
        long offset;
    } cases[] = {
        {"a reinstall with the table elsewhere", true, 200000, 120000},
        {"a reinstall of the very same bytes", true, 200000, 150000},
        {"a shorter reinstall", true, 150100, 100000},
        {"rewritten in place, the table elsewhere", false, 200000, 120000},
        {"rewritten in place, longer", false, 250000, 150000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        ASSERT_TRUE(write_sample_host(host_path(), host));
        ASSERT_EQ(read_now(), host_result::done); // the editor opens: the offset is found and kept
        sample_host other;
        other.size = c.size;
        other.offset = c.offset;
        if (c.moved_in) {
            ASSERT_TRUE(write_sample_host(scratch.file("new.exe"), other));
            ASSERT_EQ(std::rename(scratch.file("new.exe").c_str(), host_path().c_str()), 0);
        } else {
            ASSERT_TRUE(write_sample_host(host_path(), other));
        }
        // Taken after the replacement, because the new file, and not the first host, is what has
        // to stay as it is.
        const bytes_t replaced = read_file(host_path());
        // The second mode runs with no new read in between. A refused write must therefore not
        // adopt the replaced file as the known one, or the next attempt would go through.
        for (write_mode mode : {write_mode::with_backup, write_mode::without_backup}) {
            EXPECT_EQ(write_now(mode), host_result::unavailable);
            EXPECT_EQ(status_of_result(host_result::unavailable), 1);
            EXPECT_STREQ(last_outcome().note, changed_note);
            EXPECT_EQ(read_file(host_path()), replaced);
            // The refusal has to come before any side file is left behind, even in the mode that
            // makes a backup.
            EXPECT_FALSE(file_exists(bak_path()));
            EXPECT_FALSE(file_exists(clr_path()));
        }
    }
}

TEST_F(host_transaction, ASecondWriterWaitsABoundedTimeThenFails) {
    // Short enough to sit through, and long enough to be told apart from an immediate refusal
    // below.
    store().lock_wait_ms = 200;
    int other = ::open(host_path().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    // An flock belongs to the open file description, not to the process. The lock taken through
    // this separate open therefore shuts out the program's own open of the host, although both are
    // in one process.
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
    // Shows that the write kept trying for the whole 200 ms and did not give up at the first
    // refusal.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_STREQ(last_outcome().note,
                 "VUDIDU.EXE is being written by another DOVARIZ.  Nothing was written.\n");
    EXPECT_EQ(read_file(host_path()), original);
    EXPECT_FALSE(file_exists(bak_path()));
    EXPECT_EQ(write_now(write_mode::restore), host_result::unavailable); // a restore likewise

    // A holder that lets go within the wait: the write goes ahead.
    store().lock_wait_ms = 5000;
    // The lock goes after about 100 ms, far inside the 5000 ms now allowed, so the write below
    // starts while it is held and has to get it by waiting.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flock(other, LOCK_UN);
    });
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::done);
    // Joined before the descriptor is closed, since the thread still uses it for the unlock.
    release.join();
    ::close(other);
}

TEST_F(host_transaction, TheBackupIsPrivateWhileMadeAndAnyLeftoverTemporaryIsRemoved) {
    // Set outright so that the mode expected of the finished backup does not depend on the umask.
    ASSERT_EQ(chmod(host_path().c_str(), 0644), 0);
    ASSERT_TRUE(write_file_bytes(scratch.file("VUDIDU.BA~"), bytes_t(7, 1)));
    ASSERT_TRUE(write_file_bytes(scratch.file("DOVARIZ.CL~"), bytes_t(7, 2)));
    service_faults faults(run_files());
    // Starts with all bits set, so the check at the end fails if the hook never ran or found no
    // temporary.
    mode_t while_made = 0777;
    // At this call the temporary still has the mode it was created with, as the host's permissions
    // are only now to be copied on to it.
    faults.at("copy_permissions").run([&] {
        struct stat st {};
        if (stat(scratch.file("VUDIDU.BA~").c_str(), &st) == 0) while_made = st.st_mode & 0777;
        return false;
    });
    // The condition passes over the removal of old leftovers. At the first unlink after the
    // permissions were copied, the backup has its final name and has not yet been removed, the one
    // moment when it can be examined whole.
    faults.at("unlink").after("copy_permissions").run([&] {
        struct stat st {};
        EXPECT_EQ(stat(bak_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "the whole copy has the host's permissions";
        EXPECT_EQ(read_file(bak_path()), original);
        return false;
    });
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    // 0077 covers the bits of group and others. A mode of 0600 leaves 0, while 0644 would leave
    // 0044.
    EXPECT_EQ(while_made & 0077, 0u) << "readable by others while being made";
    EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BA~")));
    EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.CL~")));
    // The full length shows that the 7 bytes of the leftover did not end up as the saved colours.
    EXPECT_EQ(read_file(clr_path()).size(), 161u);
}

// A link left at a temporary name goes, and nothing is written through it:
// the file it leads to stays as it was, and one it would make is not made.
TEST_F(host_transaction, ALinkLeftAtATemporaryNameIsRemovedNeverWrittenThrough) {
    ASSERT_TRUE(write_file_bytes(scratch.file("target"), bytes_t(7, 3)));
    // The link text is relative, so it is resolved from the link's own directory, the scratch
    // directory. This link leads to a file that exists; the next one leads to a name that does
    // not, which opening with O_CREAT could bring into being.
    ASSERT_EQ(symlink("target", scratch.file("VUDIDU.BA~").c_str()), 0);
    ASSERT_EQ(symlink("made-through", scratch.file("DOVARIZ.CL~").c_str()), 0);
    ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
    struct stat st {};
    // lstat looks at the link itself. A stat would follow it, and would report a dangling link as
    // absent even while it was still there.
    EXPECT_NE(lstat(scratch.file("VUDIDU.BA~").c_str(), &st), 0);
    EXPECT_NE(lstat(scratch.file("DOVARIZ.CL~").c_str(), &st), 0);
    EXPECT_FALSE(file_exists(scratch.file("made-through")));
    EXPECT_EQ(read_file(scratch.file("target")), bytes_t(7, 3));
    EXPECT_EQ(read_file(clr_path()).size(), 161u);
}

TEST_F(host_transaction, ASignalHeldAcrossACompletedWriteDoesNotMakeItAFailure) {
    for (int sig : ending_signals) {
        SCOPED_TRACE(sig);
        reset_run();
        ASSERT_TRUE(write_sample_host(host_path(), host));
        struct sigaction act {
        }, old{};
        // Counting replaces the signal's own action, so its arrival can be observed without ending
        // the test process.
        act.sa_handler = count_signal;
        sigaction(sig, &act, &old);
        signals_seen = 0;
        sess().command_line = true;
        assign_scheme(scheme_spring, cols());
        int status;
        {
            service_faults faults(run_files());
            // The signal is raised at a write that follows the opening of the host for writing,
            // with the patch under way, where being ended would do the most harm.
            faults.at("write").after("open_write").run([&] {
                raise(sig);
                return false;
            });
            testing::internal::CaptureStdout();
            status = status_of([] { write_and_end(the_program()); });
            testing::internal::GetCapturedStdout();
        }
        // The signal is pending by now, yet the status reports the finished write and not the
        // interruption.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(signals_seen, 0) << "held to the end of the program";
        EXPECT_NE(read_file(host_path()), original);
        reset_run(); // lets the held signal in
        EXPECT_EQ(signals_seen, 1);
        // Put back only after the held signal has been counted. Earlier, it would have met the old
        // action, which by default ends the process.
        sigaction(sig, &old, nullptr);
    }
}

TEST_F(host_transaction, OkayReportsWhatTheWriteDidInItsStatusAndOneLine) {
    struct {
        const char* what;
        const char* service; // "" no failure
        // The fault waits until this service has been called. An unlink failing after an unlink
        // spares the journal's removal and hits the backup's. A rename failing after open_write
        // spares those of the backup, the journal and the first history, and hits that of the
        // saved colours.
        const char* after;
        // 0 is a complete write, 1 means the host is as it was, and 2 means the host has the new
        // colours but a step after it failed.
        int status;
        bool patched;
        const char* fatal; // the line on standard output after the screen is cleared
        const char* note;  // the line on standard error
    } cases[] = {
        {"all done", "", "", 0, true, "VUDIDU.EXE: Color1 written (Spring).\n", ""},
        {"lock refused", "lock", "", 1, false, "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n",
         "Cannot lock VUDIDU.EXE.  Nothing was written.\n"
         "dovariz: Locking VUDIDU.EXE failed: Input/output error.\n"},
        {"stamp not set back", "setftime", "open_write", 1, false,
         "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n",
         "The date of VUDIDU.EXE could not be set back, so the write was undone; VUDIDU.EXE is "
         "as it was.\n"
         "dovariz: Setting the date of VUDIDU.EXE failed: Input/output error.\n"},
        {"backup not deleted", "unlink", "unlink", 2, true,
         "VUDIDU.EXE: Color1 written (Spring).\n",
         "VUDIDU.EXE was written, but VUDIDU.BAK could not be deleted.\n"
         "dovariz: Removing VUDIDU.BAK failed: Input/output error.\n"},
        {"saved colours not renamed", "rename", "open_write", 2, true,
         "VUDIDU.EXE: Color1 written (Spring).\n",
         "VUDIDU.EXE was written, but DOVARIZ.CLR could not be saved.\n"
         "dovariz: Renaming DOVARIZ.CL~ to DOVARIZ.CLR failed: Input/output error.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        // The row in which the backup cannot be deleted leaves one behind, which must not be there
        // when the next row starts.
        std::remove(bak_path().c_str());
        ASSERT_TRUE(write_sample_host(host_path(), host));
        sess().command_line = true;
        assign_scheme(scheme_spring, cols());
        int status;
        std::string out, err;
        {
            service_faults faults(run_files());
            if (*c.service) faults.at(c.service).after(c.after).fail();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            status = status_of([] { write_and_end(the_program()); });
            out = testing::internal::GetCapturedStdout();
            err = testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(status, c.status);
        // Groups as (bytes differ) == patched, so a row that must leave the host alone fails on
        // any change, including a write that was not undone.
        EXPECT_EQ(read_file(host_path()) != original, c.patched);
        // The progress line comes first in every row, even when the lock is refused.
        EXPECT_EQ(out, std::string("Writing changes to VUDIDU.EXE.  Please wait...\n") + c.fatal);
        // The whole of standard error is compared, so the successful row must say nothing there.
        EXPECT_EQ(err, c.note);
    }
}

TEST_F(host_transaction, OffsetsAbove4GiBNeverWrap) {
    // Sparse files: the filler reads as zeros, the table is near the end. The
    // largest host is 4 GiB - 1 bytes, on 32-bit systems as on 64-bit ones.
    struct {
        const char* what;
        // 64 bits wide because long may have only 32. 3 GiB + 150000 is 3221375472, already past
        // the largest signed 32-bit value, and 4 GiB - 1 is the largest unsigned one.
        int64_t size;
        int64_t table;
        bool usable;
    } cases[] = {
        {"a host past 2 GiB", (3LL << 30) + 200000, (3LL << 30) + 150000, true},
        {"a host of 4 GiB - 1", (4LL << 30) - 1, (4LL << 30) - 50001, true},
        {"a host of 4 GiB", 4LL << 30, (4LL << 30) - 50000, false},
        {"a host past 4 GiB", (4LL << 30) + 200000, (4LL << 30) + 150000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        std::remove(host_path().c_str());
        int fd = ::open(host_path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Growing the empty file this way sets its size without writing gigabytes of data.
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        std::vector<uint8_t> table(200);
        place_sample_table(table, 0, sample_host::default_regions(), 4);
        ASSERT_EQ(pwrite(fd, table.data(), table.size(), c.table), 200);
        ::close(fd);
        ASSERT_TRUE(set_file_local_time(host_path(), 1993, 5, 14, 15, 22, 0));

        EXPECT_EQ(write_now(write_mode::without_backup),
                  c.usable ? host_result::done : host_result::unavailable);
        fd = ::open(host_path().c_str(), O_RDONLY);
        uint8_t written[40], wrapped[40];
        // The record under test starts 80 bytes into the table and is 40 bytes long.
        ASSERT_EQ(pread(fd, written, 40, c.table + 80), 40);
        // Keeps the low 32 bits, the place a truncated offset would hit. For the last row, 4 GiB +
        // 150000 + 80 becomes 150080, far from the table.
        ASSERT_EQ(pread(fd, wrapped, 40, (c.table + 80) & 0xFFFFFFFF), 40);
        struct stat st {};
        fstat(fd, &st);
        ::close(fd);
        // A stray write past the end would have made the file longer.
        EXPECT_EQ(st.st_size, c.size);
        uint8_t record[40];
        pack_record(cols(), record);
        // Holds in both directions: a usable host must contain the packed colours, and a refused
        // one must not.
        EXPECT_EQ(std::memcmp(written, record, 40) == 0, c.usable);
        // Only an offset past 32 bits has a separate wrapped place. In the other rows both reads
        // cover the same bytes, which may rightly hold the record.
        if ((c.table + 80) >> 32) {
            EXPECT_TRUE(std::all_of(wrapped, wrapped + 40, [](uint8_t b) { return b == 0; }))
                << "a byte written at a wrapped offset";
        }
        std::remove(host_path().c_str());
    }
}

TEST_F(host_transaction, ADirectoryWhoseNameHoldsABackslashIsNoPlaceOfTheHost) {
    // "a\b" holds the host along PATH; "a/b" holds a decoy that the DOS form
    // of the first name, C:\...\A\B\VUDIDU.EXE, would lead to.
    std::remove(host_path().c_str());
    // A single directory with a backslash in its name, which POSIX allows. The next line makes two
    // nested ones.
    fs::create_directories(scratch.file("a\\b"));
    fs::create_directories(scratch.file("a/b"));
    fs::create_directories(scratch.file("good"));
    // All three hosts get the same bytes as the one of SetUp, so the one snapshot serves to check
    // each of them.
    ASSERT_TRUE(write_sample_host(scratch.file("a\\b/VUDIDU.EXE"), host));
    ASSERT_TRUE(write_sample_host(scratch.file("a/b/VUDIDU.EXE"), host));
    ASSERT_TRUE(write_sample_host(scratch.file("good/VUDIDU.EXE"), host));
    setenv("PATH", scratch.file("a\\b").c_str(), 1);
    // The only place along PATH has to be refused outright, since turning its name into the DOS
    // form and back would arrive at the decoy.
    EXPECT_EQ(find_now(), host_result::unavailable);
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
    EXPECT_EQ(read_file(scratch.file("a/b/VUDIDU.EXE")), original) << "the decoy was written";
    EXPECT_EQ(read_file(scratch.file("a\\b/VUDIDU.EXE")), original);

    reset_run();
    // With a usable directory behind it, the unusable one is passed over and the search goes on,
    // so the host in the second place is the one written.
    setenv("PATH", (scratch.file("a\\b") + ":" + scratch.file("good")).c_str(), 1);
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::done);
    EXPECT_NE(read_file(scratch.file("good/VUDIDU.EXE")), original);
    EXPECT_EQ(read_file(scratch.file("a/b/VUDIDU.EXE")), original);
}

} // namespace
