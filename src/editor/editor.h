// The main editor screen, its controls, the key loop with navigation and
// region switching, colour changing, leaving and the save dialog. The editor
// works on the values it is handed (the session, the colours, the host table)
// and returns what the program is to do next.
#pragma once

#include <optional>
#include <vector>

#include "colour/colour.h"
#include "colour/session.h"
#include "console/console.h"
#include "host/host.h"

constexpr int control_count = 12; // the buttons and checkboxes of the lower area

// Checkbox states: 14 checked, 15 unchecked (also the label's colour).
constexpr int checked = 14, unchecked = 15;

// Where the selection stands: `row` 1-11 a row of the editor box, 12-13 a
// row of the lower area; `left` and `right` the marker columns in the editor
// box (in the lower area `left` names the highlighted control); `color_set`
// the highlighted region checkbox (1-4); the hold_ fields the field Tab left.
struct cursor {
    int row = 0, left = 0, right = 0, color_set = 0;
    int hold_left = 1, hold_right = 9, hold_row = 1;
};

// The editor's own state for the whole run: the cursor, every checkbox's
// state by control (Color1, the region edited at start, checked), and
// whether a scheme's box is checked.
struct editor_state {
    cursor at;
    int boxes[control_count] = {unchecked, unchecked, unchecked, unchecked, unchecked, unchecked,
                                unchecked, unchecked, unchecked, unchecked, checked,   unchecked};
    bool scheme_checked = false; // the colours equal the scheme whose box is checked
    int help_page = 0;           // the help viewer's page (0-6) while it is open
    int preview_line = 0;        // the preview's scene (its editor row) while it is open
    // How the save dialog's last write ended, told when the editor ends.
    std::optional<write_report> saved;
};

// What ends the editor: write the region (OK), leave without writing (Esc,
// Cancel), end with `status` after a write of the save dialog (an ending
// signal waited for it), or a failure that ends the program with a message.
enum class screen_back { cleared, restored };
struct editor_outcome {
    enum class kind { write, leave, end, fail } what = kind::leave;
    region target = region::color1; // write
    const char* message = nullptr;  // fail: the line printed once the screen is back
    screen_back how = screen_back::cleared;
    int status = 1; // end, fail
};

// What the editor works on, handed in by the program.
struct editor {
    session& s;
    colours& now;           // the colours on screen
    region_record& as_read; // the edited region's record as last read from the host
    host_store& host;
    editor_state& st;
    std::optional<editor_outcome> outcome = {}; // set when a key ends the editor

    cursor& at() { return st.at; }
};

// The first drawing of the whole screen, the selection on Panels, Normal.
void init_screen(editor& ed);
// Runs the key loop until a key ends the editor.
editor_outcome navigate(editor& ed);
// One pass of the key loop, for a byte already read.
void dispatch_key(editor& ed, int byte);

// The selection markers of the colour field under the cursor.
void make_high(const editor& ed);
void remove_high(const editor& ed);
// Every scheme checkbox unchecked and drawn so; the six scheme states
// unchecked with nothing drawn; the region checkboxes drawn afresh.
void reset_checkbox(editor& ed);
void uncheck_schemes(editor& ed);
void region_refresh(editor& ed);

void leftarrow(editor& ed);
void rightarrow(editor& ed);
void uparrow(editor& ed);
void downarrow(editor& ed);
void tab(editor& ed);
void space_bar(editor& ed);
void press_enter(editor& ed); // Enter: OK or Cancel when highlighted
void press_ok(editor& ed);    // OK, unless the colours would lock the program out
void leave(editor& ed);       // Esc, Cancel: end without writing

// The selection straight to a colour field (row 1-11 and its marker columns)
// or to a control of the lower area (its place in the layout table), drawn
// as the arrows draw it.
void select_field(editor& ed, int row, int new_left, int new_right);
void select_control(editor& ed, int id);
// What the mouse does on the main screen.
std::vector<int> editor_mouse(editor& ed, const con::mouse_event& event);

// A colour step of the selected field: Home, End, PgUp, PgDn.
enum class colour_step { back_forward = 1, back_backward, fore_forward, fore_backward };
void change_color(editor& ed, colour_step step);

// Switches to region `target`, which is then shown as `name`, offering to
// save first; a switch refused in the save dialog leaves everything as it was.
void switch_to(editor& ed, region target, const char* name);
// The save dialog of a region switch: true to go on with the switch.
bool save_dialog(editor& ed);
// Applies scheme s (a scheme_id), redraws the screen and checks its box.
void apply_scheme(editor& ed, int scheme);
// Checks the box of the scheme the colours as read equal, if any.
void mark_matching_scheme(editor& ed);

// Shared by the editor's own files.
int field_index(int row, int column);         // colour field under the cursor (row 1-11, left 1-28)
const char* swatch_text(int row, int column); // a swatch's text as change_color redraws it
