// The built program against input a new user (or a hostile paste) gives it:
// terminal types without what the editor needs, floods of Esc and escape
// sequences, Alt with punctuation, and colours that would lock the program out
// of its host. It never crashes, always gives the terminal back, and writes
// nothing it should not.
#include "support/e2e_fixture.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int panels_row = 7, panels_normal = 34; // the first swatch, as on screen

class bad_input_e2e : public end_to_end {
  protected:
    void start_with_term(const std::string& term) { start_after_user_text(term); }

    // Only "AFTER" at the top left, with the cursor after it: the screen was
    // cleared and the cursor put home when the program ended.
    void expect_clean_screen() {
        std::vector<std::string> rows = rows_of(run->term.text());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], "AFTER");
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], "") << "row " << i + 1;
        EXPECT_EQ(run->term.display("#{cursor_x},#{cursor_y}"), "5,0");
        EXPECT_EQ(run->modes_after(), run->modes_before());
    }

    // Types `bytes` into the pane at once, as a paste.
    void paste(const std::string& bytes) {
        const fs::path file = run->term.dir() / "paste";
        std::ofstream(file, std::ios::binary) << bytes;
        run->term.tmux({"load-buffer", file.string()});
        run->term.tmux({"paste-buffer", "-r", "-d"});
    }
};

TEST_F(bad_input_e2e, TerminalTypesTheEditorCannotUseAreRefused) {
    struct case_ {
        const char* term;
        const char* message;
    } cases[] = {
        {"dumb", "dovariz: the terminal type \"dumb\" cannot place the cursor; the editor needs "
                 "one that can.\n"},
        {"vt52", "dovariz: the terminal type \"vt52\" has neither colors nor line-drawing "
                 "characters; the editor needs one or the other.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        start_with_term(c.term);
        EXPECT_EQ(run->wait_for_end(), 1);
        EXPECT_EQ(run->error_output(), c.message);
        expect_user_screen_back();
        expect_nothing_written();
    }
}

// Without an alternate screen the editor's image would stay on the user's
// screen: it is cleared, whichever way the editor ends.
TEST_F(bad_input_e2e, WithoutAnAlternateScreenTheScreenIsClearedOnEveryEnding) {
    for (const char* term : {"linux", "vt100"}) {
        for (bool by_signal : {false, true}) {
            SCOPED_TRACE(std::string(term) + (by_signal ? ", SIGTERM" : ", Esc"));
            start_with_term(term);
            ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
            if (by_signal)
                ASSERT_EQ(kill(run->pid(), SIGTERM), 0);
            else
                run->term.send_keys({"Escape"});
            EXPECT_EQ(run->wait_for_end(), by_signal ? 128 + SIGTERM : 0);
            EXPECT_EQ(run->error_output(), "");
            expect_clean_screen();
            expect_nothing_written();
        }
    }
    // With an alternate screen the user's own screen comes back instead.
    start_with_term("xterm-256color");
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0);
    expect_user_screen_back();
}

TEST_F(bad_input_e2e, AFloodOfEscBytesEndsTheEditorLikeOneEsc) {
    start_editor();
    run->term.send_keys({"PPage"}); // an unsaved change, so that "nothing written" means something
    ASSERT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));
    paste(std::string(60000, '\x1b'));
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    EXPECT_EQ(run->error_output(), "");
    expect_terminal_given_back();
    expect_nothing_written();
}

TEST_F(bad_input_e2e, FloodsOfSequencesAreKeysThatDoNothingAndTheEditorGoesOn) {
    start_editor();
    std::string flood;
    for (int i = 0; i < 5000; ++i)
        flood += "\x1b[";                            // Alt-[ each: no key of the editor
    flood += "\x1b[" + std::string(5000, '1') + "~"; // one sequence longer than any key
    flood += std::string(5000, '\xe2');              // UTF-8 lead bytes that lead nowhere
    paste(flood);
    run->term.send_keys({"PPage"});
    EXPECT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }))
        << run->term.styled_text();
    EXPECT_TRUE(run->term.shows("QM Color Editor"));
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    expect_terminal_given_back();
    expect_nothing_written();
}

// Alt-] is the extended key whose scan code is 27: it leaves the preview as Esc
// does; the editor's own Alt keys still act.
TEST_F(bad_input_e2e, AltBracketLeavesThePreview) {
    start_editor();
    const auto editor = run->term.cells();
    run->term.send_keys({"F2"});
    ASSERT_TRUE(run->term.wait_for_text("ESC to exit preview.")) << run->term.text();
    run->term.send_keys({"M-]"});
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    // Alt-[ and Alt-; do nothing in the editor; Alt-C still leaves it.
    run->term.send_keys({"M-["});
    run->term.send_keys({"M-\\;"}); // tmux ends a command at a bare ";"
    run->term.send_keys({"M-c"});
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    expect_terminal_given_back();
    expect_nothing_written();
}

TEST_F(bad_input_e2e, OkWithBlackOnBlackDialogsShowsANoteAndWritesNothing) {
    start_editor();
    // Dialog Boxes, Inverse: cyan on black in the sample's Color1; End three
    // times takes its background to black.
    run->term.send_keys({"Down", "Right", "End", "End", "End"});
    ASSERT_TRUE(eventually([&] { return cell_at(43, 8).bg == xterm_of(0); }))
        << run->term.styled_text();
    const auto editor = run->term.cells();
    run->term.send_keys({"C-j"}); // OK
    ASSERT_TRUE(run->term.wait_for_text("Inverse would lock DOVARIZ out")) << run->term.text();
    EXPECT_TRUE(run->term.shows("of VUDIDU.EXE.  Change that field."));
    EXPECT_EQ(cell_at(30, 11).bg, xterm_of(4)) << "white on red, as the editor's dialogs";
    EXPECT_EQ(cell_at(30, 11).fg, xterm_of(15));
    run->term.send_keys({"x"});
    EXPECT_TRUE(screen_back_to(editor)) << run->term.text();
    EXPECT_TRUE(read_file(run->host()) == host_before);
    run->term.send_keys({"Escape"});
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    expect_terminal_given_back();
    expect_nothing_written();
}

} // namespace
