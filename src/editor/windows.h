// The two windows of the main screen: the grid window over the colour fields
// of the editor box while the cursor's row `horiz` is below 12, the control
// window over the lower area otherwise. Every overlay sets the window of the
// cursor's row again when it closes.
#pragma once

struct screen_rect {
    int left, top, right, bottom; // absolute columns and rows, inclusive
};

constexpr screen_rect grid_rect = {33, 7, 69, 17};
constexpr screen_rect control_rect = {3, 21, 80, 25};
constexpr int first_control_row = 12; // horiz of the lower area's first row

bool cursor_in_grid(); // horiz below 12
void screen_window();  // the whole screen
void grid_window();
void control_window();
void editor_window(); // the window of the cursor's row
