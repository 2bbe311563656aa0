// The region switch: offers to save unsaved changes of the region being
// left, reads the new region from the host and redraws the editor; its last
// step, the region refresh, is all it does while init_screen draws.
#include <algorithm>

#include "colour/colour.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "host/host.h"

namespace {

// The QMD/FF/Config row's Inverse, Tagged and Tag/Inv bytes (37-39) do not
// count as an unsaved change.
constexpr int compared_bytes = 37;

bool changed_since_read(const editor& ed) {
    const region_record record = pack_record(ed.now);
    return !std::equal(record.begin(), record.begin() + compared_bytes, ed.as_read.begin());
}

// Offers to save, then reloads and redraws; leaves everything as it was when
// the user refuses the switch in the save dialog.
void switch_region(editor& ed) {
    if (changed_since_read(ed) && !save_dialog(ed)) {
        ed.s.display_name = facts_of(ed.s.leaving).box_name;
        ed.s.edited = ed.s.leaving;
        return;
    }
    if (ed.outcome) return; // the save failed: the program ends
    if (failed(read_edited_region(ed.host, ed.s, ed.as_read, ed.now))) {
        ed.outcome = editor_outcome{editor_outcome::kind::fail, ed.s.edited, region_unreadable_line,
                                    screen_back::cleared, 1};
        return;
    }
    uncheck_schemes(ed);
    ed.st.scheme_checked = false;
    init_screen(ed); // the selection returns to Panels, Normal
    mark_matching_scheme(ed);
}

} // namespace

void switch_to(editor& ed, region target, const char* name) {
    if (ed.s.edited == target) return;
    ed.s.leaving = ed.s.edited;
    ed.s.edited = target;
    switch_region(ed);
    if (ed.outcome) return;
    region_refresh(ed);
    if (ed.s.edited != ed.s.leaving) ed.s.display_name = name;
}
