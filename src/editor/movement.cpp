// Moving the selection: between the colour fields of the editor box (rows
// 1-11, grid window), between the controls of the lower area (rows 12-13,
// control window, a table of moves), across the two, and Tab.
#include "console/console.h"
#include "editor/editor.h"
#include "host/host.h"

namespace {

void grid_window() {
    con::window(33, 7, 69, 17);
}
void control_window() {
    con::window(3, 21, 80, 25);
}

enum control_id {
    ok,
    cancel,
    def1,
    spring_box,
    summer_box,
    bandw,
    lcd,
    def2,
    fall_box,
    winter_box,
    color1,
    color2,
    // Targets that leave the lower area: the Menu Bar's two fields.
    menu_left,
    menu_right,
    none,
};

struct control {
    void (*high)();
    void (*normal)();
    int row;      // horiz
    int region;   // color_set it gives, 0 for the controls outside the region column
    int moves[4]; // left, right, up, down
};

const control controls[12] = {
    {okay_button, remove_okay_button, 12, 0, {none, cancel, menu_left, none}},
    {cancel_button, remove_cancel_button, 12, 0, {ok, def1, menu_left, none}},
    {default1_button, remove_default1_button, 12, 0, {cancel, spring_box, menu_left, def2}},
    {spring_button, remove_spring_button, 12, 0, {def1, summer_box, menu_right, fall_box}},
    {summer_button, remove_summer_button, 12, 0, {spring_box, lcd, menu_right, winter_box}},
    {bandw_button, remove_bandw_button, 12, 1, {summer_box, none, menu_right, lcd}},
    {lcd_button, remove_lcd_button, 12, 2, {summer_box, none, bandw, color1}},
    {default2_button, remove_default2_button, 13, 0, {cancel, fall_box, def1, none}},
    {fall_button, remove_fall_button, 13, 0, {def2, winter_box, spring_box, none}},
    {winter_button, remove_winter_button, 13, 0, {fall_box, color1, summer_box, none}},
    {color1_button, remove_color1_button, 13, 3, {winter_box, none, lcd, color2}},
    {color2_button, remove_color2_button, 13, 4, {winter_box, none, color1, none}},
};

enum direction { go_left, go_right, go_up, go_down };

// The control of a cursor position in the lower area (row, identifier, and
// in the region column the box's place); none for any other.
int control_at(int row, int ident, int set) {
    static const int row12[] = {ok, cancel, def1, spring_box, summer_box};
    static const int row13[] = {none, none, def2, fall_box, winter_box};
    static const int lefts[] = {1, 13, 26, 43, 56};
    if (row != 12 && row != 13) return none;
    if (ident == 64) {
        if (row == 12) return set == 1 ? bandw : lcd;
        return set == 4 ? color2 : color1;
    }
    for (int i = 0; i < 5; ++i)
        if (ident == lefts[i]) return row == 12 ? row12[i] : row13[i];
    return none;
}

// The highlighted control, from the cursor; the region column tells its
// boxes apart by color_set.
int current_control() {
    return control_at(horiz, left, color_set);
}

void move_in_lower_area(direction d) {
    int from = current_control();
    if (from == none) return;
    int to = controls[from].moves[d];
    if (to == none || (to == color2 && version != 4)) return;
    controls[from].normal();
    if (to == menu_left || to == menu_right) {
        horiz = 11;
        left = to == menu_left ? 1 : 19;
        right = to == menu_left ? 18 : 36;
        grid_window();
        make_high();
        return;
    }
    horiz = controls[to].row;
    if (controls[to].region) color_set = controls[to].region;
    controls[to].high();
}

// The field step on a row: 9 columns on the four-field rows, 18 on the
// Function Key Bar and the Menu Bar.
int step() {
    return horiz <= 8 ? 9 : 18;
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
        horiz = 12;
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

} // namespace

void select_field(int row, int new_left, int new_right) {
    if (horiz < 12) return move_marker(row, new_left, new_right);
    int from = current_control();
    if (from != none) controls[from].normal();
    grid_window();
    horiz = row;
    left = new_left;
    right = new_right;
    make_high();
}

void select_control(int row, int ident, int set) {
    int to = control_at(row, ident, set);
    if (to == none || (to == color2 && version != 4)) return;
    if (horiz < 12) {
        remove_high();
        control_window();
    } else if (int from = current_control(); from != none) {
        controls[from].normal();
    }
    horiz = controls[to].row;
    left = ident; // B&W and Color2 leave it to the box the arrows come from
    if (controls[to].region) color_set = controls[to].region;
    controls[to].high();
}

void leftarrow() {
    if (horiz >= 12) return move_in_lower_area(go_left);
    if (left != 1) move_marker(horiz, left - step(), right - step());
}

void rightarrow() {
    if (horiz >= 12) return move_in_lower_area(go_right);
    if (right != 36) move_marker(horiz, left + step(), right + step());
}

void uparrow() {
    if (horiz >= 12) return move_in_lower_area(go_up);
    grid_up();
}

void downarrow() {
    if (horiz >= 12) return move_in_lower_area(go_down);
    grid_down();
}

void tab() {
    if (horiz < 12) {
        hold_left = left;
        hold_right = right;
        hold_horiz = horiz;
        remove_high();
        control_window();
        okay_button();
        horiz = 12;
        return;
    }
    int from = current_control();
    if (from != none) controls[from].normal();
    grid_window();
    left = hold_left;
    right = hold_right;
    horiz = hold_horiz;
    make_high();
}
