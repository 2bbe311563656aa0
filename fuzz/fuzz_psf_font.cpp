// The console-font reader over arbitrary bytes, plain or gzip-packed.
// Checks besides the sanitizers: a font that is read has bitmaps of exactly
// its glyphs' size, a table sorted by character with each character once and
// every glyph in range; its glyph set draws a screen without reading outside.
#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "harness.h"
#include "pictures/cell_picture.h"
#include "pictures/font_file.h"
#include "pictures/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    zlib_calls zlib{};
    std::string missing;
    FUZZ_CHECK(load_zlib_calls(zlib, missing));
    std::string inflated;
    if (gunzip(zlib, bytes, inflated, 1 << 20)) bytes.swap(inflated);
    psf_font font;
    if (auto fault = parse_psf(bytes, font)) {
        FUZZ_CHECK(!fault->empty());
        FUZZ_CHECK(font.glyph_count == 0 && font.bitmaps.empty());
        return 0;
    }
    FUZZ_CHECK(font.width > 0 && font.height > 0 && font.glyph_count > 0);
    FUZZ_CHECK(font.bitmaps.size() == static_cast<size_t>(font.glyph_count) *
                                          static_cast<size_t>(font.height) *
                                          static_cast<size_t>(font.row_bytes));
    for (size_t i = 0; i < font.unicode.size(); ++i) {
        FUZZ_CHECK(font.unicode[i].second >= 0 && font.unicode[i].second < font.glyph_count);
        if (i > 0) FUZZ_CHECK(font.unicode[i - 1].first < font.unicode[i].first);
        FUZZ_CHECK(font.glyph_of(font.unicode[i].first) == font.unicode[i].second);
    }
    const glyph_set glyphs(font);
    con::model screen;
    for (int i = 0; i < con::screen_cols * con::screen_rows; ++i)
        screen.cells[i / con::screen_cols][i % con::screen_cols] = {static_cast<uint8_t>(i),
                                                                    static_cast<uint8_t>(i * 7)};
    const cell_picture picture = draw_cells(screen, glyphs, vision::normal);
    FUZZ_CHECK(picture.pixels.size() == static_cast<size_t>(picture.width * picture.height));
    FUZZ_CHECK(std::all_of(picture.pixels.begin(), picture.pixels.end(),
                           [](uint8_t p) { return p < 16; }));
    return 0;
}
