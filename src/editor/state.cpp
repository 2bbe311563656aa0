// The editor's globals and their initial values.
#include "editor/editor.h"

// Defines the editor's shared variables with their starting values, and a reset that assigns the
// starting values again at run time, so a value changed in one place has to be changed in the
// other.
int horiz = 0, left = 0, right = 0, color_set = 0;
int hold_left = 1, hold_right = 9, hold_horiz = 1;
int action = 0, key = 0, color_flag_old = 0, skip = 0;
int color_def1 = unchecked, color_def2 = unchecked, color_spring = unchecked,
    color_summer = unchecked, color_fall = unchecked, color_winter = unchecked;
// Color1, the region edited at start, is checked.
int color_bandw = unchecked, color_lcd = unchecked, color_color1 = checked,
    color_color2 = unchecked;
int def = 0;

void reset_editor_state() {
    horiz = left = right = color_set = 0;
    hold_left = 1;
    hold_right = 9;
    hold_horiz = 1;
    action = key = color_flag_old = skip = 0;
    // No scheme flag is assigned directly here; clearing them is left to this call.
    uncheck_schemes();
    color_bandw = color_lcd = color_color2 = unchecked;
    color_color1 = checked;
    def = 0;
}
