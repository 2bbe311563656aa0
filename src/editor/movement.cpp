// Moving the selection: between the colour fields of the editor box (rows
// 1-11, grid window), between the controls of the lower area (rows 12-13,
// control window, a table of moves), across the two, and Tab.
#include "console/console.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"

namespace {

// The Menu Bar field a move out of the lower area goes to.
const field& menu_bar_field(int target) {
    const field* fields = nullptr;
    fields_on_row(grid_rows, &fields);
    return fields[target == ctl::menu_left ? 0 : 1];
}

void move_in_lower_area(editor& ed, direction d) {
    cursor& at = ed.at();
    int from = current_control(at);
    if (from == ctl::none) return;
    int to = controls[from].moves[d];
    if (to == ctl::none || (to < ctl::count && !shown(controls[to], ed.s.version))) return;
    draw_control(ed, from, false);
    if (to == ctl::menu_left || to == ctl::menu_right) {
        const field& f = menu_bar_field(to);
        at.row = f.row;
        at.left = f.left;
        at.right = f.right;
        grid_window();
        make_high(ed);
        return;
    }
    at.row = controls[to].row;
    if (controls[to].place) at.color_set = controls[to].place;
    draw_control(ed, to, true);
}

void move_marker(editor& ed, int new_horiz, int new_left, int new_right) {
    remove_high(ed);
    ed.at().row = new_horiz;
    ed.at().left = new_left;
    ed.at().right = new_right;
    make_high(ed);
}

void grid_down(editor& ed) {
    const cursor at = ed.at();
    if (at.row <= 7 || at.row == 10) {
        move_marker(ed, at.row + 1, at.left, at.right);
    } else if (at.row == 8) {
        // Normal and Inverse lead to Function Number, Tagged and Tag/Inv to
        // Function Label.
        if (at.left == 10)
            move_marker(ed, 10, 1, 18);
        else if (at.left == 28)
            move_marker(ed, 10, 19, 36);
        else
            move_marker(ed, 10, at.left, at.right + 9);
    } else {
        remove_high(ed);
        ed.at().row = first_control_row;
        control_window();
        draw_control(ed, at.left == 1 ? ctl::ok : ctl::summer, true);
    }
}

void grid_up(editor& ed) {
    const cursor at = ed.at();
    if (at.row == 1) return;
    if (at.row == 10)
        move_marker(ed, 8, at.left, at.right - 9);
    else
        move_marker(ed, at.row - 1, at.left, at.right);
}

// From the lower area into the editor box, at the field of `row` between
// the marker columns given.
void enter_grid(editor& ed, int row, int new_left, int new_right) {
    int from = current_control(ed.at());
    if (from != ctl::none) draw_control(ed, from, false);
    grid_window();
    ed.at().row = row;
    ed.at().left = new_left;
    ed.at().right = new_right;
    make_high(ed);
}

} // namespace

void leftarrow(editor& ed) {
    const cursor at = ed.at();
    if (!cursor_in_grid(at)) return move_in_lower_area(ed, go_left);
    const int step = field_step(at.row);
    if (at.left != 1) move_marker(ed, at.row, at.left - step, at.right - step);
}

void rightarrow(editor& ed) {
    const cursor at = ed.at();
    if (!cursor_in_grid(at)) return move_in_lower_area(ed, go_right);
    const int step = field_step(at.row);
    if (at.right != 36) move_marker(ed, at.row, at.left + step, at.right + step);
}

void uparrow(editor& ed) {
    if (!cursor_in_grid(ed.at())) return move_in_lower_area(ed, go_up);
    grid_up(ed);
}

void downarrow(editor& ed) {
    if (!cursor_in_grid(ed.at())) return move_in_lower_area(ed, go_down);
    grid_down(ed);
}

void tab(editor& ed) {
    cursor& at = ed.at();
    if (cursor_in_grid(at)) {
        at.hold_left = at.left;
        at.hold_right = at.right;
        at.hold_row = at.row;
        remove_high(ed);
        control_window();
        draw_control(ed, ctl::ok, true);
        at.row = first_control_row;
        return;
    }
    enter_grid(ed, at.hold_row, at.hold_left, at.hold_right);
}

void select_field(editor& ed, int row, int new_left, int new_right) {
    if (cursor_in_grid(ed.at())) return move_marker(ed, row, new_left, new_right);
    enter_grid(ed, row, new_left, new_right);
}

void select_control(editor& ed, int id) {
    if (id < 0 || id >= ctl::count || !shown(controls[id], ed.s.version)) return;
    const control& to = controls[id];
    cursor& at = ed.at();
    if (cursor_in_grid(at)) {
        remove_high(ed);
        control_window();
    } else if (int from = current_control(at); from != ctl::none) {
        draw_control(ed, from, false);
    }
    at.row = to.row;
    if (to.sets_left == 0)
        at.left = region_column; // B&W, Color2: set by the box the arrows come from
    if (to.place) at.color_set = to.place;
    draw_control(ed, id, true);
}
