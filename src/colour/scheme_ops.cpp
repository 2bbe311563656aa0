// The six scheme operations and the recognition of a scheme in the record
// read from the host; in the editor both check the scheme's box.
#include "colour/scheme_ops.h"

#include <string>

#include "app/app.h"
#include "colour/schemes.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"

using namespace vga;

namespace {

// Checks a scheme's box in yellow: "[\xFB] ", the label and its hot letter in
// light red. A scheme operation leaves the two Default boxes' hot letters as
// they were; recognition draws every label in full.
void check_box(int scheme, bool full_label) {
    const control& box = scheme_box(scheme);
    const std::string before = "[\xFB] " + std::string(box.before);
    const int column = control_column(box) + 1, row = control_screen_row(box);
    con::textbackground(blue);
    con::textcolor(yellow);
    screen_window();
    con::gotoxy(column, row);
    con::cputs(before.c_str());
    if (full_label || scheme > scheme_default2) {
        con::textcolor(light_red);
        con::cputs(box.hot);
        con::textcolor(yellow);
    } else {
        con::gotoxy(column + static_cast<int>(before.size()) + 1, row);
    }
    con::cputs(trimmed_after(box).c_str());
    grid_window();
    con::textbackground(light_grey);
    con::textcolor(black);
    def = 1;
    *box.state = checked;
}

} // namespace

void apply_scheme(int scheme) {
    assign_scheme(scheme);
    if (command_line == 1) return;
    init_screen();
    check_box(scheme, false);
}

void default1() {
    apply_scheme(scheme_default1);
}
void default2() {
    apply_scheme(scheme_default2);
}
void spring() {
    apply_scheme(scheme_spring);
}
void summer() {
    apply_scheme(scheme_summer);
}
void fall() {
    apply_scheme(scheme_fall);
}
void winter() {
    apply_scheme(scheme_winter);
}

void get_def_colors() {
    int scheme = matching_scheme(colors);
    if (scheme >= 0) check_box(scheme, true);
}
