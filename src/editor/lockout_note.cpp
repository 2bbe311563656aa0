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
#include "host/saved_check.h"

using namespace vga;

namespace {

// The red area and the frame inside it, as the save dialog has them; the
// shadow falls two columns to the right and one row below.
constexpr int area_left = 20, area_top = 9, area_right = 60, area_bottom = 17;
constexpr int shadow_right = area_right + 2, shadow_bottom = area_bottom + 1;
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
    constexpr int width = shadow_right - area_left + 1, height = shadow_bottom - area_top + 1;
    uint8_t cells[width * height * 2];
    con::gettext(area_left, area_top, shadow_right, shadow_bottom, cells);
    for (int y = area_top + 1; y <= shadow_bottom; ++y)
        for (int x = area_left + 2; x <= shadow_right; ++x)
            if (x > area_right || y > area_bottom)
                cells[((y - area_top) * width + (x - area_left)) * 2 + 1] = light_grey + 16 * black;
    con::puttext(area_left, area_top, shadow_right, shadow_bottom, cells);
}

void draw_note() {
    cast_shadow();
    con::window(area_left, area_top, area_right, area_bottom);
    con::textbackground(red);
    con::textcolor(white);
    con::clrscr();
    // One column wider than the red area, so that nothing written scrolls it.
    con::window(area_left, area_top, area_right + 1, area_bottom);
    row(2, "\xC9" + std::string(inside, '\xCD') + "\xBB");
    for (int i = 0; i < 3; ++i)
        row(3 + i, "\xBA" + centred(lines[i]) + "\xBA");
    row(6, "\xC7" + std::string(inside, '\xC4') + "\xB6");
    row(7, "\xBA" + centred(closing) + "\xBA");
    row(8, "\xC8" + std::string(inside, '\xCD') + "\xBC");
}

} // namespace

bool refuse_lockout(int region) {
    uint8_t record[record_size];
    convert_to_array(record);
    if (!hides_table(record, region)) return false;

    constexpr int width = shadow_right - area_left + 1, height = shadow_bottom - area_top + 1;
    uint8_t under[width * height * 2];
    con::gettext(area_left, area_top, shadow_right, shadow_bottom, under);
    const con::model& m = con::screen();
    const int left = m.win_left, top = m.win_top, right = m.win_right, bottom = m.win_bottom;
    const int x = m.cur_x, y = m.cur_y, attr = m.attr;
    draw_note();
    con::getch(); // one byte, as the editor's other boxes read
    con::puttext(area_left, area_top, shadow_right, shadow_bottom, under);
    con::window(left, top, right, bottom);
    con::gotoxy(x, y);
    con::textcolor(attr & 0x8F);
    con::textbackground(attr >> 4);
    return true;
}
