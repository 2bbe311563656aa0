// The six scheme operations and the recognition of a scheme in the record
// read from the host; in the editor both check the scheme's box.
#include "colour/scheme_ops.h"

#include <string>

#include "app/app.h"
#include "colour/schemes.h"
#include "console/console.h"
#include "editor/editor.h"

namespace {

// A checked scheme box: the text before the hot letter, the hot letter and
// the rest, at a position of window (1, 20, 75, 23).
struct checked_box {
    int column, row;
    const char* before;
    const char* hot;
    const char* after;
    int* state;
};

const checked_box checked_boxes[scheme_count] = {
    {27, 3, "[\xFB] D", "e", "fault #1", &color_def1},
    {27, 4, "[\xFB] Def", "a", "ult #2", &color_def2},
    {43, 3, "[\xFB] ", "S", "pring", &color_spring},
    {55, 3, "[\xFB] Su", "m", "mer", &color_summer},
    {43, 4, "[\xFB] ", "F", "all", &color_fall},
    {55, 4, "[\xFB] ", "W", "inter", &color_winter},
};

// A scheme operation leaves the two Default boxes' hot letters as they were;
// recognition draws every label in full.
void check_box(int scheme, bool full_label) {
    const checked_box& box = checked_boxes[scheme];
    con::textbackground(1);
    con::textcolor(14);
    con::window(1, 20, 75, 23);
    con::gotoxy(box.column, box.row);
    con::cputs(box.before);
    if (full_label || scheme > scheme_default2) {
        con::textcolor(12);
        con::cputs(box.hot);
        con::textcolor(14);
    } else {
        con::gotoxy(box.column + static_cast<int>(std::char_traits<char>::length(box.before)) + 1,
                    box.row);
    }
    con::cputs(box.after);
    con::window(33, 7, 69, 17);
    con::textbackground(7);
    con::textcolor(0);
    def = 1;
    *box.state = 14;
}

void apply(int scheme) {
    assign_scheme(scheme);
    if (command_line == 1) return;
    init_screen();
    check_box(scheme, false);
}

} // namespace

void default1() {
    apply(scheme_default1);
}
void default2() {
    apply(scheme_default2);
}
void spring() {
    apply(scheme_spring);
}
void summer() {
    apply(scheme_summer);
}
void fall() {
    apply(scheme_fall);
}
void winter() {
    apply(scheme_winter);
}

void get_def_colors() {
    int scheme = matching_scheme(colors);
    if (scheme >= 0) check_box(scheme, true);
}
