// A handler that counts the signals it gets, for the tests that check that an
// ending signal waits until a write is finished.
#pragma once

#include <csignal>

inline volatile sig_atomic_t signals_seen = 0;
inline void count_signal(int) {
    signals_seen = signals_seen + 1;
}
