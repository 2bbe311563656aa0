// A screen of text cells as SVG or HTML: the characters as text (UTF-8) and
// each run of cells of one colour pair as a filled rectangle or a coloured
// span, in the VGA palette as seen (background bits 4-6, as the terminal
// shows blink).
#pragma once

#include <string>

#include "colour/vision.h"
#include "console/console.h"

// Cells of 9 x 16 units: a 720 x 400 picture.
std::string svg_text(const con::model& screen, vision v);
// A page with the screen as preformatted text; `title` is its title.
std::string html_text(const con::model& screen, vision v, const std::string& title);

// "#RRGGBB".
std::string css_colour(uint32_t rgb);
// `text` with &, <, > and " as entities.
std::string xml_escaped(const std::string& text);
