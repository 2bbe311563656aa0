// The fixture of the end-to-end tests: the built program on a fresh sample
// host in a private tmux server, and checks of what it leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/palette.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/tmux_session.h"

// File offset of the record of a region (1 B&W, 2 Color1, 3 Laptop, 4 Color2)
// in the default sample host.
inline size_t sample_record(int region) {
    return static_cast<size_t>(sample_host{}.record_at(region));
}

// The xterm colour a DOS colour is shown in on a 256-colour terminal.
inline int xterm_of(int dos_colour) {
    return con::xterm256_nearest(con::vga_rgb(dos_colour));
}

class end_to_end : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(DOVARIZ_BINARY, X_OK), 0) << DOVARIZ_BINARY << " is not built";
        run = std::make_unique<dovariz_in_tmux>(DOVARIZ_BINARY, DOVARIZ_BUILD_DIR);
        ASSERT_TRUE(run->make_host());
        host_before = read_file(run->host());
        ASSERT_GT(host_before.size(), sample_record(4) + record_size);
    }

    std::string host_file(const std::string& name) const {
        return (run->host_dir() / name).string();
    }

    // The host as it was, and no file written beside it.
    void expect_nothing_written() {
        EXPECT_TRUE(read_file(run->host()) == host_before) << "the host changed";
        EXPECT_FALSE(file_exists(host_file("VUDIDU.BAK")));
        EXPECT_FALSE(file_exists(host_file("DOVARIZ.CLR")));
    }

    // The user's screen and terminal modes are back.
    void expect_terminal_given_back() {
        EXPECT_EQ(run->term.display("#{alternate_on}"), "0");
        EXPECT_FALSE(run->term.shows("QM Color Editor")) << run->term.text();
        EXPECT_FALSE(run->modes_before().empty());
        EXPECT_EQ(run->modes_after(), run->modes_before());
    }

    // Starts the program and waits for the editor.
    void start_editor(const std::string& arguments = "") {
        run->start(arguments);
        ASSERT_TRUE(run->wait_for_editor()) << run->term.text() << run->error_output();
    }

    // Waits until the screen, characters and colours, is `old` again.
    bool screen_back_to(const std::vector<std::vector<seen_cell>>& old) {
        return eventually([&] { return run->term.cells() == old; });
    }

    // The cell at a 1-based screen position.
    seen_cell cell_at(int x, int y) {
        auto rows = run->term.cells();
        if (rows.size() < static_cast<size_t>(y) || rows[y - 1].size() < static_cast<size_t>(x))
            return {"", -2, -2, false};
        return rows[y - 1][x - 1];
    }

    // Runs the program with TERM set to `term` and the shell words
    // `arguments` after a line of the user's own text; once it has ended the
    // script writes "AFTER" where the cursor is and stays, so that the screen
    // can be read as the program left it.
    void start_after_user_text(const std::string& term, const std::string& arguments = "") {
        namespace fs = std::filesystem;
        const fs::path dir = run->term.dir();
        for (const char* name : {"status", "status.tmp", "pid", "err", "before", "after"})
            fs::remove(dir / name);
        auto q = [&](const char* name) { return shell_quote((dir / name).string()); };
        std::ofstream(dir / "term.sh")
            << "trap : INT\n"
            << "stty -g > " << q("before") << "\n"
            << "printf 'user text\\n'\n"
            << "cd " << shell_quote(run->host_dir().string()) << " || exit\n"
            << "PATH= LC_ALL=C.UTF-8 TERM=" << term
            << " /bin/sh -c 'echo $$ > \"$0\"; exec \"$@\"' " << q("pid") << " "
            << shell_quote(DOVARIZ_BINARY) << " " << arguments << " 2> " << q("err") << "\n"
            << "echo $? > " << q("status.tmp") << "\n"
            << "stty -g > " << q("after") << "\n"
            << "printf AFTER\n"
            << "mv " << q("status.tmp") << " " << q("status") << "\n"
            << "exec sleep 600\n";
        run->term.start(dir / "term.sh");
    }

    // The pane's rows without trailing blanks.
    static std::vector<std::string> rows_of(const std::string& text) {
        std::vector<std::string> rows;
        std::stringstream s(text);
        for (std::string line; std::getline(s, line);) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            rows.push_back(line);
        }
        return rows;
    }

    // The user's screen as it was, "AFTER" on the next line.
    void expect_user_screen_back() {
        std::vector<std::string> rows = rows_of(run->term.text());
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], "user text");
        EXPECT_EQ(rows[1], "AFTER");
        EXPECT_EQ(run->term.display("#{alternate_on}"), "0");
        EXPECT_EQ(run->modes_after(), run->modes_before());
    }

    std::unique_ptr<dovariz_in_tmux> run;
    std::vector<uint8_t> host_before;
};
