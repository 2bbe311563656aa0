// The mouse on the main screen: a click on a colour field selects it, a click
// on a checkbox selects it and presses Space, a click on OK or Cancel selects
// it and presses Enter; the wheel over the selected field is PgUp and PgDn,
// with Shift or Ctrl Home and End. What stands where comes from the layout
// table; selection moves as the arrows move it, and everything else is the
// key's own work.
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"

namespace {

std::vector<int> wheel(const editor& ed, const con::mouse_event& e) {
    const cursor& at = ed.st.at;
    layout_hit hit = layout_at(e.x, e.y, ed.s.version);
    if (hit.kind != layout_hit::colour_field || !cursor_in_grid(at) || hit.colour->row != at.row ||
        hit.colour->left != at.left)
        return {};
    bool up = e.what == con::mouse_event::kind::wheel_up;
    if (e.shift || e.ctrl) return {0, up ? dos_key::home : dos_key::end};
    return {0, up ? dos_key::page_up : dos_key::page_down};
}

} // namespace

std::vector<int> editor_mouse(editor& ed, const con::mouse_event& e) {
    if (e.what != con::mouse_event::kind::press) return wheel(ed, e);
    layout_hit hit = layout_at(e.x, e.y, ed.s.version);
    switch (hit.kind) {
    case layout_hit::colour_field:
        select_field(ed, hit.colour->row, hit.colour->left, hit.colour->right);
        return {};
    case layout_hit::lower_control:
        select_control(ed, hit.control);
        return {controls[hit.control].kind == control_kind::button ? dos_key::enter
                                                                   : dos_key::space};
    case layout_hit::nothing:
        break;
    }
    return {};
}
