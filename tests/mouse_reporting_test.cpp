// Which terminals get mouse reports, and in which form: the terminfo entry
// decides, and DOVARIZ_MOUSE=0 turns them off everywhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "console/mouse_reporting.h"

namespace {

struct reporting_case {
    const char* term;
    const char* on;
    const char* off;
};

const reporting_case reporting_cases[] = {
    {"xterm-256color", "\033[?1006;1000h", "\033[?1006;1000l"}, // SGR, as its entry asks
    {"tmux-256color", "\033[?1000h", "\033[?1000l"},            // the older form
    {"linux", "\033[?1000h", "\033[?1000l"},
    {"vt100", "", ""}, // no mouse
};

class mouse_reporting_test : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("DOVARIZ_MOUSE");
        forget_terminal();
    }

    // Makes `term` the current terminfo entry; false when it is not installed.
    static bool use_terminal(const char* term) {
        forget_terminal();
        const int fd = open("/dev/null", O_WRONLY);
        int error = 0;
        const bool found = setupterm(const_cast<char*>(term), fd, &error) == OK;
        close(fd);
        return found;
    }
    static void forget_terminal() {
        if (cur_term) del_curterm(cur_term);
    }
};

TEST_F(mouse_reporting_test, TheTerminfoEntryChoosesTheForm) {
    for (const reporting_case& c : reporting_cases) {
        SCOPED_TRACE(c.term);
        if (!use_terminal(c.term)) continue;
        const con::mouse_reporting r = con::mouse_reporting_of_terminal();
        EXPECT_EQ(r.on, c.on);
        EXPECT_EQ(r.off, c.off);
    }
}

TEST_F(mouse_reporting_test, DovarizMouse0TurnsThemOff) {
    ASSERT_TRUE(use_terminal("xterm-256color"));
    setenv("DOVARIZ_MOUSE", "0", 1);
    EXPECT_TRUE(con::mouse_reporting_of_terminal().on.empty());
    setenv("DOVARIZ_MOUSE", "1", 1);
    EXPECT_FALSE(con::mouse_reporting_of_terminal().on.empty());
}

} // namespace
