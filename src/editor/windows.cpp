#include "editor/windows.h"

#include "console/console.h"
#include "editor/editor.h"

namespace {
void set_window(const screen_rect& r) {
    con::window(r.left, r.top, r.right, r.bottom);
}
} // namespace

bool cursor_in_grid() {
    return horiz < first_control_row;
}

void screen_window() {
    con::window(1, 1, con::screen_cols, con::screen_rows);
}

void grid_window() {
    set_window(grid_rect);
}

void control_window() {
    set_window(control_rect);
}

void editor_window() {
    if (cursor_in_grid())
        grid_window();
    else
        control_window();
}
