// The main screen's layout: where every control of the lower area and every
// colour field of the editor box stands, what it shows and where the cursor
// goes from it. The first drawing, the drawing pairs, the scheme checkboxes'
// reset and mark, the region refresh, the moves and the region switch all
// read these tables; a hit test finds what stands at a screen cell.
#pragma once

#include <string>

#include "colour/colour.h"
#include "colour/region.h"
#include "editor/editor.h"
#include "editor/windows.h"

namespace ctl {
enum id : int {
    ok,
    cancel,
    def1,
    spring,
    summer,
    bandw,
    lcd,
    def2,
    fall,
    winter,
    color1,
    color2,
    count,
    // Targets of a move that leaves the lower area: the Menu Bar's two fields.
    menu_left = count,
    menu_right,
    none,
};
} // namespace ctl

enum class control_kind { button, checkbox };
enum direction { go_left, go_right, go_up, go_down };

struct control {
    control_kind kind;
    int x, y; // in the control window: a checkbox's leading blank, a button's left marker
    // The label as the drawing pairs print it: `before`, the hot letter(s) in
    // light red, `after`. A checkbox's `after` is padded with blanks to the
    // width it clears; the first drawing and the scheme mark leave them out.
    const char* before;
    const char* hot;
    const char* after;
    int row;        // the cursor row while it is highlighted
    int sets_left;  // left while it is highlighted (0: left stays, reached only in its column)
    int place;      // region column: its place, color_set 1-4; 0 otherwise
    region target;  // region column: the region it switches to
    int scheme;     // scheme checkbox: its scheme_id; -1 otherwise
    bool four_only; // only a host with Color2 has it
    int moves[4];   // by direction: the control (or Menu Bar field) a move goes to
};

extern const control controls[ctl::count];
static_assert(ctl::count == control_count);

// A control's place in the table, and whether a host of `version` shows it.
int id_of(const control& c);
bool shown(const control& c, int version);
// A checkbox's state (14 checked, 15 unchecked: the label's colour).
int& box_state(editor& ed, const control& c);

constexpr int region_column = 64; // `left` on the region checkboxes

// Absolute screen column of a control's first cell, its row, and its width.
int control_column(const control& c);
int control_screen_row(const control& c);
int control_width(const control& c);
// A checkbox's `after` without the padding blanks.
std::string trimmed_after(const control& c);

// Draws a control highlighted (setting `left` as it says) or normally, in
// the control window.
void draw_control(editor& ed, int id, bool highlighted);

// The highlighted control from the cursor, ctl::none outside the lower area.
int current_control(const cursor& at);
// The scheme checkbox of a scheme, the region checkbox at a place (1-4).
const control& scheme_box(int scheme);
const control* region_box(int place);

// A colour field of the editor box: its cursor row, the marker
// columns left and right in the grid window, and its colour item.
struct field {
    int row, left, right;
    const colour_item* item;
};
constexpr int grid_rows = 11; // row 9 is empty
// The columns from one field's left marker to the next: 9 on the four-field
// rows, 18 on the Function Key Bar and the Menu Bar.
int field_step(int row);
// The field of a cursor position (row 1-11, a column from its left marker to
// its right marker); nullptr where there is none.
const field* field_at_cursor(int row, int column);
// The fields of a row in column order, and how many.
int fields_on_row(int row, const field** first);

// What stands at absolute column x, row y of the main screen of a host of `version`.
struct layout_hit {
    enum kind_t { nothing, colour_field, lower_control } kind = nothing;
    const field* colour = nullptr; // colour_field
    int control = ctl::none;       // lower_control
};
layout_hit layout_at(int x, int y, int version);
