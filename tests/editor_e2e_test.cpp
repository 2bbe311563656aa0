// The built program in a real terminal (a private tmux server runs it on a
// sample host), driven like a person would: the editor comes up, colours
// change on screen, OK, Ctrl-J and Esc end it and give the terminal back, a
// region switch asks to save, and the preview, the help viewer and the info
// box open over the editor and give it back exactly.
#include "support/e2e_fixture.h"

#include <string>
#include <vector>

namespace {

// Screen positions (1-based) on the editor screen.
constexpr int panels_row = 7;     // Panels, *Edit
constexpr int panels_normal = 34; // first column of its Normal swatch
constexpr int buttons_row = 22;   // Ok and Cancel
constexpr int ok_first = 5;       // the highlighted Ok button, columns 5-12

using editor_e2e = end_to_end;

TEST_F(editor_e2e, ColourChangeShowsAndOkWritesTheHost) {
    run->after_program = "sleep 20"; // a dead pane shows nothing of what was printed
    start_editor();
    // Panels Normal of Color1 is light cyan on blue in the sample host.
    ASSERT_EQ(host_before[sample_record(2)], 0x1B);
    seen_cell swatch = cell_at(panels_normal, panels_row);
    EXPECT_EQ(swatch.ch, "N");
    EXPECT_EQ(swatch.fg, xterm_of(11));
    EXPECT_EQ(swatch.bg, xterm_of(1));

    run->term.send_keys({"PPage"}); // foreground one step on: light red
    EXPECT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }))
        << run->term.styled_text();
    EXPECT_EQ(cell_at(panels_normal, panels_row).bg, xterm_of(1));
    EXPECT_EQ(cell_at(panels_normal - 1, panels_row).ch, "\u25BA") << "the marker stays";

    // Tab goes to OK: drawn highlighted on light grey, the hot letter in light red.
    run->term.send_keys({"Tab"});
    struct expected_cell {
        int x;
        const char* ch;
        int fg, bg; // DOS colours
    };
    const expected_cell ok[] = {
        {0, "\u25BA", 0, 7}, {1, " ", -1, 7}, {3, "O", 12, 7}, {4, "k", 15, 7}, {7, "\u25C4", 0, 7},
    };
    EXPECT_TRUE(eventually([&] { return cell_at(ok_first, buttons_row).ch == "\u25BA"; }))
        << run->term.text();
    for (const auto& c : ok) {
        seen_cell s = cell_at(ok_first + c.x, buttons_row);
        EXPECT_EQ(s.ch, c.ch) << "column " << ok_first + c.x;
        if (c.fg >= 0) {
            EXPECT_EQ(s.fg, xterm_of(c.fg)) << "column " << ok_first + c.x;
        }
        EXPECT_EQ(s.bg, xterm_of(c.bg)) << "column " << ok_first + c.x;
    }

    run->term.send_keys({"Enter"});
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    expect_terminal_given_back();
    // What was written stays on the user's screen.
    EXPECT_TRUE(run->term.wait_for_text("VUDIDU.EXE: Color1 written.")) << run->term.text();
    auto after = read_file(run->host());
    ASSERT_EQ(after.size(), host_before.size());
    EXPECT_EQ(after[sample_record(2)], 0x1C);
    after[sample_record(2)] = host_before[sample_record(2)];
    EXPECT_TRUE(after == host_before) << "bytes other than the one changed differ";
    EXPECT_FALSE(file_exists(host_file("VUDIDU.BAK"))) << "the backup is deleted after the write";
    EXPECT_EQ(read_file(host_file("DOVARIZ.CLR")).size(), 161u);
    EXPECT_EQ(run->error_output(), "");
}

TEST_F(editor_e2e, EscLeavesWithoutWriting) {
    run->after_program = "sleep 20"; // a dead pane shows nothing of what was printed
    start_editor();
    run->term.send_keys({"PPage", "Home"});
    EXPECT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).bg == xterm_of(2); }));
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_terminal_given_back();
    expect_nothing_written();
    EXPECT_FALSE(run->term.shows("written")) << run->term.text();
}

TEST_F(editor_e2e, RegionSwitchAsksToSaveAndYesWritesTheRegionLeft) {
    run->after_program = "sleep 20"; // a dead pane shows nothing of what was printed
    start_editor();
    EXPECT_TRUE(run->term.shows("[\u221A] Color1"));
    run->term.send_keys({"PPage"});
    EXPECT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));

    run->term.send_keys({"M-l"});
    ASSERT_TRUE(run->term.wait_for_text("Do you want to save the changes")) << run->term.text();
    std::string dialog = run->term.text();
    EXPECT_NE(dialog.find("\u2551          made to Color1?          \u2551"), std::string::npos)
        << dialog;
    EXPECT_NE(dialog.find("\u2551   [ Yes ]   [ No ]   [ Cancel ]   \u2551"), std::string::npos)
        << dialog;
    // The dialog is white on red; Yes, selected at first, stands on black.
    seen_cell frame = cell_at(22, 10);
    EXPECT_EQ(frame.ch, "\u2554");
    EXPECT_EQ(frame.fg, xterm_of(15));
    EXPECT_EQ(frame.bg, xterm_of(4));
    seen_cell yes = cell_at(28, 14); // the "Y" of [ Yes ]
    EXPECT_EQ(yes.ch, "Y");
    EXPECT_EQ(yes.fg, xterm_of(14));
    EXPECT_EQ(yes.bg, xterm_of(0));
    EXPECT_TRUE(read_file(run->host()) == host_before) << "nothing is written before the answer";

    run->term.send_keys({"M-y"});
    ASSERT_TRUE(run->term.wait_for_text("[\u221A] Laptop")) << run->term.text();
    EXPECT_FALSE(run->term.shows("Do you want to save")) << run->term.text();
    EXPECT_TRUE(run->term.shows("[ ] Color1"));
    // The Color1 record holds the change; nothing else differs.
    auto after = read_file(run->host());
    ASSERT_EQ(after.size(), host_before.size());
    EXPECT_EQ(after[sample_record(2)], 0x1C);
    after[sample_record(2)] = host_before[sample_record(2)];
    EXPECT_TRUE(after == host_before);
    // The Laptop colours show now.
    const int laptop = host_before[sample_record(3)];
    EXPECT_TRUE(
        eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(laptop & 15); }));
    EXPECT_EQ(cell_at(panels_normal, panels_row).bg, xterm_of(laptop >> 4 & 7));

    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_terminal_given_back();
    // The write of the save question is told once the editor has ended.
    EXPECT_TRUE(run->term.wait_for_text("VUDIDU.EXE: Color1 written.")) << run->term.text();
    EXPECT_FALSE(run->term.shows("Laptop written")) << run->term.text();
}

TEST_F(editor_e2e, PreviewShowsTheEditedColoursAndEscGivesTheEditorBack) {
    start_editor();
    run->term.send_keys({"PPage"});
    EXPECT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));
    auto editor = run->term.cells();

    run->term.send_keys({"F2"});
    ASSERT_TRUE(run->term.wait_for_text("QM Preview Screen  -  Color1 Region")) << run->term.text();
    std::string preview = run->term.text();
    EXPECT_EQ(preview.substr(0, preview.find('\n')),
              "                       QM Preview Screen  -  Color1 Region");
    EXPECT_NE(preview.find("ESC to exit preview."), std::string::npos) << preview;
    // The panel shows the edited Panels Normal colours: light red on blue.
    auto rows = run->term.cells();
    bool found = false;
    for (const auto& row : rows)
        for (size_t x = 0; x + 4 < row.size() && !found; ++x)
            if (row[x].ch == "D" && row[x + 1].ch == "R" && row[x + 4].ch == "T") {
                found = true;
                EXPECT_EQ(row[x].fg, xterm_of(12));
                EXPECT_EQ(row[x].bg, xterm_of(1));
            }
    EXPECT_TRUE(found) << preview;

    run->term.send_keys({"Escape"});
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(editor_e2e, HelpTurnsPagesAndEscGivesTheEditorBack) {
    start_editor();
    auto editor = run->term.cells();
    run->term.send_keys({"F1"});
    ASSERT_TRUE(run->term.wait_for_text("INTRODUCTION TO COLOR EDITOR")) << run->term.text();
    EXPECT_TRUE(run->term.shows("Quivon Marshgale Color Editor Help"));
    // Page 1: "Page Up" is grey (no page before), "Page Down" black.
    const int hint_row = 24, page_up = 4 + 52, page_down = 4 + 63;
    EXPECT_EQ(cell_at(page_up, hint_row).ch, "P");
    EXPECT_EQ(cell_at(page_up, hint_row).fg, xterm_of(7));
    EXPECT_EQ(cell_at(page_down, hint_row).fg, xterm_of(0));
    EXPECT_EQ(cell_at(page_down, hint_row).bg, xterm_of(3));

    run->term.send_keys({"NPage"});
    ASSERT_TRUE(run->term.wait_for_text("SELECTION TITLES")) << run->term.text();
    EXPECT_FALSE(run->term.shows("INTRODUCTION TO COLOR EDITOR"));
    EXPECT_TRUE(eventually([&] { return cell_at(page_up, hint_row).fg == xterm_of(0); }));
    run->term.send_keys({"PPage"});
    ASSERT_TRUE(run->term.wait_for_text("INTRODUCTION TO COLOR EDITOR")) << run->term.text();
    run->term.send_keys({"NPage"});
    ASSERT_TRUE(run->term.wait_for_text("SELECTION TITLES"));

    run->term.send_keys({"Escape"});
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(editor_e2e, InfoBoxShowsTheHostAndAnyKeyClosesIt) {
    start_editor();
    auto editor = run->term.cells();
    for (const char* key : {"M-F10", "q"}) {
        SCOPED_TRACE(key);
        run->term.send_keys({key});
        ASSERT_TRUE(run->term.wait_for_text("DOVARIZ.EXE  Version 1.00.24")) << run->term.text();
        // Size, date (month/day/year - 1900), time and table offset of the sample host.
        EXPECT_TRUE(run->term.shows("VUDIDU.EXE   200000  5/14/93  15:22  OFFSET: 150000"))
            << run->term.text();
        run->term.send_keys({"Space"});
        EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    }
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(editor_e2e, ChangeAndCtrlJWriteTheHostAndRestoreTheTerminal) {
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
