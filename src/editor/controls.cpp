// The selection on the main screen: the markers around the selected colour
// field, the twelve controls of the lower area drawn highlighted or normal,
// the scheme checkboxes' reset and the region checkboxes' refresh, all from
// the layout table.
#include <string>

#include "colour/colour.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"

using namespace vga;

namespace {

void text(const char* s, int fore) {
    con::textcolor(fore);
    con::cputs(s);
}

// A button: highlighted between the two markers with its label in white, or
// plain with its label in black; the hot letter in light red either way.
void draw_button(const control& c, bool highlighted) {
    con::gotoxy(c.x, c.y);
    con::textbackground(light_grey);
    if (highlighted) {
        text(("\x10" + std::string(c.before)).c_str(), black);
        text(c.hot, light_red);
        text(c.after, white);
        text("\x11", black);
    } else {
        text((" " + std::string(c.before) + c.hot).c_str(), light_red);
        text((std::string(c.after) + " ").c_str(), black);
    }
}

// A checkbox: " [", the mark, "] ", then the label in the colour of its
// state, on black while highlighted.
void draw_checkbox(const control& c, int colour, bool highlighted) {
    con::gotoxy(c.x, c.y);
    con::textbackground(highlighted ? black : blue);
    con::textcolor(colour);
    con::cputs(" [");
    con::cputs(colour == checked ? "\xFB" : " ");
    con::cputs("] ");
    con::cputs(c.before);
    text(c.hot, light_red);
    text(c.after, colour);
}

void markers(const cursor& at, const char* first, const char* second) {
    con::textbackground(light_grey);
    con::textcolor(black);
    con::gotoxy(at.left, at.row);
    con::cputs(first);
    con::gotoxy(at.right, at.row);
    con::cputs(second);
}

bool region_highlighted(const cursor& at, const control& c) {
    return at.left == region_column && at.color_set == c.place;
}

} // namespace

void draw_control(editor& ed, int id, bool highlighted) {
    const control& c = controls[id];
    if (c.kind == control_kind::button)
        draw_button(c, highlighted);
    else
        draw_checkbox(c, box_state(ed, c), highlighted);
    if (highlighted && c.sets_left) ed.at().left = c.sets_left;
}

void make_high(const editor& ed) {
    markers(ed.st.at, "\x10", "\x11");
}
void remove_high(const editor& ed) {
    markers(ed.st.at, " ", " ");
}

void uncheck_schemes(editor& ed) {
    for (const control& c : controls)
        if (c.scheme >= 0) box_state(ed, c) = unchecked;
}

// Every scheme checkbox unchecked, each row of them drawn as one run in white
// on blue from the first box's "[" to the last box's padding.
void reset_checkbox(editor& ed) {
    ed.st.scheme_checked = false;
    uncheck_schemes(ed);
    screen_window();
    con::textbackground(blue);
    for (int row : {12, 13}) {
        int column = 0; // where the run stands, 0 before its first box
        for (const control& c : controls) {
            if (c.scheme < 0 || c.row != row) continue;
            int bracket = control_column(c) + 1;
            if (column == 0)
                con::gotoxy(bracket, control_screen_row(c));
            else if (column < bracket)
                text(std::string(static_cast<size_t>(bracket - column), ' ').c_str(), white);
            text(("[ ] " + std::string(c.before)).c_str(), white);
            text(c.hot, light_red);
            text(c.after, white);
            column = control_column(c) + control_width(c);
        }
    }
    grid_window();
    con::textbackground(light_grey);
    con::textcolor(black);
}

void region_refresh(editor& ed) {
    const int version = ed.s.version;
    auto redraw = [&](int id) {
        const control& c = controls[id];
        if (region_highlighted(ed.st.at, c))
            draw_control(ed, id, true);
        else if (shown(c, version))
            draw_control(ed, id, false);
    };
    bool in_grid = cursor_in_grid(ed.st.at);
    if (in_grid) control_window();
    for (const control& c : controls)
        if (c.place && box_state(ed, c) == checked) box_state(ed, c) = unchecked;
    for (int id = 0; id < ctl::count; ++id)
        if (controls[id].place) redraw(id);
    for (int id = 0; id < ctl::count; ++id) {
        const control& c = controls[id];
        if (!c.place) continue;
        // Color2 is checked only on a host that has it.
        bool edited = ed.s.edited == c.target && shown(c, version);
        if (!edited) continue;
        box_state(ed, c) = checked;
        redraw(id);
        break;
    }
    if (in_grid) grid_window();
}
