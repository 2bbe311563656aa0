// The preview: takes over the whole screen, shows the scene of the editor row
// under the cursor, walks the scenes by Alt keys and arrows, and gives the
// editor its screen back on Esc.
#include <cstdint>

#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/windows.h"
#include "preview/preview.h"

namespace {

void clear_to_black() {
    con::textbackground(vga::black);
    con::clrscr();
}

void show_line() {
    clear_to_black();
    get_highlight();
    menubox();
}

// Buttons and checkboxes (12 and more), the user-menu edit help row (5) and
// the function key bar row (10) open on the panels.
int first_line() {
    return !cursor_in_grid() || horiz == 5 || horiz == 10 ? 1 : horiz;
}

} // namespace

void get_highlight() {
    const menu_entry* e = find_menu_entry(menuline);
    if (!e) return;
    panels();
    if (e->overlay) e->overlay();
}

// The ring 1, 2, 3, 4, 6, 7, 8, 11: rows 5, 9 and 10 have no scene.
void menu_uparrow() {
    menuline = menuline == 1 ? 11 : menuline - 1;
    if (menuline == 5) menuline = 4;
    if (menuline == 10) menuline = 8;
    show_line();
}

void menu_downarrow() {
    menuline = menuline == 11 ? 1 : menuline + 1;
    if (menuline == 5) menuline = 6;
    if (menuline == 9) menuline = 11;
    show_line();
}

void preview() {
    uint8_t saved[con::screen_cols * con::screen_rows * 2];
    con::gettext(1, 1, con::screen_cols, con::screen_rows, saved);
    con::window(1, 1, con::screen_cols, con::screen_rows);
    clear_to_black();
    menuline = first_line();
    get_highlight();
    menubox();
    // Bytes are dispatched one at a time: the 0 of an extended key is ignored
    // and its scan code acts on the next pass, so a plain character of the
    // same value acts like that key.
    for (;;) {
        int byte = con::getch();
        if (byte == dos_key::up)
            menu_uparrow();
        else if (byte == dos_key::down)
            menu_downarrow();
        else
            for (const menu_entry& e : menu_entries)
                if (e.key == byte) {
                    menuline = e.line;
                    show_line();
                }
        if (byte == dos_key::esc) break;
    }
    con::puttext(1, 1, con::screen_cols, con::screen_rows, saved);
    editor_window();
}
