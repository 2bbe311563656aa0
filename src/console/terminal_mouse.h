// The terminal's mouse, read by the terminal library: the editor decodes its
// own keys from the bytes it reads, and hands each mouse report it frames to
// the library through a pipe that the library takes as its input.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace con {

// The input to give the terminal library when it starts: the pipe's read
// end, or null when the user turned the mouse off (DOVARIZ_MOUSE=0) or the
// pipe cannot be made; then the library reads standard input and never sees
// a mouse report.
std::FILE* mouse_library_input();

// Once the library has started: switches the terminal's mouse reports on
// where it has them; true when they are on.
bool mouse_start();

// What switches the reports off again, for a signal handler that can only
// write; empty while they are off.
const std::string& mouse_off_sequence();

// Has the library read one framed report. A press of the first button or a
// turn of the wheel, at a 0-based terminal column and row (x, y); nothing for
// every other report.
std::optional<mouse_event> mouse_read(std::string_view report);

// After the library has ended (endwin switched the reports off) and its
// screen is gone.
void mouse_end();

} // namespace con
