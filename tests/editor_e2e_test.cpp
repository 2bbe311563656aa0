// The built program in a real terminal: a private tmux server runs it on a
// sample host; one colour change and Ctrl-J write the host and give the
// terminal back.
#include "support/e2e_fixture.h"

#include <string>

namespace {

using EditorEndToEnd = EndToEnd;

TEST_F(EditorEndToEnd, ChangeAndCtrlJWriteTheHostAndRestoreTheTerminal) {
    const size_t panel_byte = sample_record(2); // Color1, Panels Normal
    ASSERT_EQ(host_before[panel_byte], 0x1B);
    start_editor();

    run->term.send_keys({"PPage"});
    run->term.send_keys({"C-j"});
    EXPECT_EQ(run->wait_for_end(), 0);
    std::string screen = run->term.text();
    EXPECT_EQ(screen.find("QM Color Editor"), std::string::npos) << screen;
    expect_terminal_given_back();

    auto after = read_file(run->host());
    ASSERT_EQ(after.size(), host_before.size());
    EXPECT_EQ(after[panel_byte], 0x1C);
    after[panel_byte] = host_before[panel_byte];
    EXPECT_TRUE(after == host_before) << "bytes other than the one changed differ";
    EXPECT_FALSE(file_exists(host_file("VUDIDU.BAK")));
}

} // namespace
