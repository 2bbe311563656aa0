// A note over the editor, in its dialog colours (white on red, a double frame
// and a shadow), shown instead of writing colours that would lock the program
// out of the host: the table is found by the dialog boxes' inverse colours of
// regions 1 to 3, and black on black there hides it.
#include <cstring>
#include <string>

#include "colour/colour.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/lockout_note.h"
#include "editor/windows.h"
#include "formats/saved_check.h"

using namespace vga;

namespace {

// The red area and the frame inside it; the shadow falls two columns to the
// right and one row below.
constexpr screen_rect area = lockout_rect;
constexpr screen_rect shadowed = lockout_rect.with_shadow();
constexpr int inside = 35; // columns between the frame's sides

const char* const lines[] = {
    "Black on black for Dialog Boxes,",
    "Inverse would lock DOVARIZ out",
    "of VUDIDU.EXE.  Change that field.",
};
const char* const closing = "Press any key to go back.";

std::string centred(const char* text) {
    std::string s(inside, ' ');
    const size_t n = std::strlen(text);
    s.replace((inside - n) / 2, n, text);
    return s;
}

void row(int y, const std::string& text) {
    con::gotoxy(3, y);
    con::cputs(text.c_str());
}

// The cells the shadow falls on keep their characters in light grey on black.
void cast_shadow() {
    uint8_t cells[shadowed.cells() * 2];
    con::gettext(shadowed.left, shadowed.top, shadowed.right, shadowed.bottom, cells);
    for (int y = area.top + 1; y <= shadowed.bottom; ++y)
        for (int x = area.left + 2; x <= shadowed.right; ++x)
            if (!area.holds(x, y))
                cells[((y - area.top) * shadowed.width() + (x - area.left)) * 2 + 1] =
                    light_grey + 16 * black;
    con::puttext(shadowed.left, shadowed.top, shadowed.right, shadowed.bottom, cells);
}

void draw_note() {
    cast_shadow();
    set_window(area);
    con::textbackground(red);
    con::textcolor(white);
    con::clrscr();
    // One column wider than the red area, so that nothing written scrolls it.
    con::window(area.left, area.top, area.right + 1, area.bottom);
    row(2, "\xC9" + std::string(inside, '\xCD') + "\xBB");
    for (int i = 0; i < 3; ++i)
        row(3 + i, "\xBA" + centred(lines[i]) + "\xBA");
    row(6, "\xC7" + std::string(inside, '\xC4') + "\xB6");
    row(7, "\xBA" + centred(closing) + "\xBA");
    row(8, "\xC8" + std::string(inside, '\xCD') + "\xBC");
}

} // namespace

bool refuse_lockout(const colours& now, region r) {
    if (!hides_table(pack_record(now).data(), r)) return false;

    uint8_t under[shadowed.cells() * 2];
    con::gettext(shadowed.left, shadowed.top, shadowed.right, shadowed.bottom, under);
    const con::model& m = con::screen();
    const int left = m.win_left, top = m.win_top, right = m.win_right, bottom = m.win_bottom;
    const int x = m.cur_x, y = m.cur_y, attr = m.attr;
    draw_note();
    con::getch(); // one byte, as the editor's other boxes read
    con::puttext(shadowed.left, shadowed.top, shadowed.right, shadowed.bottom, under);
    con::window(left, top, right, bottom);
    con::gotoxy(x, y);
    con::textcolor(attr & 0x8F);
    con::textbackground(attr >> 4);
    return true;
}
