// The help viewer: a framed cyan window over the middle of the editor screen,
// paged with Up/PgUp and Down/PgDn, closed with Esc.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "editor/windows.h"
#include "help/help.h"

namespace {

// The viewer covers screen columns 5-76, rows 2-24.
constexpr int view_left = 5, view_top = 2, view_right = 76, view_bottom = 24;
constexpr int last_page = 6;

// Up, PgUp, Down and PgDn turn the pages, and so do the characters "H", "I",
// "P" and "Q", which have the same values.

// A run of the frame's double horizontal line.
std::string rule(int length) {
    return std::string(length, '\xCD');
}

void put(const std::string& text) {
    con::cputs(text.c_str());
}

} // namespace

void init_help() {
    con::clrscr();
    con::textcolor(vga::white);
    put("\xC9" + rule(18) + " ");
    con::textcolor(vga::blue);
    put("Quivon Marshgale Color Editor Help");
    con::textcolor(vga::white);
    put(" " + rule(16) + "\xBB");
    for (int row = 2; row <= 21; ++row) {
        con::gotoxy(1, row);
        put("\xBA");
        con::gotoxy(72, row);
        put("\xBA");
    }
    con::gotoxy(1, 22);
    put("\xC8" + rule(70) + "\xBC");
    con::textcolor(vga::black);
    con::gotoxy(2, 23);
}

void get_page() {
    static void (*const pages[])() = {help1, help2, help3, help4, help5, help6};
    init_help();
    if (page >= 0 && page < last_page)
        pages[page]();
    else
        help7();
}

void help_screen() {
    uint8_t under[4096]; // the editor screen under the viewer, 72 x 23 cells
    con::gettext(view_left, view_top, view_right, view_bottom, under);
    con::window(view_left, view_top, view_right, view_bottom);
    con::textbackground(vga::cyan);
    con::textcolor(vga::white);
    init_help();
    page = 0;
    help1();

    int key_byte;
    do {
        key_byte = con::getch();
        switch (key_byte) {
        case dos_key::up:
        case dos_key::page_up:
            if (page != 0) {
                --page;
                get_page();
            }
            break;
        case dos_key::down:
        case dos_key::page_down:
            if (page != last_page) {
                ++page;
                get_page();
            }
            break;
        default: // the 0 before a scan code, and every other byte
            break;
        }
    } while (key_byte != dos_key::esc);

    con::puttext(view_left, view_top, view_right, view_bottom, under);
    editor_window();
}
