// Where the screens stand on the 80 x 25 screen: every box, window and overlay
// of the editor, its dialogs, the help viewer, the info box and the preview,
// in absolute columns and rows (1-based, inclusive).
#pragma once

struct screen_rect {
    int left, top, right, bottom;
    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
    constexpr int cells() const { return width() * height(); }
    // The rectangle with its shadow: two columns to the right, one row below.
    constexpr screen_rect with_shadow() const { return {left, top, right + 2, bottom + 1}; }
    constexpr bool holds(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

constexpr screen_rect whole_screen = {1, 1, 80, 25};

// The main screen's two windows: over the colour fields of the editor box,
// and over the lower area with the buttons and checkboxes.
constexpr screen_rect grid_rect = {33, 7, 69, 17};
constexpr screen_rect control_rect = {3, 21, 80, 25};

// The red box of the save dialog, saved and put back with its shadow.
constexpr screen_rect dialog_rect = {20, 9, 60, 16};
constexpr screen_rect dialog_area = dialog_rect.with_shadow(); // 20, 9 - 62, 17
// The save dialog draws its rows, their shadow and the dimmed text below in
// this window (one column wider than what it covers, so nothing scrolls).
constexpr screen_rect dialog_window = {20, 9, 63, 17};
// The "Saving changes" box inside the dialog.
constexpr screen_rect saving_box = {23, 11, 57, 14};
// The lock-out note stands where the dialog does, one row taller.
constexpr screen_rect lockout_rect = {20, 9, 60, 17};

constexpr screen_rect help_rect = {5, 2, 76, 24};
constexpr screen_rect info_rect = {12, 5, 69, 15};
// The preview's menu box, its lines on screen rows 4-11.
constexpr screen_rect preview_menu_rect = {5, 3, 30, 20};
