// The signals while the editor holds the terminal. The ending signals and the
// program's own faults give the terminal back with async-signal-safe writes
// of what was prepared beforehand; the ending ones then end the program with
// 128 + the signal, a fault takes its default course (core dump and status
// stay true). A resize is noted for the key wait. Ctrl-Z goes through the
// terminal library's own suspend, with the modes it does not know of
// switched off around it.
#pragma once

#include <csignal>
#include <string>

#include <termios.h>

namespace con {

// The signals that are blocked while the terminal is taken or given back.
sigset_t terminal_signal_set();

// Before the terminal library starts: the handlers, each old action kept.
void install_terminal_signals();
// Once the library has started: its Ctrl-Z handler wrapped, the bytes that
// switch the program's own modes off and on written around it.
void wrap_library_suspend(const std::string& modes_off, const std::string& modes_on);
// Every action as it was before install_terminal_signals.
void restore_terminal_signals();

// The terminal modes a handler puts back (null where they are not known).
void keep_terminal_modes(const termios* in, const termios* out);
// What a handler writes to give the terminal back, from now on.
void prepare_give_back(const std::string& bytes);
// From now on the handlers write nothing (the modes are still put back).
void forget_give_back();

// True once after each resize, and after a suspend: the screen is to be
// drawn whole again.
bool take_resize();

} // namespace con
