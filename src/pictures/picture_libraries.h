// libpng and zlib, which only the PNG pictures and packed fonts need. Where
// the build loads them at use (DOVARIZ_LOAD_PICTURE_LIBRARIES), they are
// opened by their shared-object names the first time a picture or a font
// asks for them, and stay loaded for the rest of the run; every other run
// starts without mapping them (nor the maths library that libpng brings).
// Otherwise (a static build) they are linked in and these are their own
// functions.
#pragma once

#include <png.h>
#include <zlib.h>

#include <string>

struct png_calls {
    decltype(&png_create_write_struct) create_write_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_write_struct) destroy_write_struct;
    decltype(&png_set_longjmp_fn) set_longjmp_fn;
    decltype(&png_init_io) init_io;
    decltype(&png_set_IHDR) set_IHDR;
    decltype(&png_set_PLTE) set_PLTE;
    decltype(&png_set_filter) set_filter;
    decltype(&png_set_compression_level) set_compression_level;
    decltype(&png_set_rows) set_rows;
    decltype(&png_write_png) write_png;
};

struct zlib_calls {
    decltype(&inflateInit2_) inflate_init2;
    decltype(&inflate) inflate_step;
    decltype(&inflateEnd) inflate_end;
};

// Fills `calls`; false, with `why` naming the library and what stopped it,
// when it cannot be loaded.
bool load_png_calls(png_calls& calls, std::string& why);
bool load_zlib_calls(zlib_calls& calls, std::string& why);
