// The kinds of picture file, told by the file's extension, and the bytes of
// a screen as each kind.
#pragma once

#include <optional>
#include <string>

#include "colour/vision.h"
#include "console/console.h"
#include "pictures/cell_picture.h"

enum class picture_kind { png, svg, html };

// The kind a file name's extension (any case) names, or nothing.
std::optional<picture_kind> picture_kind_of(const std::string& file);

// The file's bytes; `glyphs` is used for PNG only (and may be null otherwise).
// `lacking` gets how many of the screen's characters the font lacks. Empty
// when the picture could not be made.
std::string picture_bytes(picture_kind kind, const con::model& screen, const glyph_set* glyphs,
                          vision v, const std::string& title, int* lacking);
