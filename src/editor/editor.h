// The main editor screen, its controls, the key loop with navigation and
// region switching, colour changing, leaving and the save dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"

// Cursor. The terminal library has a function color_set of its own: the
// highlighted region checkbox goes by another name in the object files, or a
// static link would take one for the other.
extern int horiz, left, right;
extern int color_set __asm__("dovariz_color_set");
extern int hold_left, hold_right, hold_horiz;
extern int action, key, color_flag_old, skip;

// Checkbox states: 14 checked, 15 unchecked (also the label's colour).
constexpr int checked = 14, unchecked = 15;
extern int color_def1, color_def2, color_spring, color_summer, color_fall, color_winter;
extern int color_bandw, color_lcd, color_color1, color_color2;
extern int def; // 1 while a scheme checkbox is checked

void init_screen();

void make_high();
void remove_high();
void okay_button();
void remove_okay_button();
void cancel_button();
void remove_cancel_button();
void default1_button();
void remove_default1_button();
void default2_button();
void remove_default2_button();
void spring_button();
void remove_spring_button();
void summer_button();
void remove_summer_button();
void fall_button();
void remove_fall_button();
void winter_button();
void remove_winter_button();
void bandw_button();
void remove_bandw_button();
void lcd_button();
void remove_lcd_button();
void color1_button();
void remove_color1_button();
void color2_button();
void remove_color2_button();
void reset_checkbox();
void uncheck_schemes(); // the six scheme states unchecked, nothing drawn
void region_refresh();

[[noreturn]] void navigate();
void leftarrow();
void rightarrow();
void uparrow();
void downarrow();
void tab();
void space_bar();
void entr_button();
void clrs();

// The selection straight to a colour field (row 1-11 and its marker columns)
// or to a control of the lower area (its place in the layout table), drawn
// as the arrows draw it.
void select_field(int row, int new_left, int new_right);
void select_control(int id);
// What the mouse does on the main screen.
std::vector<int> editor_mouse(const con::mouse_event& event);

void change_color();

// The user's screen back in plain colours with the normal cursor (the first
// step of every way out of the editor), so that a message printed next stays.
void restore_user_screen();
[[noreturn]] void exit_qm();
int save_colors(); // the save dialog of a region switch

// Shared by the editor's own files.
void dispatch_key(int byte);                  // one pass of the key loop, for a byte already read
int field_index(int row, int column);         // colour field under the cursor (row 1-11, left 1-28)
const char* swatch_text(int row, int column); // a swatch's text as change_color redraws it

void reset_editor_state();
