// The terminal back end in this process: refusals without a terminal, and a
// pseudo-terminal standing in for the user's terminal (keys in, hang-up).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/console.h"
#include "console/terminal.h"

// ncurses keeps one small block that it never frees when it refuses an unknown
// terminal type; the sanitizer build is told to let that one pass. The
// sanitizer's run-time looks the function up by this name.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:new_prescr\n";
}

namespace {

// Puts a file descriptor in place of 0, 1 and 2 for one test and back after.
class redirected_std {
  public:
    redirected_std(int in, int out, int err) {
        for (int fd = 0; fd < 3; ++fd)
            saved_[fd] = dup(fd);
        // Flushed before the switch: text still buffered from earlier would otherwise come out in
        // the test's file or terminal and spoil the checks for empty output.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
    }
    ~redirected_std() {
        // Flushed while the test's descriptors are still in place, so that buffered output of the
        // code under test lands where the test reads it and not in the real output.
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd) {
            // dup2 closes the test's descriptor and puts the saved one back; the duplicate is then
            // closed, or each use would leak three descriptors.
            dup2(saved_[fd], fd);
            close(saved_[fd]);
        }
    }

  private:
    // Duplicates of the real 0, 1 and 2, indexed by descriptor number and owned until the
    // destructor.
    int saved_[3];
};

std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    // A descriptor made by dup2 shares its file offset with the original, so after a test wrote
    // through 1 or 2 the offset stands at the end; without the rewind nothing would be read.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

int temp_file() {
    char name[] = "/tmp/dovariz-term-XXXXXX";
    int fd = mkstemp(name);
    // The file loses its name at once but lives until its last descriptor is closed, so a test
    // that stops early leaves nothing in /tmp. The caller closes the descriptor.
    unlink(name);
    return fd;
}

class terminal_back_end : public ::testing::Test {
  protected:
    void SetUp() override { con::reset(); }
    void TearDown() override {
        // Closes also for a test that left early at a failed ASSERT; otherwise the next test would
        // start with the terminal still open.
        con::term_close();
        con::reset();
    }
};

TEST_F(terminal_back_end, RefusesWhenInputOrOutputIsNotATerminal) {
    int null = open("/dev/null", O_RDWR);
    int err = temp_file();
    int out = temp_file();
    {
        // The block ends before the files are read, as the destructor's flush completes their
        // contents; the same pattern recurs in the tests below.
        redirected_std io(null, out, err);
        EXPECT_NE(con::term_open(), 0);
        EXPECT_FALSE(con::term_is_open());
    }
    std::string message = read_all(err);
    EXPECT_EQ(message, "dovariz: the editor needs a terminal: standard input and standard output "
                       "must both be terminals.\n");
    EXPECT_EQ(read_all(out), "") << "nothing written to standard output";
    // Nothing installed: getch still reads the model's Esc.
    EXPECT_EQ(con::getch(), 27);
    close(null);
    close(err);
    close(out);
}

TEST_F(terminal_back_end, CloseAndClearWithoutATerminal) {
    int null = open("/dev/null", O_RDWR);
    int out = temp_file();
    con::cputs("text");
    {
        redirected_std io(null, out, null);
        con::term_close(); // not open: harmless
        con::term_close();
        clear_screen();
    }
    EXPECT_EQ(read_all(out), "") << "no escape sequences into a file";
    EXPECT_EQ(con::at(1, 1).ch, ' ');
    EXPECT_EQ(con::screen().cur_x, 1);
    close(null);
    close(out);
}

// A pseudo-terminal of a given size as the user's terminal.
class pty_terminal {
  public:
    pty_terminal(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        // On failure both ends become -1, which the tests catch by their ASSERT on master.
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
        // Without O_NONBLOCK the last read in drain would wait for more output instead of failing
        // and ending the loop.
        if (master >= 0) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~pty_terminal() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // What the program wrote so far.
    std::string drain() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while (master >= 0 && (n = read(master, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
    void type(const std::string& keys) {
        // ASSERT_EQ needs a void function and leaves just this one: after a failed write the test
        // itself goes on.
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void hang_up() {
        // Closing the master hangs up the slave, which stays open here, so reads from it end
        // instead of waiting. The -1 keeps drain and the destructor off the closed descriptor.
        close(master);
        master = -1;
    }
    int master = -1, slave = -1;
};

// Sets TERM for one test.
class term_env {
  public:
    explicit term_env(const char* value) { // nullptr: unset
        const char* old = std::getenv("TERM");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("TERM", value, 1);
        else
            unsetenv("TERM");
    }
    ~term_env() {
        if (had_)
            setenv("TERM", old_.c_str(), 1);
        else
            unsetenv("TERM");
    }

  private:
    bool had_ = false;
    std::string old_;
};

TEST_F(terminal_back_end, RefusesASmallTerminalAndSaysTheSizes) {
    pty_terminal tty(100, 24);
    ASSERT_GE(tty.master, 0);
    term_env term("xterm-256color");
    int err = temp_file();
    {
        redirected_std io(tty.slave, tty.slave, err);
        EXPECT_EQ(con::term_open(), 1);
        EXPECT_FALSE(con::term_is_open());
    }
    EXPECT_EQ(read_all(err), "dovariz: the terminal is 100 x 24; make the window at least 80 x 25 "
                             "(1 row taller) for the editor.\n");
    EXPECT_EQ(tty.drain(), "") << "nothing sent to the terminal";
    close(err);
}

TEST_F(terminal_back_end, RefusesAnUnknownTerminalType) {
    pty_terminal tty(80, 25);
    ASSERT_GE(tty.master, 0);
    term_env term("no-such-terminal-type");
    int err = temp_file();
    {
        redirected_std io(tty.slave, tty.slave, err);
        EXPECT_EQ(con::term_open(), 1);
        EXPECT_FALSE(con::term_is_open());
    }
    EXPECT_EQ(read_all(err),
              "dovariz: the terminal type \"no-such-terminal-type\" (TERM) is not known here; set "
              "TERM to one that is, e.g. TERM=xterm-256color dovariz. The scheme keywords, "
              "restore and the verbs (show, export, import, undo, history) need no terminal.\n");
    EXPECT_EQ(tty.drain(), "") << "nothing sent to the terminal";
    close(err);
}

// Without TERM the editor cannot know the terminal: the message says what to
// set, before anything is sent to it.
TEST_F(terminal_back_end, RefusesAMissingTerminalTypeAndSaysWhatToSet) {
    pty_terminal tty(80, 25);
    ASSERT_GE(tty.master, 0);
    for (const char* term : {"", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(term ? "empty" : "unset");
        term_env env(term);
        int err = temp_file();
        {
            redirected_std io(tty.slave, tty.slave, err);
            EXPECT_EQ(con::term_open(), 1);
            EXPECT_FALSE(con::term_is_open());
        }
        const std::string message = read_all(err);
        EXPECT_EQ(message.rfind("dovariz: TERM is not set, so the editor cannot tell what the "
                                "terminal is; set it, e.g. TERM=xterm-256color dovariz.",
                                0),
                  0u)
            << message;
        EXPECT_EQ(tty.drain(), "");
        close(err);
    }
}

TEST_F(terminal_back_end, KeysArriveAsDosBytesAndAHangUpReadsEsc) {
    pty_terminal tty(80, 25);
    ASSERT_GE(tty.master, 0);
    term_env term("xterm-256color");
    int err = temp_file();
    {
        redirected_std io(tty.slave, tty.slave, err);
        ASSERT_EQ(con::term_open(), 0);
        EXPECT_TRUE(con::term_is_open());
        EXPECT_EQ(con::term_open(), 0) << "opening twice is harmless";

        termios held{};
        // The modes belong to the terminal and not to a descriptor, so asking the slave shows what
        // term_open set through standard input or output.
        tcgetattr(tty.slave, &held);
        EXPECT_FALSE(held.c_iflag & IXON) << "Ctrl-Q and Ctrl-S are keys";
        EXPECT_FALSE(held.c_iflag & ICRNL) << "Enter reads 13";
        EXPECT_FALSE(held.c_lflag & ECHO);
        EXPECT_FALSE(held.c_lflag & ICANON);
        EXPECT_TRUE(held.c_lflag & ISIG) << "Ctrl-C raises SIGINT";

        // In order: Esc [ A is Up (0, 72), then 13, 10, Ctrl-Q as 17 and "q"; Esc O P is F1 (0,
        // 59). The last Esc has nothing after it and must read as a plain 27, not as the start of
        // a sequence.
        tty.type("\x1b[A\r\n\x11q\x1bOP\x1b");
        const int expected[] = {0, 72, 13, 10, 17, 'q', 0, 59, 27};
        for (int b : expected)
            EXPECT_EQ(con::getch(), b);
        tty.drain();

        tty.hang_up();
        // A hang-up reads as Esc, again and again, without waiting.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(con::getch(), 27);
        // Closing must also work when the terminal is already gone.
        con::term_close();
        EXPECT_FALSE(con::term_is_open());
    }
    EXPECT_EQ(read_all(err), "");
    // After closing, getch is the model's again.
    EXPECT_EQ(con::getch(), 27);
    close(err);
}

TEST_F(terminal_back_end, CloseLeavesTheAlternateScreenAndPutsTheModesBack) {
    pty_terminal tty(80, 25);
    ASSERT_GE(tty.master, 0);
    term_env term("xterm-256color");
    termios before{};
    // Taken before term_open, as the reference for the comparison after closing.
    ASSERT_EQ(tcgetattr(tty.slave, &before), 0);
    std::string opened, closed;
    {
        redirected_std io(tty.slave, tty.slave, tty.slave);
        ASSERT_EQ(con::term_open(), 0);
        con::cputs("hello");
        con::setcursortype(0);
        // The key is there before getch is called, so getch need not wait; by its return the text
        // put into the model must have reached the terminal.
        tty.type("x");
        EXPECT_EQ(con::getch(), 'x');
        // Drained before closing, so that the two strings separate what opening and drawing sent
        // from what closing sent.
        opened = tty.drain();
        con::term_close();
        closed = tty.drain();
    }
    EXPECT_NE(opened.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
    EXPECT_NE(opened.find("hello"), std::string::npos) << "the model was drawn";
    EXPECT_NE(closed.find("\x1b[?1049l"), std::string::npos) << "main screen again";
    EXPECT_NE(closed.find("\x1b[?25h"), std::string::npos) << "cursor visible";
    termios after{};
    ASSERT_EQ(tcgetattr(tty.slave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

} // namespace

namespace {

// A path that never opens the editor leaves the user's screen as it is, as a
// command-line program does: only the model is cleared.
TEST_F(terminal_back_end, ClearingTheScreenLeavesARealTerminalAlone) {
    pty_terminal tty(80, 25);
    ASSERT_GE(tty.master, 0);
    con::cputs("text");
    int null = open("/dev/null", O_RDWR);
    {
        redirected_std io(null, tty.slave, null);
        clear_screen();
    }
    EXPECT_EQ(tty.drain(), "");
    EXPECT_EQ(con::at(1, 1).ch, ' ');
    close(null);
}

} // namespace

namespace {

// Mouse reporting follows the terminal's description: xterm's SGR reports,
// tmux's older ones, none where the user says DOVARIZ_MOUSE=0 or the terminal
// has no mouse. While the terminal is held, a report reaches the screen in
// front at its place in the centred screen, and its bytes are never keys.
TEST_F(terminal_back_end, MouseReportsAreOnOnlyWhileHeldAndReachTheScreenInFront) {
    struct mouse_case {
        const char* term;
        const char* setting; // DOVARIZ_MOUSE, or nullptr
        const char* on;      // what switches the reports on and off, "" for none
        const char* off;
        std::string click; // a press at terminal column 15, row 3 (1-based)
    };
    const mouse_case cases[] = {
        {"xterm-256color", nullptr, "\x1b[?1006;1000h", "\x1b[?1006;1000l", "\x1b[<0;15;3M"},
        {"xterm-256color", "1", "\x1b[?1006;1000h", "\x1b[?1006;1000l", "\x1b[<0;15;3M"},
        {"tmux-256color", nullptr, "\x1b[?1000h", "\x1b[?1000l", "\x1b[M /#"},
        {"xterm-256color", "0", "", "", "\x1b[<0;15;3M"},
        {"vt100", nullptr, "", "", "\x1b[<0;15;3M"},
    };
    for (const mouse_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.term << " DOVARIZ_MOUSE=" << (c.setting ? c.setting : "(unset)"));
        pty_terminal tty(100, 30); // the screen stands at column 11, row 3
        ASSERT_GE(tty.master, 0);
        term_env term(c.term);
        if (c.setting)
            setenv("DOVARIZ_MOUSE", c.setting, 1);
        else
            unsetenv("DOVARIZ_MOUSE");
        std::vector<con::mouse_event> seen;
        std::string opened, closed;
        {
            redirected_std io(tty.slave, tty.slave, tty.slave);
            ASSERT_EQ(con::term_open(), 0);
            con::mouse_target screen([&](const con::mouse_event& e) {
                seen.push_back(e);
                return std::vector<int>{'m'};
            });
            tty.type(c.click + "\x1b[<0;15;3m" + "k");
            if (*c.on) {
                EXPECT_EQ(con::getch(), 'm') << "the screen's answer";
            }
            EXPECT_EQ(con::getch(), 'k') << "no byte of a report is a key";
            opened = tty.drain();
            con::term_close();
            closed = tty.drain();
        }
        unsetenv("DOVARIZ_MOUSE");
        if (*c.on) {
            EXPECT_NE(opened.find(c.on), std::string::npos);
            EXPECT_NE(closed.find(c.off), std::string::npos);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].what, con::mouse_event::kind::press);
            EXPECT_EQ(seen[0].x, 5); // column 15 - 10
            EXPECT_EQ(seen[0].y, 1); // row 3 - 2
        } else {
            EXPECT_EQ(opened.find("\x1b[?1000"), std::string::npos);
            EXPECT_TRUE(seen.empty());
        }
    }
}

TEST_F(terminal_back_end, RefusesTerminalTypesThatCannotShowTheEditor) {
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
        // A new pseudo-terminal for each type, so that drain sees the output of this case alone.
        pty_terminal tty(80, 25);
        ASSERT_GE(tty.master, 0);
        term_env term(c.term);
        int err = temp_file();
        {
            redirected_std io(tty.slave, tty.slave, err);
            EXPECT_EQ(con::term_open(), 1);
            EXPECT_FALSE(con::term_is_open());
        }
        EXPECT_EQ(read_all(err), c.message);
        EXPECT_EQ(tty.drain(), "") << "nothing sent to the terminal";
        close(err);
    }
}

// Without an alternate screen (the Linux console, a VT100) closing clears the
// screen and puts the cursor home, with the terminal's own sequence and
// without its padding marks; with one, the user's screen comes back instead.
TEST_F(terminal_back_end, WithoutAnAlternateScreenClosingClearsTheScreen) {
    struct case_ {
        const char* term;
        bool clears;
    } cases[] = {{"linux", true}, {"vt100", true}, {"xterm-256color", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        pty_terminal tty(80, 25);
        ASSERT_GE(tty.master, 0);
        term_env term(c.term);
        std::string closed;
        {
            redirected_std io(tty.slave, tty.slave, tty.slave);
            ASSERT_EQ(con::term_open(), 0);
            con::cputs("editor");
            tty.type("x");
            EXPECT_EQ(con::getch(), 'x');
            // Throws away what opening and drawing sent; a clear found later must then come from
            // term_close.
            tty.drain();
            con::term_close();
            closed = tty.drain();
        }
        // The last home-and-clear counts, since the check below looks at what follows it.
        const size_t clear = closed.rfind("\x1b[H\x1b[J");
        if (c.clears) {
            ASSERT_NE(clear, std::string::npos) << closed;
            // A terminal description writes a delay as in "$<50>"; sent unprocessed, those
            // characters would show on the screen.
            EXPECT_EQ(closed.find("$<"), std::string::npos) << "no padding marks";
            // From the clear to the end just the characters Esc, [, H and J may occur. A cursor
            // sequence such as Esc [ ? 25 h after it would fail at the "?".
            EXPECT_EQ(closed.find_first_not_of("\x1b[H\x1bJ", clear), std::string::npos)
                << "the clear comes last";
        } else {
            EXPECT_EQ(clear, std::string::npos);
            EXPECT_NE(closed.find("\x1b[?1049l"), std::string::npos);
        }
    }
}

} // namespace
