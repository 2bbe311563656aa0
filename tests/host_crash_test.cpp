// The built program killed at random moments of a write into a host of a few
// MiB: of a scheme keyword, of a restore, of an editor's OK, of an import
// and of an undo, with the host a plain file or a symbolic link to one. The
// host must always be the file as it was or as patched, never missing,
// shortened or replaced by a copy; any VUDIDU.BAK left beside it must be a
// whole copy, and DOVARIZ.HIS the history as it was or a whole one.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "formats/history.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;
using clock_type = std::chrono::steady_clock;

enum class how { keyword, restore, editor, import, undo };

struct crash_case {
    const char* what;
    how run;
    bool linked_host; // VUDIDU.EXE is a symbolic link to real/VUDIDU.EXE
    int kills;
};

const crash_case crash_cases[] = {
    {"spring", how::keyword, false, 200},  {"spring, linked host", how::keyword, true, 100},
    {"restore", how::restore, false, 100}, {"restore, linked host", how::restore, true, 60},
    {"editor OK", how::editor, false, 60}, {"editor OK, linked host", how::editor, true, 40},
    {"import", how::import, false, 100},   {"undo", how::undo, false, 100},
};

// A scheme file of two regions, for the import.
const char* const scheme_text = "[scheme]\nname = crash\nbase = fall\n[B&W]\n[Color1]\n"
                                "panels.normal = yellow on blue\n";

void quiet_stdio() {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
}

// A run of the program; for the editor, its terminal too.
struct started {
    pid_t pid = -1;
    int terminal = -1;
};

started start_keyword(const std::string& dir, const char* keyword, const char* argument = nullptr) {
    started s;
    s.pid = fork();
    if (s.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        quiet_stdio();
        setenv("PATH", "", 1);
        execl(DOVARIZ_BINARY, "dovariz", keyword, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    return s;
}

// The editor in a pseudo-terminal, with one colour changed; returns once the
// change is on screen, so that only the OK is left to type.
started start_editor(const std::string& dir) {
    started s;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    s.pid = forkpty(&s.terminal, nullptr, nullptr, &ws);
    if (s.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("PATH", "", 1);
        setenv("TERM", "xterm-256color", 1);
        execl(DOVARIZ_BINARY, "dovariz", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Reads what the editor draws until it has been quiet for a moment.
    auto read_until_quiet = [&](int quiet_ms) {
        std::string seen;
        char buffer[4096];
        for (;;) {
            pollfd p{s.terminal, POLLIN, 0};
            if (poll(&p, 1, quiet_ms) <= 0) return seen;
            ssize_t n = read(s.terminal, buffer, sizeof buffer);
            if (n <= 0) return seen;
            seen.append(buffer, static_cast<size_t>(n));
        }
    };
    std::string screen;
    for (int i = 0; i < 200 && screen.find("Color Editor") == std::string::npos; ++i)
        screen += read_until_quiet(20);
    if (write(s.terminal, "\x1b[5~", 4) != 4) return s; // PgUp: a colour one step on
    // The swatch redrawn (the first bytes may take a moment), then quiet.
    pollfd p{s.terminal, POLLIN, 0};
    poll(&p, 1, 2000);
    read_until_quiet(60);
    return s;
}

void type_ok(const started& s) {
    if (write(s.terminal, "\n", 1) != 1) return; // Ctrl-J: OK
}

int wait_for(const started& s) {
    int status = 0;
    waitpid(s.pid, &status, 0);
    if (s.terminal >= 0) close(s.terminal);
    return status;
}

// The whole file in one read: the test compares megabytes hundreds of times.
bytes_t read_whole(const std::string& path) {
    bytes_t bytes;
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return bytes;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    close(fd);
    return bytes;
}

class host_crash : public program_test {};

TEST_F(host_crash, KilledWriteLeavesTheHostWholeOrPatched) {
    struct stat st {};
    if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built: " << DOVARIZ_BINARY;

    sample_host host;
    host.size = 4u << 20;
    host.offset = 3u << 20;
    std::mt19937 random(20240601);
    for (const auto& c : crash_cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch.native();
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        const std::string host_name = dir + "/VUDIDU.EXE";
        const std::string real = c.linked_host ? dir + "/real/VUDIDU.EXE" : host_name;
        if (c.linked_host) {
            fs::create_directory(dir + "/real");
            ASSERT_EQ(symlink("real/VUDIDU.EXE", host_name.c_str()), 0);
        }
        ASSERT_TRUE(write_sample_host(real, host));
        // An undo needs a write to undo: it starts from the host a summer run
        // left, with its history.
        if (c.run == how::undo) {
            ASSERT_EQ(wait_for(start_keyword(dir, "summer")), 0);
        }
        if (c.run == how::import) {
            const std::string text = scheme_text;
            ASSERT_TRUE(write_file_bytes(dir + "/crash.ini", bytes_t(text.begin(), text.end())));
        }
        const bytes_t original = read_whole(real);
        const timespec date = mtime_of(real);
        const std::string history_path = dir + "/DOVARIZ.HIS";
        const bytes_t old_history = read_whole(history_path);
        auto put_back = [&] {
            ASSERT_TRUE(write_file_bytes(real, original));
            const timespec times[2] = {date, date};
            ASSERT_EQ(utimensat(AT_FDCWD, real.c_str(), times, 0), 0);
            if (old_history.empty())
                std::remove(history_path.c_str());
            else
                ASSERT_TRUE(write_file_bytes(history_path, old_history));
        };
        // A restore needs saved colours other than the host's: a summer run leaves them.
        if (c.run == how::restore) {
            ASSERT_EQ(wait_for(start_keyword(dir, "summer")), 0);
            put_back();
        }
        auto start = [&] {
            if (c.run == how::keyword) return start_keyword(dir, "spring");
            if (c.run == how::restore) return start_keyword(dir, "restore");
            if (c.run == how::import) return start_keyword(dir, "import", "crash.ini");
            if (c.run == how::undo) return start_keyword(dir, "undo");
            started s = start_editor(dir);
            type_ok(s);
            return s;
        };

        // One whole run gives the patched file and the length of a run (for
        // the editor, from the OK on).
        auto began = clock_type::now();
        started first = start();
        if (c.run == how::editor) began = clock_type::now();
        int status = wait_for(first);
        auto run_length = clock_type::now() - began;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const bytes_t patched = read_whole(real);
        ASSERT_EQ(patched.size(), original.size());
        ASSERT_NE(patched, original);

        const long longest = std::max<long>(
            1, static_cast<long>(
                   std::chrono::duration_cast<std::chrono::microseconds>(run_length).count()));
        std::uniform_int_distribution<long> delay(0, longest);
        int whole = 0, patched_seen = 0, backups_left = 0;
        for (int run = 0; run < c.kills; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            put_back();
            const long wait_us = delay(random);
            started s = start();
            std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
            kill(s.pid, SIGKILL);
            wait_for(s);

            struct stat entry {};
            ASSERT_EQ(lstat(host_name.c_str(), &entry), 0) << "host missing after " << wait_us;
            if (c.linked_host) {
                ASSERT_TRUE(S_ISLNK(entry.st_mode)) << "the link was replaced";
                EXPECT_EQ(fs::read_symlink(host_name), "real/VUDIDU.EXE");
            }
            const bytes_t now = read_whole(real);
            if (now == original)
                ++whole;
            else if (now == patched)
                ++patched_seen;
            else
                FAIL() << "host neither whole nor patched after " << wait_us << " us";
            // The history is the old one or a whole one, never torn.
            const bytes_t history_now = read_whole(history_path);
            if (!history_now.empty() && history_now != old_history) {
                history h;
                ASSERT_TRUE(decode_history(history_now.data(), history_now.size(), h))
                    << "a torn DOVARIZ.HIS after " << wait_us << " us";
            }
            if (file_exists(dir + "/VUDIDU.BAK")) {
                ++backups_left;
                ASSERT_EQ(read_whole(dir + "/VUDIDU.BAK"), original) << "a partial VUDIDU.BAK";
            }
            // The next run (here: reading the host, as the editor's start
            // does) leaves it whole with its own date: a kill between the
            // write and the date set back is put back from the backup.
            reset_run();
            ASSERT_EQ(chdir(dir.c_str()), 0);
            read_now();
            const bytes_t next = read_whole(real);
            EXPECT_TRUE(next == original || next == patched) << "after " << wait_us << " us";
            EXPECT_TRUE(same_time(mtime_of(real), date)) << "the date lost after " << wait_us;
            for (const char* left : {"/VUDIDU.BAK", "/DOVARIZ.JNL"})
                std::remove((dir + left).c_str());
        }
        std::printf("%s: run of %ld us; killed %d times: %d untouched, %d patched, %d whole "
                    "backups left\n",
                    c.what, longest, c.kills, whole, patched_seen, backups_left);
    }
}

} // namespace
