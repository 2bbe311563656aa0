// The editor's key loop: one byte at a time through a table of 28 byte
// values. An extended key arrives as 0 and then its scan code; the 0 is not in
// the table, so a character with the scan code's value acts as that key.
#include <cstring>

#include "app/app.h"
#include "colour/scheme_ops.h"
#include "colour/schemes.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"
#include "help/help.h"
#include "host/host.h"
#include "preview/preview.h"

namespace {

void scheme_key(int scheme) {
    reset_checkbox();
    *scheme_box(scheme).state = checked;
    apply_scheme(scheme); // redraws the whole screen and checks the box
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
    switch_to(target, region_of_flag(target).key_name);
}

void change(int code) {
    action = code;
    change_color();
}

struct key_entry {
    int byte;
    void (*run)();
};

// In byte order.
const key_entry key_table[28] = {
    {dos_key::tab, tab},
    {dos_key::ctrl_enter, okay},
    {dos_key::enter, entr_button},
    {dos_key::alt_w, [] { scheme_key(scheme_winter); }},
    {dos_key::alt_e, [] { scheme_key(scheme_default1); }},
    {dos_key::alt_o, okay},
    {dos_key::esc, exit_qm},
    {dos_key::alt_a, [] { scheme_key(scheme_default2); }},
    {dos_key::alt_s, [] { scheme_key(scheme_spring); }},
    {dos_key::space, space_bar},
    {dos_key::alt_f, [] { scheme_key(scheme_fall); }},
    {dos_key::alt_l, [] { region_key(3); }},
    {dos_key::alt_c, exit_qm},
    {dos_key::alt_b, [] { region_key(1); }},
    {dos_key::alt_m, [] { scheme_key(scheme_summer); }},
    {dos_key::f1, help_screen},
    {dos_key::f2, preview},
    {dos_key::home, [] { change(1); }},
    {dos_key::up, uparrow},
    {dos_key::page_up, [] { change(3); }},
    {dos_key::left, leftarrow},
    {dos_key::right, rightarrow},
    {dos_key::end, [] { change(2); }},
    {dos_key::down, downarrow},
    {dos_key::page_down, [] { change(4); }},
    {dos_key::letter_q, info_screen},
    {dos_key::alt_1, [] { region_key(2); }},
    {dos_key::alt_2, [] { region_key(4); }},
};

} // namespace

void dispatch_key(int byte) {
    const int low = byte & 0xFF;
    key = low < 128 ? low : low - 256; // a DOS key byte is signed: 128-255 match nothing
    for (const key_entry& entry : key_table)
        if (entry.byte == key) return entry.run();
}

void navigate() {
    con::mouse_target mouse(editor_mouse);
    con::setcursortype(0);
    for (;;)
        dispatch_key(con::getch());
}

// Space on a checkbox of the lower area: a region box switches to its region,
// a scheme box applies its scheme.
void space_bar() {
    if (cursor_in_grid()) return;
    if (left == region_column) {
        if (const control* box = region_box(color_set))
            switch_to(box->flag, region_of_flag(box->flag).box_name);
        return;
    }
    int id = current_control();
    if (id == ctl::none || controls[id].scheme < 0) return;
    def = 1;
    uncheck_schemes();
    apply_scheme(controls[id].scheme);
}

void entr_button() {
    if (horiz != controls[ctl::ok].row) return;
    if (left == controls[ctl::ok].sets_left) okay();
    if (left == controls[ctl::cancel].sets_left) exit_qm();
}
