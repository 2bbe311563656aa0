// The region switch: offers to save unsaved changes of the region being
// left, reads the new region from the host and redraws the editor; its last
// step, the region refresh, is all it does while init_screen draws.
#include <cstring>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/scheme_ops.h"
#include "editor/editor.h"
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

const char* refused_name(int flag) {
    switch (flag) {
    case 1:
        return "B&W?   ";
    case 3:
        return "Laptop?";
    case 2:
        return "Color1?";
    default:
        return "Color2?";
    }
}

// Offers to save, then reloads and redraws; leaves everything as it was when
// the user refuses the switch in the save dialog.
void switch_region() {
    if (changed_since_read() && save_colors() == 0) {
        std::strcpy(color_type, refused_name(color_flag_old));
        color_flag = static_cast<int16_t>(color_flag_old);
        return;
    }
    if (get_colors() != 0) {
        clear_screen();
        print_text("Fatal Error!  Can not find or open VUDIDU.EXE.");
        set_path();
        end_program(1); // a failure is not reported as success
    }
    color_def1 = color_def2 = color_spring = color_summer = color_fall = color_winter = 15;
    def = 0;
    init_screen(); // the selection returns to Panels, Normal
    get_def_colors();
}

} // namespace

void clrs() {
    if (!skip) switch_region();
    region_refresh();
}
