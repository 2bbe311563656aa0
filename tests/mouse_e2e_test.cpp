// The built program and the mouse in a real terminal: tmux passes mouse
// reports to the pane as a terminal sends them (SGR reports for xterm, the
// older three-byte form for tmux's own terminal type). Clicks and the wheel
// do what their keys do; mouse reporting is on only while the editor runs;
// DOVARIZ_MOUSE=0 leaves it off. In a larger window the screen is centred,
// and a window made too small shows a notice until it is large enough.
#include "support/e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "support/tmux_client.h"

namespace {

// A press and release of the first button, and a turn of the wheel, at a
// 1-based terminal position, as xterm reports them (SGR, mode 1006).
std::string sgr_click(int x, int y) {
    std::string at = std::to_string(x) + ";" + std::to_string(y);
    return "\033[<0;" + at + "M\033[<0;" + at + "m";
}
// Shift adds 4 to the button, Ctrl 16.
std::string sgr_wheel(bool up, int x, int y, int modifiers = 0) {
    return "\033[<" + std::to_string((up ? 64 : 65) + modifiers) + ";" + std::to_string(x) + ";" +
           std::to_string(y) + "M";
}
// The older form: ESC [ M and three bytes, each 32 + value (release is button 3).
std::string x10_click(int x, int y) {
    auto b = [](int v) { return std::string(1, static_cast<char>(32 + v)); };
    return "\033[M" + b(0) + b(x) + b(y) + "\033[M" + b(3) + b(x) + b(y);
}
// A turn of the wheel in the older form (Shift adds 4 to the button, Ctrl 16).
std::string x10_wheel(bool up, int x, int y, int modifiers = 0) {
    auto b = [](int v) { return std::string(1, static_cast<char>(32 + v)); };
    return "\033[M" + b((up ? 64 : 65) + modifiers) + b(x) + b(y);
}

// Screen positions (1-based) on the 80 x 25 editor screen.
constexpr int dialog_inverse_x = 44, dialog_row = 8; // Dialog Boxes, Inverse swatch
constexpr int dialog_inverse_field = 5;

// Where a colour field's attribute byte stands in a region record.
size_t record_byte_of(int field) {
    for (const colour_item& item : colour_items)
        if (item.field_index == field) return static_cast<size_t>(item.record_byte);
    return 0;
}
constexpr int ok_x = 8, cancel_x = 17, buttons_row = 22;
const std::string marker = "\u25BA";

class mouse_e2e : public end_to_end {
  protected:
    // Sets Color1's record in the host, keeping the host's time stamp (its
    // date gives the host's version).
    void set_color1(const uint8_t* record) {
        struct stat st {};
        ASSERT_EQ(stat(run->host().c_str(), &st), 0);
        {
            std::fstream f(run->host(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(sample_record(2)));
            f.write(reinterpret_cast<const char*>(record), 40);
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, run->host().c_str(), times, 0), 0);
        host_before = read_file(run->host());
    }

    std::string mouse_modes() {
        return run->term.display("#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}");
    }

    bool marker_at(int x, int y) { return cell_at(x, y).ch == marker; }

    // The pane's cells with the blanks at the ends of its rows.
    std::vector<std::vector<seen_cell>> whole_rows() {
        return parse_capture(run->term.tmux({"capture-pane", "-p", "-e", "-N"}));
    }
};

TEST_F(mouse_e2e, ClicksAndTheWheelWriteWhatTheirKeysWrite) {
    // The same edit twice: by the mouse (Dialog Boxes Inverse clicked, the
    // wheel up twice, with Ctrl down once, OK clicked), then by the keys
    // (Down, Right, PgUp twice, End, Ctrl-J). Both write the same files.
    std::vector<std::vector<uint8_t>> hosts, saved;
    for (bool by_mouse : {true, false}) {
        SCOPED_TRACE(by_mouse ? "mouse" : "keys");
        ASSERT_TRUE(run->make_host());
        std::remove(host_file("DOVARIZ.CLR").c_str());
        start_editor();
        const size_t byte = sample_record(2) + record_byte_of(dialog_inverse_field);
        const int before = host_before[byte];
        if (by_mouse) {
            EXPECT_EQ(mouse_modes(), "111");
            run->term.send_bytes(sgr_click(dialog_inverse_x, dialog_row));
            ASSERT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
                << run->term.text();
            run->term.send_bytes(sgr_wheel(true, dialog_inverse_x, dialog_row));
            run->term.send_bytes(sgr_wheel(true, dialog_inverse_x + 3, dialog_row));
            run->term.send_bytes(sgr_wheel(false, dialog_inverse_x, dialog_row, 16));
        } else {
            run->term.send_keys({"Down", "Right", "PPage", "PPage", "End"});
        }
        const int fore = ((before & 15) + 2) % 16, back = ((before >> 4 & 7) + 7) % 8;
        ASSERT_TRUE(eventually([&] {
            seen_cell c = cell_at(dialog_inverse_x, dialog_row);
            return c.fg == xterm_of(fore) && c.bg == xterm_of(back);
        })) << run->term.styled_text();
        if (by_mouse)
            run->term.send_bytes(sgr_click(ok_x, buttons_row));
        else
            run->term.send_keys({"C-j"});
        EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
        expect_terminal_given_back();
        EXPECT_EQ(mouse_modes(), "000") << "reporting off again";
        auto host = read_file(run->host());
        EXPECT_EQ(host[byte], back * 16 + fore);
        hosts.push_back(host);
        saved.push_back(read_file(host_file("DOVARIZ.CLR")));
    }
    EXPECT_TRUE(hosts[0] == hosts[1]);
    EXPECT_TRUE(saved[0] == saved[1]);
    EXPECT_EQ(saved[0].size(), 161u);
}

TEST_F(mouse_e2e, ACheckboxClickAppliesItsScheme) {
    start_editor();
    run->term.send_bytes(sgr_click(47, 23)); // "Fall"
    ASSERT_TRUE(run->term.wait_for_text("[\u221A] Fall")) << run->term.text();
    EXPECT_TRUE(marker_at(33, 7)) << "a scheme puts the selection back on Panels, Normal";
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(mouse_e2e, TheSaveDialogsButtonsAnswerClicks) {
    start_editor();
    run->term.send_keys({"PPage"});          // an unsaved change
    run->term.send_bytes(sgr_click(71, 22)); // the Laptop box
    ASSERT_TRUE(run->term.wait_for_text("Do you want to save the changes")) << run->term.text();
    run->term.send_bytes(sgr_click(38, 14)); // [ No ]
    ASSERT_TRUE(run->term.wait_for_text("[\u221A] Laptop")) << run->term.text();
    EXPECT_FALSE(run->term.shows("Do you want to save"));
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(mouse_e2e, PreviewHelpAndInfoBoxAnswerTheMouse) {
    start_editor();
    auto editor = run->term.cells();

    // Preview: a click on "Alert Boxes" shows its scene, with the line on the black bar.
    run->term.send_keys({"F2"});
    ASSERT_TRUE(run->term.wait_for_text("ESC to exit preview.")) << run->term.text();
    run->term.send_bytes(sgr_click(12, 6));
    EXPECT_TRUE(eventually([&] { return cell_at(8, 6).bg == xterm_of(0); }))
        << run->term.styled_text();
    EXPECT_EQ(cell_at(8, 4).bg, xterm_of(1)) << "the first line is off the bar";
    run->term.send_keys({"Escape"});
    ASSERT_TRUE(screen_back_to(editor)) << run->term.text();

    // Help: the wheel turns the pages, and so does a click on "Page Up".
    run->term.send_keys({"F1"});
    ASSERT_TRUE(run->term.wait_for_text("INTRODUCTION TO COLOR EDITOR")) << run->term.text();
    run->term.send_bytes(sgr_wheel(false, 40, 12));
    ASSERT_TRUE(run->term.wait_for_text("SELECTION TITLES")) << run->term.text();
    run->term.send_bytes(sgr_click(58, 24));
    ASSERT_TRUE(run->term.wait_for_text("INTRODUCTION TO COLOR EDITOR")) << run->term.text();
    run->term.send_keys({"Escape"});
    ASSERT_TRUE(screen_back_to(editor)) << run->term.text();

    // Info box: any click closes it.
    run->term.send_keys({"q"});
    ASSERT_TRUE(run->term.wait_for_text("DOVARIZ.EXE  Version 1.00.24")) << run->term.text();
    run->term.send_bytes(sgr_click(3, 3));
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();

    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

TEST_F(mouse_e2e, TheOlderReportsOfTmuxsOwnTerminalTypeWorkToo) {
    run->start("", 80, 25, "/usr/bin/env TERM=tmux-256color");
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    EXPECT_EQ(mouse_modes(), "110") << "the older reports, not SGR";
    run->term.send_bytes(x10_click(dialog_inverse_x, dialog_row));
    ASSERT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
        << run->term.text();
    // A report's bytes never act as keys: the press's button byte is a Space.
    run->term.send_bytes(x10_click(cancel_x, buttons_row));
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    EXPECT_EQ(mouse_modes(), "000");
    expect_terminal_given_back();
    expect_nothing_written();
}

// Shift or Ctrl with the wheel change the background, as they do under xterm:
// the modifiers come in the older reports too.
TEST_F(mouse_e2e, ShiftAndCtrlWithTheWheelWorkUnderTmuxsOwnTerminalType) {
    run->start("", 80, 25, "/usr/bin/env TERM=tmux-256color");
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    run->term.send_bytes(x10_click(dialog_inverse_x, dialog_row));
    ASSERT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
        << run->term.text();
    const seen_cell before = cell_at(dialog_inverse_x, dialog_row);
    const int record = host_before[sample_record(2) + record_byte_of(dialog_inverse_field)];
    const int fore = record & 15, back = record >> 4 & 7;
    struct turn {
        int modifiers;
        bool up;
        int fore, back; // what the swatch shows after it
    };
    const turn turns[] = {
        {4, true, fore, (back + 1) % 8},            // Shift: Home, background forward
        {16, true, fore, (back + 2) % 8},           // Ctrl: the same
        {4 | 16, false, fore, (back + 1) % 8},      // End, background back
        {0, true, (fore + 1) % 16, (back + 1) % 8}, // PgUp, foreground forward
    };
    for (const turn& t : turns) {
        SCOPED_TRACE(t.modifiers);
        run->term.send_bytes(x10_wheel(t.up, dialog_inverse_x, dialog_row, t.modifiers));
        EXPECT_TRUE(eventually([&] {
            seen_cell c = cell_at(dialog_inverse_x, dialog_row);
            return c.fg == xterm_of(t.fore) && c.bg == xterm_of(t.back);
        })) << run->term.styled_text();
    }
    EXPECT_NE(cell_at(dialog_inverse_x, dialog_row), before);
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

// While the editor is suspended (Ctrl-Z in an interactive shell) the shell
// has the terminal as it was, with no mouse reports; once it goes on again
// (fg), the editor and its reports are back.
TEST_F(mouse_e2e, ASuspendedEditorLeavesReportingOffUntilItGoesOn) {
    std::ofstream(run->term.dir() / "shell.sh") << "exec /bin/bash --norc --noprofile -i\n";
    run->term.start(run->term.dir() / "shell.sh");
    const std::string command = "cd " + shell_quote(run->host_dir().string()) +
                                " && PATH= LC_ALL=C.UTF-8 TERM=xterm-256color " +
                                shell_quote(DOVARIZ_BINARY);
    auto modes = [&] { return mouse_modes() + run->term.display("#{alternate_on}"); };
    run->term.send_keys({command, "Enter"});
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text();
    EXPECT_EQ(modes(), "1111");
    run->term.send_keys({"C-z"});
    EXPECT_TRUE(eventually([&] { return modes() == "0000"; })) << modes();
    run->term.send_keys({"fg", "Enter"});
    EXPECT_TRUE(eventually([&] { return modes() == "1111"; })) << modes();
    run->term.send_bytes(sgr_click(dialog_inverse_x, dialog_row));
    EXPECT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
        << run->term.text();
    run->term.send_keys({"Escape"});
    EXPECT_TRUE(eventually([&] { return modes() == "0000"; })) << modes();
    expect_nothing_written();
}

TEST_F(mouse_e2e, DovarizMouse0LeavesReportingOff) {
    run->start("", 80, 25, "/usr/bin/env DOVARIZ_MOUSE=0");
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    EXPECT_EQ(mouse_modes(), "000");
    auto editor = run->term.cells();
    // Reports that come anyway are dropped, keys still work.
    run->term.send_bytes(sgr_click(dialog_inverse_x, dialog_row) +
                         sgr_click(cancel_x, buttons_row));
    run->term.send_keys({"Down"});
    ASSERT_TRUE(eventually([&] { return marker_at(33, 8); })) << run->term.text();
    EXPECT_FALSE(marker_at(dialog_inverse_x - 2, dialog_row));
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_nothing_written();
}

// A client attached as the user's terminal: mouse reports from it reach the
// editor through tmux's own mouse handling, and after the editor has ended
// (by Esc, or by SIGTERM) the shell gets none of them.
TEST_F(mouse_e2e, AfterEscOrSigtermNoMouseReportReachesTheShell) {
    for (bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "Esc");
        std::remove((run->term.dir() / "typed").c_str());
        run->after_program =
            "stty echo icanon; cat -v > " + shell_quote((run->term.dir() / "typed").string());
        start_editor();
        tmux_client user(run->term, 80, 25);
        ASSERT_TRUE(user.ok());
        ASSERT_TRUE(eventually([&] { return run->term.display("#{session_attached}") == "1"; }));
        ASSERT_TRUE(user.type(sgr_click(dialog_inverse_x, dialog_row)));
        ASSERT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
            << run->term.text();
        if (by_signal)
            kill(run->pid(), SIGTERM);
        else
            user.type("\033");
        EXPECT_EQ(run->wait_for_end(), by_signal ? 128 + SIGTERM : 0);
        EXPECT_EQ(mouse_modes(), "000");
        // A click and a wheel turn, then a line typed: the shell reads the line alone.
        user.type(sgr_click(10, 5) + sgr_wheel(true, 10, 5));
        user.type("x\r");
        auto typed = [&] { return read_text(run->term.dir() / "typed"); };
        EXPECT_TRUE(eventually([&] { return !typed().empty(); })) << run->term.text();
        EXPECT_EQ(typed(), "x\n");
        EXPECT_EQ(run->term.text().find("[<"), std::string::npos) << run->term.text();
    }
}

// The 80 x 25 golden screen as cells: its characters and their colours as
// this terminal shows them.
std::vector<std::vector<seen_cell>> golden_cells(const std::string& name) {
    std::string text =
        read_text(std::string(DOVARIZ_SOURCE_DIR) + "/tests/golden/" + name + ".txt");
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    std::vector<std::vector<seen_cell>> rows;
    if (lines.size() < 51) return rows;
    for (int y = 0; y < 25; ++y) {
        std::vector<seen_cell> row = parse_capture(lines[y])[0];
        for (int x = 0; x < 80 && x < static_cast<int>(row.size()); ++x) {
            int attr = std::stoi(lines[26 + y].substr(3 * x, 2), nullptr, 16);
            row[x].fg = xterm_of(attr & 15);
            row[x].bg = xterm_of(attr >> 4 & 7);
            row[x].blink = attr & 0x80;
        }
        rows.push_back(row);
    }
    return rows;
}

// A cell as expected; a blank's foreground cannot be seen, and the terminal
// library may clear a run of blanks in any.
bool shows_as(const seen_cell& seen, const seen_cell& expected) {
    return seen.ch == expected.ch && seen.bg == expected.bg && seen.blink == expected.blink &&
           (seen.ch == " " || seen.fg == expected.fg);
}

TEST_F(mouse_e2e, ALargerWindowShowsTheScreenCentredAndClicksLandOnIt) {
    // Distinct colours in every field, as in the golden screen.
    uint8_t record[40];
    for (int b = 0; b < 40; ++b)
        record[b] = static_cast<uint8_t>(((b * 3) % 8) << 4 | ((b * 7 + 1) % 16));
    record[0] = 0x9E;
    for (int unused : {6, 7, 30, 31}) // zero in every record, as the table's signature wants
        record[unused] = 0;
    set_color1(record);
    auto golden = golden_cells("editor_main_v4");
    ASSERT_EQ(golden.size(), 25u);

    run->start("", 120, 40);
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    const int dx = 20, dy = 7; // (120 - 80) / 2, (40 - 25) / 2
    // The first cell that differs from the golden screen at the offset; "" when none.
    auto difference = [&] {
        auto rows = whole_rows();
        if (rows.size() < 40) return std::string("the capture is short");
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x) {
                const auto& row = rows[dy + y];
                seen_cell seen = static_cast<int>(row.size()) > dx + x ? row[dx + x] : seen_cell{};
                const seen_cell& g = golden[y][x];
                if (!shows_as(seen, g))
                    return testing::PrintToString(std::vector<int>{x + 1, y + 1}) + ": \"" +
                           seen.ch + "\" " + std::to_string(seen.fg) + "/" +
                           std::to_string(seen.bg) + " instead of \"" + g.ch + "\" " +
                           std::to_string(g.fg) + "/" + std::to_string(g.bg);
            }
        return std::string();
    };
    ASSERT_TRUE(eventually([&] { return difference().empty(); })) << difference();
    // Around it the window is blank; black where the capture tells colours
    // (it leaves out blanks that the terminal library cleared rather than wrote).
    auto rows = whole_rows();
    for (int y = 1; y <= 40; ++y)
        for (int x = 1; x <= 120; ++x) {
            if (x > dx && x <= dx + 80 && y > dy && y <= dy + 25) continue;
            const auto& row = rows.at(static_cast<size_t>(y - 1));
            if (static_cast<int>(row.size()) < x) continue;
            EXPECT_EQ(row[x - 1].ch, " ") << x << "," << y;
            EXPECT_EQ(row[x - 1].bg, xterm_of(0)) << x << "," << y;
        }
    EXPECT_EQ(rows.at(dy + 12).at(0).bg, xterm_of(0)) << "the margin beside the screen";

    // A click at the offset lands on the field it shows.
    run->term.send_bytes(sgr_click(dx + dialog_inverse_x, dy + dialog_row));
    ASSERT_TRUE(eventually([&] { return marker_at(dx + dialog_inverse_x - 2, dy + dialog_row); }))
        << run->term.text();
    EXPECT_FALSE(marker_at(dx + 33, dy + 7));
    auto editor = run->term.cells();

    // Too small: a one-line notice, and nothing of the editor.
    run->term.tmux({"resize-window", "-x", "70", "-y", "20"});
    ASSERT_TRUE(run->term.wait_for_text("make the window at least 80 \u00D7 25"))
        << run->term.text();
    EXPECT_FALSE(run->term.shows("QM Color Editor"));
    // Large enough again: the screen comes back as it was, centred.
    run->term.tmux({"resize-window", "-x", "120", "-y", "40"});
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    // And at exactly 80 x 25 it fills the window.
    run->term.tmux({"resize-window", "-x", "80", "-y", "25"});
    EXPECT_TRUE(eventually([&] { return marker_at(dialog_inverse_x - 2, dialog_row); }))
        << run->term.text();
    run->term.send_bytes(sgr_click(cancel_x, buttons_row));
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_terminal_given_back();
    expect_nothing_written();
}

} // namespace
