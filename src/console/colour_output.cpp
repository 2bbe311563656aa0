#include "console/colour_output.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace con {

int output_colours() {
    const char* no_colour = std::getenv("NO_COLOR");
    if ((no_colour && *no_colour) || !isatty(STDOUT_FILENO)) return 0;
    // The terminal type's entry, read without sending anything to the terminal.
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return 0;
    const int colours = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
    if (colours >= 256) return 256;
    return colours >= 8 ? 16 : 0;
}

} // namespace con
