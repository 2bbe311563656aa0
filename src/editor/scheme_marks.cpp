// A scheme applied in the editor, and the scheme recognised in the record
// read from the host: both check the scheme's box.
#include <string>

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
void check_box(editor& ed, int scheme, bool full_label) {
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
    ed.st.scheme_checked = true;
    box_state(ed, box) = checked;
}

} // namespace

void apply_scheme(editor& ed, int scheme) {
    assign_scheme(scheme, ed.now);
    init_screen(ed);
    check_box(ed, scheme, false);
}

void mark_matching_scheme(editor& ed) {
    int scheme = matching_scheme(ed.as_read.data());
    if (scheme >= 0) check_box(ed, scheme, true);
}
