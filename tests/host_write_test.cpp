// Writing a region into the host: the transaction on real files, the version
// from the file date, and every step failing in turn.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "dos/ending_signals.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/crash_media.h"
#include "support/host_file.h"
#include "support/program.h"
#include "support/signal_count.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// The fixture keeps a host on disk together with what a test needs to judge it: `original` and
// `stamp` describe the host that make_host wrote last, and patched() and spoiled() derive the two
// other outcomes from them. A test that makes a host again therefore compares with the new one.
class host_write : public program_test {
  protected:
    sample_host host;
    // The host's bytes as make_host last wrote them. Comparing the whole file with this shows a
    // stray change anywhere in it, not just in the record.
    bytes_t original;
    region_record edited{};   // what the colour variables hold, junk in the unused bytes
    region_record expected{}; // what must reach the host
    timespec stamp{};

    // The hooks are cleared before the host is made, and the colour variables are loaded last, so
    // a test can write at once without editing anything first.
    void SetUp() override {
        program_test::SetUp();
        run_files().test_seams() = {};
        make_host(host);
        // The bytes run from 0x9F down to 0x78, so no two are alike and none is zero: a shifted
        // record or a byte that was not cleared shows in the comparison.
        for (int i = 0; i < 40; ++i)
            edited[i] = static_cast<uint8_t>(0x9F - i);
        expected = edited;
        // In `edited` these four hold 0x99, 0x98, 0x81 and 0x80. The host must get zeros there, so
        // a write that copied the variables straight through would fail the comparison.
        for (int unused : {6, 7, 30, 31})
            expected[unused] = 0;
        unpack_record(edited.data(), cols());
    }
    void TearDown() override {
        // A hook may capture a test's locals by reference, as the free space one does. It has to
        // go before the base class tears down, when those locals no longer exist.
        run_files().test_seams() = {};
        program_test::TearDown();
    }

    std::string host_path() const { return scratch.file("VUDIDU.EXE"); }
    std::string bak_path() const { return scratch.file("VUDIDU.BAK"); }
    std::string clr_path() const { return scratch.file("DOVARIZ.CLR"); }

    // Writes the host with a stamp that has nanoseconds, to see it kept exactly.
    void make_host(const sample_host& h, const std::string& name = "VUDIDU.EXE") {
        const written_host made = write_host_file(scratch.file(name), h, 123456789);
        // In a helper, ASSERT returns from the helper alone. The test is marked as failed but goes
        // on, with `original` and `stamp` as they were before.
        ASSERT_TRUE(made.ok);
        original = made.bytes;
        stamp = made.stamp;
    }

    // Gives the whole file a successful write must leave: the original with one record replaced.
    // Region 2 is the default because that is the region written when a test has not called
    // edit_region. The position comes from the fixture's `host`, so a test that changes its layout
    // must change that member.
    bytes_t patched(int region = 2) const {
        bytes_t bytes = original;
        std::memcpy(&bytes[host.record_at(region)], expected.data(), record_size);
        return bytes;
    }

    // Flips a byte of the record just written, as a write that did not stick.
    bool spoil_record() { return spoil_record(host_path()); }
    // Works on region 2 alone: records start at offset + 40 * region, so offset + 80 is its first
    // byte. There 0x9F becomes 0x60. It writes through its own descriptor, outside the program's
    // file services, so no fault rule sees it. The result is false when the file cannot be opened
    // or the byte is not written.
    bool spoil_record(const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY);
        uint8_t wrong = static_cast<uint8_t>(expected[0] ^ 0xFF);
        bool ok = fd >= 0 && pwrite(fd, &wrong, 1, host.offset + 80) == 1;
        if (fd >= 0) ::close(fd);
        return ok;
    }
    // The file that spoil_record leaves after a finished write of region 2: the new record with
    // its first byte inverted. Both must keep to the same position and the same inversion.
    bytes_t spoiled() const {
        bytes_t bytes = patched();
        bytes[host.offset + 80] = static_cast<uint8_t>(expected[0] ^ 0xFF);
        return bytes;
    }
};

TEST_F(host_write, SuccessChangesOnlyTheRecordAndKeepsTheStamp) {
    for (int region = 1; region <= 4; ++region) {
        // Four regions in two modes make eight writes, each on a newly made host, so that no round
        // can pass on what the one before it left.
        for (write_mode mode : {write_mode::without_backup, write_mode::with_backup}) {
            SCOPED_TRACE("region " + std::to_string(region) + " mode " +
                         std::to_string(static_cast<int>(mode)));
            reset_host_now();
            make_host(host);
            edit_region(region);
            service_faults faults(run_files());
            bool backup_during_write = false;
            // The hook runs as the host is about to be opened for writing. That is the moment when
            // the backup must already be there, since it is gone again once the write has
            // succeeded. Returning false lets the real call go ahead.
            faults.at("open_write").run([&] {
                backup_during_write = file_exists(bak_path());
                return false;
            });
            ASSERT_EQ(write_now(mode), host_result::done);
            EXPECT_EQ(backup_during_write, mode == write_mode::with_backup);

            // The whole file is compared, so a byte changed outside the region's 40 fails as well.
            EXPECT_EQ(read_file(host_path()), patched(region));
            EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
            EXPECT_FALSE(file_exists(bak_path()));

            bytes_t saved = read_file(clr_path());
            // One byte for the region number and four records of 40 bytes: 1 + 4 * 40 = 161.
            ASSERT_EQ(saved.size(), 161u);
            EXPECT_EQ(saved[0], region);
            bytes_t now = read_file(host_path());
            // Region 1's record starts at offset + 40, so the 160 bytes after the region number
            // must equal all four records as the host holds them after the write, not before it.
            EXPECT_TRUE(std::equal(saved.begin() + 1, saved.end(), now.begin() + host.offset + 40));
        }
    }
}

TEST_F(host_write, BackupIsAnExactCopyWithStampAndPermissions) {
    // A mode other than the usual 0644, so that a backup made with default permissions would be
    // noticed.
    ASSERT_EQ(chmod(host_path().c_str(), 0640), 0);
    ASSERT_EQ(find_now(), host_result::done);
    ASSERT_EQ(backup_now(), host_result::done);
    EXPECT_EQ(read_file(bak_path()), original);
    EXPECT_TRUE(same_time(mtime_of(bak_path()), stamp));
    struct stat st {};
    ASSERT_EQ(stat(bak_path().c_str(), &st), 0);
    // st_mode also holds the file type. The mask keeps the permission bits with set-uid, set-gid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(delete_backup(run_files(), store().log));
    EXPECT_FALSE(file_exists(bak_path()));
    // The second call finds nothing to delete and must say so, rather than report success for a
    // file that is already gone.
    EXPECT_FALSE(delete_backup(run_files(), store().log));
}

TEST_F(host_write, BackupNeedsAFifthMoreThanTheHost) {
    // The limit lies between the first two rows: 240000 free bytes are enough, one byte fewer is
    // refused. The last row is the full disk.
    struct {
        int64_t free;
        host_result result;
    } cases[] = {{240000, host_result::done},
                 {239999, host_result::short_transfer},
                 {0, host_result::short_transfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        reset_host_now();
        make_host(host);
        // The first case succeeds and leaves its saved colours behind. Without this removal the
        // refused cases after it would find that file and fail their last check.
        std::remove(clr_path().c_str());
        // The hook reads the current row through a reference. That holds because the next round
        // installs a new hook before it writes, and TearDown clears the last one.
        run_files().test_seams().freespace = [&] { return c.free; };
        // No rule is set here; the object serves to count calls. Zero for both services below
        // shows that a refusal comes before the backup is created and before the host is opened
        // for writing.
        service_faults faults(run_files());
        EXPECT_EQ(write_now(write_mode::with_backup), c.result);
        if (c.result == host_result::done) continue;
        EXPECT_EQ(faults.count("create_new"), 0);
        EXPECT_EQ(faults.count("open_write"), 0);
        EXPECT_EQ(read_file(host_path()), original);
        EXPECT_FALSE(file_exists(bak_path()));
        EXPECT_FALSE(file_exists(clr_path()));
    }
}

TEST_F(host_write, VersionComesFromTheFileDate) {
    // The rows stand on both sides of each limit: up to 1 October 1989 the version is 2, from the
    // next day 3, and from 2 January 1993 it is 4. The limit days themselves belong to the older
    // version. 1 January 1980 is the earliest date a DOS file can carry.
    struct {
        int year, month, day;
        int16_t version;
    } cases[] = {{1993, 1, 1, 3},  {1993, 1, 2, 4}, {1989, 10, 1, 2},
                 {1989, 10, 2, 3}, {2024, 6, 1, 4}, {1980, 1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        reset_run();
        sample_host h;
        h.year = c.year, h.month = c.month, h.day = c.day;
        make_host(h);
        ASSERT_EQ(read_now(), host_result::done);
        EXPECT_EQ(sess().version, c.version);
        // `regions` counts from 0 while region numbers count from 1, so regions[1] is the record
        // of region 2.
        EXPECT_EQ(std::memcmp(as_read(), h.regions[1].data(), 40), 0);
    }
}

TEST_F(host_write, ReadingARegionFailsWithTheStepsCode) {
    struct {
        const char* service;
        host_result result;
    } cases[] = {{"open_read", host_result::unavailable},
                 {"seek", host_result::not_placed},
                 {"read", host_result::short_transfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        reset_host_now();
        // The table is searched before any fault is set. Otherwise the failing open, seek or read
        // would be the search's own, and the test would not reach the reading of the record.
        ASSERT_GT(offset_now(), 9);
        service_faults faults(run_files());
        faults.at(c.service).fail();
        uint8_t record[40];
        EXPECT_EQ(read_record_now(record), c.result);
    }
    // With the host gone, reading one record and the full read from the start must both give the
    // code of a failed open.
    std::remove(host_path().c_str());
    uint8_t record[40];
    EXPECT_EQ(read_record_now(record), host_result::unavailable);
    EXPECT_EQ(read_now(), host_result::unavailable);
}

enum class host_after { original, patched, spoiled };

// A row makes one call of `service` fail, counted from the call of `after`, which is not counted
// itself. Thus "rename" after "rename", 1, is the second rename of the run: the first renames the
// backup, this one the journal. Likewise "create_new" after "open_write" is the saved colours'
// file, because backup and journal are created before the host is opened for writing. A change in
// the order of the steps moves these counts.
struct fault_case {
    const char* what;
    write_mode mode;
    const char* service;
    const char* after; // "" from the start
    int nth;           // 0: every call
    host_result result;
    host_after host;
    bool backup_left;             // VUDIDU.BAK then holds the original
    // In this table 1 goes with a host that holds its original bytes, and 2 with a host that was
    // written although a later step failed.
    int status;                   // the exit status that tells the outcome
    // Members are initialised in order, so `status` is already set when this default is taken. No
    // row has status 0, so a row that leaves this out gets false. Three rows give true: there the
    // new colours were in place although the journal's removal, the backup's removal or the last
    // directory flush failed.
    bool saved_new = status == 0; // DOVARIZ.CLR holds the new colours (else the old, whole)
};

// The steps of a write, each failing in turn: the lock, the table search and
// the check that the host is the file searched, the backup (made under a
// temporary name, flushed, renamed, the directory flushed), the journal that
// names it (likewise), the record (written, stamped, flushed), the
// verification, the journal's removal that ends the write, the backup's
// removal, and the saved colours.
const fault_case fault_cases[] = {
    {"lock: host not openable", write_mode::with_backup, "open_read", "", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"lock refused", write_mode::with_backup, "lock", "", 1, host_result::unavailable,
     host_after::original, false, 1},
    {"search: seek", write_mode::with_backup, "seek", "lock", 1, host_result::not_placed,
     host_after::original, false, 1},
    {"search: identity unknown", write_mode::with_backup, "identify", "", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"check: identity unknown", write_mode::with_backup, "identify", "", 2,
     host_result::unavailable, host_after::original, false, 1},
    {"free space unknown", write_mode::with_backup, "freespace", "", 1, host_result::short_transfer,
     host_after::original, false, 1},
    {"backup: stamp unreadable", write_mode::with_backup, "getftime", "", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"backup: not creatable", write_mode::with_backup, "create_new", "", 1, host_result::not_placed,
     host_after::original, false, 1},
    {"backup: read error", write_mode::with_backup, "read", "create_new", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: read error later", write_mode::with_backup, "read", "create_new", 3,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: write error", write_mode::with_backup, "write", "create_new", 2,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: permissions", write_mode::with_backup, "copy_permissions", "", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: stamp not set", write_mode::with_backup, "setftime", "", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: not flushed", write_mode::with_backup, "fsync", "", 1, host_result::short_transfer,
     host_after::original, false, 1},
    {"backup: not closed", write_mode::with_backup, "close", "create_new", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"backup: not renamed", write_mode::with_backup, "rename", "", 1, host_result::short_transfer,
     host_after::original, false, 1},
    {"backup: directory not flushed", write_mode::with_backup, "fsync_dir", "", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"host not openable for writing", write_mode::with_backup, "open_write", "", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"host for writing not identified", write_mode::with_backup, "identify", "open_write", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"stamp of the host unreadable", write_mode::with_backup, "getftime", "open_write", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"seek to the record", write_mode::with_backup, "seek", "open_write", 1,
     host_result::not_placed, host_after::original, false, 1},
    {"record not written", write_mode::with_backup, "write", "open_write", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"stamp of the host not set", write_mode::with_backup, "setftime", "open_write", 1,
     host_result::stamp_lost, host_after::original, false, 1},
    {"host not flushed", write_mode::with_backup, "fsync", "open_write", 1,
     host_result::not_flushed, host_after::original, false, 1},
    {"journal not creatable", write_mode::with_backup, "create_new", "rename", 1,
     host_result::not_placed, host_after::original, false, 1},
    {"journal not written", write_mode::with_backup, "write", "rename", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"journal not flushed", write_mode::with_backup, "fsync", "rename", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"journal not renamed", write_mode::with_backup, "rename", "rename", 1,
     host_result::short_transfer, host_after::original, false, 1},
    {"journal's directory not flushed", write_mode::with_backup, "fsync_dir", "rename", 2,
     host_result::short_transfer, host_after::original, false, 1},
    {"verification unreadable", write_mode::with_backup, "read", "open_write", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"journal not removed", write_mode::with_backup, "unlink", "open_write", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"journal's removal not flushed", write_mode::with_backup, "fsync_dir", "open_write", 1,
     host_result::done, host_after::patched, true, 2, true},
    {"backup not deleted", write_mode::with_backup, "unlink", "open_write", 2, host_result::done,
     host_after::patched, true, 2, true},
    {"saved colours not creatable", write_mode::with_backup, "create_new", "open_write", 1,
     host_result::done, host_after::patched, false, 2},
    {"saved colours not written", write_mode::with_backup, "write", "open_write", 2,
     host_result::done, host_after::patched, false, 2},
    {"saved colours not flushed", write_mode::with_backup, "fsync", "open_write", 2,
     host_result::done, host_after::patched, false, 2},
    {"saved colours not renamed", write_mode::with_backup, "rename", "open_write", 1,
     host_result::done, host_after::patched, false, 2},
    {"saved colours' directory not flushed", write_mode::with_backup, "fsync_dir", "open_write", 2,
     host_result::done, host_after::patched, false, 2, true},
    {"no backup: lock refused", write_mode::without_backup, "lock", "", 1, host_result::unavailable,
     host_after::original, false, 1},
    {"no backup: host not openable", write_mode::without_backup, "open_write", "", 1,
     host_result::unavailable, host_after::original, false, 1},
    {"no backup: seek", write_mode::without_backup, "seek", "open_write", 1,
     host_result::not_placed, host_after::original, false, 1},
    {"no backup: record not written", write_mode::without_backup, "write", "open_write", 1,
     host_result::short_transfer, host_after::original, false, 1},
};

// The write on every medium: in a directory, and in \QM inside disk images
// over the image's own file services, where after every write fsck.fat
// finds nothing to mend.
class host_write_on : public host_write, public testing::WithParamInterface<crash::medium_kind> {
  protected:
    // Empty when a tool the medium needs is not installed. The test is then skipped, so its body
    // can use this without a check.
    std::unique_ptr<crash::medium> where;
    // Kept apart because start_with overwrites `stamp` with the time the medium really holds.
    // Every round must start from the same time, not from one already rounded.
    timespec made_stamp{}; // the one the host is made with

    void SetUp() override {
        // The base class writes a host into the scratch directory first. That is where `original`
        // and the stamp copied below come from.
        host_write::SetUp();
        made_stamp = stamp;
        std::string missing;
        where = crash::make_medium(GetParam(), scratch, "host", missing);
        if (!where) GTEST_SKIP() << missing << " is not installed (tools/deps check installs it)";
    }

    // The host's directory holding the host (stamped to the nanosecond,
    // where the medium keeps nanoseconds) and `more`, and the program over
    // it with the edited colours.
    void start_with(crash::dir_state more = {}) {
        fresh_files(); // nothing holds the medium
        more["VUDIDU.EXE"] = {original, made_stamp};
        where->materialise(more);
        // Read back from the medium, since a FAT directory entry keeps the modification time to
        // two seconds only. Comparing with the nanosecond stamp would fail there even when the
        // program kept the time exactly.
        stamp = now().at("VUDIDU.EXE").mtime;
        use_files(where->services());
        unpack_record(edited.data(), cols());
    }
    crash::dir_state now() const { return where->read(); }
    static bool has(const crash::dir_state& s, const char* name) { return s.count(name) != 0; }
};

TEST_P(host_write_on, EveryStepFailsWithItsCodeAndLeavesAWholeHost) {
    // A file of the right size filled with one value, which no set of newly saved colours here
    // equals. A mixture of old and new bytes would differ from it too.
    const bytes_t old_saved(161, 0x42);
    for (const auto& c : fault_cases) {
        SCOPED_TRACE(c.what);
        start_with({{"DOVARIZ.CLR", {old_saved, made_stamp}}});
        host_result result;
        // Counted before the faults are set and compared after the write, so a failing step that
        // returns without closing its file shows up.
        const int descriptors = open_descriptors();
        {
            // The rule lives as long as this block. What follows, and the next round, runs on
            // services that work again.
            service_faults faults(run_files());
            auto rule = faults.at(c.service);
            if (*c.after) rule.after(c.after);
            rule.call(c.nth).fail();
            result = write_now(c.mode);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(status_of_result(result), c.status);
        // The result code is `done` in these rows, so the note is what tells the user that
        // something after the write went wrong.
        if (c.status == 2) {
            EXPECT_NE(last_outcome().note, nullptr);
        }
        EXPECT_EQ(open_descriptors(), descriptors);
        const crash::dir_state after = now();
        ASSERT_TRUE(has(after, "VUDIDU.EXE"));
        if (c.host == host_after::original) {
            EXPECT_EQ(after.at("VUDIDU.EXE").content, original);
        } else {
            EXPECT_EQ(after.at("VUDIDU.EXE").content, patched());
        }
        // Checked for a patched host too: the original date must survive a write, because the
        // program derives the version from it.
        EXPECT_TRUE(same_time(after.at("VUDIDU.EXE").mtime, stamp));
        EXPECT_EQ(has(after, "VUDIDU.BAK"), c.backup_left);
        // The line above has already reported a missing backup. This condition keeps at() from
        // throwing and ending the remaining rounds.
        if (c.backup_left && has(after, "VUDIDU.BAK")) {
            EXPECT_EQ(after.at("VUDIDU.BAK").content, original);
        }
        // The saved colours are the new ones only after a whole write, else the old, whole.
        ASSERT_TRUE(has(after, "DOVARIZ.CLR"));
        if (c.saved_new) {
            EXPECT_NE(after.at("DOVARIZ.CLR").content, old_saved);
        } else {
            EXPECT_EQ(after.at("DOVARIZ.CLR").content, old_saved);
        }
        // No temporary file is left behind, nor a journal that would undo the write.
        for (const char* name : {"VUDIDU.BA~", "DOVARIZ.CL~", "DOVARIZ.JN~", "DOVARIZ.JNL"})
            EXPECT_FALSE(has(after, name)) << name;
        EXPECT_EQ(where->damage(), "");
    }
}

// A record that does not read back as written: with a backup the host is
// put back in place; without one what was written stays, and says so; a
// backup that cannot be read back stays, with its journal, for the next run.
TEST_P(host_write_on, AMismatchIsRolledBackOrLeftForTheNextRun) {
    const struct {
        const char* what;
        write_mode mode;
        // When true, the roll-back fails as well, and the host is expected to stay spoiled with
        // the backup beside it.
        bool backup_unreadable;
        bool host_spoiled, backup_left;
        const char* note; // nullptr: any
    } cases[] = {
        {"rolled back", write_mode::with_backup, false, false, false, nullptr},
        {"no backup", write_mode::without_backup, false, true, false, nullptr},
        {"roll-back cannot read the backup", write_mode::with_backup, true, true, true,
         "VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it was.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_with();
        service_faults faults(run_files());
        // drop_cache is called after the record is written and before it is read back, so a byte
        // changed here is what the verification sees: 0x60 where 0x9F was written. Returning false
        // lets the call itself go on.
        faults.at("drop_cache").run([&] {
            where->overwrite("VUDIDU.EXE", static_cast<uint64_t>(host.offset + 80),
                             {static_cast<uint8_t>(expected[0] ^ 0xFF)});
            return false;
        });
        // Once the host is open for writing, the file opened for reading is the backup that the
        // roll-back needs. The rule starts there so that the earlier opens, for the lock and the
        // making of the backup, still succeed.
        if (c.backup_unreadable) faults.at("open_read").after("open_write").fail();
        EXPECT_EQ(write_now(c.mode), host_result::unavailable);
        const crash::dir_state after = now();
        ASSERT_TRUE(has(after, "VUDIDU.EXE"));
        EXPECT_EQ(after.at("VUDIDU.EXE").content, c.host_spoiled ? spoiled() : original);
        if (!c.host_spoiled) { // (the spoiling itself dates a file in a directory)
            EXPECT_TRUE(same_time(after.at("VUDIDU.EXE").mtime, stamp));
        }
        EXPECT_EQ(has(after, "VUDIDU.BAK"), c.backup_left);
        // Backup and journal stay or go together: the journal names the backup, and one without
        // the other could not put the host back.
        EXPECT_EQ(has(after, "DOVARIZ.JNL"), c.backup_left) << "the next run puts it back";
        // start_with was given no saved colours, and they are saved only after a verified write,
        // so there must be none now.
        EXPECT_FALSE(has(after, "DOVARIZ.CLR"));
        if (c.host_spoiled) {
            ASSERT_NE(last_outcome().note, nullptr);
        }
        if (c.note) {
            EXPECT_STREQ(last_outcome().note, c.note);
        }
        EXPECT_EQ(where->damage(), "");
    }
}

// Each medium's own name becomes part of the test's name, so a failure tells on which one it
// happened.
INSTANTIATE_TEST_SUITE_P(media, host_write_on, testing::ValuesIn(crash::every_medium),
                         [](const auto& m) { return std::string(m.param.name); });

// A host reached through a link, or with a second name: after a roll-back it
// is the same file as before, holding its original bytes.
TEST_F(host_write, MismatchRollsBackInPlaceKeepingTheHostsIdentity) {
    // The three ways in which the host's directory entry is not simply a file named VUDIDU.EXE:
    // other letter case, a symbolic link, and a second name for the same inode.
    enum class shape { own_spelling, symlink, hard_link };
    for (shape s : {shape::own_spelling, shape::symlink, shape::hard_link}) {
        SCOPED_TRACE(static_cast<int>(s));
        reset_host_now();
        // What the round before left has to go first: symlink and link both fail when the name
        // already exists, and a host in another spelling would be a second candidate.
        std::filesystem::remove_all(scratch.file("real"));
        for (const char* name : {"VUDIDU.EXE", "VuDiDu.Exe", "VUDIDU.BAK"})
            std::remove(scratch.file(name).c_str());
        // `real` is the path of the file that holds the bytes. The checks below go by it, not by
        // the name through which the program finds the host.
        std::string real = host_path();
        if (s == shape::own_spelling) {
            make_host(host, "VuDiDu.Exe");
            real = scratch.file("VuDiDu.Exe");
        } else {
            std::filesystem::create_directory(scratch.file("real"));
            make_host(host, "real/VUDIDU.EXE");
            real = scratch.file("real/VUDIDU.EXE");
            // The link's target is relative, and the system resolves it from the directory that
            // holds the link, not from the current one.
            if (s == shape::symlink)
                ASSERT_EQ(symlink("real/VUDIDU.EXE", host_path().c_str()), 0);
            else
                ASSERT_EQ(link(real.c_str(), host_path().c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(lstat(real.c_str(), &before), 0);
        service_faults faults(run_files());
        faults.at("drop_cache").run([&] { return !spoil_record(real); });
        EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
        EXPECT_EQ(status_of_result(host_result::unavailable), 1);

        struct stat after {};
        ASSERT_EQ(lstat(real.c_str(), &after), 0);
        // A roll-back that renamed the backup over the host would give it a new inode. With a hard
        // link, the other name would keep the spoiled bytes and the link count would fall from 2
        // to 1.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(read_file(real), original);
        EXPECT_TRUE(same_time(mtime_of(real), stamp));
        EXPECT_FALSE(file_exists(bak_path()));
        if (s == shape::symlink) {
            struct stat link_now {};
            // lstat looks at the link itself. stat would follow it and could not tell a link that
            // was kept from a regular file put in its place.
            ASSERT_EQ(lstat(host_path().c_str(), &link_now), 0);
            EXPECT_TRUE(S_ISLNK(link_now.st_mode));
        }
        if (s == shape::own_spelling) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(scratch.native()))
                names.push_back(entry.path().filename().string());
            // The whole listing is compared, so neither a backup, a journal or a temporary file
            // may remain, nor a second host under the name in capitals.
            EXPECT_EQ(names, std::vector<std::string>{"VuDiDu.Exe"});
        }
    }
}

TEST_F(host_write, MismatchWithoutRollBackLeavesWhatWasWritten) {
    {
        SCOPED_TRACE("no backup");
        service_faults faults(run_files());
        // The hook's result is true only when the spoiling itself did not work. As long as it
        // works, the service goes on as usual.
        faults.at("drop_cache").run([&] { return !spoil_record(); });
        EXPECT_EQ(write_now(write_mode::without_backup), host_result::unavailable);
        EXPECT_EQ(read_file(host_path()), spoiled());
        EXPECT_FALSE(file_exists(bak_path()));
        EXPECT_FALSE(file_exists(clr_path()));
        EXPECT_NE(last_outcome().note, nullptr);
    }
    {
        SCOPED_TRACE("roll-back cannot read the backup");
        // The first part left a spoiled host behind, so this one starts with a host made anew and
        // with the program's knowledge of the old one dropped.
        reset_host_now();
        make_host(host);
        service_faults faults(run_files());
        faults.at("drop_cache").run([&] { return !spoil_record(); });
        faults.at("open_read").after("open_write").fail();
        EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
        EXPECT_EQ(status_of_result(host_result::unavailable), 1);
        EXPECT_EQ(read_file(host_path()), spoiled());
        EXPECT_EQ(read_file(bak_path()), original);
        EXPECT_TRUE(file_exists(scratch.file("DOVARIZ.JNL"))) << "the next run puts it back";
        EXPECT_FALSE(file_exists(clr_path()));
        ASSERT_NE(last_outcome().note, nullptr);
        EXPECT_STREQ(last_outcome().note,
                     "VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it was.\n");
    }
}

TEST_F(host_write, HostRemovedBeforeTheWriteComesBackFromTheBackup) {
    service_faults faults(run_files());
    // The host disappears when its backup is already complete. remove gives 0 on success, so the
    // hook returns false and the real open then fails by itself on the missing file.
    faults.at("open_write").run([&] { return std::remove(host_path().c_str()) != 0; });
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
    // The write still reports failure, but the host is there again with its bytes and its date,
    // and the backup has been used up.
    EXPECT_EQ(read_file(host_path()), original);
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    EXPECT_FALSE(file_exists(bak_path()));
}

TEST_F(host_write, SavedColoursAreReadBeforeTheFileIsReplaced) {
    const bytes_t old_saved(161, 0x42);
    struct {
        const char* service;
        host_result result;
    } cases[] = {{"open_read", host_result::unavailable},
                 {"seek", host_result::not_placed},
                 {"read", host_result::short_transfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        reset_host_now();
        ASSERT_TRUE(write_file_bytes(clr_path(), old_saved));
        // The search is done beforehand, so the fault meets the reading of the records for the
        // saved colours and not the search.
        ASSERT_GT(offset_now(), 9);
        service_faults faults(run_files());
        faults.at(c.service).fail();
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_file_now(expected.data()), c.result);
        std::string err = testing::internal::GetCapturedStderr();
        // Of the three failures only the failed open prints a line; a failed seek or read is told
        // by the result alone.
        EXPECT_EQ(err, c.result == host_result::unavailable ? "Cannot open VUDIDU.EXE.\n" : "");
        EXPECT_EQ(read_file(clr_path()), old_saved);
    }
}

TEST_F(host_write, SavedColoursFailWhenTheFileCannotBeWrittenAndTheOldStaysWhole) {
    const bytes_t old_saved(161, 0x42);
    ASSERT_GT(offset_now(), 9);
    for (const char* service : {"create_new", "write", "fsync", "close", "rename"}) {
        SCOPED_TRACE(service);
        ASSERT_TRUE(write_file_bytes(clr_path(), old_saved));
        service_faults faults(run_files());
        // Saving first reads the host, which closes a file too. The rule for "close" waits for
        // create_new so that it hits the new file; the other services need no such start.
        faults.at(service).after(std::string(service) == "close" ? "create_new" : "").fail();
        // Whichever step of the writing fails, the caller gets the same code, unlike the reading
        // steps, which have one each.
        EXPECT_EQ(save_file_now(expected.data()), host_result::unavailable);
        EXPECT_EQ(read_file(clr_path()), old_saved);
        EXPECT_FALSE(file_exists(scratch.file("DOVARIZ.CL~")));
    }
}

TEST_F(host_write, WrittenRecordHasZeroInTheUnusedBytes) {
    // Bytes the table search does not test may hold anything in the host.
    host.regions[1][7] = 0x55;
    for (int unused : {6, 7, 30, 31})
        host.regions[3][unused] = 0x55;
    make_host(host);
    for (int16_t region : {int16_t{2}, int16_t{4}}) {
        edit_region(region);
        ASSERT_EQ(write_now(write_mode::with_backup), host_result::done);
        bytes_t now = read_file(host_path());
        // With region 4 and byte 31 this is offset + 160 + 31. The zeros must come from the write,
        // because both the host and the colour variables held something else there.
        for (int unused : {6, 7, 30, 31})
            EXPECT_EQ(now[host.offset + 40 * region + unused], 0) << region << " " << unused;
    }
}

TEST_F(host_write, NoHostNoWrite) {
    std::remove(host_path().c_str());
    // A restore is included: it too must stop at the missing host, and leave neither a backup nor
    // saved colours behind.
    for (write_mode mode :
         {write_mode::without_backup, write_mode::with_backup, write_mode::restore}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(write_now(mode), host_result::unavailable);
        EXPECT_FALSE(file_exists(bak_path()));
        EXPECT_FALSE(file_exists(clr_path()));
    }
}

// Ending signals that arrive during the write wait until it is finished.
TEST_F(host_write, EndingSignalsWaitForTheTransaction) {
    for (int sig : ending_signals) {
        SCOPED_TRACE(sig);
        reset_host_now();
        make_host(host);
        struct sigaction act {
        }, old{};
        // With a handler that counts, the signal does not end the test process, and its arrival
        // can be observed.
        act.sa_handler = count_signal;
        sigaction(sig, &act, &old);
        signals_seen = 0;
        // Starts at -1, not 0, so that the check below fails if the unlink hook never ran.
        int seen_inside = -1;
        {
            service_faults faults(run_files());
            // Raised while the record is being written to the host, the moment when an ending
            // would leave it half done. The signal must stay pending from here on.
            faults.at("write").after("open_write").run([&] {
                raise(sig);
                return false;
            });
            // The unlinks remove the journal and then the backup, after the record is verified.
            // Each call stores the count again, so the value kept is from the last of them.
            faults.at("unlink").run([&] {
                seen_inside = signals_seen;
                return false;
            });
            EXPECT_EQ(write_now(write_mode::with_backup), host_result::done);
        }
        EXPECT_EQ(seen_inside, 0);
        // Held back does not mean lost: the signal has to arrive, once, by the time write_now has
        // returned.
        EXPECT_EQ(signals_seen, 1);
        EXPECT_EQ(read_file(host_path()), patched());
        sigset_t now;
        // With a null set nothing is changed; the call just reads the current mask. The signal
        // must no longer be blocked, or the program could not be ended by it later.
        sigprocmask(SIG_SETMASK, nullptr, &now);
        EXPECT_FALSE(sigismember(&now, sig));
        // The former handler is put back, so that later tests meet the signal as they would
        // without this one.
        sigaction(sig, &old, nullptr);
    }
}

} // namespace

namespace {

// Several records in one transaction (as an import writes them): all of
// them go in, or, when any write fails, none stays.
TEST_F(host_write, SeveralRecordsGoInTogetherOrNotAtAll) {
    // Regions that are not neighbours, so the records between them must come through unchanged.
    // The bytes start at 0x40 plus the record's index, which makes a swap of the two records
    // visible.
    record_change changes[2] = {{region::bw, {}}, {region::color2, {}}};
    for (auto& c : changes)
        for (int i = 0; i < 40; ++i)
            c.bytes[i] = (i == 6 || i == 7 || i == 30 || i == 31)
                             ? uint8_t{0}
                             : static_cast<uint8_t>(0x40 + record_index(c.target) + i);
    // Both records are laid into a copy of the original. Comparing the whole file with it covers
    // the untouched records as well.
    bytes_t both = original;
    for (const auto& c : changes)
        std::memcpy(&both[host.record_at(record_index(c.target))], c.bytes, record_size);
    {
        service_faults faults(run_files());
        faults.at("write").after("open_write").fail(); // the records go in one write
        EXPECT_EQ(write_records(store(), changes, 2, true), host_result::short_transfer);
    }
    EXPECT_EQ(read_file(host_path()), original);
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    EXPECT_FALSE(file_exists(bak_path()));
    // The same call again, with no reset in between: a failed transaction must leave the store fit
    // for the next one.
    EXPECT_EQ(write_records(store(), changes, 2, true), host_result::done);
    EXPECT_EQ(read_file(host_path()), both);
    EXPECT_TRUE(same_time(mtime_of(host_path()), stamp));
    EXPECT_FALSE(file_exists(clr_path())) << "the saved colours are the caller's";
}

} // namespace
