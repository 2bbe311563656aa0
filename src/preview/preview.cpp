// The preview: takes over the whole screen, shows the scene of the editor row
// under the cursor, walks the scenes by Alt keys and arrows, and gives the
// editor its screen back on Esc.
#include <cstdint>

#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "layout/screen_rects.h"
#include "preview/preview.h"

namespace {

void clear_to_black() {
    con::textbackground(vga::black);
    con::clrscr();
}

void show_line(const preview_view& v) {
    clear_to_black();
    get_highlight(v);
    menubox(v);
}

// A click on a line of the menu box presses its Alt key. The box's lines
// stand on the screen rows below its frame's top, between its frame's columns.
std::vector<int> click_on_menu(const con::mouse_event& e) {
    int i = e.y - (preview_menu_rect.top + 1);
    if (e.what != con::mouse_event::kind::press || i < 0 || i >= menu_entry_count ||
        e.x < preview_menu_rect.left || e.x > preview_menu_rect.right)
        return {};
    return {0, menu_entries[i].key};
}

// Buttons and checkboxes (12 and more), the user-menu edit help row (5) and
// the function key bar row (10) open on the panels.
int first_line(int cursor_row) {
    return cursor_row >= 12 || cursor_row == 5 || cursor_row == 10 ? 1 : cursor_row;
}

} // namespace

void get_highlight(const preview_view& v) {
    const menu_entry* e = find_menu_entry(v.menuline);
    if (!e) return;
    panels(v);
    if (e->overlay) e->overlay(v);
}

// The ring 1, 2, 3, 4, 6, 7, 8, 11: rows 5, 9 and 10 have no scene.
void menu_uparrow(preview_view& v) {
    int& line = v.menuline;
    line = line == 1 ? 11 : line - 1;
    if (line == 5) line = 4;
    if (line == 10) line = 8;
    show_line(v);
}

void menu_downarrow(preview_view& v) {
    int& line = v.menuline;
    line = line == 11 ? 1 : line + 1;
    if (line == 5) line = 6;
    if (line == 9) line = 11;
    show_line(v);
}

void preview(preview_view& v, int cursor_row) {
    uint8_t saved[whole_screen.cells() * 2];
    con::gettext(1, 1, con::screen_cols, con::screen_rows, saved);
    con::window(1, 1, con::screen_cols, con::screen_rows);
    clear_to_black();
    v.menuline = first_line(cursor_row);
    get_highlight(v);
    menubox(v);
    con::mouse_target mouse(click_on_menu);
    // Bytes are dispatched one at a time: the 0 of an extended key is ignored
    // and its scan code acts on the next pass, so a plain character of the
    // same value acts like that key.
    for (;;) {
        int byte = con::getch();
        if (byte == dos_key::up)
            menu_uparrow(v);
        else if (byte == dos_key::down)
            menu_downarrow(v);
        else
            for (const menu_entry& e : menu_entries)
                if (e.key == byte) {
                    v.menuline = e.line;
                    show_line(v);
                }
        if (byte == dos_key::esc) break;
    }
    con::puttext(1, 1, con::screen_cols, con::screen_rows, saved);
}
