// The selection on the main screen: the markers around the selected colour
// field, the twelve controls of the lower area drawn highlighted or normal,
// the scheme checkboxes' reset and the region checkboxes' refresh, all from
// the layout table.
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"
#include "host/host.h"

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
void draw_checkbox(const control& c, bool highlighted) {
    int colour = *c.state;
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

void markers(const char* first, const char* second) {
    con::textbackground(light_grey);
    con::textcolor(black);
    con::gotoxy(left, horiz);
    con::cputs(first);
    con::gotoxy(right, horiz);
    con::cputs(second);
}

bool region_highlighted(const control& c) {
    return left == region_column && color_set == c.region;
}

} // namespace

void draw_control(int id, bool highlighted) {
    const control& c = controls[id];
    if (c.kind == control_kind::button)
        draw_button(c, highlighted);
    else
        draw_checkbox(c, highlighted);
    if (highlighted && c.sets_left) left = c.sets_left;
}

void make_high() {
    markers("\x10", "\x11");
}
void remove_high() {
    markers(" ", " ");
}

// clang-format off
void okay_button() { draw_control(ctl::ok, true); }
void remove_okay_button() { draw_control(ctl::ok, false); }
void cancel_button() { draw_control(ctl::cancel, true); }
void remove_cancel_button() { draw_control(ctl::cancel, false); }
void default1_button() { draw_control(ctl::def1, true); }
void remove_default1_button() { draw_control(ctl::def1, false); }
void default2_button() { draw_control(ctl::def2, true); }
void remove_default2_button() { draw_control(ctl::def2, false); }
void spring_button() { draw_control(ctl::spring, true); }
void remove_spring_button() { draw_control(ctl::spring, false); }
void summer_button() { draw_control(ctl::summer, true); }
void remove_summer_button() { draw_control(ctl::summer, false); }
void fall_button() { draw_control(ctl::fall, true); }
void remove_fall_button() { draw_control(ctl::fall, false); }
void winter_button() { draw_control(ctl::winter, true); }
void remove_winter_button() { draw_control(ctl::winter, false); }
void bandw_button() { draw_control(ctl::bandw, true); }
void remove_bandw_button() { draw_control(ctl::bandw, false); }
void lcd_button() { draw_control(ctl::lcd, true); }
void remove_lcd_button() { draw_control(ctl::lcd, false); }
void color1_button() { draw_control(ctl::color1, true); }
void remove_color1_button() { draw_control(ctl::color1, false); }
void color2_button() { draw_control(ctl::color2, true); }
void remove_color2_button() { draw_control(ctl::color2, false); }
// clang-format on

void uncheck_schemes() {
    for (const control& c : controls)
        if (c.scheme >= 0) *c.state = unchecked;
}

// Every scheme checkbox unchecked, each row of them drawn as one run in white
// on blue from the first box's "[" to the last box's padding.
void reset_checkbox() {
    def = 0;
    uncheck_schemes();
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

void region_refresh() {
    auto redraw = [](int id) {
        const control& c = controls[id];
        if (region_highlighted(c))
            draw_control(id, true);
        else if (!c.four_only || version == 4)
            draw_control(id, false);
    };
    bool in_grid = cursor_in_grid();
    if (in_grid) control_window();
    for (const control& c : controls)
        if (c.region && *c.state == checked) *c.state = unchecked;
    for (int id = 0; id < ctl::count; ++id)
        if (controls[id].region) redraw(id);
    for (int id = 0; id < ctl::count; ++id) {
        const control& c = controls[id];
        if (!c.region) continue;
        // Any value other than 1-3 means Color2, which a version-3 host lacks.
        bool edited = region_of_flag(color_flag).flag == c.flag && (!c.four_only || version == 4);
        if (!edited) continue;
        *c.state = checked;
        redraw(id);
        break;
    }
    if (in_grid) grid_window();
}
