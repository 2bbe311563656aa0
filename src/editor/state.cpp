// The editor's globals and their initial values.
#include "editor/editor.h"

int horiz = 0, left = 0, right = 0, color_set = 0;
int hold_left = 1, hold_right = 9, hold_horiz = 1;
int action = 0, key = 0, color_flag_old = 0, skip = 0;
int color_def1 = 15, color_def2 = 15, color_spring = 15, color_summer = 15, color_fall = 15,
    color_winter = 15;
int color_bandw = 15, color_lcd = 15, color_color1 = 14, color_color2 = 15;
int def = 0;

void reset_editor_state() {
    horiz = left = right = color_set = 0;
    hold_left = 1;
    hold_right = 9;
    hold_horiz = 1;
    action = key = color_flag_old = skip = 0;
    color_def1 = color_def2 = color_spring = color_summer = color_fall = color_winter = 15;
    color_bandw = color_lcd = color_color2 = 15;
    color_color1 = 14;
    def = 0;
}
