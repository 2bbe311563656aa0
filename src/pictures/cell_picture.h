// A screen of text cells as pixels, the way the VGA text mode shows it: each
// cell's glyph in its foreground, the rest in its background (bits 4-6: the
// blink bit shows no colour of its own), in the VGA palette as a reader of
// the given vision sees it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "colour/vision.h"
#include "console/console.h"
#include "pictures/psf_font.h"

// The 256 glyphs of code page 437 at the size of one cell, made once from a
// font: the ninth column of the VGA text mode added to 8-pixel fonts, and
// the characters the program draws itself in place of the font's.
struct glyph_set {
    int cell_width = 0, cell_height = 0;
    std::array<std::vector<uint8_t>, 256> bits; // one byte per pixel, 1 set
    std::array<bool, 256> lacking{};            // drawn with the replacement glyph

    explicit glyph_set(const psf_font& font);
};

struct cell_picture {
    int width = 0, height = 0;          // in pixels
    std::vector<uint8_t> pixels;        // a palette index 0-15 per pixel, row by row
    std::array<uint32_t, 16> palette{}; // 0xRRGGBB of each index
    int lacking = 0;                    // characters on the screen that the font lacks
};

// The 16 DOS colours of the VGA palette, as seen.
std::array<uint32_t, 16> seen_palette(vision v);

cell_picture draw_cells(const con::model& screen, const glyph_set& glyphs, vision v);
