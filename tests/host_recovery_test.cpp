// What a write that did not finish leaves, and what the next command does
// with it: a journal and the whole backup it names put the host back (bytes
// and date) before anything reads or writes it, with one line; a VUDIDU.BAK
// that no journal of ours names, or that is not the copy it names, never
// undoes anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "durable/journal.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"
#include "support/saved_files.h"

namespace {

using bytes_t = std::vector<uint8_t>;

const char* const put_back_line =
    "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not finish.\n";

class host_recovery : public program_test {
  protected:
    sample_host host;
    bytes_t original, torn;
    timespec date{};

    void SetUp() override {
        program_test::SetUp();
        host.version = 3; // a date of 1992: a date lost would make it a 4.x host
        ASSERT_TRUE(write_sample_host(path("VUDIDU.EXE"), host));
        original = read_file(path("VUDIDU.EXE"));
        date = mtime_of(path("VUDIDU.EXE"));
        // Part of Color1's record went in (not the bytes the table is found
        // by), and the date is that of the write.
        torn = original;
        for (int i : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13})
            torn[static_cast<size_t>(host.record_at(2) + i)] ^= 0x5A;
    }

    std::string path(const char* name) const { return scratch.file(name); }

    // What an unfinished write leaves: VUDIDU.BAK (a whole copy unless
    // `backup` says otherwise), the journal naming it, and the torn host.
    void plant_unfinished_write(const bytes_t& backup, bool with_journal = true,
                                const std::function<void(write_journal&)>& adjust = {}) {
        ASSERT_TRUE(write_file_bytes(path("VUDIDU.BAK"), backup));
        const timespec times[2] = {date, date};
        ASSERT_EQ(utimensat(AT_FDCWD, path("VUDIDU.BAK").c_str(), times, 0), 0);
        if (with_journal) {
            write_journal record;
            record.table_offset = host.offset;
            record.changed_at = host.record_at(2);
            record.changed_length = 40;
            record.backup_size = static_cast<int64_t>(original.size());
            record.backup_hash =
                content_hash_of(original.data(), static_cast<long>(original.size()));
            record.host_atime = record.host_mtime = date;
            if (adjust) adjust(record);
            ASSERT_EQ(make_journal(run_files(), store().log, record), replace_result::done);
        }
        ASSERT_TRUE(write_file_bytes(path("VUDIDU.EXE"), torn)); // dated now
    }

    // A journal sealed and hashed right, of the user's, over `backup` (its
    // own size and hash), and `now` as the host.
    void plant_crafted(const bytes_t& backup, const bytes_t& now,
                       const std::function<void(write_journal&)>& adjust) {
        plant_unfinished_write(backup, true, [&](write_journal& r) {
            r.backup_size = static_cast<int64_t>(backup.size());
            r.backup_hash = content_hash_of(backup.data(), static_cast<long>(backup.size()));
            adjust(r);
        });
        ASSERT_TRUE(write_file_bytes(path("VUDIDU.EXE"), now));
    }

    bool host_as_it_was() const {
        return read_file(path("VUDIDU.EXE")) == original &&
               same_time(mtime_of(path("VUDIDU.EXE")), date);
    }
};

TEST_F(host_recovery, EveryCommandPutsTheHostBackFirstAndGoesOn) {
    struct {
        const char* what;
        std::function<bool()> command; // true when it went on as without a leftover
    } commands[] = {
        {"reading a region (the editor's start, a region switch)",
         [] { return read_now() == host_result::done && sess().version == 3; }},
        {"the info box",
         [] {
             host_info info;
             return get_info(store(), info) == host_result::done && info.date == "6/1/92";
         }},
        {"a write",
         [] {
             return write_now(write_mode::with_backup) == host_result::done &&
                    status_of_result(host_result::done) == 0;
         }},
        {"a write without backup",
         [] { return write_now(write_mode::without_backup) == host_result::done; }},
        {"a restore", [] { return write_now(write_mode::restore) == host_result::done; }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        reset_run();
        std::remove(path("DOVARIZ.CLR").c_str());
        ASSERT_TRUE(write_file_bytes(
            path("DOVARIZ.CLR"),
            saved_file(2, {record_of(0x10), record_of(0x20), record_of(0x30), region_record{}})));
        plant_unfinished_write(original);
        testing::internal::CaptureStderr();
        const bool went_on = c.command();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(went_on);
        EXPECT_EQ(err, "") << "the line waits for the end";
        EXPECT_EQ(store().log.take_user_lines(), put_back_line);
        EXPECT_TRUE(same_time(mtime_of(path("VUDIDU.EXE")), date)) << "the date is back";
        for (const char* gone : {"VUDIDU.BAK", "DOVARIZ.JNL"})
            EXPECT_FALSE(file_exists(path(gone))) << gone;
        // The command's own write started from the host as it was.
        bytes_t now = read_file(path("VUDIDU.EXE"));
        for (long at = 0; at < static_cast<long>(now.size()); ++at)
            if (at < host.record_at(1) || at >= host.record_at(4)) {
                ASSERT_EQ(now[static_cast<size_t>(at)], original[static_cast<size_t>(at)]) << at;
            }
    }
}

TEST_F(host_recovery, TheColor2KeywordTakesTheVersionFromTheDatePutBack) {
    // The torn 3.x host bears the date of the write, a 4.x date: Color2 must
    // not be chosen by it, or its record would go past the table.
    plant_unfinished_write(original);
    ASSERT_TRUE(start_editor({"color2"}));
    EXPECT_EQ(sess().edited, region::color1) << "a 3.x host has no Color2";
    EXPECT_EQ(sess().version, 3);
    EXPECT_TRUE(host_as_it_was());
    EXPECT_EQ(store().log.take_user_lines(), put_back_line);
}

TEST_F(host_recovery, ABackupThatNoJournalNamesOrThatIsNotTheCopyUndoesNothing) {
    bytes_t other = original;
    other[100] ^= 1;
    struct {
        const char* what;
        std::function<void()> plant;
        const char* line;  // what the next command says
        bool backup_stays; // VUDIDU.BAK is left as it is
    } cases[] = {
        {"a VUDIDU.BAK of the user's, no journal", [&] { plant_unfinished_write(original, false); },
         "", true},
        {"the journal names another copy", [&] { plant_unfinished_write(other); },
         "A write to VUDIDU.EXE did not finish, and VUDIDU.BAK is not the copy it made; "
         "VUDIDU.EXE is left as it is.\n",
         true},
        {"the journal names a copy that is gone",
         [&] {
             plant_unfinished_write(original);
             std::remove(path("VUDIDU.BAK").c_str());
         },
         "A write to VUDIDU.EXE did not finish, and VUDIDU.BAK is not the copy it made; "
         "VUDIDU.EXE is left as it is.\n",
         false},
        {"a VUDIDU.BAK that is a link to a copy",
         [&] {
             plant_unfinished_write(original);
             ASSERT_EQ(std::rename(path("VUDIDU.BAK").c_str(), path("copy").c_str()), 0);
             ASSERT_EQ(symlink("copy", path("VUDIDU.BAK").c_str()), 0);
         },
         "A write to VUDIDU.EXE did not finish, and VUDIDU.BAK is not the copy it made; "
         "VUDIDU.EXE is left as it is.\n",
         true},
        {"a DOVARIZ.JNL that this program did not write",
         [&] {
             plant_unfinished_write(original, false);
             ASSERT_TRUE(write_file_bytes(path("DOVARIZ.JNL"), bytes_t(88, 7)));
         },
         "", true},
        {"the host reinstalled since (other bytes outside the record)",
         [&] {
             plant_unfinished_write(original);
             torn[10] ^= 1;
             ASSERT_TRUE(write_file_bytes(path("VUDIDU.EXE"), torn));
         },
         "A write to VUDIDU.EXE did not finish, but VUDIDU.EXE has been replaced since; it and "
         "VUDIDU.BAK are left as they are.\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        for (const char* name : {"VUDIDU.BAK", "DOVARIZ.JNL"})
            std::remove(path(name).c_str());
        c.plant();
        const bytes_t host_before = read_file(path("VUDIDU.EXE"));
        const bytes_t backup_before = read_file(path("VUDIDU.BAK"));
        uint8_t record[40];
        EXPECT_EQ(read_record_now(record), host_result::done);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), host_before) << "undone by a stranger";
        EXPECT_EQ(file_exists(path("VUDIDU.BAK")), c.backup_stays);
        if (c.backup_stays) {
            EXPECT_EQ(read_file(path("VUDIDU.BAK")), backup_before);
        }
        EXPECT_EQ(store().log.take_user_lines(), c.line);
        if (*c.line) {
            EXPECT_FALSE(file_exists(path("DOVARIZ.JNL"))) << "a record that holds no more";
        }
    }
}

// The bytes of `bytes` from `at` on, `count` of them, made other (never zero,
// so that no table's signature appears).
bytes_t changed(bytes_t bytes, long at, long count) {
    for (long i = 0; i < count; ++i)
        bytes[static_cast<size_t>(at + i)] = bytes[static_cast<size_t>(at + i)] == 'X' ? 'Y' : 'X';
    return bytes;
}

const char* const span_refused =
    "DOVARIZ.JNL names bytes of VUDIDU.EXE that no write changes, so nothing is put back from "
    "VUDIDU.BAK.\n";
const char* const table_refused =
    "VUDIDU.BAK holds no colour table where DOVARIZ.JNL says, so nothing is put back from it.\n";

TEST_F(host_recovery, AJournalThatNamesMoreThanAWriteChangesPutsNothingBack) {
    // Sealed and hashed right and the user's own, each journal names bytes
    // that a backup made to match would write into the host: outside the
    // region records, or of a table that the backup does not hold where the
    // journal says. None is applied; it and the backup stay; one line says
    // why, once however often the run looks at the host.
    const long lead = host.offset;
    bytes_t no_table = original;
    std::fill_n(no_table.begin() + lead, record_size, 0); // the lead record gone
    bytes_t no_table_torn = no_table;
    for (int i : {0, 1, 2, 3})
        no_table_torn[static_cast<size_t>(host.record_at(2) + i)] ^= 0x5A;
    auto span = [](int64_t at, int64_t length) {
        return [=](write_journal& r) {
            r.changed_at = at;
            r.changed_length = length;
        };
    };
    const auto size = static_cast<int64_t>(original.size());
    const struct {
        const char* what;
        bytes_t backup, now;
        std::function<void(write_journal&)> adjust;
        const char* line;
        bool read = true; // the host, as it stays, is read: it holds its table
    } cases[] = {
        {"the executable's header (bytes 2-41)", changed(original, 2, 40), original, span(2, 40),
         span_refused},
        {"just past the table (the fifth record's place)", changed(original, lead + 200, 40),
         original, span(lead + 200, 40), span_refused},
        {"Color2's record and the bytes after it", changed(original, lead + 160, 80), original,
         span(lead + 160, 80), span_refused},
        {"the lead record, which no write changes", changed(original, lead, 6), original,
         span(lead, 40), span_refused},
        {"40 bytes off the records' bounds", original, changed(original, lead + 62, 4),
         span(lead + 60, 40), span_refused},
        {"longer than any write's", original, torn, span(host.record_at(2), 99999999),
         span_refused},
        {"more than a table's four records", original, torn, span(host.record_at(1), 4 * 40 + 1),
         span_refused},
        {"ending past the copy", original, torn, span(size - 10, 40), span_refused},
        {"starting before the file", original, torn, span(-5, 40), span_refused},
        {"a table elsewhere than the backup's", original, torn,
         [&](write_journal& r) { r.table_offset = lead + 40; }, table_refused},
        {"a backup that holds no table (nor the host)", no_table, no_table_torn,
         [](write_journal&) {}, table_refused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_run();
        for (const char* name : {"VUDIDU.BAK", "DOVARIZ.JNL"})
            std::remove(path(name).c_str());
        plant_crafted(c.backup, c.now, c.adjust);
        const timespec dated = mtime_of(path("VUDIDU.EXE"));
        const bytes_t journal = read_file(path("DOVARIZ.JNL"));
        uint8_t record[40];
        EXPECT_EQ(read_record_now(record) == host_result::done, c.read);
        host_info info;
        EXPECT_EQ(get_info(store(), info) == host_result::done, c.read);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), c.now) << "bytes put back";
        EXPECT_TRUE(same_time(mtime_of(path("VUDIDU.EXE")), dated)) << "the date put back";
        EXPECT_EQ(read_file(path("VUDIDU.BAK")), c.backup);
        EXPECT_EQ(read_file(path("DOVARIZ.JNL")), journal);
        EXPECT_EQ(store().log.take_user_lines(), c.line);
    }
}

TEST_F(host_recovery, AWriteGoesOnPastAJournalNotAppliedWithItsOwnBackup) {
    // The journal over the header is not applied by any of the write's looks
    // at the host; the write then makes its own backup and journal in their
    // place, and removes them once it is done.
    const bytes_t header = changed(original, 2, 40);
    plant_crafted(header, original, [](write_journal& r) {
        r.changed_at = 2;
        r.changed_length = 40;
    });
    EXPECT_EQ(write_now(write_mode::with_backup), host_result::done);
    EXPECT_EQ(store().log.take_user_lines(), span_refused);
    const bytes_t now = read_file(path("VUDIDU.EXE"));
    ASSERT_EQ(now.size(), original.size());
    for (long at = 0; at < static_cast<long>(now.size()); ++at)
        if (at < host.record_at(1) || at >= host.record_at(4)) {
            ASSERT_EQ(now[static_cast<size_t>(at)], original[static_cast<size_t>(at)]) << at;
        }
    for (const char* gone : {"VUDIDU.BAK", "DOVARIZ.JNL"})
        EXPECT_FALSE(file_exists(path(gone))) << gone;
}

TEST_F(host_recovery, TheDateComesFromTheBackupWhereTheJournalGivesAnother) {
    // The journal says 2099, a 4.x date; the backup keeps the host's date of
    // 1992. The host gets the backup's date and stays a 3.x host.
    const timespec in_2099 = {4070908800, 0};
    plant_unfinished_write(original, true,
                           [&](write_journal& r) { r.host_atime = r.host_mtime = in_2099; });
    EXPECT_EQ(read_now(), host_result::done);
    EXPECT_TRUE(host_as_it_was());
    EXPECT_EQ(sess().version, 3);
    EXPECT_EQ(store().log.take_user_lines(),
              "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not "
              "finish, with the date of VUDIDU.BAK, not the other one that DOVARIZ.JNL gives.\n");
    for (const char* gone : {"VUDIDU.BAK", "DOVARIZ.JNL"})
        EXPECT_FALSE(file_exists(path(gone))) << gone;
}

// A journal as an earlier release wrote it: no table named, eight fields.
bytes_t earlier_journal(int64_t at, int64_t length, const bytes_t& backup, timespec date) {
    bytes_t image = {'D', 'O', 'V', 'J', 'N', 'L', '0', '2'};
    const int64_t fields[] = {
        at,
        length,
        static_cast<int64_t>(backup.size()),
        static_cast<int64_t>(content_hash_of(backup.data(), static_cast<long>(backup.size()))),
        date.tv_sec,
        date.tv_nsec,
        date.tv_sec,
        date.tv_nsec};
    auto put = [&](uint64_t value) {
        for (int i = 0; i < 8; ++i)
            image.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (int64_t field : fields)
        put(static_cast<uint64_t>(field));
    put(content_hash_of(image.data(), static_cast<long>(image.size())));
    return image;
}

TEST_F(host_recovery, AJournalOfAnEarlierReleaseIsPutBackWithinTheRecordsOnly) {
    // It names no table: the span alone is checked, against the backup's.
    plant_unfinished_write(original, false);
    ASSERT_TRUE(write_file_bytes(path("DOVARIZ.JNL"),
                                 earlier_journal(host.record_at(2), 40, original, date)));
    EXPECT_EQ(read_now(), host_result::done);
    EXPECT_TRUE(host_as_it_was());
    EXPECT_EQ(store().log.take_user_lines(), put_back_line);
    EXPECT_FALSE(file_exists(path("DOVARIZ.JNL")));

    reset_run();
    const bytes_t header = changed(original, 2, 40);
    ASSERT_TRUE(write_file_bytes(path("VUDIDU.BAK"), header));
    ASSERT_TRUE(write_file_bytes(path("DOVARIZ.JNL"), earlier_journal(2, 40, header, date)));
    EXPECT_EQ(read_now(), host_result::done);
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), original) << "the header put back";
    EXPECT_TRUE(file_exists(path("DOVARIZ.JNL")));
    EXPECT_EQ(store().log.take_user_lines(), span_refused);
}

TEST_F(host_recovery, AJournalOrCopyOfAStrangerUndoesNothing) {
    // In a shared (sticky) directory another user can plant both files, but
    // no write by the user running, nor by the host's owner, made them.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
    const uid_t stranger = 65534;
    for (const char* planted : {"DOVARIZ.JNL", "VUDIDU.BAK"}) {
        SCOPED_TRACE(planted);
        reset_run();
        for (const char* name : {"VUDIDU.BAK", "DOVARIZ.JNL"})
            std::remove(path(name).c_str());
        plant_unfinished_write(original);
        ASSERT_EQ(chown(path(planted).c_str(), stranger, stranger), 0);
        uint8_t record[40];
        EXPECT_EQ(read_record_now(record), host_result::done);
        EXPECT_EQ(read_file(path("VUDIDU.EXE")), torn) << "undone by a stranger's files";
        EXPECT_EQ(read_file(path("VUDIDU.BAK")), original);
        EXPECT_EQ(store().log.take_user_lines(), "");
    }
}

TEST_F(host_recovery, AHostThatCannotBePutBackStopsTheCommandAndKeepsTheBackup) {
    plant_unfinished_write(original);
    for (const char* failing : {"getftime", "open_write", "write", "setftime", "fsync"}) {
        SCOPED_TRACE(failing);
        reset_run();
        {
            service_faults faults(run_files());
            faults.at(failing).call(0).fail();
            EXPECT_EQ(read_now(), host_result::unavailable);
            EXPECT_EQ(write_now(write_mode::with_backup), host_result::unavailable);
        }
        ASSERT_NE(last_outcome().note, nullptr);
        EXPECT_STREQ(last_outcome().note, "VUDIDU.EXE could not be put back from VUDIDU.BAK, left "
                                          "by a write that did not finish.\n");
        EXPECT_EQ(last_outcome().cause.rfind("dovariz: ", 0), 0u) << last_outcome().cause;
        EXPECT_EQ(read_file(path("VUDIDU.BAK")), original);
        EXPECT_TRUE(file_exists(path("DOVARIZ.JNL")));
    }
    reset_run();
    EXPECT_EQ(read_now(), host_result::done); // the next run that can, puts it back
    EXPECT_TRUE(host_as_it_was());
}

TEST_F(host_recovery, ABackupWhoseTableCannotBeSoughtStopsTheCommand) {
    // The copy reads whole for its hash, then fails while its table is
    // sought: nothing is known of what the journal may put back.
    plant_unfinished_write(original);
    {
        service_faults faults(run_files());
        bool seeking_table = false;
        faults.at("seek").after("getftime").call(2).run([&] {
            seeking_table = true;
            return false;
        });
        faults.at("read").after("getftime").call(0).run([&] { return seeking_table; });
        EXPECT_EQ(read_now(), host_result::unavailable);
    }
    ASSERT_NE(store().last_write().note, nullptr);
    EXPECT_STREQ(store().last_write().note,
                 "VUDIDU.EXE could not be put back from VUDIDU.BAK, left by a "
                 "write that did not finish.\n");
    EXPECT_EQ(store().last_write().cause.rfind("dovariz: Reading VUDIDU.BAK failed", 0), 0u)
        << store().last_write().cause;
    EXPECT_EQ(read_file(path("VUDIDU.EXE")), torn);
    EXPECT_EQ(read_file(path("VUDIDU.BAK")), original);
    EXPECT_TRUE(file_exists(path("DOVARIZ.JNL")));
    reset_run();
    EXPECT_EQ(read_now(), host_result::done); // the next run that can, puts it back
    EXPECT_TRUE(host_as_it_was());
}

TEST_F(host_recovery, AJournalNotSurelyRemovedAfterThePutBackStopsTheCommand) {
    // The host is whole, but still marked unfinished: whatever the command
    // wrote now, the next run (or this one's next read) would undo.
    const struct {
        const char* failing;
        const char* line;
    } cases[] = {
        {"unlink", "VUDIDU.EXE was put back from VUDIDU.BAK, but DOVARIZ.JNL, which marks the "
                   "write as unfinished, could not be removed; nothing more is done.\n"},
        {"fsync_dir", "VUDIDU.EXE was put back from VUDIDU.BAK, but the disk did not confirm the "
                      "removal of DOVARIZ.JNL, which marks the write as unfinished; nothing more "
                      "is done.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        reset_run();
        for (const char* name : {"VUDIDU.BAK", "DOVARIZ.JNL"})
            std::remove(path(name).c_str());
        plant_unfinished_write(original);
        {
            service_faults faults(run_files());
            faults.at(c.failing).call(0).fail();
            EXPECT_EQ(write_now(write_mode::without_backup),
                      host_result::unavailable); // without backup: no directory write of its own
        }
        EXPECT_TRUE(host_as_it_was()) << "written after the put back";
        ASSERT_NE(last_outcome().note, nullptr);
        EXPECT_STREQ(last_outcome().note, c.line);
        EXPECT_EQ(last_outcome().cause.rfind("dovariz: ", 0), 0u) << last_outcome().cause;
        EXPECT_EQ(read_file(path("VUDIDU.BAK")), original);
    }
    reset_run();
    EXPECT_EQ(write_now(write_mode::without_backup),
              host_result::done); // once the journal can go, the command goes on
    EXPECT_FALSE(file_exists(path("DOVARIZ.JNL")));
}

TEST_F(host_recovery, AnEditorStoppedByTheRecoverySaysWhyAndNoOtherCause) {
    const struct {
        const char* failing;
        const char* line;
    } cases[] = {
        {"open_write", "VUDIDU.EXE could not be put back from VUDIDU.BAK, left by a write that "
                       "did not finish.\n"},
        {"unlink", "DOVARIZ.JNL, which marks the write as unfinished, could not be removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        reset_run();
        plant_unfinished_write(original);
        service_faults faults(run_files());
        faults.at(c.failing).call(0).fail();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_dovariz({}), 1);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(err.find("holds no QM colour table"), std::string::npos)
            << "the host was read, and holds its table: " << err;
    }
}

TEST_F(host_recovery, AFailedRollBackLeavesWhatTheNextRunPutsBack) {
    // The record's date cannot be set back, nor can the roll-back set it.
    {
        service_faults faults(run_files());
        faults.at("setftime").after("open_write").call(0).fail();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        sess().command_line = 1;
        const int status = run_dovariz({"spring"});
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(
            err.rfind("VUDIDU.EXE could not be put back; VUDIDU.BAK holds it as it was.\n", 0), 0u)
            << "the line that says what holds comes first: " << err;
    }
    EXPECT_EQ(read_file(path("VUDIDU.BAK")), original);
    EXPECT_TRUE(file_exists(path("DOVARIZ.JNL")));
    reset_run();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_dovariz({"restore"}), 1); // no saved colours: it puts the host back all the same
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(put_back_line), std::string::npos);
    EXPECT_TRUE(host_as_it_was());
    EXPECT_FALSE(file_exists(path("VUDIDU.BAK")));
}

} // namespace
