// The preview: mock-ups of the host's screens in the colours being edited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern int menuline;

void preview();
void get_highlight();
void menubox();
void menu_uparrow();
void menu_downarrow();

// Scene drawers, in the full-screen window with absolute positions.
void panels();
void menubar();
void pulldown();
void dialogs();
void alert();
void helps();
void usermenu();
void qmd();

void reset_preview_state();

// One line of the menu box: the scene it names, its text and hot letter, the
// key byte that shows it and what is drawn over the panels (nullptr: nothing).
struct menu_entry {
    int line; // the editor row the scene belongs to
    const char* text;
    int hot; // index of the hot letter in `text`
    int key;
    void (*overlay)();
};
constexpr int menu_entry_count = 8;
extern const menu_entry menu_entries[menu_entry_count]; // in the order of the box
const menu_entry* find_menu_entry(int line);            // nullptr: no scene

// Scenes are data, drawn by draw_scene. A colour pair points at the variables
// that supply the background and the foreground; `palette` holds the fixed
// colours 0-15 so that they can be pointed at in the same way.
extern const int16_t palette[16];
struct colour_pair {
    const int16_t* back = nullptr;
    const int16_t* fore = nullptr;
};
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
void draw_scene(const scene& s);
// `glyph` (one CP437 character) n times.
std::string rep(const char* glyph, int n);
// Row 25: a function key bar with these 79 characters of labels and the key
// numbers 1-10 over them; column 80 is left alone.
scene_row key_bar_row(const char* labels);
