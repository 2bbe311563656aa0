// Changing the selected field's colours by one step: Home and End walk the
// background through 0-7, PgUp and PgDn the foreground through 0-15, both
// wrapping; the swatch is redrawn in the new colours.
#include "colour/colour.h"
#include "console/console.h"
#include "editor/editor.h"
#include "editor/windows.h"

namespace {

// One step forward or back; leaving 0..top wraps to the other end. A
// background of 8-15 read from the host is above 7 and so becomes 0.
int16_t stepped(int16_t value, bool forward, int top) {
    int next = value + (forward ? 1 : -1);
    if (next > top) return 0;
    if (next < 0) return static_cast<int16_t>(top);
    return static_cast<int16_t>(next);
}

} // namespace

void change_color(editor& ed, colour_step step) {
    const cursor& at = ed.at();
    if (!cursor_in_grid(at)) return;
    if (ed.st.scheme_checked) {
        // The colours no longer equal a scheme.
        reset_checkbox(ed);
        ed.st.scheme_checked = false;
    }
    con::gotoxy(at.left + 1, at.row);
    const colour_item& item = item_of_field(field_index(at.row, at.left));
    int16_t& back = ed.now.*item.back;
    int16_t& fore = ed.now.*item.fore;
    switch (step) {
    case colour_step::back_forward:
    case colour_step::back_backward:
        back = stepped(back, step == colour_step::back_forward, 7);
        break;
    case colour_step::fore_forward:
    case colour_step::fore_backward:
        fore = stepped(fore, step == colour_step::fore_forward, 15);
        break;
    }
    con::textbackground(back);
    con::textcolor(fore);
    con::cputs(swatch_text(at.row, at.left));
}
