// The preview: mock-ups of the host's screens in the colours being edited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour.h"

// What the preview shows: the colours, the region's name (in the title
// line), and `menuline`, the editor row of the scene shown, kept by the caller.
struct preview_view {
    const colours& now;
    std::string region_name;
    int& menuline;
};
// Shows the colours on mock-ups until Esc, starting on the scene of the
// editor row `cursor_row` (12 and more: the lower area). Puts the screen back
// as it was.
void preview(preview_view& v, int cursor_row);
void get_highlight(const preview_view& v);
void menubox(const preview_view& v);
void menu_uparrow(preview_view& v);
void menu_downarrow(preview_view& v);

// Scene drawers, in the full-screen window with absolute positions.
void panels(const preview_view& v);
void menubar(const preview_view& v);
void pulldown(const preview_view& v);
void dialogs(const preview_view& v);
void alert(const preview_view& v);
void helps(const preview_view& v);
void usermenu(const preview_view& v);
void qmd(const preview_view& v);

// One line of the menu box: the scene it names, its text and hot letter, the
// key byte that shows it and what is drawn over the panels (nullptr: nothing).
struct menu_entry {
    int line; // the editor row the scene belongs to
    const char* text;
    int hot; // index of the hot letter in `text`
    int key;
    void (*overlay)(const preview_view& v);
};
constexpr int menu_entry_count = 8;
extern const menu_entry menu_entries[menu_entry_count]; // in the order of the box
const menu_entry* find_menu_entry(int line);            // nullptr: no scene

// Scenes are data, drawn by draw_scene. A colour pair names where the
// background and the foreground come from: a field of the colours being
// edited, or a fixed colour 0-15.
struct colour_source {
    int16_t colours::*field = nullptr;
    int fixed = -1;
    constexpr colour_source() = default;
    constexpr colour_source(int16_t colours::*of) : field(of) {}
    static constexpr colour_source fixed_colour(int colour) {
        colour_source s;
        s.fixed = colour;
        return s;
    }
    constexpr bool set() const { return field != nullptr || fixed >= 0; }
    int value(const colours& now) const { return field ? now.*field : fixed; }
    bool operator==(const colour_source&) const = default;
};
struct colour_pair {
    colour_source back, fore;
    bool operator==(const colour_pair&) const = default;
};
constexpr colour_pair fixed_pair(int back, int fore) {
    return {colour_source::fixed_colour(back), colour_source::fixed_colour(fore)};
}
// Text written from column x; without colours of its own it takes the scene's.
struct scene_text {
    int x;
    std::string text;
    colour_pair colours = {};
};
// Columns from..to of a row drawn in other colours, characters unchanged.
struct scene_span {
    int from, to;
    colour_pair colours;
};
struct scene_row {
    int y;
    std::vector<scene_text> texts;
    std::vector<scene_span> spans = {};
};
// Cells drawn light grey on black after row y, with the characters of the
// panel beneath them.
struct shadow_text {
    int y, x;
    std::string text;
};
struct scene {
    int left = 0, right = 0; // columns every row fills with blanks first (0: none)
    colour_pair normal;      // colours of the fill and of texts without their own
    std::vector<scene_row> rows;
    std::vector<shadow_text> shadow = {};
};
// Draws the rows top to bottom, each left to right as runs of one colour, and
// a row's shadow cells after it; shadows below the last row come last.
void draw_scene(const scene& s, const colours& now);
// `glyph` (one CP437 character) n times.
std::string rep(const char* glyph, int n);
// Row 25: a function key bar with these 79 characters of labels and the key
// numbers 1-10 over them; column 80 is left alone.
scene_row key_bar_row(const char* labels);
