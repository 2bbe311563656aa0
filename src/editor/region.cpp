// The region switch: offers to save unsaved changes of the region being
// left, reads the new region from the host and redraws the editor; its last
// step, the region refresh, is all it does while init_screen draws.
#include <cstring>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/scheme_ops.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "host/host.h"

namespace {

// The QMD/FF/Config row's Inverse, Tagged and Tag/Inv bytes (37-39) do not
// count as an unsaved change.
constexpr int compared_bytes = 37;

bool changed_since_read() {
    uint8_t record[record_size];
    convert_to_array(record);
    return std::memcmp(record, colors, compared_bytes) != 0;
}

// Offers to save, then reloads and redraws; leaves everything as it was when
// the user refuses the switch in the save dialog.
void switch_region() {
    if (changed_since_read() && save_colors() == 0) {
        std::strcpy(color_type, region_of_flag(color_flag_old).box_name);
        color_flag = static_cast<int16_t>(color_flag_old);
        return;
    }
    if (get_colors() != 0) fatal_exit(read_failure, screen_back::cleared);
    uncheck_schemes();
    def = 0;
    init_screen(); // the selection returns to Panels, Normal
    get_def_colors();
}

} // namespace

void clrs() {
    if (!skip) switch_region();
    region_refresh();
}
