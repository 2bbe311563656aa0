// The info box: credits, the program's version and what is known of the host
// executable. Any key closes it; a host that cannot be found ends the program.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/vga.h"
#include "help/help.h"
#include "host/host.h"
#include "layout/screen_rects.h"

namespace {

constexpr int box_left = info_rect.left, box_top = info_rect.top;
constexpr int box_right = info_rect.right, box_bottom = info_rect.bottom;
constexpr int box_width = info_rect.width();
constexpr int box_height = info_rect.height();

const char* const not_found = "FATAL ERROR!  Can not find file VUDIDU.EXE.";

// The host line starts in column 5 and must end before the frame in column 58.
constexpr int host_line_col = 5;
constexpr size_t host_line_room = box_width - host_line_col;

// The line's layouts, widest first; the first that fits is used.
const char* const host_layouts[] = {
    "VUDIDU.EXE   %lld  %s  %s  OFFSET: %lld",
    "VUDIDU.EXE %lld %s %s OFFSET: %lld",
    "VUDIDU %lld %s %s OFFSET: %lld",
};

struct info_text {
    int row, col;
    const char* text;
};

// Each second line continues the one above it, under its first name.
const info_text credits[] = {
    {3, 5, "Programmers:   The DOVARIZ project"},
    {4, 20, "and its contributors"},
    {6, 5, "Special thanks to our testers:  everyone who tried"},
    {7, 37, "the early versions"},
};

void put_at(int col, int row, const std::string& text) {
    con::gotoxy(col, row);
    con::cputs(text.c_str());
}

void draw_frame() {
    const std::string blocks(box_width, '\xDB');
    con::textcolor(vga::light_red);
    put_at(1, 1, blocks);
    for (int row = 2; row < box_height; ++row) {
        put_at(1, row, "\xDB");
        put_at(box_width, row, "\xDB");
    }
    put_at(1, box_height, blocks); // its last cell moves the cursor to the spare row
}

} // namespace

std::string info_host_line(int64_t size, const char* date, const char* time, int64_t offset) {
    char line[128] = "";
    for (const char* layout : host_layouts) {
        std::snprintf(line, sizeof line, layout, static_cast<long long>(size), date, time,
                      static_cast<long long>(offset));
        if (std::strlen(line) <= host_line_room) break;
    }
    return std::string(line).substr(0, host_line_room);
}

const char* info_screen(host_store& store) {
    uint8_t under[info_rect.cells() * 2]; // the editor screen under the box
    con::gettext(box_left, box_top, box_right, box_bottom, under);
    con::window(box_left, box_top, box_right, box_bottom);
    con::textbackground(vga::black);
    con::clrscr();
    // One spare row below the box, so that filling its last cell does not scroll it.
    con::window(box_left, box_top, box_right, box_bottom + 1);
    draw_frame();

    con::textcolor(vga::white);
    for (const info_text& t : credits)
        put_at(t.col, t.row, t.text);
    con::gotoxy(5, 8);
    con::cprintf("DOVARIZ.EXE  Version %s", qmeversion);

    host_info host;
    if (failed(get_info(store, host))) return not_found; // a host that vanished is a failure
    put_at(host_line_col, 10,
           info_host_line(host.size, host.date.c_str(), host.time.c_str(), host.offset));

    // Any click closes the box as a key would: a 0, which the editor ignores.
    con::mouse_target mouse([](const con::mouse_event& e) {
        return e.what == con::mouse_event::kind::press ? std::vector<int>{0} : std::vector<int>{};
    });
    con::getch(); // one byte: an extended key's scan code is left for the editor
    con::puttext(box_left, box_top, box_right, box_bottom, under);
    return nullptr;
}
