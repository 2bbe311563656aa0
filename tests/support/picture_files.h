// Pictures for the tests to read back: PNG files decoded with libpng, and
// small PSF fonts made to order.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // three bytes a pixel, row by row
    uint32_t at(int x, int y) const {
        const size_t i = 3 * static_cast<size_t>(y * width + x);
        return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};
// False when the bytes are no PNG file libpng reads.
bool decode_png(const std::vector<uint8_t>& bytes, rgb_image& out);

// A glyph's rows for the test fonts: a pattern of its own for every glyph.
uint8_t test_glyph_row(int glyph, int y);
// An 8 x 16 PSF2 font of 256 glyphs, glyph n the CP437 character n, with a
// Unicode table that leaves out the codes in `left_out`; glyph '?' stands
// for what is missing.
std::string test_psf2_font(const std::set<int>& left_out = {});
// The same font as PSF1 (256 glyphs with a table).
std::string test_psf1_font();
// gzip data of `bytes`.
std::string gzipped(const std::string& bytes);
