// The signals that end the program. The terminal gives the user's screen back
// on each of them, and a write to the host holds every one of them until the
// write is finished: one list, so that the two never disagree.
#pragma once

#include <csignal>

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
