#include "pictures/png_image.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// Runs libpng over prepared rows; only plain data lives across its setjmp.
bool encode(const cell_picture& picture, png_bytepp rows, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (size_t i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(picture.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(picture.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(picture.palette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    // Indexed pictures compress best unfiltered; the level is fixed so that
    // the bytes do not depend on libpng's default.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string png_bytes(const cell_picture& picture) {
    const auto row_bytes = static_cast<size_t>((picture.width + 1) / 2);
    std::vector<png_byte> packed(row_bytes * static_cast<size_t>(picture.height), 0);
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        png_bytep row = &packed[y * row_bytes];
        const uint8_t* from = &picture.pixels[y * static_cast<size_t>(picture.width)];
        for (size_t x = 0; x < static_cast<size_t>(picture.width); ++x)
            row[x / 2] = static_cast<png_byte>(row[x / 2] | (from[x] & 15) << (x % 2 ? 0 : 4));
        rows[y] = row;
    }
    std::string out;
    if (!encode(picture, rows.data(), &out)) return {};
    return out;
}
