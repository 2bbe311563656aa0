#include "editor/layout.h"

#include <array>
#include <cstring>
#include <string>

#include "colour/schemes.h"
#include "editor/editor.h"
#include "host/host.h"

using ctl::none;

// clang-format off
const control controls[ctl::count] = {
    // kind                   x   y  before  hot    after         state          row left rgn flag scheme           4 only  moves: left, right, up, down
    {control_kind::button,    3,  2, "  ",   "O",  "k  ",        nullptr,        12,  1, 0, 0, -1,              false, {none, ctl::cancel, ctl::menu_left, none}},
    {control_kind::button,   14,  2, "",     "C",  "ancel",      nullptr,        12, 13, 0, 0, -1,              false, {ctl::ok, ctl::def1, ctl::menu_left, none}},
    {control_kind::checkbox, 24,  2, "D",    "e",  "fault #1 ",  &color_def1,    12, 26, 0, 0, scheme_default1, false, {ctl::cancel, ctl::spring, ctl::menu_left, ctl::def2}},
    {control_kind::checkbox, 40,  2, "",     "S",  "pring ",     &color_spring,  12, 43, 0, 0, scheme_spring,   false, {ctl::def1, ctl::summer, ctl::menu_right, ctl::fall}},
    {control_kind::checkbox, 52,  2, "Su",   "m",  "mer ",       &color_summer,  12, 56, 0, 0, scheme_summer,   false, {ctl::spring, ctl::lcd, ctl::menu_right, ctl::winter}},
    {control_kind::checkbox, 64,  1, "",     "B",  "&W ",        &color_bandw,   12,  0, 1, 1, -1,              false, {ctl::summer, none, ctl::menu_right, ctl::lcd}},
    {control_kind::checkbox, 64,  2, "",     "L",  "aptop ",     &color_lcd,     12, 64, 2, 3, -1,              false, {ctl::summer, none, ctl::bandw, ctl::color1}},
    {control_kind::checkbox, 24,  3, "Def",  "a",  "ult #2 ",    &color_def2,    13, 26, 0, 0, scheme_default2, false, {ctl::cancel, ctl::fall, ctl::def1, none}},
    {control_kind::checkbox, 40,  3, "",     "F",  "all   ",     &color_fall,    13, 43, 0, 0, scheme_fall,     false, {ctl::def2, ctl::winter, ctl::spring, none}},
    {control_kind::checkbox, 52,  3, "",     "W",  "inter ",     &color_winter,  13, 56, 0, 0, scheme_winter,   false, {ctl::fall, ctl::color1, ctl::summer, none}},
    // The digit's trailing blank is light red as well.
    {control_kind::checkbox, 64,  3, "Color", "1 ", "",          &color_color1,  13, 64, 3, 2, -1,              false, {ctl::winter, none, ctl::lcd, ctl::color2}},
    {control_kind::checkbox, 64,  4, "Color", "2 ", "",          &color_color2,  13,  0, 4, 4, -1,              true,  {ctl::winter, none, ctl::color1, none}},
};
// clang-format on

namespace {

const region_name region_names[] = {
    {1, " B&W ? ", "B&W?   "},
    {2, "Color1?", "Color1?"},
    {3, "Laptop?", "Laptop?"},
    {4, "Color2?", "Color2?"},
};

int length(const char* s) {
    return static_cast<int>(std::strlen(s));
}

struct field_table {
    std::array<field, item_count> fields{};
    int first[grid_rows + 2]{}; // first[row]: index of the row's first field
    int count[grid_rows + 2]{};
};

// The fields in row and column order, from the colour items.
const field_table& table() {
    static const field_table t = [] {
        field_table built;
        int next = 0;
        for (int row = 1; row <= grid_rows; ++row) {
            built.first[row] = next;
            for (int position = 0; position < 4; ++position)
                for (const colour_item& item : colour_items)
                    if (item.editor_row == row && item.row_position == position) {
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
    return control_rect.left - 1 + c.x;
}

int control_screen_row(const control& c) {
    return control_rect.top - 1 + c.y;
}

int control_width(const control& c) {
    int label = length(c.before) + length(c.hot) + length(c.after);
    return c.kind == control_kind::button ? label + 2 : label + 5; // markers, or " [", mark, "] "
}

std::string trimmed_after(const control& c) {
    std::string trimmed = c.after;
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

int current_control() {
    if (left == region_column) {
        // The region column tells its boxes apart by color_set.
        for (int id = 0; id < ctl::count; ++id)
            if (controls[id].row == horiz && controls[id].region != 0 &&
                controls[id].region == color_set)
                return id;
    }
    for (int id = 0; id < ctl::count; ++id)
        if (controls[id].row == horiz && controls[id].sets_left != 0 &&
            controls[id].sets_left == left)
            return id;
    return ctl::none;
}

const control& scheme_box(int scheme) {
    for (const control& c : controls)
        if (c.scheme == scheme) return c;
    return controls[ctl::def1];
}

const control* region_box(int place) {
    for (const control& c : controls)
        if (c.region != 0 && c.region == place) return &c;
    return nullptr;
}

const region_name& region_of_flag(int flag) {
    for (const region_name& r : region_names)
        if (r.flag == flag) return r;
    return region_names[3];
}

int field_step(int row) {
    return row <= 8 ? 9 : 18;
}

int fields_on_row(int row, const field** first) {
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

layout_hit layout_at(int x, int y) {
    layout_hit hit;
    if (x >= grid_rect.left && x <= grid_rect.right && y >= grid_rect.top &&
        y <= grid_rect.bottom) {
        if (const field* f = field_at_cursor(y - grid_rect.top + 1, x - grid_rect.left + 1)) {
            hit.kind = layout_hit::colour_field;
            hit.colour = f;
        }
        return hit;
    }
    for (int id = 0; id < ctl::count; ++id) {
        const control& c = controls[id];
        if (c.four_only && version != 4) continue;
        int from = control_column(c);
        if (y == control_screen_row(c) && x >= from && x < from + control_width(c)) {
            hit.kind = layout_hit::lower_control;
            hit.control = id;
            return hit;
        }
    }
    return hit;
}
