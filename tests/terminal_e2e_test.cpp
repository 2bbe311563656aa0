// The terminal in a real terminal: tmux runs a program on a private server,
// capture-pane reads what it shows (characters and SGR colours) and send-keys
// types. First the terminal back end alone, through the probe program, which
// reports the DOS bytes it read; then the built program: a terminal too small
// is refused, and whichever way the editor ends without OK (a signal, the end
// of its input) the terminal is given back and nothing is written.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e_fixture.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// ---- The terminal back end, through the probe program ----

const std::string probe_path = std::string(DOVARIZ_BUILD_DIR) + "/term_probe";

class terminal_probe : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(probe_path.c_str(), X_OK), 0) << probe_path << " is not built";
        session = std::make_unique<tmux_session>();
        dir = session->dir();
    }

    std::string tmux(std::vector<std::string> args) { return session->tmux(std::move(args)); }

    // Starts the probe in a pane of the given size. The script records the
    // terminal modes before and after, and the probe's exit status.
    void start(int width, int height) {
        auto q = [](const fs::path& p) { return shell_quote(p.string()); };
        // The script catches SIGINT (as an interactive shell would ignore it) so
        // that it lives on to record the status; the probe starts with the default.
        std::ofstream(dir / "run.sh")
            << "trap : INT\n"
            << "stty -g > " << q(dir / "before") << "\n"
            << "LC_ALL=C.UTF-8 TERM=xterm-256color " << q(probe_path) << " " << q(dir / "out")
            << " 2> " << q(dir / "err") << "\n"
            << "echo $? > " << q(dir / "status.tmp") << "\n"
            << "stty -g > " << q(dir / "after") << "\n"
            << "mv " << q(dir / "status.tmp") << " " << q(dir / "status") << "\n";
        session->start(dir / "run.sh", width, height);
    }

    std::vector<std::string> out_lines() {
        std::vector<std::string> lines;
        std::stringstream s(read_text(dir / "out"));
        for (std::string line; std::getline(s, line);)
            lines.push_back(line);
        return lines;
    }

    // The DOS bytes reported so far.
    std::vector<int> bytes() {
        std::vector<int> out;
        for (const auto& line : out_lines())
            if (line.rfind("ready", 0) != 0) out.push_back(std::stoi(line));
        return out;
    }

    pid_t probe_pid() {
        auto lines = out_lines();
        return lines.empty() ? 0 : std::stoi(lines[0].substr(6));
    }

    std::vector<std::vector<seen_cell>> capture() { return session->cells(); }

    bool shows(const std::string& text) { return session->shows(text); }

    void wait_until_drawn() {
        ASSERT_TRUE(eventually([&] { return shows("DOVARIZ probe"); }))
            << tmux({"capture-pane", "-p"}) << read_text(dir / "err");
    }

    // Waits for the probe to end; its exit status.
    int wait_for_end() {
        EXPECT_TRUE(eventually([&] { return fs::exists(dir / "status"); }));
        std::string s = read_text(dir / "status");
        return s.empty() ? -1 : std::stoi(s);
    }

    std::string display(const std::string& format) { return session->display(format); }

    std::unique_ptr<tmux_session> session;
    fs::path dir;
};

TEST_F(terminal_probe, ShowsTheModelInVgaColoursWithCp437Glyphs) {
    start(80, 25);
    wait_until_drawn();
    auto rows = capture();
    ASSERT_GE(rows.size(), 8u);
    struct expected_cell {
        int x, y; // 1-based, as on the DOS screen
        const char* ch;
        int fg, bg;
        bool blink;
    };
    const expected_cell cells[] = {
        {1, 1, "D", 227, 19, false}, // yellow on blue
        {13, 1, "e", 227, 19, false},
        {5, 3, "\u2554", 231, 124, false}, // box corner, white on red
        {6, 3, "\u2550", 231, 124, false},
        {8, 3, "\u2557", 231, 124, false},
        {10, 5, "b", 130, 16, false},    // brown is xterm 130, not dark yellow
        {1, 6, "b", 231, 16, true},      // blinking white
        {1, 7, "g", 16, 248, false},     // black on light grey
        {1, 8, "\u25BA", 63, 34, false}, // arrow glyph, light blue on green
        {6, 8, "\u25C4", 63, 34, false},
    };
    for (const auto& c : cells) {
        const auto& row = rows[static_cast<size_t>(c.y - 1)];
        ASSERT_GE(row.size(), static_cast<size_t>(c.x)) << "row " << c.y;
        const seen_cell& s = row[static_cast<size_t>(c.x - 1)];
        EXPECT_EQ(s.ch, c.ch) << c.x << "," << c.y;
        EXPECT_EQ(s.fg, c.fg) << c.x << "," << c.y;
        EXPECT_EQ(s.bg, c.bg) << c.x << "," << c.y;
        EXPECT_EQ(s.blink, c.blink) << c.x << "," << c.y;
    }
    // The cursor stands at the model's cursor (window 11,11 + 10,2 - 1), shown.
    EXPECT_EQ(display("#{cursor_x},#{cursor_y},#{cursor_flag}"), "19,11,1");
    EXPECT_EQ(display("#{alternate_on}"), "1");
}

TEST_F(terminal_probe, KeysArriveAsDosBytesAndEscEndsIt) {
    start(80, 25);
    wait_until_drawn();
    struct key_case {
        const char* key;
        std::vector<int> dos;
    };
    const key_case keys[] = {
        {"Up", {0, 72}},     {"F1", {0, 59}},    {"M-l", {0, 38}},  {"M-L", {0, 38}},
        {"M-F10", {0, 113}}, {"PPage", {0, 73}}, {"Home", {0, 71}}, {"C-q", {17}},
        {"C-s", {19}},       {"Enter", {13}},    {"C-j", {10}},     {"Escape", {27}},
    };
    std::vector<int> expected;
    for (const auto& k : keys) {
        tmux({"send-keys", k.key});
        expected.insert(expected.end(), k.dos.begin(), k.dos.end());
        // One key at a time, so that a lone Esc is never glued to the next key.
        ASSERT_TRUE(eventually([&] { return bytes().size() >= expected.size(); })) << k.key;
        EXPECT_EQ(bytes(), expected) << "after " << k.key;
    }
    EXPECT_EQ(wait_for_end(), 0);
    // The terminal is given back exactly: main screen, the same modes.
    EXPECT_EQ(display("#{alternate_on}"), "0");
    EXPECT_EQ(read_text(dir / "after"), read_text(dir / "before"));
}

// Alt with the punctuation keys, Backspace, Enter and Tab: each is 0 and the
// scan code the PC keyboard gives it (the decoder's tests walk the whole
// table; here the keys come from a real terminal, one at a time).
TEST_F(terminal_probe, AltWithPunctuationAndControlKeysArrivesAsScanCodes) {
    start(80, 25);
    wait_until_drawn();
    // Alt-] last: its scan code is 27, the byte of Esc, which ends the probe.
    // (tmux ends a command at an argument's bare ";", hence "M-\\;".)
    const std::pair<const char*, int> keys[] = {
        {"M-[", 26}, {"M-\\;", 39},    {"M-'", 40},     {"M-`", 41},    {"M-\\", 43},
        {"M-,", 51}, {"M-.", 52},      {"M-/", 53},     {"M--", 130},   {"M-=", 131},
        {"M-{", 26}, {"M-BSpace", 14}, {"M-Enter", 28}, {"M-Tab", 165}, {"M-]", 27},
    };
    std::vector<int> expected;
    for (const auto& [key, scan] : keys) {
        tmux({"send-keys", key});
        expected.insert(expected.end(), {0, scan});
        ASSERT_TRUE(eventually([&] { return bytes().size() >= expected.size(); })) << key;
        EXPECT_EQ(bytes(), expected) << "after " << key;
    }
    EXPECT_EQ(wait_for_end(), 0);
}

TEST_F(terminal_probe, SignalsGiveTheTerminalBackAndEndWith128PlusTheSignal) {
    struct signal_case {
        const char* name;
        int signal;
        bool from_keyboard;
    };
    const signal_case cases[] = {
        {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}, {"Ctrl-C", SIGINT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out");
        fs::remove(dir / "status");
        start(80, 25);
        wait_until_drawn();
        ASSERT_TRUE(eventually([&] { return probe_pid() > 0; }));
        if (c.from_keyboard)
            tmux({"send-keys", "C-c"});
        else
            kill(probe_pid(), c.signal);
        EXPECT_EQ(wait_for_end(), 128 + c.signal);
        EXPECT_EQ(display("#{alternate_on}"), "0");
        EXPECT_EQ(read_text(dir / "after"), read_text(dir / "before"));
        EXPECT_TRUE(bytes().empty());
    }
}

TEST_F(terminal_probe, RefusesATerminalSmallerThan80By25) {
    struct size_case {
        int width, height;
        const char* larger;
    };
    for (const auto& c : {size_case{79, 24, "1 column wider, 1 row taller"},
                          size_case{79, 25, "1 column wider"}, size_case{80, 24, "1 row taller"}}) {
        std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(size);
        fs::remove(dir / "status");
        start(c.width, c.height);
        EXPECT_EQ(wait_for_end(), 1);
        EXPECT_EQ(read_text(dir / "err"), "dovariz: the terminal is " + size +
                                              "; make the window at least 80 x 25 (" + c.larger +
                                              ") for the editor.\n");
        EXPECT_EQ(read_text(dir / "out"), "") << "nothing read";
        EXPECT_EQ(display("#{alternate_on}"), "0") << "nothing taken";
        EXPECT_EQ(read_text(dir / "after"), read_text(dir / "before"));
    }
}

// ---- The built program ----

using terminal_e2e = end_to_end;

constexpr int panels_row = 7, panels_normal = 34; // the first swatch, as on screen

TEST_F(terminal_e2e, RefusesA79By24TerminalAndWritesNothing) {
    run->start("", 79, 24);
    EXPECT_EQ(run->wait_for_end(), 1);
    EXPECT_EQ(run->error_output(), "dovariz: the terminal is 79 x 24; make the window at least "
                                   "80 x 25 (1 column wider, 1 row taller) for the editor.\n");
    expect_terminal_given_back();
    expect_nothing_written();
}

TEST_F(terminal_e2e, SignalsGiveTheTerminalBackAndWriteNothing) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        start_editor();
        // An unsaved change, so that "nothing written" means something.
        run->term.send_keys({"PPage"});
        ASSERT_TRUE(
            eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));
        pid_t pid = run->pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(run->wait_for_end(), 128 + signal);
        expect_terminal_given_back();
        expect_nothing_written();
    }
}

// A fault in the editor (as the signal a fault raises) gives the terminal back
// as an ending signal does: the main screen, the shell's modes, no mouse
// reports and the normal attributes and cursor. The signal then ends the
// program as it would have without the editor, so that the shell sees it.
TEST_F(terminal_e2e, CrashSignalsGiveTheTerminalBackAndStillEndByTheSignal) {
    const rlimit no_core{0, 0}; // the pane's programs inherit it from the tmux server
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
        SCOPED_TRACE(strsignal(signal));
        start_editor();
        EXPECT_EQ(run->term.display("#{mouse_any_flag}"), "1");
        run->term.send_keys({"PPage"});
        ASSERT_TRUE(
            eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));
        pid_t pid = run->pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(run->wait_for_end(), 128 + signal) << "the shell's status of a signal";
        expect_terminal_given_back();
        EXPECT_EQ(run->term.display("#{mouse_any_flag}"), "0") << "mouse reports off";
        expect_nothing_written();
    }
}

// A pseudo-terminal whose slave is the program's standard input; its output
// stays the pane. Closing the master ends the program's input without a
// hang-up signal, as the pane is its controlling terminal, not this one.
class input_terminal {
  public:
    input_terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        // Not inherited: the tmux server, started from here, would hold it open.
        if (master_ >= 0 && (fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || grantpt(master_) != 0 ||
                             unlockpt(master_) != 0))
            close_master();
    }
    ~input_terminal() { close_master(); }
    bool ok() const { return master_ >= 0; }
    std::string slave() const { return ptsname(master_); }
    bool type(const std::string& bytes) {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void close_master() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
};

TEST_F(terminal_e2e, EndOfInputReadsAsEscAndWritesNothing) {
    input_terminal input;
    ASSERT_TRUE(input.ok());
    run->start("", 80, 25, "", input.slave());
    ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    // Keys still arrive by this terminal: PgUp changes the colour on screen.
    ASSERT_TRUE(input.type("\033[5~"));
    ASSERT_TRUE(eventually([&] { return cell_at(panels_normal, panels_row).fg == xterm_of(12); }));
    input.close_master();
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    EXPECT_EQ(run->error_output(), "");
    expect_terminal_given_back();
    expect_nothing_written();
}

} // namespace
