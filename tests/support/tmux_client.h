// A tmux client attached in a pseudo-terminal of its own, for which the test
// plays the user's terminal: bytes written to it arrive at tmux as typed keys
// and mouse reports, which tmux passes on to the pane as a terminal would.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "support/tmux_session.h"

class tmux_client {
  public:
    tmux_client(const tmux_session& session, int width, int height);
    ~tmux_client(); // ends the client and closes its terminal
    tmux_client(const tmux_client&) = delete;
    tmux_client& operator=(const tmux_client&) = delete;

    bool ok() const { return master_ >= 0; }
    // As the user's terminal sends them.
    bool type(const std::string& bytes);
    // What tmux wrote to the user's terminal so far.
    std::string shown();

  private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::thread reader_; // drains the client's output, so that it never blocks
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string shown_;
};
