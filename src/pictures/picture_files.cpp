/*
 * Chooses a picture format from a file name and hands a screen to the encoder for that format. PNG
 * goes by way of a cell picture drawn with a font, while SVG and HTML are written straight from
 * the screen's cells.
 */
#include "pictures/picture_files.h"

#include "colour/words.h"
#include "pictures/png_image.h"
#include "pictures/text_pictures.h"

std::optional<picture_kind> picture_kind_of(const std::string& file) {
    const size_t dot = file.rfind('.');
    // A slash after the last dot means the dot belongs to a directory, so "out.d/picture" has no
    // extension.
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return std::nullopt;
    const std::string_view extension = std::string_view(file).substr(dot + 1);
    if (same_ignoring_case(extension, "png")) return picture_kind::png;
    if (same_ignoring_case(extension, "svg")) return picture_kind::svg;
    if (same_ignoring_case(extension, "html") || same_ignoring_case(extension, "htm"))
        return picture_kind::html;
    return std::nullopt;
}

std::string picture_bytes(picture_kind kind, const con::model& screen, const glyph_set* glyphs,
                          vision v, const std::string& title, int* lacking) {
    *lacking = 0;
    // `lacking` must point to an int; it stays 0 for SVG and HTML, which use no font.
    switch (kind) {
    case picture_kind::png: {
        const cell_picture picture = draw_cells(screen, *glyphs, v);
        *lacking = picture.lacking;
        return png_bytes(picture);
    }
    case picture_kind::svg:
        return svg_text(screen, v);
    case picture_kind::html:
        return html_text(screen, v, title);
    }
    return {};
}
