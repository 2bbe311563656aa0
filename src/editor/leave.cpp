// Leaving the editor (OK, Esc, Cancel), and the save dialog that a region
// switch opens when the colours on screen differ from the host's.
#include <cstring>
#include <string>

#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/lockout_note.h"
#include "editor/windows.h"
#include "host/host.h"
#include "host/written.h"

using namespace vga;

namespace {

// The three buttons on row 6 of the dialog's window: 1 Yes, 2 No, 3 Cancel.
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

void draw_dialog(const editor& ed) {
    set_window(dialog_rect);
    con::textbackground(red);
    con::textcolor(white);
    con::clrscr();
    set_window(dialog_window);
    box_row(2, frame("\xC9", '\xCD', "\xBB"), "Ta");
    box_row(3, "\xBA  Do you want to save the changes  \xBA  ", "Ta");
    box_row(4, "\xBA          made to " + ed.s.display_name + "          \xBA  ", "Ta");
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

// Writes the colours on screen into the region being left: true written, false
// not (colours that would hide the host's colour table: the switch is
// refused, so that the field can be changed; or the write failed, which ends
// the program).
bool save_region(editor& ed) {
    if (refuse_lockout(ed.now, ed.s.leaving)) return false;
    set_window(saving_box);
    con::textbackground(red);
    con::clrscr();
    con::gotoxy(5, 2);
    con::textcolor(white);
    con::cputs("Saving changes to VUDIDU.EXE");
    con::gotoxy(13, 3);
    con::textcolor(blink);
    con::cputs("Please wait...");
    con::show_now(); // the backup of a large host takes a moment

    const region_record record = pack_record(ed.now);
    // An ending signal waits until the outcome is told, as after OK.
    ed.host.hold.hold_until_exit();
    write_report& written =
        ed.st.saved.emplace(write_changes(ed.host, ed.s.leaving, record, ed.s.backup));
    if (failed(written.result)) {
        ed.outcome = editor_outcome{editor_outcome::kind::fail, ed.s.leaving, write_failed_line,
                                    screen_back::restored, write_status(written)};
        return false;
    }
    report_region_written(ed.host.written, ed.s.leaving,
                          record.data()); // told when the editor ends
    if (ending_signal_waiting()) {
        // The region is written: the program ends saying so, not as one
        // that wrote nothing.
        ed.outcome = editor_outcome{editor_outcome::kind::end, ed.s.leaving, nullptr,
                                    screen_back::restored, write_status(written)};
        return false;
    }
    ed.host.hold.release();
    return true;
}

// A click on a button: the arrows that select it, then Enter.
std::vector<int> click_on_button(const con::mouse_event& e, int selected) {
    constexpr int button_row = dialog_window.top + 5; // row 6 of the window
    if (e.what != con::mouse_event::kind::press || e.y != button_row) return {};
    for (int b = 1; b <= 3; ++b) {
        int first = dialog_window.left - 1 + buttons[b].column;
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

// Reads keys until one closes the dialog: true go on with the switch, false refuse it.
bool dialog_keys(editor& ed) {
    int selected = 1;
    con::mouse_target mouse(
        [&selected](const con::mouse_event& e) { return click_on_button(e, selected); });
    for (;;) {
        switch (con::getch()) {
        case dos_key::enter:
            if (selected == 1) return save_region(ed);
            return selected != 3;
        case dos_key::alt_y:
            return save_region(ed);
        case dos_key::alt_n:
            return true;
        case dos_key::alt_c:
        case dos_key::esc:
            return false;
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

void press_ok(editor& ed) {
    // Colours that would hide the colour table from every later run are never
    // written: the editor stays open to have them changed.
    if (refuse_lockout(ed.now, ed.s.edited)) return;
    ed.outcome = editor_outcome{editor_outcome::kind::write, ed.s.edited};
}

void leave(editor& ed) {
    ed.outcome = editor_outcome{editor_outcome::kind::leave, ed.s.edited};
}

bool save_dialog(editor& ed) {
    uint8_t saved[dialog_area.cells() * 2];
    con::gettext(dialog_area.left, dialog_area.top, dialog_area.right, dialog_area.bottom, saved);
    draw_dialog(ed);
    const bool go_on = dialog_keys(ed);
    con::puttext(dialog_area.left, dialog_area.top, dialog_area.right, dialog_area.bottom, saved);
    control_window(); // the region refresh that follows draws there
    return go_on;
}
