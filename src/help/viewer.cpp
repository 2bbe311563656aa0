// The help viewer: a framed cyan window over the middle of the editor screen,
// paged with Up/PgUp and Down/PgDn, closed with Esc.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "help/help.h"
#include "layout/screen_rects.h"

namespace {

constexpr int view_left = help_rect.left, view_top = help_rect.top;
constexpr int view_right = help_rect.right, view_bottom = help_rect.bottom;
constexpr int last_page = 6;

// Up, PgUp, Down and PgDn turn the pages, and so do the characters "H", "I",
// "P" and "Q", which have the same values.

// The wheel turns the pages as Up and Down do, and so does a click on the
// hint line's "Page Up" (window columns 52-58) or "Page Down" (63-71).
std::vector<int> mouse_on_help(const con::mouse_event& e) {
    using kind = con::mouse_event::kind;
    constexpr int hint_row = view_top + 22;
    auto column = [&](int window_column) { return view_left - 1 + window_column; };
    bool up = e.what == kind::wheel_up, down = e.what == kind::wheel_down;
    if (e.what == kind::press && e.y == hint_row) {
        up = e.x >= column(52) && e.x <= column(58);
        down = e.x >= column(63) && e.x <= column(71);
    }
    if (up) return {0, dos_key::up};
    if (down) return {0, dos_key::down};
    return {};
}

// A run of the frame's double horizontal line.
std::string rule(int length) {
    return std::string(length, '\xCD');
}

void put(const std::string& text) {
    con::cputs(text.c_str());
}

} // namespace

void draw_help_frame() {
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

namespace {

void turn_to(int page) {
    draw_help_frame();
    show_help_page(page);
}

} // namespace

void help_screen(int& page) {
    uint8_t under[help_rect.cells() * 2]; // the editor screen under the viewer
    con::gettext(view_left, view_top, view_right, view_bottom, under);
    con::window(view_left, view_top, view_right, view_bottom);
    con::textbackground(vga::cyan);
    con::textcolor(vga::white);
    draw_help_frame();
    page = 0;
    show_help_page(page);
    con::mouse_target mouse(mouse_on_help);

    int key_byte;
    do {
        key_byte = con::getch();
        switch (key_byte) {
        case dos_key::up:
        case dos_key::page_up:
            if (page != 0) {
                turn_to(--page);
            }
            break;
        case dos_key::down:
        case dos_key::page_down:
            if (page != last_page) {
                turn_to(++page);
            }
            break;
        default: // the 0 before a scan code, and every other byte
            break;
        }
    } while (key_byte != dos_key::esc);

    con::puttext(view_left, view_top, view_right, view_bottom, under);
}
