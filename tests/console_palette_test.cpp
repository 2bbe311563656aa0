// DOS colours on terminals of different colour depths.
#include <gtest/gtest.h>

#include "console/palette.h"

namespace {

TEST(palette, VgaColoursMapToTheNearestFixedXtermEntries) {
    // The expected entries, worked out from the xterm cube and grey ramp.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(con::xterm256_nearest(con::vga_rgb(c)), expected[c]) << "DOS colour " << c;
    // Brown is brown (#af5f00), not dark yellow (#afaf00 is 142).
    EXPECT_EQ(con::terminal_colours(6, 0, 256).fg, 130);
}

TEST(palette, EveryPairOn256ColoursTakesTheNearestEntryOfEachColour) {
    // The entries are looked up once and kept; every pair, also colour numbers
    // with bits above the four that count, must still find the nearest entry.
    for (int fg = 0; fg < 32; ++fg)
        for (int bg = 0; bg < 32; ++bg) {
            con::terminal_colour t = con::terminal_colours(fg, bg, 256);
            EXPECT_EQ(t.fg, con::xterm256_nearest(con::vga_rgb(fg & 15))) << fg << "/" << bg;
            EXPECT_EQ(t.bg, con::xterm256_nearest(con::vga_rgb(bg & 15))) << fg << "/" << bg;
            EXPECT_FALSE(t.bold || t.reverse);
        }
}

TEST(palette, DosOrderDiffersFromAnsiOrder) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(con::ansi_of_dos(c), expected[c]) << c;
}

TEST(palette, FallbacksForFewerColours) {
    struct depth_case {
        int fg, bg, colours;
        con::terminal_colour expected;
    };
    const depth_case cases[] = {
        {14, 1, 256, {227, 19, false, false}},
        {14, 1, 16, {11, 4, false, false}},
        {14, 1, 8, {3, 4, true, false}}, // yellow is bold brown
        {9, 4, 8, {4, 1, true, false}},  // light blue on red
        {7, 0, 8, {7, 0, false, false}},
        {15, 1, 0, {-1, -1, true, true}}, // no colours: bold, reverse for a background
        {7, 0, 0, {-1, -1, false, false}},
    };
    for (const auto& c : cases) {
        con::terminal_colour t = con::terminal_colours(c.fg, c.bg, c.colours);
        EXPECT_EQ(t.fg, c.expected.fg) << c.fg << "/" << c.bg << " on " << c.colours;
        EXPECT_EQ(t.bg, c.expected.bg) << c.fg << "/" << c.bg << " on " << c.colours;
        EXPECT_EQ(t.bold, c.expected.bold) << c.fg << "/" << c.bg << " on " << c.colours;
        EXPECT_EQ(t.reverse, c.expected.reverse) << c.fg << "/" << c.bg << " on " << c.colours;
    }
}

} // namespace
