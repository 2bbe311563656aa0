// What one run of the program is about: the region being edited (and the one
// being left during a switch), the host's version, whether a write backs the
// host up first, and whether a keyword runs without a screen.
#pragma once

#include <string>

#include "colour/region.h"

// How a write goes: with a backup copy first, without one ("NOBACK"), or
// restoring the saved colours ("RESTORE").
enum class write_mode { without_backup = 0, with_backup = 1, restore = 2 };

struct session {
    region edited = region::color1;
    region leaving = region::color1;      // the region a switch leaves
    std::string display_name = "Color1?"; // the edited region's seven-character name
    int version = 4;                      // of the host, once its colours are read
    write_mode backup = write_mode::with_backup;
    bool command_line = false; // a scheme keyword runs without a screen
};
