// The host store's lines for the user while the editor holds a real
// terminal (a pseudo-terminal here): they wait until the terminal is given
// back, instead of landing on the editor's screen and being lost with it.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "console/terminal.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "sample/service_faults.h"
#include "support/program.h"

namespace {

// Standard input and output on a pseudo-terminal of 80 x 25, standard error
// in a file, for the scope of one test; the terminal's output is drained.
class on_a_terminal {
  public:
    on_a_terminal() {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        fcntl(master_, F_SETFL, O_NONBLOCK);
        char name[] = "/tmp/dovariz-err-XXXXXX";
        err_ = mkstemp(name);
        unlink(name);
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd)
            saved_[fd] = dup(fd);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(err_, 2);
        const char* term = std::getenv("TERM");
        if (term) old_term_ = term;
        setenv("TERM", "xterm-256color", 1);
    }
    ~on_a_terminal() {
        con::term_close();
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd) {
            dup2(saved_[fd], fd);
            close(saved_[fd]);
        }
        if (old_term_.empty())
            unsetenv("TERM");
        else
            setenv("TERM", old_term_.c_str(), 1);
        for (int fd : {master_, slave_, err_})
            if (fd >= 0) close(fd);
    }
    bool ok() const { return master_ >= 0 && err_ >= 0; }
    // What reached standard error so far.
    std::string error_output() {
        std::fflush(stderr);
        std::string text;
        char buffer[512];
        lseek(err_, 0, SEEK_SET);
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    void drain() {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }

  private:
    int master_ = -1, slave_ = -1, err_ = -1;
    int saved_[3] = {-1, -1, -1};
    std::string old_term_;
};

using host_user_lines = program_test;

TEST_F(host_user_lines, LinesSaidWhileTheEditorHoldsTheTerminalWaitForItsEnd) {
    ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), sample_host{}));
    ASSERT_GT(offset_now(), 9);
    on_a_terminal tty;
    ASSERT_TRUE(tty.ok());
    ASSERT_EQ(con::term_open(), 0);
    tty.drain();
    {
        service_faults faults(run_files());
        faults.at("open_read").fail(); // a region switch cannot read the host
        uint8_t record[40];
        EXPECT_EQ(read_record_now(record), host_result::unavailable);
    }
    EXPECT_EQ(tty.error_output(), "") << "said onto the editor's screen";
    // The way out gives the terminal back, then says it.
    report_notes(store());
    EXPECT_FALSE(con::term_is_open());
    EXPECT_EQ(tty.error_output(), "Cannot open VUDIDU.EXE.\n"
                                  "dovariz: Opening VUDIDU.EXE failed: Input/output error.\n");
    tty.drain();
}

} // namespace
