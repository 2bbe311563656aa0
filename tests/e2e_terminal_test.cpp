// The built program and the terminal it runs in: a terminal too small is
// refused, and whichever way the editor ends without OK (a signal, the end of
// its input) the terminal is given back and nothing is written.
#include "support/e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

using TerminalEndToEndRun = EndToEnd;

constexpr int panels_row = 7, panels_normal = 34; // the first swatch, as on screen

TEST_F(TerminalEndToEndRun, RefusesA79By24TerminalAndWritesNothing) {
    run->start("", 79, 24);
    EXPECT_EQ(run->wait_for_end(), 1);
    EXPECT_EQ(run->error_output(),
              "dovariz: the terminal is 79 x 24; the editor needs at least 80 x 25.\n");
    expect_terminal_given_back();
    expect_nothing_written();
}

TEST_F(TerminalEndToEndRun, SignalsGiveTheTerminalBackAndWriteNothing) {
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

TEST_F(TerminalEndToEndRun, EndOfInputReadsAsEscAndWritesNothing) {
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
