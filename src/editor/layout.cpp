/*
 * Holds the lower area's controls and the editor box's colour fields as two tables, and answers
 * questions about them. The control table is constant and its order must follow ctl::id, because
 * an entry's index serves as its id in the moves, in the checkbox states and in the hit test. The
 * field table is built from the colour items on first use and only read afterwards. Lookups go
 * from a cursor to a control or a field, or from a screen cell to either, converting absolute
 * coordinates to the 1-based ones of the window concerned.
 */
#include "editor/layout.h"

#include <array>
#include <cstring>
#include <string>

#include "colour/schemes.h"
#include "editor/editor.h"

using ctl::none;

// clang-format off
const control controls[ctl::count] = {
    // kind                   x   y  before  hot    after         row left place target          scheme           4 only  moves: left, right, up, down
    {control_kind::button,    3,  2, "  ",   "O",  "k  ",         12,  1, 0, region::color1, -1,              false, {none, ctl::cancel, ctl::menu_left, none}},
    {control_kind::button,   14,  2, "",     "C",  "ancel",       12, 13, 0, region::color1, -1,              false, {ctl::ok, ctl::def1, ctl::menu_left, none}},
    {control_kind::checkbox, 24,  2, "D",    "e",  "fault #1 ",   12, 26, 0, region::color1, scheme_default1, false, {ctl::cancel, ctl::spring, ctl::menu_left, ctl::def2}},
    {control_kind::checkbox, 40,  2, "",     "S",  "pring ",      12, 43, 0, region::color1, scheme_spring,   false, {ctl::def1, ctl::summer, ctl::menu_right, ctl::fall}},
    {control_kind::checkbox, 52,  2, "Su",   "m",  "mer ",        12, 56, 0, region::color1, scheme_summer,   false, {ctl::spring, ctl::lcd, ctl::menu_right, ctl::winter}},
    {control_kind::checkbox, 64,  1, "",     "B",  "&W ",         12,  0, 1, region::bw,     -1,              false, {ctl::summer, none, ctl::menu_right, ctl::lcd}},
    {control_kind::checkbox, 64,  2, "",     "L",  "aptop ",      12, 64, 2, region::laptop, -1,              false, {ctl::summer, none, ctl::bandw, ctl::color1}},
    {control_kind::checkbox, 24,  3, "Def",  "a",  "ult #2 ",     13, 26, 0, region::color1, scheme_default2, false, {ctl::cancel, ctl::fall, ctl::def1, none}},
    {control_kind::checkbox, 40,  3, "",     "F",  "all   ",      13, 43, 0, region::color1, scheme_fall,     false, {ctl::def2, ctl::winter, ctl::spring, none}},
    {control_kind::checkbox, 52,  3, "",     "W",  "inter ",      13, 56, 0, region::color1, scheme_winter,   false, {ctl::fall, ctl::color1, ctl::summer, none}},
    // The digit's trailing blank is light red as well.
    {control_kind::checkbox, 64,  3, "Color", "1 ", "",           13, 64, 3, region::color1, -1,              false, {ctl::winter, none, ctl::lcd, ctl::color2}},
    {control_kind::checkbox, 64,  4, "Color", "2 ", "",           13,  0, 4, region::color2, -1,              true,  {ctl::winter, none, ctl::color1, none}},
};
// clang-format on

namespace {

int length(const char* s) {
    return static_cast<int>(std::strlen(s));
}

struct field_table {
    std::array<field, item_count> fields{};
    int first[grid_rows + 2]{}; // first[row]: index of the row's first field
    // Stays 0 for a row without fields, so loops over that row do nothing.
    int count[grid_rows + 2]{};
};

// The fields in row and column order, from the colour items.
const field_table& table() {
    // Built once, on the first call; callers may keep pointers into it, since a static local lives
    // until the program ends.
    static const field_table t = [] {
        field_table built;
        int next = 0;
        for (int row = 1; row <= grid_rows; ++row) {
            built.first[row] = next;
            for (int position = 0; position < 4; ++position)
                for (const colour_item& item : colour_items)
                    if (item.editor_row == row && item.row_position == position) {
                        // Position 2 on a row with step 9 spans columns 19 to 27; position 1 on a
                        // row with step 18 spans 19 to 36. Neighbouring fields touch without
                        // overlapping.
                        int left = 1 + field_step(row) * position;
                        built.fields[static_cast<size_t>(next++)] = {
                            row, left, left + field_step(row) - 1, &item};
                    }
            built.count[row] = next - built.first[row];
        }
        return built;
    }();
    return t;
}

} // namespace

int control_column(const control& c) {
    // x counts from 1, so x = 1 falls on the rectangle's own left column.
    return control_rect.left - 1 + c.x;
}

int control_screen_row(const control& c) {
    return control_rect.top - 1 + c.y;
}

int control_width(const control& c) {
    // The padding blanks count too: Default #1 has 11 label characters and so 16 cells, from x 24
    // to 39, and Spring starts at 40.
    int label = length(c.before) + length(c.hot) + length(c.after);
    return c.kind == control_kind::button ? label + 2 : label + 5; // markers, or " [", mark, "] "
}

std::string trimmed_after(const control& c) {
    std::string trimmed = c.after;
    // For a label that is empty or all blanks the search returns npos, and adding 1 wraps it to 0,
    // so the whole string is erased.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

int id_of(const control& c) {
    // Pointer subtraction: the argument must be an element of the table itself, since a copy would
    // give a meaningless index.
    return static_cast<int>(&c - controls);
}

bool shown(const control& c, int version) {
    return !c.four_only || has_color2(version);
}

int& box_state(editor& ed, const control& c) {
    return ed.st.boxes[id_of(c)];
}

int current_control(const cursor& at) {
    if (at.left == region_column) {
        // The region column tells its boxes apart by color_set.
        for (int id = 0; id < ctl::count; ++id)
            if (controls[id].row == at.row && controls[id].place != 0 &&
                controls[id].place == at.color_set)
                return id;
    }
    // The region column also gets here when color_set fits no box on the row: left 64 on row 13
    // with color_set 1 yields Color1. B&W and Color2 have sets_left 0, so only the loop above
    // finds them.
    for (int id = 0; id < ctl::count; ++id)
        if (controls[id].row == at.row && controls[id].sets_left != 0 &&
            controls[id].sets_left == at.left)
            return id;
    return ctl::none;
}

const control& scheme_box(int scheme) {
    // Expects a real scheme id: -1 would match OK, the first entry without a scheme.
    for (const control& c : controls)
        if (c.scheme == scheme) return c;
    return controls[ctl::def1];
}

const control* region_box(int place) {
    for (const control& c : controls)
        if (c.place != 0 && c.place == place) return &c;
    return nullptr;
}

int field_step(int row) {
    return row <= 8 ? 9 : 18;
}

int fields_on_row(int row, const field** first) {
    // Outside rows 1 to 11 the caller's pointer is left untouched; go by the count before using
    // it.
    if (row < 1 || row > grid_rows) return 0;
    const field_table& t = table();
    *first = &t.fields[static_cast<size_t>(t.first[row])];
    return t.count[row];
}

const field* field_at_cursor(int row, int column) {
    const field* first = nullptr;
    int count = fields_on_row(row, &first);
    for (int k = 0; k < count; ++k)
        if (column >= first[k].left && column <= first[k].right) return &first[k];
    return nullptr;
}

layout_hit layout_at(int x, int y, int version) {
    layout_hit hit;
    if (grid_rect.holds(x, y)) {
        if (const field* f = field_at_cursor(y - grid_rect.top + 1, x - grid_rect.left + 1)) {
            hit.kind = layout_hit::colour_field;
            hit.colour = f;
        }
        // A cell inside the grid without a field ends the search as nothing; the controls are not
        // tried.
        return hit;
    }
    for (int id = 0; id < ctl::count; ++id) {
        const control& c = controls[id];
        if (!shown(c, version)) continue;
        int from = control_column(c);
        // The end is exclusive: OK at x 3 is 8 cells wide and takes 3 to 10.
        if (y == control_screen_row(c) && x >= from && x < from + control_width(c)) {
            hit.kind = layout_hit::lower_control;
            hit.control = id;
            return hit;
        }
    }
    return hit;
}
