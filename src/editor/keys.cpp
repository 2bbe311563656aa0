// The editor's key loop: one byte at a time through a table of 28 byte
// values. An extended key arrives as 0 and then its scan code; the 0 is not in
// the table, so a character with the scan code's value acts as that key.
#include <cstring>

#include "app/app.h"
#include "colour/scheme_ops.h"
#include "console/console.h"
#include "editor/editor.h"
#include "help/help.h"
#include "host/host.h"
#include "preview/preview.h"

namespace {

void scheme_key(int* state, void (*apply)()) {
    reset_checkbox();
    *state = 14;
    apply(); // redraws the whole screen and checks the box
}

// The display name of each region, by color_flag, as a region key names it.
const char* key_name(int flag) {
    static const char* const names[] = {"", " B&W ? ", "Color1?", "Laptop?", "Color2?"};
    return names[flag];
}

// Switches to region `target` (color_flag), which is then shown as `name`;
// a switch refused in the save dialog leaves everything as it was.
void switch_to(int target, const char* name) {
    if (color_flag == target) return;
    color_flag_old = color_flag;
    color_flag = static_cast<int16_t>(target);
    clrs();
    if (color_flag != color_flag_old) std::strcpy(color_type, name);
}

void region_key(int target) {
    if (target == 4 && version == 3) return; // a version-3 host has no Color2
    switch_to(target, key_name(target));
}

void change(int code) {
    action = code;
    change_color();
}

struct key_entry {
    int byte;
    void (*run)();
};

const key_entry key_table[28] = {
    {9, tab},
    {10, okay},
    {13, entr_button},
    {17, [] { scheme_key(&color_winter, winter); }},
    {18, [] { scheme_key(&color_def1, default1); }},
    {24, okay},
    {27, exit_qm},
    {30, [] { scheme_key(&color_def2, default2); }},
    {31, [] { scheme_key(&color_spring, spring); }},
    {32, space_bar},
    {33, [] { scheme_key(&color_fall, fall); }},
    {38, [] { region_key(3); }},
    {46, exit_qm},
    {48, [] { region_key(1); }},
    {50, [] { scheme_key(&color_summer, summer); }},
    {59, help_screen},
    {60, preview},
    {71, [] { change(1); }},
    {72, uparrow},
    {73, [] { change(3); }},
    {75, leftarrow},
    {77, rightarrow},
    {79, [] { change(2); }},
    {80, downarrow},
    {81, [] { change(4); }},
    {113, info_screen},
    {120, [] { region_key(2); }},
    {121, [] { region_key(4); }},
};

} // namespace

void dispatch_key(int byte) {
    key = static_cast<signed char>(byte); // bytes 128-255 match nothing
    for (const key_entry& entry : key_table)
        if (entry.byte == key) return entry.run();
}

void navigate() {
    con::mouse_target mouse(editor_mouse);
    con::setcursortype(0);
    for (;;)
        dispatch_key(con::getch());
}

void space_bar() {
    if (horiz < 12 || left < 26) return;
    if (left > 56) {
        // The region column, by color_set: target region and its name.
        static const struct {
            int flag;
            const char* name;
        } targets[] = {{0, ""}, {1, "B&W?   "}, {3, "Laptop?"}, {2, "Color1?"}, {4, "Color2?"}};
        if (color_set >= 1 && color_set <= 4)
            switch_to(targets[color_set].flag, targets[color_set].name);
        return;
    }
    def = 1;
    color_def1 = color_def2 = color_spring = color_fall = color_summer = color_winter = 15;
    static void (*const row12[])() = {default1, spring, summer};
    static void (*const row13[])() = {default2, fall, winter};
    int column = left == 26 ? 0 : left == 43 ? 1 : 2;
    (horiz == 12 ? row12 : row13)[column]();
}

void entr_button() {
    if (horiz != 12) return;
    if (left == 1) okay();
    if (left == 13) exit_qm();
}
