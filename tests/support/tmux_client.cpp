/*
 * Runs a tmux client as a child on a pseudo-terminal whose master side stays with the test. type
 * writes to that side from the caller's thread, while a reader thread collects the client's output
 * in shown_, which both threads touch only under lock_.
 */
#include "support/tmux_client.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

tmux_client::tmux_client(const tmux_session& session, int width, int height) {
    std::vector<std::string> args = session.command({"attach-session"});
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        master_ = -1;
        return;
    }
    if (pid_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    reader_ = std::thread([this] {
        char buf[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ again even when the client prints
            // nothing.
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard<std::mutex> hold(lock_);
            shown_.append(buf, static_cast<size_t>(n));
        }
    });
}

tmux_client::~tmux_client() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    // The thread still uses master_, so it is joined before the descriptor is closed. After a
    // failed forkpty there is no thread to join.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
}

bool tmux_client::type(const std::string& bytes) {
    return master_ >= 0 &&
           write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string tmux_client::shown() {
    std::lock_guard<std::mutex> hold(lock_);
    return shown_;
}
