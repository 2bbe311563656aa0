// The built program in a real terminal when the host is replaced while the
// editor is open (a reinstall): OK writes nothing into the new file, says so
// in one line and ends with status 1.
#include <cstdio>
#include <string>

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
