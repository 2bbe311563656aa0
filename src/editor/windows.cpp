/*
 * Points the console at one of three fixed rectangles: the whole screen, the grid or the lower
 * area; a cursor's row alone picks between the last two.
 */
#include "editor/windows.h"

#include "console/console.h"

void set_window(const screen_rect& r) {
    con::window(r.left, r.top, r.right, r.bottom);
}

bool cursor_in_grid(const cursor& at) {
    return at.row < first_control_row;
}

void screen_window() {
    set_window(whole_screen);
}

void grid_window() {
    set_window(grid_rect);
}

void control_window() {
    set_window(control_rect);
}

void editor_window(const cursor& at) {
    if (cursor_in_grid(at))
        grid_window();
    else
        control_window();
}
