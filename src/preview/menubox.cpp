// The menu box at the top left of the preview: one line per scene, the
// current one on a black bar, each with its hot letter.
#include "console/console.h"
#include "console/dos_keys.h"
#include "console/vga.h"
#include "layout/screen_rects.h"
#include "preview/glyphs.h"
#include "preview/preview.h"

// The lines in the order of the box, which holds them in rows 4-11.
const menu_entry menu_entries[menu_entry_count] = {
    {1, "Panels, Function Bar", 0, dos_key::alt_p, nullptr},
    {2, "Dialog Boxes", 1, dos_key::alt_i, dialogs},
    {3, "Alert Boxes", 0, dos_key::alt_a, alert},
    {4, "Help Box", 0, dos_key::alt_h, helps},
    {6, "User Menu and History", 0, dos_key::alt_u, usermenu},
    {7, "Pull Down Menus", 2, dos_key::alt_l, pulldown},
    {8, "QMD, Find File, Config", 0, dos_key::alt_q, qmd},
    {11, "Menu Bar", 0, dos_key::alt_m, menubar},
};

const menu_entry* find_menu_entry(int line) {
    for (const menu_entry& e : menu_entries)
        if (e.line == line) return &e;
    return nullptr;
}

namespace {

using namespace vga;
constexpr int text_width = 22;

void put(int colour, int background, const std::string& text) {
    con::textcolor(colour);
    con::textbackground(background);
    con::cputs(text.c_str());
}

} // namespace

void menubox(const preview_view& v) {
    // Positions below are relative to this window: screen row = y + 2.
    con::window(preview_menu_rect.left, preview_menu_rect.top, preview_menu_rect.right,
                preview_menu_rect.bottom);
    con::gotoxy(1, 1);
    put(white, blue, G_DTL + rep(G_DH, 24) + G_DTR);
    for (int i = 0; i < menu_entry_count; ++i) {
        const menu_entry& e = menu_entries[i];
        std::string text = e.text;
        text.resize(text_width, ' ');
        int bar = e.line == v.menuline ? black : blue;
        con::gotoxy(1, 2 + i);
        put(white, blue, G_DV " ");
        put(white, bar, text.substr(0, e.hot));
        put(light_red, bar, text.substr(e.hot, 1));
        put(white, bar, text.substr(e.hot + 1));
        put(white, blue, " " G_DV);
    }
    con::gotoxy(1, 10);
    put(white, blue, G_DBL G_DH);
    put(yellow, blue, "ESC to exit preview.");
    put(white, blue, G_DH G_DH G_DH G_DBR);
    con::window(1, 1, con::screen_cols, con::screen_rows);
}
