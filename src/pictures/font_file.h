// The font the pictures are drawn with: Debian's VGA console font by
// default, or a PSF font the user names, gzip-compressed or not.
#pragma once

#include <string>

#include "pictures/picture_libraries.h"
#include "pictures/psf_font.h"

// The VGA font of Debian's console-setup-linux package.
constexpr const char* default_font_path = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
constexpr const char* default_font_package = "console-setup-linux";

// Reads the font at `path` (the default font when it is empty). False, with
// `why` the whole sentence to show (it names the file, and the package for
// the default font), when it cannot be read or is no font.
bool load_font(const std::string& path, psf_font& out, std::string& why);

// Inflates gzip or zlib data of at most `limit` bytes once inflated, with
// zlib's calls; false when it is damaged or larger.
bool gunzip(const zlib_calls& zlib, const std::string& packed, std::string& out, size_t limit);
