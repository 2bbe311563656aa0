// The control sequences the frame writer uses, as the current terminal's
// terminfo entry gives them. An empty function is a capability the terminal
// lacks.
#pragma once

#include <functional>
#include <string>

namespace con {

struct terminal_strings {
    int colours = 0;                    // 256 or more, 16, 8, or fewer meaning none
    bool utf8 = false;                  // glyphs as UTF-8, else as ASCII stand-ins
    bool auto_margin = true;            // writing the last column wraps
    bool wrap_waits = true;             // ... only with the next character (xenl)
    bool erase_in_colour = false;       // erasing fills with the current background (bce)
    std::string reset, clear_all_cells; // sgr0; clear the screen, cursor home
    std::string bold, blink, reverse;
    std::function<std::string(int)> foreground, background;
    std::function<std::string(int, int)> move_to; // row, column, 0-based
    std::function<std::string(int)> to_column, to_row, right, left, up_by, down_by;
    std::string home, line_start;
    std::string left_one, right_one, up_one, reverse_index; // one cell or row
    // A character and n - 1 more of it, for a character of one byte.
    std::function<std::string(int, int)> repeat;
    std::string down_one;                // one row down, the column kept
    bool line_feed_keeps_column = false; // the tty does not add a return to "\n"
};

// The strings of the current terminfo entry (after newterm or setupterm).
terminal_strings terminal_strings_of_terminal(int colours, bool utf8);

// A capability string as the bytes to write: terminfo's padding marks
// ($<5>, delays for old terminals) are left out.
std::string without_padding(const char* text);

} // namespace con
