// What the editor needs of a terminal type, judged from its terminfo entry:
// a way to put the cursor anywhere, and colours or a line-drawing set (without
// both, neither the colours being edited nor the screen's boxes can be told
// apart). Pure, so that the judgement can be tested for any entry.
#pragma once

#include <string>

namespace con {

struct terminal_features {
    bool cursor_addressing = false; // cup
    int colours = 0;                // colors, when it can set them
    bool line_drawing = false;      // acsc maps the corners and lines
};

// Whether the acsc string maps every glyph of a single-line box.
bool has_box_glyphs(const char* acsc);

// Empty when the editor can use the terminal type; otherwise the one-line
// message that refuses it.
std::string terminal_refusal(const std::string& term, const terminal_features& features);

// The message that refuses a TERM that is not set (nullptr or empty) or that
// names no terminal type known here: what to set it to, and that the paths
// without the editor need no terminal.
std::string unknown_terminal_refusal(const char* term);

// The message that refuses a window of cols x rows smaller than the editor's
// screen: how much larger to make it.
std::string size_refusal(int cols, int rows);

// The same for the terminal type in TERM, read from its terminfo entry without
// sending anything to the terminal; empty also when the type is unknown (the
// terminal library then says so when it is asked to take the terminal).
std::string refusal_of_terminal_type();

} // namespace con
