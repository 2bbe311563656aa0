// The backdrop of every scene (title line, the right-hand file panel, the
// prompt, the function key bar), the menu bar and the open Right menu.
#include <cstring>

#include "colour/colour.h"
#include "colour/region.h"
#include "console/console.h"
#include "console/vga.h"
#include "preview/glyphs.h"
#include "preview/preview.h"

namespace {

// These pairs point at members of colours instead of holding values, so the static scenes below
// can be built once and still follow whatever colours v.now carries at each draw.
constexpr colour_pair panel_normal{&colours::panel_back, &colours::panel_fore};
constexpr colour_pair panel_inv{&colours::panel_back_inv, &colours::panel_fore_inv};
constexpr colour_pair panel_tag{&colours::panel_back_tag, &colours::panel_fore_tag};
constexpr colour_pair number{&colours::funct_back, &colours::funct_fore};
constexpr colour_pair label{&colours::funct_label_back, &colours::funct_label_fore};
constexpr colour_pair menu_normal{&colours::menu_back, &colours::menu_fore};
constexpr colour_pair menu_inv{&colours::menu_back_inv, &colours::menu_fore_inv};
constexpr colour_pair border{&colours::pulldown_back_border, &colours::pulldown_fore_border};
constexpr colour_pair entry{&colours::pulldown_back, &colours::pulldown_fore};
constexpr colour_pair entry_inv{&colours::pulldown_back_inv, &colours::pulldown_fore_inv};
constexpr colour_pair hot{&colours::pulldown_back, &colours::pulldown_fore_hotkey};
// Shares its foreground with hot and its background with entry_inv, so the hot letter on the
// selected row changes only what lies behind it.
constexpr colour_pair hot_inv{&colours::pulldown_back_inv, &colours::pulldown_fore_hotkey};
constexpr colour_pair white_on_black = fixed_pair(vga::black, vga::white);

constexpr const char* panel_keys =
    " Help    Menu    View    Edit    Copy    RenMov  Mkdir   Delete  PullDn   Quit ";

// Columns 41-80: frame, name (42-53), size (55-63), date (65-72), time (74-79).
const scene& panel_scene() {
    // Built on the first call and reused. Each full row must add up to 40 cells: in row 3, 1 + 12
    // + 1 + 9 + 1 + 8 + 1 + 6 + 1 runs from column 41 to 80. The column pairs after the texts are
    // absolute and inclusive, so 46-49 covers just "Name"; changing the padding means moving them
    // too.
    static const scene s{
        0,
        0,
        panel_normal,
        {
            {2,
             {{41, G_DTL + rep(G_DH, 12) + G_DTS + rep(G_DH, 3)},
              {58, " D:QM ", panel_inv},
              {64, G_DTS + rep(G_DH, 8) + G_DTS + rep(G_DH, 6) + G_DTR}}},
            {3,
             {{41, G_DV "    Name    " G_SV "   Size  " G_SV "  Date  " G_SV " Time " G_DV}},
             {{46, 49, panel_tag}, {58, 61, panel_tag}, {67, 70, panel_tag}, {75, 78, panel_tag}}},
            {4,
             {{41, G_DV "..          " G_SV G_RIGHT "UP--DIR" G_LEFT G_SV " 6-10-92" G_SV
                        " 2:59p" G_DV}},
             {{42, 79, panel_inv}}},
            {5,
             {{41, G_DV "DRAFT       " G_SV G_RIGHT "SUB-DIR" G_LEFT G_SV "10-07-92" G_SV
                        " 1:18p" G_DV}}},
            {6,
             {{41, G_DV "IN          " G_SV G_RIGHT "SUB-DIR" G_LEFT G_SV "10-07-92" G_SV
                        " 1:18p" G_DV}}},
            {7,
             {{41, G_DV "OUT         " G_SV G_RIGHT "SUB-DIR" G_LEFT G_SV "10-07-92" G_SV
                        " 1:18p" G_DV}}},
            {8,
             {{41, G_DV "SENT        " G_SV G_RIGHT "SUB-DIR" G_LEFT G_SV "10-07-92" G_SV
                        " 1:18p" G_DV}},
             {{42, 79, panel_tag}}},
            {9,
             {{41, G_DV "tblview  exe" G_SV "    64328" G_SV " 5-14-93" G_SV " 3:22p" G_DV}},
             {{42, 79, panel_tag}}},
            {10, {{41, G_DV "pakview  exe" G_SV "    87648" G_SV " 5-14-93" G_SV " 3:22p" G_DV}}},
            {11, {{41, G_DV "qmmain   exe" G_SV "   213491" G_SV " 5-14-93" G_SV " 3:22p" G_DV}}},
            {12, {{41, G_DVL + rep(G_SH, 38) + G_DVR}}},
            {13,
             {{41, G_DV "  "},
              {44, " 64,328 bytes in 2 selected files", panel_tag},
              {77, "   " G_DV}}},
            {14, {{41, G_DBL + rep(G_DH, 38) + G_DBR}}},
            {24, {{1, "D:QM>", white_on_black}}},
            key_bar_row(panel_keys),
        }};
    return s;
}

const scene& menubar_scene() {
    // The three pieces meet without a gap: 42 cells fill columns 1-42, "  Right  " fills 43-51 and
    // 29 blanks fill 52-80.
    static const scene s{0,
                         0,
                         menu_normal,
                         {{2,
                           {{1, "    Left    Files    Commands    Options  "},
                            {43, "  Right  ", menu_inv},
                            {52, rep(" ", 29)}}}}};
    return s;
}

// The Right menu: row, check mark, text, hot letter's column, shortcut.
struct pulldown_entry {
    int y;
    bool checked;
    const char* text;
    // An absolute screen column, not an index into text. Text starts in column 46, so 52 for
    // "Quick view" marks the v and 49 for "Link" the k.
    int hot;
    const char* shortcut;
};
// Rows 12 and 18 are left out on purpose: make_pulldown_scene turns a row without an entry into a
// separator.
const pulldown_entry pulldown_entries[] = {
    {4, false, "Brief", 46, ""},
    {5, true, "Full", 46, ""},
    {6, false, "Info", 46, ""},
    {7, false, "Tree", 46, ""},
    {8, false, "Quick view", 52, ""},
    {9, false, "Compressed File", 46, ""},
    {10, false, "Link", 49, ""},
    {11, false, "On/Off", 46, "Ctrl-F2"},
    {13, true, "Name", 46, "Ctrl-F3"},
    {14, false, "Extension", 47, "Ctrl-F4"},
    {15, false, "Time", 48, "Ctrl-F5"},
    {16, false, "Size", 46, "Ctrl-F6"},
    {17, false, "Unsorted", 46, "Ctrl-F7"},
    {19, false, "Re-read", 46, ""},
    {20, false, "Filter...", 48, ""},
    {21, false, "Drive...", 46, "Alt-F2"},
};
// Has to be a row that holds an entry, since separators are finished before this is tested.
constexpr int selected_row = 4;

// Columns 44-71 of an entry row: the mark, the text from column 46 and the
// shortcut ending in column 70.
std::string entry_text(const pulldown_entry& e) {
    std::string text = std::string(e.checked ? G_CHECK " " : "  ") + e.text;
    text.resize(28, ' ');
    // Index 0 is column 44, so index 26 is column 70 and column 71 stays blank. "Ctrl-F2" has 7
    // characters and starts at index 20, column 64. An empty shortcut replaces nothing. Lengths
    // count bytes as columns, so the check mark must be a single byte.
    text.replace(27 - std::strlen(e.shortcut), std::strlen(e.shortcut), e.shortcut);
    return text;
}

scene make_pulldown_scene() {
    scene s{43, 73, border, {}, {}};
    s.rows.push_back({3, {{43, G_STL + rep(G_SH, 29) + G_STR}}});
    for (int y = 4; y <= 21; ++y) {
        const pulldown_entry* e = nullptr;
        for (const pulldown_entry& candidate : pulldown_entries)
            if (candidate.y == y) e = &candidate;
        if (!e) {
            s.rows.push_back({y, {{43, G_SV " " + rep(G_SH, 27) + " " G_SV}}});
            continue;
        }
        // The frame takes columns 43 and 73, the entry 44-71, and column 72 is padding in the
        // border colours, which the selection bar therefore leaves alone.
        scene_row row{y, {{43, G_SV}, {44, entry_text(*e), entry}, {72, " " G_SV}}};
        // The hot letter's span lies inside the bar's, so it is listed second to be applied over
        // it.
        if (y == selected_row)
            row.spans = {{44, 71, entry_inv}, {e->hot, e->hot, hot_inv}};
        else
            row.spans = {{e->hot, e->hot, hot}};
        s.rows.push_back(row);
    }
    s.rows.push_back({22, {{43, G_SBL + rep(G_SH, 29) + G_SBR}}});
    // NOLINTBEGIN(bugprone-suspicious-missing-comma): two glyphs make one entry
    const char* beneath[] = {" 2", " 1", " 1",      " 1", " 1",     " 3",
                             " 3", " 3", G_SH G_SH, "le", G_DH G_DH};
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (int y = 4; y <= 14; ++y)
        s.shadow.push_back({y, 74, beneath[y - 4]});
    return s;
}

// Row 1, black on light grey: the region label, " B&W ? " shown as " B & W ".
void title_line(const std::string& region_name) {
    const bool spaced = region_name == facts_of(region::bw).key_name;
    con::gotoxy(1, 1);
    con::textcolor(vga::black);
    con::textbackground(vga::light_grey);
    // 23 blanks and 22 characters of title put the region name at column 46.
    con::cprintf("%23sQM Preview Screen  -  %s", "", spaced ? " B & W " : region_name.c_str());
    // " Region" covers the label's seventh character.
    con::gotoxy(52, 1);
    // 7 characters and 22 blanks carry the background from column 52 to 80.
    con::cprintf(" Region%22s", "");
}

} // namespace

scene_row key_bar_row(const char* labels) {
    scene_row row{25, {{1, labels, label}, {1, "1", number}}};
    // Each number goes over blanks in the label string: key 2 lands in columns 8-9, key 9 in
    // 64-65, and " 10" needs three, 72-74. Any labels passed in must keep those columns and column
    // 1 free.
    for (int number_key = 2; number_key <= 9; ++number_key)
        row.texts.push_back({8 * (number_key - 1), " " + std::to_string(number_key), number});
    row.texts.push_back({72, " 10", number});
    return row;
}

void panels(const preview_view& v) {
    // Comes first because title_line positions its text in whole-screen coordinates.
    con::window(1, 1, con::screen_cols, con::screen_rows);
    title_line(v.region_name);
    draw_scene(panel_scene(), v.now);
}

void menubar(const preview_view& v) {
    draw_scene(menubar_scene(), v.now);
}

void pulldown(const preview_view& v) {
    // The layout is assembled once; only the colours vary between calls. The panel is not drawn
    // here, so panels has to run before this for the shadow's characters to match what surrounds
    // them.
    static const scene s = make_pulldown_scene();
    menubar(v);
    draw_scene(s, v.now);
}
