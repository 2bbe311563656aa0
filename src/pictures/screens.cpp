/*
 * Draws the program's own screens off to the side and returns each as a screen model. The drawing
 * code writes to the console's one shared screen, so draw_picture_screen() saves it, resets the
 * console, draws, copies the result and puts the old contents back. A screen's index ties the
 * functions together: 0 is the editor, and index n above that is entry n - 1 of `scenes`.
 */
#include "pictures/screens.h"

#include "colour/session.h"
#include "colour/words.h"
#include "dos_posix/posix_files.h"
#include "editor/editor.h"
#include "preview/preview.h"

namespace {

// The preview's scenes by their editor row, each as its menu names it.
struct scene_screen {
    picture_screen screen;
    int line;
};
const scene_screen scenes[] = {
    {{"panels", "the file panels and the function key bar"}, 1},
    {{"dialog", "a dialog box over the panels"}, 2},
    {{"alert", "an alert box over the panels"}, 3},
    {{"help", "the help window"}, 4},
    {{"usermenu", "the user menu and the history list"}, 6},
    {{"pulldown", "a pull-down menu"}, 7},
    {{"qmd", "the QMD, Find File and Config screen"}, 8},
    {{"menubar", "the menu bar"}, 11},
};
constexpr picture_screen editor_screen = {"editor", "the colour editor's main screen"};

void draw_editor(const picture_colours& c) {
    session s;
    s.version = c.version;
    s.display_name = facts_of(region::color1).key_name;
    // The editor works on this copy, so the caller's colours stay as they are.
    colours now = c.now;
    region_record as_read = pack_record(now);
    posix_files files; // drawing the screen reads no file
    host_store host(files);
    editor_state st;
    editor ed{s, now, as_read, host, st};
    init_screen(ed);
    mark_matching_scheme(ed);
}

// A scene as the preview shows it, without the preview's own menu box.
void draw_scene_screen(int line, const picture_colours& c) {
    int menuline = line;
    preview_view v{c.now, facts_of(region::color1).key_name, menuline};
    con::window(1, 1, con::screen_cols, con::screen_rows);
    con::textbackground(0);
    con::clrscr();
    get_highlight(v);
}

} // namespace

// The list is built once, on the first call, and the reference stays valid for the rest of the
// run.
const std::vector<picture_screen>& picture_screens() {
    static const std::vector<picture_screen> all = [] {
        std::vector<picture_screen> list{editor_screen};
        for (const scene_screen& s : scenes)
            list.push_back(s.screen);
        return list;
    }();
    return all;
}

int picture_screen_of(std::string_view name) {
    const auto& all = picture_screens();
    for (size_t i = 0; i < all.size(); ++i)
        if (same_ignoring_case(name, all[i].name)) return static_cast<int>(i);
    return -1;
}

// The index is not checked, so a caller must turn away the -1 of picture_screen_of() first.
// "dialog" has index 2 and draws scenes[1].
con::model draw_picture_screen(int index, const picture_colours& c) {
    con::model& shown = con::screen();
    const con::model kept = shown;
    con::reset();
    if (index == 0)
        draw_editor(c);
    else
        draw_scene_screen(scenes[index - 1].line, c);
    // The drawing has to be copied out before the next line overwrites it with the saved screen.
    con::model drawn = con::screen();
    shown = kept;
    return drawn;
}
