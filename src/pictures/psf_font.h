// Console fonts in the PC Screen Font formats (PSF1 and PSF2): the glyph
// bitmaps and the Unicode table that says which glyph draws which character.
// Parsing works on bytes already in memory and trusts nothing in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct psf_font {
    int width = 0, height = 0; // of a glyph, in pixels
    int glyph_count = 0;
    int row_bytes = 0;            // bytes per glyph row
    std::vector<uint8_t> bitmaps; // glyph_count glyphs of height * row_bytes, rows top first
    // (character, glyph) sorted by character; empty when the font has no
    // table, and then glyph n draws CP437 code n.
    std::vector<std::pair<char32_t, int>> unicode;

    // The glyph that draws a character, or -1.
    int glyph_of(char32_t ch) const;
    // Pixel (x, y) of a glyph is set (bit 7 of a row's first byte is x = 0).
    bool pixel(int glyph, int x, int y) const {
        const size_t at =
            (static_cast<size_t>(glyph) * static_cast<size_t>(height) + static_cast<size_t>(y)) *
                static_cast<size_t>(row_bytes) +
            static_cast<size_t>(x / 8);
        return bitmaps[at] >> (7 - x % 8) & 1;
    }
};

// The largest font read: a PSF2 font of 65536 glyphs of 32 x 64 pixels fits.
constexpr size_t psf_size_limit = 16 * 1024 * 1024;

// Reads a font from its bytes; what is wrong with them, if anything.
std::optional<std::string> parse_psf(std::string_view bytes, psf_font& out);
