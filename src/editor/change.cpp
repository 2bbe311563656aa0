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

void change_color() {
    if (!cursor_in_grid()) return;
    if (def != 0) {
        // The colours no longer equal a scheme.
        reset_checkbox();
        def = 0;
    }
    con::gotoxy(left + 1, horiz);
    int i = field_index(horiz, left);
    int16_t& back = *ca[i];
    int16_t& fore = *ca[i + item_count];
    if (action == 1 || action == 2)
        back = stepped(back, action == 1, 7);
    else if (action == 3 || action == 4)
        fore = stepped(fore, action == 3, 15);
    con::textbackground(back);
    con::textcolor(fore);
    con::cputs(swatch_text(horiz, left));
}
