// The selection on the main screen: the markers around the selected colour
// field, the twelve controls of the lower area drawn highlighted or normal,
// the scheme checkboxes' reset and the region checkboxes' refresh.
#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "editor/editor.h"
#include "host/host.h"

namespace {

constexpr int black = 0, blue = 1, light_grey = 7, light_red = 12, white = 15;
constexpr int checked = 14;

// A checkbox at a position of the control window: " [", the mark, "] ",
// then `before`, the hot letter in light red and `after`, in the colour of
// its state. `sets_left` is the control identifier it gives the cursor when
// highlighted (0: none, the box is only reached from its own column).
struct checkbox {
    int x, y;
    const char* before;
    const char* hot;
    const char* after;
    int* state;
    int sets_left;
};

const checkbox default1_box = {24, 2, "D", "e", "fault #1 ", &color_def1, 26};
const checkbox default2_box = {24, 3, "Def", "a", "ult #2 ", &color_def2, 26};
const checkbox spring_box = {40, 2, "", "S", "pring ", &color_spring, 43};
const checkbox summer_box = {52, 2, "Su", "m", "mer ", &color_summer, 56};
const checkbox fall_box = {40, 3, "", "F", "all   ", &color_fall, 43};
const checkbox winter_box = {52, 3, "", "W", "inter ", &color_winter, 56};
const checkbox bandw_box = {64, 1, "", "B", "&W ", &color_bandw, 0};
const checkbox lcd_box = {64, 2, "", "L", "aptop ", &color_lcd, 64};
// The digit's trailing space is light red as well.
const checkbox color1_box = {64, 3, "Color", "1 ", "", &color_color1, 64};
const checkbox color2_box = {64, 4, "Color", "2 ", "", &color_color2, 0};

void draw(const checkbox& box, bool highlighted) {
    int colour = *box.state;
    con::gotoxy(box.x, box.y);
    con::textbackground(highlighted ? black : blue);
    con::textcolor(colour);
    con::cputs(" [");
    con::cputs(colour == checked ? "\xFB" : " ");
    con::cputs("] ");
    con::cputs(box.before);
    con::textcolor(light_red);
    con::cputs(box.hot);
    con::textcolor(colour);
    con::cputs(box.after);
    if (highlighted && box.sets_left) left = box.sets_left;
}

void text(const char* s, int fore) {
    con::textcolor(fore);
    con::cputs(s);
}

void markers(const char* first, const char* second) {
    con::textbackground(light_grey);
    con::textcolor(black);
    con::gotoxy(left, horiz);
    con::cputs(first);
    con::gotoxy(right, horiz);
    con::cputs(second);
}

// Highlighted or normal by the cursor: `set` is the box's place in the
// region column (1 B&W, 2 Laptop, 3 Color1, 4 Color2).
bool region_highlighted(int set) {
    return left == 64 && color_set == set;
}

} // namespace

void make_high() {
    markers("\x10", "\x11");
}
void remove_high() {
    markers(" ", " ");
}

void okay_button() {
    con::gotoxy(3, 2);
    con::textbackground(light_grey);
    text("\x10  ", black);
    text("O", light_red);
    text("k  ", white);
    text("\x11", black);
    left = 1;
}

void remove_okay_button() {
    con::gotoxy(3, 2);
    con::textbackground(light_grey);
    text("   O", light_red);
    text("k   ", black);
}

void cancel_button() {
    con::gotoxy(14, 2);
    con::textbackground(light_grey);
    text("\x10", black);
    text("C", light_red);
    text("ancel", white);
    text("\x11", black);
    left = 13;
}

void remove_cancel_button() {
    con::gotoxy(14, 2);
    con::textbackground(light_grey);
    text(" C", light_red);
    text("ancel ", black);
}

void default1_button() {
    draw(default1_box, true);
}
void remove_default1_button() {
    draw(default1_box, false);
}
void default2_button() {
    draw(default2_box, true);
}
void remove_default2_button() {
    draw(default2_box, false);
}
void spring_button() {
    draw(spring_box, true);
}
void remove_spring_button() {
    draw(spring_box, false);
}
void summer_button() {
    draw(summer_box, true);
}
void remove_summer_button() {
    draw(summer_box, false);
}
void fall_button() {
    draw(fall_box, true);
}
void remove_fall_button() {
    draw(fall_box, false);
}
void winter_button() {
    draw(winter_box, true);
}
void remove_winter_button() {
    draw(winter_box, false);
}
void bandw_button() {
    draw(bandw_box, true);
}
void remove_bandw_button() {
    draw(bandw_box, false);
}
void lcd_button() {
    draw(lcd_box, true);
}
void remove_lcd_button() {
    draw(lcd_box, false);
}
void color1_button() {
    draw(color1_box, true);
}
void remove_color1_button() {
    draw(color1_box, false);
}
void color2_button() {
    draw(color2_box, true);
}
void remove_color2_button() {
    draw(color2_box, false);
}

void reset_checkbox() {
    def = 0;
    color_def1 = color_def2 = color_spring = color_fall = color_summer = color_winter = 15;
    con::window(1, 21, 80, 24);
    con::textbackground(blue);
    static const char* const rows[2][7] = {
        {"[ ] D", "e", "fault #1  [ ] ", "S", "pring  [ ] Su", "m", "mer "},
        {"[ ] Def", "a", "ult #2  [ ] ", "F", "all    [ ] ", "W", "inter "},
    };
    for (int r = 0; r < 2; ++r) {
        con::gotoxy(27, 2 + r);
        for (int i = 0; i < 7; ++i)
            text(rows[r][i], i % 2 ? light_red : white);
    }
    con::window(33, 7, 69, 17);
    con::textbackground(light_grey);
    con::textcolor(black);
}

void region_refresh() {
    struct region_box {
        int set;  // place in the region column
        int flag; // the region's color_flag
        int* state;
        void (*high)();
        void (*normal)();
    };
    static const region_box boxes[4] = {
        {1, 1, &color_bandw, bandw_button, remove_bandw_button},
        {2, 3, &color_lcd, lcd_button, remove_lcd_button},
        {3, 2, &color_color1, color1_button, remove_color1_button},
        {4, 4, &color_color2, color2_button, remove_color2_button},
    };
    auto redraw = [](const region_box& box) {
        if (region_highlighted(box.set))
            box.high();
        else if (box.set != 4 || version == 4)
            box.normal();
    };

    if (horiz < 12) con::window(3, 21, 80, 25);
    for (const region_box& box : boxes)
        if (*box.state == checked) *box.state = 15;
    for (const region_box& box : boxes)
        redraw(box);
    for (const region_box& box : boxes) {
        // Any value other than 1-3 means Color2, which a version-3 host lacks.
        bool edited = box.set == 4 ? (color_flag < 1 || color_flag > 3) && version == 4
                                   : color_flag == box.flag;
        if (!edited) continue;
        *box.state = checked;
        redraw(box);
        break;
    }
    if (horiz < 12) con::window(33, 7, 69, 17);
}
