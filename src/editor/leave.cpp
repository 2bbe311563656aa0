// Leaving the editor without writing, and the save dialog that a region
// switch opens when the colours on screen differ from the host's.
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/written.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/lockout_note.h"
#include "editor/windows.h"
#include "host/host.h"

using namespace vga;

namespace {

// The dialog's rectangle on screen, shadow included.
constexpr int dialog_left = 20, dialog_top = 9, dialog_right = 62, dialog_bottom = 17;

// The three buttons on row 6 of window (20, 9, 63, 17): 1 Yes, 2 No, 3 Cancel.
struct dialog_button {
    int column;
    const char* hot;
    const char* rest;
};
const dialog_button buttons[4] = {
    {0, "", ""}, {7, "Y", "es ]"}, {17, "N", "o ]"}, {26, "C", "ancel ]"}};

void draw_button(int which, bool selected) {
    con::gotoxy(buttons[which].column, 6);
    con::textbackground(selected ? black : red);
    con::textcolor(white);
    con::cputs("[ ");
    con::textcolor(yellow);
    con::cputs(buttons[which].hot);
    con::textcolor(white);
    con::cputs(buttons[which].rest);
}

// A box row in white on red, then its piece of the shadow, which stands for
// the dimmed editor text beneath it.
void box_row(int row, const std::string& text, const char* shadow) {
    con::gotoxy(3, row);
    con::textbackground(red);
    con::textcolor(white);
    con::cputs(text.c_str());
    con::textbackground(black);
    con::textcolor(light_grey);
    con::cputs(shadow);
}

// A frame line of the box: its two corner glyphs around 35 fill glyphs, then
// the two red columns before the shadow.
std::string frame(const char* first, char fill, const char* last) {
    return first + std::string(35, fill) + last + "  ";
}

void draw_dialog() {
    con::window(20, 9, 60, 16);
    con::textbackground(red);
    con::textcolor(white);
    con::clrscr();
    con::window(20, 9, 63, 17);
    box_row(2, frame("\xC9", '\xCD', "\xBB"), "Ta");
    box_row(3, "\xBA  Do you want to save the changes  \xBA  ", "Ta");
    box_row(4, std::string("\xBA          made to ") + color_type + "          \xBA  ", "Ta");
    box_row(5, frame("\xC7", '\xC4', "\xB6"), "Bo");
    box_row(6, frame("\xBA", ' ', "\xBA"), "Ta");
    for (int b = 1; b <= 3; ++b)
        draw_button(b, b == 1);
    box_row(7, frame("\xC8", '\xCD', "\xBC"), "  ");
    con::gotoxy(42, 8);
    con::textbackground(black);
    con::textcolor(light_grey);
    con::cputs("  ");
    con::gotoxy(3, 9);
    con::cputs("  Menu Bar:   Normal Colors    Inverse co");
}

// Writes the colours on screen into the region being left: 1 written, 0 not
// (colours that would hide the host's colour table: the switch is refused, so
// that the field can be changed).
int save_region() {
    if (refuse_lockout(color_flag_old)) return 0;
    con::window(23, 11, 57, 14);
    con::textbackground(red);
    con::clrscr();
    con::gotoxy(5, 2);
    con::textcolor(white);
    con::cputs("Saving changes to VUDIDU.EXE");
    con::gotoxy(13, 3);
    con::textcolor(blink);
    con::cputs("Please wait...");
    con::show_now(); // the backup of a large host takes a moment

    int16_t switching_to = color_flag;
    color_flag = static_cast<int16_t>(color_flag_old);
    // An ending signal waits until the outcome is told, as after OK.
    hold_until_exit();
    int result = write_changes(static_cast<char>(mode));
    color_flag = switching_to;
    if (result != 0) fatal_exit(write_failure, screen_back::restored, write_status(result));
    uint8_t record[record_size];
    convert_to_array(record);
    report_region_written(color_flag_old, record); // told when the editor ends
    if (ending_signal_waiting()) {
        // The region is written: the program ends saying so, not as one
        // that wrote nothing.
        restore_user_screen();
        report_write();
        set_path();
        end_program(write_status(result));
    }
    release_hold();
    return 1;
}

// A click on a button: the arrows that select it, then Enter.
std::vector<int> click_on_button(const con::mouse_event& e, int selected) {
    constexpr int button_row = dialog_top + 5; // row 6 of the window
    if (e.what != con::mouse_event::kind::press || e.y != button_row) return {};
    for (int b = 1; b <= 3; ++b) {
        int first = dialog_left - 1 + buttons[b].column;
        int width =
            2 + static_cast<int>(std::strlen(buttons[b].hot) + std::strlen(buttons[b].rest));
        if (e.x < first || e.x >= first + width) continue;
        std::vector<int> keys;
        for (int s = selected; s != b; s += b > s ? 1 : -1)
            keys.insert(keys.end(), {0, b > s ? dos_key::right : dos_key::left});
        keys.push_back(dos_key::enter);
        return keys;
    }
    return {};
}

// Reads keys until one closes the dialog: 1 go on with the switch, 0 refuse it.
int dialog_keys() {
    int selected = 1;
    con::mouse_target mouse(
        [&selected](const con::mouse_event& e) { return click_on_button(e, selected); });
    for (;;) {
        switch (con::getch()) {
        case dos_key::enter:
            if (selected == 1) return save_region();
            return selected == 3 ? 0 : 1;
        case dos_key::alt_y:
            return save_region();
        case dos_key::alt_n:
            return 1;
        case dos_key::alt_c:
        case dos_key::esc:
            return 0;
        case dos_key::left:
            if (selected > 1) {
                draw_button(selected, false);
                draw_button(--selected, true);
            }
            break;
        case dos_key::right:
            if (selected < 3) {
                draw_button(selected, false);
                draw_button(++selected, true);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

void restore_user_screen() {
    if (command_line) return;
    screen_window();
    con::puttext(1, 1, con::screen_cols, con::screen_rows, screen);
    con::textcolor(light_grey);
    con::textbackground(black);
    con::gotoxy(1, con::screen_rows);
    con::setcursortype(2);
}

void exit_qm() {
    restore_user_screen();
    // A write of the save dialog that left something undone still says so.
    bool undone = report_write();
    set_path();
    end_program(undone ? 2 : 0);
}

int save_colors() {
    uint8_t saved[(dialog_right - dialog_left + 1) * (dialog_bottom - dialog_top + 1) * 2];
    con::gettext(dialog_left, dialog_top, dialog_right, dialog_bottom, saved);
    draw_dialog();
    int result = dialog_keys();
    con::puttext(dialog_left, dialog_top, dialog_right, dialog_bottom, saved);
    control_window(); // the region refresh that follows draws there
    return result;
}
