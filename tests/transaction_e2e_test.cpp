// The built program in a real terminal when the host is replaced while the
// editor is open (a reinstall): OK writes nothing into the new file, says so
// in one line and ends with status 1; and when a write did not finish before
// it started.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "durable/journal.h"
#include "sample/sample_host.h"
#include "support/e2e_fixture.h"

namespace {

using transaction_e2e = end_to_end;

TEST_F(transaction_e2e, AHostReplacedWhileTheEditorIsOpenIsNotPatched) {
    start_editor();
    sample_host reinstalled;
    reinstalled.size = 180000;
    reinstalled.offset = 120000;
    const std::string moved_in = host_file("new.exe");
    ASSERT_TRUE(write_sample_host(moved_in, reinstalled));
    ASSERT_EQ(std::rename(moved_in.c_str(), run->host().c_str()), 0);
    const auto replaced = read_file(run->host());

    run->term.send_keys({"PPage", "Tab", "Enter"}); // a colour changed, then OK
    EXPECT_EQ(run->wait_for_end(), 1);
    expect_terminal_given_back();
    EXPECT_TRUE(read_file(run->host()) == replaced) << "the new host was written";
    EXPECT_FALSE(file_exists(host_file("VUDIDU.BAK")));
    EXPECT_FALSE(file_exists(host_file("DOVARIZ.CLR")));
    EXPECT_EQ(run->error_output(),
              "VUDIDU.EXE has changed since it was read.  Nothing was written.\n");
}

} // namespace

namespace {

// What a power cut in the middle of a write leaves (a torn record with the
// date of the write, the whole backup and the journal naming it) is put back
// before the editor shows the host's colours, and the line that says so is
// on the user's screen once the editor has ended.
TEST_F(transaction_e2e, AWriteThatDidNotFinishIsPutBackBeforeTheEditorReadsTheHost) {
    const std::string host = run->host();
    const timespec date = mtime_of(host);
    ASSERT_TRUE(write_file_bytes(host_file("VUDIDU.BAK"), host_before));
    const timespec times[2] = {date, date};
    ASSERT_EQ(utimensat(AT_FDCWD, host_file("VUDIDU.BAK").c_str(), times, 0), 0);
    {
        // The journal is made by the program's own code, in the host's directory.
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(run->host_dir().c_str()), 0);
        fresh_files();
        write_journal record;
        record.changed_at = static_cast<int64_t>(sample_record(2));
        record.changed_length = record_size;
        record.backup_size = static_cast<int64_t>(host_before.size());
        record.backup_hash =
            content_hash_of(host_before.data(), static_cast<long>(host_before.size()));
        record.host_atime = record.host_mtime = date;
        EXPECT_EQ(make_journal(run_files(), store().log, record), replace_result::done);
        ASSERT_EQ(chdir(here), 0);
        fresh_files();
    }
    auto torn = host_before;
    for (size_t i = 0; i < 6; ++i)
        torn[sample_record(2) + i] ^= 0x5A;
    ASSERT_TRUE(write_file_bytes(host, torn)); // dated now

    start_editor();
    EXPECT_TRUE(read_file(host) == host_before) << "not put back before the editor opened";
    EXPECT_TRUE(same_time(mtime_of(host), date));
    EXPECT_FALSE(file_exists(host_file("VUDIDU.BAK")));
    EXPECT_FALSE(file_exists(host_file("DOVARIZ.JNL")));
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_terminal_given_back();
    const std::string line =
        "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write that did not finish.";
    EXPECT_EQ(run->error_output(), line + "\n");
}

} // namespace
