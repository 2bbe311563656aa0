// Moving the selection: between the colour fields of the editor box (rows
// 1-11, grid window), between the controls of the lower area (rows 12-13,
// control window, a table of moves), across the two, and Tab.
#include "console/console.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"
#include "host/host.h"

namespace {

// The Menu Bar field a move out of the lower area goes to.
const field& menu_bar_field(int target) {
    const field* fields = nullptr;
    fields_on_row(grid_rows, &fields);
    return fields[target == ctl::menu_left ? 0 : 1];
}

void move_in_lower_area(direction d) {
    int from = current_control();
    if (from == ctl::none) return;
    int to = controls[from].moves[d];
    if (to == ctl::none || (to < ctl::count && controls[to].four_only && version != 4)) return;
    draw_control(from, false);
    if (to == ctl::menu_left || to == ctl::menu_right) {
        const field& f = menu_bar_field(to);
        horiz = f.row;
        left = f.left;
        right = f.right;
        grid_window();
        make_high();
        return;
    }
    horiz = controls[to].row;
    if (controls[to].region) color_set = controls[to].region;
    draw_control(to, true);
}

// The field step on a row: 9 columns on the four-field rows, 18 on the
// Function Key Bar and the Menu Bar.
int step() {
    return field_step(horiz);
}

void move_marker(int new_horiz, int new_left, int new_right) {
    remove_high();
    horiz = new_horiz;
    left = new_left;
    right = new_right;
    make_high();
}

void grid_down() {
    if (horiz <= 7 || horiz == 10) {
        move_marker(horiz + 1, left, right);
    } else if (horiz == 8) {
        // Normal and Inverse lead to Function Number, Tagged and Tag/Inv to
        // Function Label.
        if (left == 10)
            move_marker(10, 1, 18);
        else if (left == 28)
            move_marker(10, 19, 36);
        else
            move_marker(10, left, right + 9);
    } else {
        remove_high();
        horiz = first_control_row;
        control_window();
        if (left == 1)
            okay_button();
        else
            summer_button();
    }
}

void grid_up() {
    if (horiz == 1) return;
    if (horiz == 10)
        move_marker(8, left, right - 9);
    else
        move_marker(horiz - 1, left, right);
}

// From the lower area into the editor box, at the field of `row` between
// the marker columns given.
void enter_grid(int row, int new_left, int new_right) {
    int from = current_control();
    if (from != ctl::none) draw_control(from, false);
    grid_window();
    horiz = row;
    left = new_left;
    right = new_right;
    make_high();
}

} // namespace

void leftarrow() {
    if (!cursor_in_grid()) return move_in_lower_area(go_left);
    if (left != 1) move_marker(horiz, left - step(), right - step());
}

void rightarrow() {
    if (!cursor_in_grid()) return move_in_lower_area(go_right);
    if (right != 36) move_marker(horiz, left + step(), right + step());
}

void uparrow() {
    if (!cursor_in_grid()) return move_in_lower_area(go_up);
    grid_up();
}

void downarrow() {
    if (!cursor_in_grid()) return move_in_lower_area(go_down);
    grid_down();
}

void tab() {
    if (cursor_in_grid()) {
        hold_left = left;
        hold_right = right;
        hold_horiz = horiz;
        remove_high();
        control_window();
        okay_button();
        horiz = first_control_row;
        return;
    }
    enter_grid(hold_horiz, hold_left, hold_right);
}

void select_field(int row, int new_left, int new_right) {
    if (cursor_in_grid()) return move_marker(row, new_left, new_right);
    enter_grid(row, new_left, new_right);
}

void select_control(int id) {
    if (id < 0 || id >= ctl::count || (controls[id].four_only && version != 4)) return;
    const control& to = controls[id];
    if (cursor_in_grid()) {
        remove_high();
        control_window();
    } else if (int from = current_control(); from != ctl::none) {
        draw_control(from, false);
    }
    horiz = to.row;
    if (to.sets_left == 0) left = region_column; // B&W, Color2: set by the box the arrows come from
    if (to.region) color_set = to.region;
    draw_control(id, true);
}
