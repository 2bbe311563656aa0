// The mouse on the main screen: a click on a colour field selects it, a click
// on a checkbox selects it and presses Space, a click on OK or Cancel selects
// it and presses Enter; the wheel over the selected field is PgUp and PgDn,
// with Shift or Ctrl Home and End. Selection moves as the arrows move it, and
// everything else is the key's own work.
#include "console/console.h"
#include "editor/editor.h"
#include "host/host.h"

namespace {

constexpr uint8_t key_enter = 13, key_space = 32;
constexpr uint8_t scan_home = 71, scan_pgup = 73, scan_end = 79, scan_pgdn = 81;

// The controls of the lower area where they stand on screen, with the
// cursor they give (row, identifier, place in the region column) and the
// key a click on them presses.
struct control_place {
    int y, first, last;
    int row, ident, set;
    uint8_t key;
};
const control_place control_places[] = {
    {22, 5, 12, 12, 1, 0, key_enter},   // OK
    {22, 16, 23, 12, 13, 0, key_enter}, // Cancel
    {22, 26, 41, 12, 26, 0, key_space}, // Default #1
    {22, 42, 53, 12, 43, 0, key_space}, // Spring
    {22, 54, 65, 12, 56, 0, key_space}, // Summer
    {21, 66, 74, 12, 64, 1, key_space}, // B&W
    {22, 66, 77, 12, 64, 2, key_space}, // Laptop
    {23, 26, 41, 13, 26, 0, key_space}, // Default #2
    {23, 42, 53, 13, 43, 0, key_space}, // Fall
    {23, 54, 65, 13, 56, 0, key_space}, // Winter
    {23, 66, 77, 13, 64, 3, key_space}, // Color1
    {24, 66, 77, 13, 64, 4, key_space}, // Color2 (a version-4 host only)
};

// A colour field under a screen position: its row and marker columns. A
// field reaches from its ► to its ◄ (9 columns, 18 on the two wide rows),
// so the fields of a row meet, from screen column 33 to 68.
struct field_place {
    int row = 0, left = 0, right = 0;
};
field_place field_at(int x, int y) {
    int row = y - 6;
    if (row < 1 || row > 11 || row == 9 || x < 33 || x > 68) return {};
    int width = row <= 8 ? 9 : 18;
    int first = 1 + (x - 33) / width * width;
    return {row, first, first + width - 1};
}

const control_place* control_under(int x, int y) {
    for (const control_place& c : control_places)
        if (y == c.y && x >= c.first && x <= c.last)
            return c.set == 4 && version != 4 ? nullptr : &c;
    return nullptr;
}

std::vector<uint8_t> wheel(const con::mouse_event& e) {
    field_place f = field_at(e.x, e.y);
    if (f.row == 0 || horiz >= 12 || f.row != horiz || f.left != left) return {};
    bool up = e.what == con::mouse_event::kind::wheel_up;
    bool background = e.shift || e.ctrl;
    if (background) return {0, up ? scan_home : scan_end};
    return {0, up ? scan_pgup : scan_pgdn};
}

} // namespace

std::vector<uint8_t> editor_mouse(const con::mouse_event& e) {
    if (e.what != con::mouse_event::kind::press) return wheel(e);
    if (field_place f = field_at(e.x, e.y); f.row) {
        select_field(f.row, f.left, f.right);
        return {};
    }
    if (const control_place* c = control_under(e.x, e.y)) {
        select_control(c->row, c->ident, c->set);
        return {c->key};
    }
    return {};
}
