// The editor's key loop: one byte at a time through a table of 28 byte
// values. An extended key arrives as 0 and then its scan code; the 0 is not in
// the table, so a character with the scan code's value acts as that key.
#include "colour/schemes.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"
#include "help/help.h"
#include "preview/preview.h"

namespace {

void scheme_key(editor& ed, int scheme) {
    reset_checkbox(ed);
    box_state(ed, scheme_box(scheme)) = checked;
    apply_scheme(ed, scheme); // redraws the whole screen and checks the box
}

void region_key(editor& ed, region target) {
    if (target == region::color2 && color2_key_refused(ed.s.version)) return;
    switch_to(ed, target, facts_of(target).key_name);
}

// The overlays put back what they covered; the window is the cursor's again.
void help_key(editor& ed) {
    help_screen(ed.st.help_page);
    editor_window(ed.at());
}

void preview_key(editor& ed) {
    const cursor& at = ed.at();
    preview_view view{ed.now, ed.s.display_name, ed.st.preview_line};
    preview(view, cursor_in_grid(at) ? at.row : first_control_row);
    editor_window(at);
}

void info_key(editor& ed) {
    if (const char* failure = info_screen(ed.host)) {
        ed.outcome = editor_outcome{editor_outcome::kind::fail, ed.s.edited, failure,
                                    screen_back::restored, 1};
        return;
    }
    editor_window(ed.at());
}

struct key_entry {
    int byte;
    void (*run)(editor& ed);
};

// In byte order.
const key_entry key_table[28] = {
    {dos_key::tab, tab},
    {dos_key::ctrl_enter, press_ok},
    {dos_key::enter, press_enter},
    {dos_key::alt_w, [](editor& ed) { scheme_key(ed, scheme_winter); }},
    {dos_key::alt_e, [](editor& ed) { scheme_key(ed, scheme_default1); }},
    {dos_key::alt_o, press_ok},
    {dos_key::esc, leave},
    {dos_key::alt_a, [](editor& ed) { scheme_key(ed, scheme_default2); }},
    {dos_key::alt_s, [](editor& ed) { scheme_key(ed, scheme_spring); }},
    {dos_key::space, space_bar},
    {dos_key::alt_f, [](editor& ed) { scheme_key(ed, scheme_fall); }},
    {dos_key::alt_l, [](editor& ed) { region_key(ed, region::laptop); }},
    {dos_key::alt_c, leave},
    {dos_key::alt_b, [](editor& ed) { region_key(ed, region::bw); }},
    {dos_key::alt_m, [](editor& ed) { scheme_key(ed, scheme_summer); }},
    {dos_key::f1, help_key},
    {dos_key::f2, preview_key},
    {dos_key::home, [](editor& ed) { change_color(ed, colour_step::back_forward); }},
    {dos_key::up, uparrow},
    {dos_key::page_up, [](editor& ed) { change_color(ed, colour_step::fore_forward); }},
    {dos_key::left, leftarrow},
    {dos_key::right, rightarrow},
    {dos_key::end, [](editor& ed) { change_color(ed, colour_step::back_backward); }},
    {dos_key::down, downarrow},
    {dos_key::page_down, [](editor& ed) { change_color(ed, colour_step::fore_backward); }},
    {dos_key::letter_q, info_key},
    {dos_key::alt_1, [](editor& ed) { region_key(ed, region::color1); }},
    {dos_key::alt_2, [](editor& ed) { region_key(ed, region::color2); }},
};

} // namespace

void dispatch_key(editor& ed, int byte) {
    const int low = byte & 0xFF;
    const int key = low < 128 ? low : low - 256; // a DOS key byte is signed: 128-255 match nothing
    for (const key_entry& entry : key_table)
        if (entry.byte == key) return entry.run(ed);
}

editor_outcome navigate(editor& ed) {
    con::mouse_target mouse([&ed](const con::mouse_event& e) { return editor_mouse(ed, e); });
    con::setcursortype(0);
    ed.outcome.reset();
    while (!ed.outcome)
        dispatch_key(ed, con::getch());
    return *ed.outcome;
}

// Space on a checkbox of the lower area: a region box switches to its region,
// a scheme box applies its scheme.
void space_bar(editor& ed) {
    const cursor& at = ed.at();
    if (cursor_in_grid(at)) return;
    if (at.left == region_column) {
        if (const control* box = region_box(at.color_set))
            switch_to(ed, box->target, facts_of(box->target).box_name);
        return;
    }
    int id = current_control(at);
    if (id == ctl::none || controls[id].scheme < 0) return;
    ed.st.scheme_checked = true;
    uncheck_schemes(ed);
    apply_scheme(ed, controls[id].scheme);
}

void press_enter(editor& ed) {
    const cursor& at = ed.at();
    if (at.row != controls[ctl::ok].row) return;
    if (at.left == controls[ctl::ok].sets_left) press_ok(ed);
    if (!ed.outcome && at.left == controls[ctl::cancel].sets_left) leave(ed);
}
