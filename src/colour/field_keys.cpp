/*
 * Maps record bytes to scheme-file keys and to readable labels, and region numbers to names. The
 * lookups are linear scans of small tables, and each has its own answer for a miss: -1, 0, nullptr
 * or an empty string. Labels are derived from the editor's own item table, so a change of its text
 * shows up here as well.
 */
#include "colour/field_keys.h"
#include "colour/words.h"

#include <string>
#include <vector>

namespace {

// Drops the "*" that marks a part naming QM 3.x items, and runs of blanks.
std::string plain_label(const char* text) {
    // "Panels, *Edit" becomes "Panels, Edit", and " Function  Label" becomes "Function Label". A
    // blank is kept only after a character that is not one, which leaves at most one to drop at
    // the end.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '*') continue;
        if (*p == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += *p;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

// clang-format off
const std::array<field_key, item_count> field_keys = {{
    {0, "panels.normal"},    {1, "panels.inverse"},    {2, "panels.tagged"},    {3, "panels.taginv"},
    {8, "dialog.normal"},    {9, "dialog.inverse"},    {10, "dialog.tagged"},   {11, "dialog.taginv"},
    {12, "alert.normal"},    {13, "alert.inverse"},    {14, "alert.tagged"},    {15, "alert.taginv"},
    {16, "help.normal"},     {17, "help.inverse"},     {18, "help.tagged"},     {19, "help.taginv"},
    {20, "edithelp.normal"}, {21, "edithelp.inverse"}, {22, "edithelp.tagged"}, {23, "edithelp.taginv"},
    {24, "usermenu.normal"}, {25, "usermenu.inverse"}, {26, "usermenu.tagged"}, {27, "usermenu.taginv"},
    {35, "pulldown.normal"}, {33, "pulldown.inverse"}, {34, "pulldown.hotkey"}, {32, "pulldown.border"},
    {36, "qmd.normal"},      {37, "qmd.inverse"},      {38, "qmd.tagged"},      {39, "qmd.taginv"},
    {4, "keybar.number"},    {5, "keybar.label"},
    {28, "menubar.normal"},  {29, "menubar.inverse"},
}};
// clang-format on

int record_byte_of_key(std::string_view key) {
    for (const field_key& field : field_keys)
        if (same_ignoring_case(key, field.key)) return field.record_byte;
    return -1;
}

const char* key_of_record_byte(int record_byte) {
    for (const field_key& field : field_keys)
        if (field.record_byte == record_byte) return field.key;
    return nullptr;
}

std::string field_label(int record_byte) {
    for (const colour_item& item : colour_items)
        if (item.record_byte == record_byte)
            return plain_label(item.row_label) + ": " + plain_label(item.swatch);
    return "";
}

const char* region_label(int number) {
    // An unknown number gives "" rather than nullptr, so the result can be used as text unchecked.
    const auto r = region_of_number(number);
    return r ? facts_of(*r).name : "";
}

int region_of_label(std::string_view name) {
    for (int number = 1; number <= region_count_max; ++number)
        if (same_ignoring_case(name, region_label(number))) return number;
    return 0;
}

std::string regions_text(int regions) {
    std::vector<std::string> names;
    // Bits above the fourth are ignored. 5 is binary 101, so it gives "B&W and Laptop".
    for (int region = 1; region <= region_count_max; ++region)
        if (regions >> (region - 1) & 1) names.emplace_back(region_label(region));
    std::string text;
    // The names are gathered first because " and " goes before the last one, known only once they
    // are counted. No bits set gives "".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}
