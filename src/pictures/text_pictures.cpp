/*
 * Writes a screen model as SVG or HTML text, with its colours taken from the palette as a given
 * vision sees them. Both writers split each row into runs of equal colours with for_each_run() and
 * emit one element for a run instead of one for each cell. Cell characters become UTF-8 and are
 * then escaped for markup in cells_text().
 */
#include "pictures/text_pictures.h"

#include <cstdio>

#include "console/cp437.h"
#include "pictures/cell_picture.h"

namespace {

constexpr int cell_width = 9, cell_height = 16;

// A run of cells of one row with the same attribute byte (blink aside).
struct run {
    int from, to; // columns, 0-based, `to` past the last
    int fore, back;
};

// Calls `each` from left to right with runs that cover the row without gaps. The loop goes one
// column past the end so that the last run is delivered too, and the bounds test comes first so
// that this column is never read.
template <typename Each> void for_each_run(const con::cell (&row)[con::screen_cols], Each each) {
    int from = 0;
    for (int col = 1; col <= con::screen_cols; ++col) {
        const auto colours = [&](int c) { return row[c].attr & 0x7F; };
        if (col < con::screen_cols && colours(col) == colours(from)) continue;
        // An attribute of 0x9E gives foreground 14 and background 1, since the mask of 7 drops the
        // blink bit.
        each(run{from, col, row[from].attr & 15, row[from].attr >> 4 & 7});
        from = col;
    }
}

std::string cells_text(const con::cell (&row)[con::screen_cols], int from, int to) {
    std::string text;
    for (int col = from; col < to; ++col)
        text += con::cp437_to_utf8(row[col].ch);
    return xml_escaped(text);
}

// Codes 0 and 0xFF count as blank beside the space, because they show nothing in CP437.
bool blank(const con::cell (&row)[con::screen_cols], int from, int to) {
    for (int col = from; col < to; ++col)
        if (row[col].ch != ' ' && row[col].ch != 0 && row[col].ch != 0xFF) return false;
    return true;
}

} // namespace

std::string css_colour(uint32_t rgb) {
    char text[8];
    // The mask limits the number to six digits, which with "#" and the closing null exactly fill
    // the eight bytes.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// Escapes in one pass, so the "&" of an entity just written is not escaped again. Single quotes
// are left alone, so attribute values have to stand in double quotes.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string svg_text(const con::model& screen, vision v) {
    const auto palette = seen_palette(v);
    const int width = con::screen_cols * cell_width, height = con::screen_rows * cell_height;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) +
                      "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      "\" font-family=\"monospace\" font-size=\"14\" xml:space=\"preserve\">\n";
    for (int row = 0; row < con::screen_rows; ++row) {
        const int y = row * cell_height;
        // All backgrounds of the row are drawn before its text, since later SVG elements cover
        // earlier ones and a neighbour's rectangle could otherwise cut off a glyph that reaches
        // over its edge.
        for_each_run(screen.cells[row], [&](const run& r) {
            out += "<rect x=\"" + std::to_string(r.from * cell_width) + "\" y=\"" +
                   std::to_string(y) + "\" width=\"" +
                   std::to_string((r.to - r.from) * cell_width) + "\" height=\"" +
                   std::to_string(cell_height) + "\" fill=\"" +
                   css_colour(palette[static_cast<size_t>(r.back)]) + "\"/>\n";
        });
        for_each_run(screen.cells[row], [&](const run& r) {
            // A blank run needs no text element; its background is already drawn.
            if (blank(screen.cells[row], r.from, r.to)) return;
            // The text's y is its baseline, 12 units down in a cell of 16. textLength holds a run
            // to the grid whatever font the viewer picks: five cells are always 45 units wide.
            out += "<text x=\"" + std::to_string(r.from * cell_width) + "\" y=\"" +
                   std::to_string(y + 12) + "\" textLength=\"" +
                   std::to_string((r.to - r.from) * cell_width) +
                   "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
                   css_colour(palette[static_cast<size_t>(r.fore)]) + "\">" +
                   cells_text(screen.cells[row], r.from, r.to) + "</text>\n";
        });
    }
    return out + "</svg>\n";
}

std::string html_text(const con::model& screen, vision v, const std::string& title) {
    const auto palette = seen_palette(v);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>" +
                      xml_escaped(title) +
                      "</title>\n"
                      "<style>\npre { font-family: monospace; font-size: 16px; line-height: 16px; "
                      "margin: 0; display: inline-block; }\n</style>\n</head>\n<body>\n<pre>";
    for (int row = 0; row < con::screen_rows; ++row) {
        for_each_run(screen.cells[row], [&](const run& r) {
            out += "<span style=\"color: " + css_colour(palette[static_cast<size_t>(r.fore)]) +
                   "; background: " + css_colour(palette[static_cast<size_t>(r.back)]) + "\">" +
                   cells_text(screen.cells[row], r.from, r.to) + "</span>";
        });
        // Inside the pre element this newline is what ends the row.
        out += "\n";
    }
    return out + "</pre>\n</body>\n</html>\n";
}
