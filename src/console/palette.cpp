/*
 * Turns a DOS foreground and background into what a terminal can show, by how many colours it has.
 * With 256, each of the 16 VGA colours goes to its nearest fixed palette entry, searched for once
 * and then looked up. With 16 or 8, the colour numbers are reordered for ANSI, and with 8
 * brightness becomes bold. With fewer, the colour numbers stay unset and only bold and reverse
 * carry the attribute.
 */
#include "console/palette.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace con {
namespace {

constexpr uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr int ansi_order[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // DOS 0-7 as ANSI

// The six levels of each axis of the xterm colour cube.
constexpr int cube_level[6] = {0, 95, 135, 175, 215, 255};

// Takes 16-255 only. Cube entries count blue fastest: 130 is 114 past 16, so its levels are 3, 1,
// 0 and the colour is 175, 95, 0.
uint32_t xterm256_rgb(int index) {
    if (index >= 232) {
        auto v = static_cast<uint32_t>(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    int i = index - 16;
    return static_cast<uint32_t>(cube_level[i / 36] << 16 | cube_level[i / 6 % 6] << 8 |
                                 cube_level[i % 6]);
}

long distance(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift : {16, 8, 0}) {
        long c = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

} // namespace

uint32_t vga_rgb(int dos_colour) {
    return vga[dos_colour & 15];
}

int xterm256_nearest(uint32_t rgb) {
    int best = 16;
    // The strict comparison keeps the lowest index on a tie.
    for (int i = 17; i < 256; ++i)
        if (distance(xterm256_rgb(i), rgb) < distance(xterm256_rgb(best), rgb)) best = i;
    return best;
}

// Bit 3, the brightness, passes through unchanged: 9 gives 4 + 8 = 12.
int ansi_of_dos(int dos_colour) {
    return ansi_order[dos_colour & 7] + (dos_colour & 8);
}

namespace {

// The nearest entries of the 16 DOS colours, found once: the search runs over
// 240 entries, and the screen is drawn cell by cell at every key.
int xterm256_of_dos(int dos_colour) {
    static const auto table = [] {
        std::array<int, 16> t{};
        for (int c = 0; c < 16; ++c)
            t[static_cast<std::size_t>(c)] = xterm256_nearest(vga_rgb(c));
        return t;
    }();
    return table[static_cast<std::size_t>(dos_colour & 15)];
}

} // namespace

terminal_colour terminal_colours(int dos_fg, int dos_bg, int colours) {
    terminal_colour out;
    dos_fg &= 15;
    dos_bg &= 15;
    if (colours >= 256) {
        out.fg = xterm256_of_dos(dos_fg);
        out.bg = xterm256_of_dos(dos_bg);
    } else if (colours >= 16) {
        out.fg = ansi_of_dos(dos_fg);
        out.bg = ansi_of_dos(dos_bg);
    } else if (colours >= 8) {
        out.fg = ansi_of_dos(dos_fg & 7);
        out.bg = ansi_of_dos(dos_bg & 7);
        out.bold = dos_fg >= 8;
    } else {
        // Any background but black turns into reverse, so differing backgrounds look alike here.
        out.bold = dos_fg >= 8;
        out.reverse = dos_bg != 0;
    }
    return out;
}

} // namespace con
