// The two windows of the main screen: the grid window over the colour fields
// of the editor box while the cursor's `row` is below 12, the control
// window over the lower area otherwise. Every overlay sets the window of the
// cursor's row again when it closes.
#pragma once

#include "editor/editor.h"
#include "layout/screen_rects.h"

constexpr int first_control_row = 12; // row of the lower area's first row

bool cursor_in_grid(const cursor& at); // row below 12
void set_window(const screen_rect& r);
void screen_window(); // the whole screen
void grid_window();
void control_window();
void editor_window(const cursor& at); // the window of the cursor's row
