/*
 * Decodes PNG files to plain RGB and builds PSF fonts in memory, byte by byte. Both fonts take
 * their pixels from test_glyph_row, so a test can work out the expected pixels of a glyph without
 * parsing the font. The order in each font is fixed: header, 256 glyphs, then one Unicode entry
 * per glyph.
 */
#include "support/picture_files.h"

#include <png.h>
#include <zlib.h>

#include "console/cp437.h"

bool decode_png(const std::vector<uint8_t>& bytes, rgb_image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    // The size is set before the pixels are decoded, so a failed read can leave `out` changed.
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool read = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// Only the low byte is kept: glyph 65, row 1 gives 2405 + 11 + 8 = 2424 (0x978), XOR 0x5B is
// 0x923, so 0x23. As 37 is odd, row 0 alone differs between all 256 glyphs.
uint8_t test_glyph_row(int glyph, int y) {
    return static_cast<uint8_t>((glyph * 37 + y * 11 + (glyph >> 3) * y) ^ (y * 0x5B));
}

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i) & 0xFF);
}

} // namespace

std::string test_psf2_font(const std::set<int>& left_out) {
    std::string f = "\x72\xb5\x4a\x86";
    // Version, header size, flags (1: has a table), glyph count, bytes a glyph, height and width;
    // with the magic they fill the 32 bytes stated.
    for (uint32_t v : {0u, 32u, 1u, 256u, 16u, 16u, 8u})
        put32(f, v);
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < 16; ++y)
            f += static_cast<char>(test_glyph_row(g, y));
    for (int g = 0; g < 256; ++g) {
        if (g != 0 && !left_out.count(g))
            f += con::utf8_of(con::cp437_to_unicode(static_cast<uint8_t>(g)));
        if (g == 'A')
            f += "\xFE" + con::utf8_of(0x41) + con::utf8_of(0x301); // a sequence: not a character
        // Ends the entry, also an empty one, or the later entries would belong to the wrong
        // glyphs; UTF-8 never contains this byte.
        f += '\xFF';
    }
    return f;
}

std::string test_psf1_font() {
    std::string f = "\x36\x04";
    f += static_cast<char>(2); // a table, 256 glyphs
    f += static_cast<char>(16);
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < 16; ++y)
            f += static_cast<char>(test_glyph_row(g, y));
    for (int g = 0; g < 256; ++g) {
        const char32_t u = con::cp437_to_unicode(static_cast<uint8_t>(g));
        if (g != 0) {
            f += static_cast<char>(u & 0xFF);
            f += static_cast<char>(u >> 8);
        }
        f += "\xFF\xFF";
    }
    return f;
}

std::string gzipped(const std::string& bytes) {
    z_stream z{};
    // Adding 16 to the window bits selects a gzip wrapper instead of zlib's. The buffer has room
    // for the whole result, so one deflate call can finish it.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
