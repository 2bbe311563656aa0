/*
 * Turns a screen of text cells into a picture of palette indices. Building a glyph_set does the
 * font work once and leaves 256 bitmaps of one cell size; draw_cells then copies them cell by
 * cell. The vision affects only the palette, so the same screen and glyphs give the same pixels
 * for each vision.
 */
#include "pictures/cell_picture.h"

#include "console/cp437.h"
#include "console/palette.h"
#include "pictures/drawn_glyphs.h"

namespace {

// Tries U+FFFD, then "?", and falls back on glyph 0 when the font maps neither.
int replacement_glyph(const psf_font& font) {
    for (char32_t ch : {char32_t{0xFFFD}, char32_t{'?'}})
        if (int g = font.glyph_of(ch); g >= 0) return g;
    return 0;
}

// Columns past the font's width stay 0, the background. The cell must be at least as wide as the
// font: in a 9-pixel cell, pixel (0, 1) goes to index 9.
std::vector<uint8_t> font_glyph(const psf_font& font, int glyph, int cell_width) {
    std::vector<uint8_t> bits(static_cast<size_t>(cell_width * font.height), 0);
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < font.width; ++x)
            bits[static_cast<size_t>(y) * static_cast<size_t>(cell_width) +
                 static_cast<size_t>(x)] = font.pixel(glyph, x, y) ? 1 : 0;
    return bits;
}

} // namespace

glyph_set::glyph_set(const psf_font& font)
    : cell_width(font.width == 8 ? 9 : font.width), cell_height(font.height) {
    const int replacement = replacement_glyph(font);
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        auto& glyph = bits[static_cast<size_t>(code)];
        // Drawn codes skip the font lookup, so they are never marked as lacking.
        if (drawn_here(byte)) {
            glyph = drawn_glyph(byte, cell_width, cell_height);
            continue;
        }
        int found = font.glyph_of(con::cp437_to_unicode(byte));
        if (found < 0) {
            lacking[static_cast<size_t>(code)] = true;
            found = replacement;
        }
        glyph = font_glyph(font, found, cell_width);
    }
}

std::array<uint32_t, 16> seen_palette(vision v) {
    std::array<uint32_t, 16> palette{};
    for (int c = 0; c < 16; ++c)
        palette[static_cast<size_t>(c)] = seen_rgb(con::vga_rgb(c), v);
    return palette;
}

cell_picture draw_cells(const con::model& screen, const glyph_set& glyphs, vision v) {
    cell_picture out;
    const int cw = glyphs.cell_width, ch = glyphs.cell_height;
    out.width = con::screen_cols * cw;
    out.height = con::screen_rows * ch;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    out.palette = seen_palette(v);
    std::array<bool, 256> counted{};
    for (int row = 0; row < con::screen_rows; ++row)
        for (int col = 0; col < con::screen_cols; ++col) {
            const con::cell& c = screen.cells[row][col];
            const auto fore = static_cast<uint8_t>(c.attr & 15);
            // Attribute 0x9E gives foreground 14 and background 1, as the mask drops bit 7.
            const auto back = static_cast<uint8_t>(c.attr >> 4 & 7);
            const std::vector<uint8_t>& bits = glyphs.bits[c.ch];
            // Counts distinct codes, not cells: one missing character shown five times adds 1.
            if (glyphs.lacking[c.ch] && !counted[c.ch]) {
                counted[c.ch] = true;
                ++out.lacking;
            }
            for (int y = 0; y < ch; ++y) {
                // With 9 x 16 cells in a picture 720 wide, row 1, column 2, y 3 starts at 19 * 720
                // + 18 = 13698.
                const int first = (row * ch + y) * out.width + col * cw, glyph_first = y * cw;
                uint8_t* line = &out.pixels[static_cast<size_t>(first)];
                const uint8_t* glyph_row = &bits[static_cast<size_t>(glyph_first)];
                for (int x = 0; x < cw; ++x)
                    line[x] = glyph_row[x] ? fore : back;
            }
        }
    return out;
}
