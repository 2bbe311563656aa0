// The built program in a real terminal: a private tmux server runs it on a
// sample host; one colour change and Ctrl-J write the host and give the
// terminal back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/program.h"

namespace {

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool have_tmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class EditorEndToEnd : public ::testing::Test {
  protected:
    scratch_dir scratch;
    std::string server = "dovariz-e2e-" + std::to_string(getpid());
    bool started = false;

    std::string tmux(const std::string& args) {
        return run_output("tmux -L " + server + " " + args + " 2>/dev/null");
    }
    std::string pane() { return tmux("capture-pane -p -t e2e"); }

    // Polls the pane until it shows `text`; gives up after about 20 seconds.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void TearDown() override {
        if (started) tmux("kill-server");
    }
};

TEST_F(EditorEndToEnd, ChangeAndCtrlJWriteTheHostAndRestoreTheTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (access(DOVARIZ_BINARY, X_OK) != 0) GTEST_SKIP() << "no program at " << DOVARIZ_BINARY;
    std::string host = scratch.file("VUDIDU.EXE");
    ASSERT_EQ(std::system((std::string(DOVARIZ_BUILD_DIR) + "/make_sample_host " + host).c_str()),
              0);
    auto before = read_file(host);
    ASSERT_GT(before.size(), 150080u);
    const size_t panel_byte = 150000 + 40 * 2; // Color1, Panels Normal
    ASSERT_EQ(before[panel_byte], 0x1B);

    // The shell stays after the program so that its status and the screen it
    // leaves can be read.
    std::string script = "cd '" + scratch.native() + "' && PATH= LANG=C.UTF-8 " + DOVARIZ_BINARY +
                         "; echo \"ENDED $?\"; sleep 60";
    std::string quoted; // for the shell that runs tmux
    for (char ch : script)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    tmux("new-session -d -s e2e -x 80 -y 25 '" + quoted + "'");
    started = true;
    ASSERT_TRUE(wait_for("QM Color Editor")) << pane();

    tmux("send-keys -t e2e PPage");
    tmux("send-keys -t e2e C-j");
    ASSERT_TRUE(wait_for("ENDED")) << pane();
    std::string screen = pane();
    EXPECT_NE(screen.find("ENDED 0"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("QM Color Editor"), std::string::npos) << screen;

    auto after = read_file(host);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[panel_byte], 0x1C);
    after[panel_byte] = before[panel_byte];
    EXPECT_TRUE(after == before) << "bytes other than the one changed differ";
    EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
}

} // namespace
