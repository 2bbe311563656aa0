#include "pictures/png_image.h"

#include <stdio.h>
#include <stdlib.h>

#include <csetjmp>
#include <vector>

#include "pictures/picture_libraries.h"

namespace {

// Runs libpng over prepared rows into `stream`; only plain data lives across
// its setjmp.
bool encode(const png_calls& lib, const cell_picture& picture, png_bytepp rows, FILE* stream) {
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = lib.create_info_struct(png);
    // What png_jmpbuf() does, through the library's own call.
    if (!info || setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        lib.destroy_write_struct(&png, &info);
        return false;
    }
    lib.init_io(png, stream);
    lib.set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (size_t i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(picture.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(picture.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(picture.palette[i]);
    }
    lib.set_PLTE(png, info, palette, 16);
    // Indexed pictures compress best unfiltered; the level is fixed so that
    // the bytes do not depend on libpng's default.
    lib.set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    lib.set_compression_level(png, 6);
    lib.set_rows(png, info, rows);
    lib.write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    lib.destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string png_bytes(const cell_picture& picture) {
    png_calls lib{};
    std::string why;
    if (!load_png_calls(lib, why)) return {};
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
    // libpng writes through a stream of the C library's own, into memory.
    char* bytes = nullptr;
    size_t length = 0;
    FILE* stream = open_memstream(&bytes, &length);
    if (!stream) return {};
    const bool encoded = encode(lib, picture, rows.data(), stream);
    const bool closed = fclose(stream) == 0;
    std::string out;
    if (encoded && closed && bytes) out.assign(bytes, length);
    free(bytes);
    return out;
}
