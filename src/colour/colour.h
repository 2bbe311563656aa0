// The colours of one region as 36 background/foreground pairs, the 40-byte
// region record they pack into, and the table of the 36 colour items that
// both are generated from.
#pragma once

#include <array>
#include <cstdint>

#include "colour/record_layout.h"

// clang-format off
// X(record byte, field index, editor row, field on the row (0-3), background
//   field, foreground field, editor row label, swatch text)
// The row label's part from "*" on names items of QM 3.x only: a version-4
// host shows it in red, a version-3 host shows it without the "*". The swatch
// text is the field's text in the editor box, drawn in the field's colours.
#define DOVARIZ_COLOUR_ITEMS(X)                                                                    \
    X(0, 0, 1, 0, panel_back, panel_fore, "Panels, *Edit", "Normal ")                              \
    X(1, 1, 1, 1, panel_back_inv, panel_fore_inv, "Panels, *Edit", "Inverse")                      \
    X(2, 2, 1, 2, panel_back_tag, panel_fore_tag, "Panels, *Edit", "Tagged ")                      \
    X(3, 3, 1, 3, panel_back_invtag, panel_fore_invtag, "Panels, *Edit", "Tag/Inv")                \
    X(4, 32, 10, 0, funct_back, funct_fore, "Function Key Bar", " Function Number")                \
    X(5, 33, 10, 1, funct_label_back, funct_label_fore, "Function Key Bar", " Function  Label")    \
    X(8, 4, 2, 0, dialog_back, dialog_fore, "Dialog Boxes", "Normal ")                             \
    X(9, 5, 2, 1, dialog_back_inv, dialog_fore_inv, "Dialog Boxes", "Inverse")                     \
    X(10, 6, 2, 2, dialog_back_tag, dialog_fore_tag, "Dialog Boxes", "Tagged ")                    \
    X(11, 7, 2, 3, dialog_back_invtag, dialog_fore_invtag, "Dialog Boxes", "Tag/Inv")              \
    X(12, 8, 3, 0, alert_back, alert_fore, "Alert Boxes", "Normal ")                               \
    X(13, 9, 3, 1, alert_back_inv, alert_fore_inv, "Alert Boxes", "Inverse")                       \
    X(14, 10, 3, 2, alert_back_tag, alert_fore_tag, "Alert Boxes", "Tagged ")                      \
    X(15, 11, 3, 3, alert_back_invtag, alert_fore_invtag, "Alert Boxes", "Tag/Inv")                \
    X(16, 12, 4, 0, help_back, help_fore, "Help Box", "Normal ")                                   \
    X(17, 13, 4, 1, help_back_inv, help_fore_inv, "Help Box", "Inverse")                           \
    X(18, 14, 4, 2, help_back_tag, help_fore_tag, "Help Box", "Tagged ")                           \
    X(19, 15, 4, 3, help_back_invtag, help_fore_invtag, "Help Box", "Tag/Inv")                     \
    X(20, 16, 5, 0, helpmenu_back, helpmenu_fore, "*User Menu Edit Help", "Normal ")               \
    X(21, 17, 5, 1, helpmenu_back_inv, helpmenu_fore_inv, "*User Menu Edit Help", "Inverse")       \
    X(22, 18, 5, 2, helpmenu_back_tag, helpmenu_fore_tag, "*User Menu Edit Help", "Tagged ")       \
    X(23, 19, 5, 3, helpmenu_back_invtag, helpmenu_fore_invtag, "*User Menu Edit Help", "Tag/Inv") \
    X(24, 20, 6, 0, history_back, history_fore, "User Menu, History", "Normal ")                   \
    X(25, 21, 6, 1, history_back_inv, history_fore_inv, "User Menu, History", "Inverse")           \
    X(26, 22, 6, 2, history_back_tag, history_fore_tag, "User Menu, History", "Tagged ")           \
    X(27, 23, 6, 3, history_back_invtag, history_fore_invtag, "User Menu, History", "Tag/Inv")     \
    X(28, 34, 11, 0, menu_back, menu_fore, "Menu Bar", " Normal  Colors ")                         \
    X(29, 35, 11, 1, menu_back_inv, menu_fore_inv, "Menu Bar", " Inverse Colors ")                 \
    X(32, 27, 7, 3, pulldown_back_border, pulldown_fore_border, "Pull Down Menus", "Border ")      \
    X(33, 25, 7, 1, pulldown_back_inv, pulldown_fore_inv, "Pull Down Menus", "Inverse")            \
    X(34, 26, 7, 2, pulldown_back_hotkey, pulldown_fore_hotkey, "Pull Down Menus", "HotKey ")      \
    X(35, 24, 7, 0, pulldown_back, pulldown_fore, "Pull Down Menus", "Normal ")                    \
    X(36, 28, 8, 0, qmd_back, qmd_fore, "QMD, FF, Config", "Normal ")                              \
    X(37, 29, 8, 1, qmd_back_inv, qmd_fore_inv, "QMD, FF, Config", "Inverse")                      \
    X(38, 30, 8, 2, qmd_back_tag, qmd_fore_tag, "QMD, FF, Config", "Tagged ")                      \
    X(39, 31, 8, 3, qmd_back_invtag, qmd_fore_invtag, "QMD, FF, Config", "Tag/Inv")
// clang-format on

constexpr int item_count = 36;

// One region record: 40 attribute bytes, background * 16 + foreground.
using region_record = std::array<uint8_t, record_size>;

// The colours being edited: background 0-7 (up to 15 as read from a host),
// foreground 0-15, one pair per colour item.
struct colours {
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are names, not expressions
#define DOVARIZ_COLOUR_FIELDS(byte, field, row, column, back, fore, label, swatch)                 \
    int16_t back = 0, fore = 0;
    DOVARIZ_COLOUR_ITEMS(DOVARIZ_COLOUR_FIELDS)
#undef DOVARIZ_COLOUR_FIELDS
    // NOLINTEND(bugprone-macro-parentheses)
    bool operator==(const colours&) const = default;
};

struct colour_item {
    int record_byte;
    int field_index;
    int editor_row;   // 1-8, 10, 11: the row of the editor box (its cursor row)
    int row_position; // 0-3: the field's place on that row
    int16_t colours::*back;
    int16_t colours::*fore;
    const char* back_name;
    const char* fore_name;
    const char* row_label; // the same for every item of a row
    const char* swatch;
};
extern const colour_item colour_items[item_count];

// The item of an editor field index (0-35).
const colour_item& item_of_field(int field_index);

// True for the record bytes that belong to no item (6, 7, 30, 31).
constexpr bool is_unused_byte(int byte) {
    for (int unused : unused_bytes)
        if (byte == unused) return true;
    return false;
}

// The record of the colours (bytes 6, 7, 30, 31 zero), and the colours of a
// record: background the high four bits, foreground the low four.
void pack_record(const colours& from, uint8_t* record);
region_record pack_record(const colours& from);
void unpack_record(const uint8_t* record, colours& to);
colours unpack_record(const uint8_t* record);
