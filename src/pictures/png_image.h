// PNG files of cell pictures: 4-bit indexed colour with the picture's palette,
// and no time stamp or other chunk that would make the same picture give
// other bytes.
#pragma once

#include <string>

#include "pictures/cell_picture.h"

// The PNG file's bytes; empty when libpng cannot be loaded or failed (out of
// memory).
std::string png_bytes(const cell_picture& picture);
