// The 16 DOS text colours as the VGA palette shows them, and how they are
// drawn on terminals of 256, 16, 8 or no colours.
#pragma once

#include <cstdint>

namespace con {

// 0xRRGGBB of DOS colour 0-15 on a VGA screen.
uint32_t vga_rgb(int dos_colour);
// The entry of the xterm 256-colour palette (16-255, the fixed cube and grey
// ramp, never the themeable first 16) nearest to an RGB colour.
int xterm256_nearest(uint32_t rgb);
// ANSI colour number of a DOS colour (DOS has blue at 1 and red at 4, ANSI the
// other way round); 0-15, the bright half being 8-15.
int ansi_of_dos(int dos_colour);

// A DOS foreground and background on a terminal with `colours` colours
// (256 or more, 16, 8, or fewer meaning none).
struct terminal_colour {
    int fg = -1, bg = -1; // terminal colour numbers; -1 with no colours
    bool bold = false;    // bright foreground shown as bold
    bool reverse = false; // a background shown on a terminal without colours
};
terminal_colour terminal_colours(int dos_fg, int dos_bg, int colours);

} // namespace con
