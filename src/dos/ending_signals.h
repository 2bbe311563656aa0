// The signals that end the program. The terminal gives the user's screen back
// on each of them, and a write to the host holds every one of them until the
// write is finished: one list, so that the two never disagree.
#pragma once

#include <signal.h>

#include <csignal>

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The same signals as a mask, for holding them all while a write is under way.
inline sigset_t ending_signal_mask() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : ending_signals)
        sigaddset(&mask, s);
    return mask;
}
