// The built program leaves the user's screen as it was: a keyword, restore,
// import and undo print their lines where the cursor is, as command-line
// programs do, and after OK or the save question the editor gives the
// shell's screen back with the result lines after it. Nothing clears it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_fixture.h"

namespace {

// Runs the program in `dir` with a pseudo-terminal of 80 x 25 as its
// standard input, output and error; every byte it wrote there, and its exit
// status in *status.
std::string bytes_on_a_terminal(const std::string& dir, const std::vector<std::string>& args,
                                int* status) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return "forkpty failed";
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("PATH", "", 1);
        std::vector<char*> argv{const_cast<char*>(DOVARIZ_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DOVARIZ_BINARY, argv.data());
        _exit(127);
    }
    std::string bytes;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // EIO once the program and its terminal are gone
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return bytes;
}

class shell_screen_e2e : public end_to_end {
  protected:
    // The pane's rows from the first, up to "AFTER".
    std::vector<std::string> rows_to_after() {
        std::vector<std::string> rows;
        for (const std::string& row : rows_of(run->term.text())) {
            rows.push_back(row);
            if (row == "AFTER") break;
        }
        return rows;
    }
};

// The exact bytes: the lines and nothing else, no clear, no cursor move.
TEST_F(shell_screen_e2e, AKeywordWritesOnlyItsLinesToTheTerminal) {
    int status = -1;
    const std::string bytes = bytes_on_a_terminal(run->host_dir().string(), {"spring"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes, "Writing changes to VUDIDU.EXE.  Please wait...\r\n"
                     "VUDIDU.EXE: Color1 written (Spring).\r\n");
    const std::string undo = bytes_on_a_terminal(run->host_dir().string(), {"undo"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(undo, "VUDIDU.EXE: Color1 written (undo: Default #1).\r\n");
}

TEST_F(shell_screen_e2e, CommandLineWritesPrintTheirLinesAfterTheUsersText) {
    std::ofstream(run->host_dir() / "mine.ini") << "[Color1]\npanels.normal = 4E\n";
    const struct {
        const char* arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"spring",
         {"Writing changes to VUDIDU.EXE.  Please wait...",
          "VUDIDU.EXE: Color1 written (Spring)."}},
        {"import mine.ini", {"VUDIDU.EXE: Color1 written."}},
        {"undo", {"VUDIDU.EXE: Color1 written (undo: Spring)."}},
        // The undo saved the colours it wrote: the host holds them.
        {"restore",
         {"VUDIDU.EXE already holds the saved colours of DOVARIZ.CLR; nothing was written."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        start_after_user_text("xterm-256color", c.arguments);
        EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
        std::vector<std::string> expected{"user text"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("AFTER");
        EXPECT_EQ(rows_to_after(), expected) << run->term.text();
        EXPECT_EQ(run->error_output(), "");
    }
}

TEST_F(shell_screen_e2e, OkAndTheSaveQuestionGiveTheShellsScreenBackWithTheResultAfterIt) {
    const struct {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> lines;
    } cases[] = {
        {"OK",
         {"PPage", "C-j"},
         {"Writing changes to VUDIDU.EXE.  Please wait...", "VUDIDU.EXE: Color1 written."}},
        {"Yes in the save question, then Esc",
         {"PPage", "M-l", "M-y", "Escape"},
         {"VUDIDU.EXE: Color1 written."}},
        {"Yes in the save question, then OK",
         {"PPage", "M-l", "M-y", "PPage", "C-j"},
         {"Writing changes to VUDIDU.EXE.  Please wait...", "VUDIDU.EXE: Color1 written.",
          "VUDIDU.EXE: Laptop written."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_after_user_text("xterm-256color");
        ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
        for (const std::string& key : c.keys) {
            run->term.send_keys({key});
            if (key == "M-l") {
                ASSERT_TRUE(run->term.wait_for_text("Do you want to save"));
            }
        }
        EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
        std::vector<std::string> expected{"user text"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("AFTER");
        EXPECT_EQ(rows_to_after(), expected) << run->term.text();
        EXPECT_EQ(run->term.display("#{alternate_on}"), "0");
        EXPECT_EQ(run->modes_after(), run->modes_before());
    }
}

} // namespace
