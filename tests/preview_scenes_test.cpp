// The eight scenes of the preview, cell by cell.
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "preview/preview.h"
#include "support/program.h"
#include "support/screen_dump.h"

namespace {

struct scene_case {
    int line;
    const char* golden;
};
const scene_case scenes[] = {
    {1, "preview_panels"},   {2, "preview_dialogs"},  {3, "preview_alert"}, {4, "preview_helps"},
    {6, "preview_usermenu"}, {7, "preview_pulldown"}, {8, "preview_qmd"},   {11, "preview_menubar"},
};

// Every item a pair of its own: backgrounds 2-6, foregrounds 8-15, so that no
// item shares an attribute with another or with the fixed colours (title 70,
// prompt 0F, shadow 07, menu box 1F/1C/1E/0F/0C). Item i = 5q + r gets
// background 2 + r and foreground 8 + (q + r) mod 8: the pull-down's normal,
// inverse and hot-key items differ in both colours, so that their mixes show.
void distinct_colours() {
    for (int i = 0; i < item_count; ++i) {
        cols().*colour_items[i].back = static_cast<int16_t>(2 + i % 5);
        cols().*colour_items[i].fore = static_cast<int16_t>(8 + (i / 5 + i % 5) % 8);
    }
}
bool is_item_attribute(uint8_t attr) {
    int back = attr >> 4, fore = attr & 15;
    return back >= 2 && back <= 6 && fore >= 8;
}

void equal_colours(int16_t back, int16_t fore) {
    for (const colour_item& item : colour_items) {
        cols().*item.back = back;
        cols().*item.fore = fore;
    }
}

// The screen as the preview shows it on opening at `line`, when it waits for
// its first key.
con::model shown_at(int line) {
    con::reset();
    cur().row = line;
    con::model shown;
    con::set_presenter([&](const con::model& m) { shown = m; });
    dispatch_key(ed(), dos_key::f2);
    con::set_presenter(nullptr);
    return shown;
}

class preview_scenes : public program_test {};

TEST_F(preview_scenes, EachSceneMatchesItsReviewedPicture) {
    distinct_colours();
    for (const scene_case& c : scenes) {
        con::screen() = shown_at(c.line);
        EXPECT_TRUE(matches_golden(c.golden)) << "line " << c.line;
        // Column 80 of row 25 is never written: it keeps the clearing's blank.
        EXPECT_EQ(con::at(80, 25).ch, ' ');
        EXPECT_EQ(con::at(80, 25).attr & 0x70, 0);
    }
}

TEST_F(preview_scenes, WithAllPairsEqualNoSceneShowsHighlightsOfItsOwn) {
    const uint8_t common = 0x3E;
    for (const scene_case& c : scenes) {
        distinct_colours();
        con::model distinct = shown_at(c.line);
        equal_colours(common >> 4, common & 15);
        con::model equal = shown_at(c.line);
        int item_cells = 0;
        for (int y = 0; y < con::screen_rows; ++y)
            for (int x = 0; x < con::screen_cols; ++x) {
                const con::cell& d = distinct.cells[y][x];
                const con::cell& e = equal.cells[y][x];
                ASSERT_EQ(d.ch, e.ch) << "line " << c.line << " at " << x + 1 << "," << y + 1;
                if (is_item_attribute(d.attr)) {
                    ++item_cells;
                    EXPECT_EQ(e.attr, common)
                        << "line " << c.line << " at " << x + 1 << "," << y + 1;
                } else {
                    // Fixed colours only: title, prompt, shadows and black, menu box.
                    EXPECT_TRUE(d.attr == 0x70 || d.attr == 0x0F || d.attr == 0x07 ||
                                d.attr == 0x1F || d.attr == 0x1C || d.attr == 0x1E ||
                                d.attr == 0x0C)
                        << std::hex << int(d.attr) << " line " << c.line << " at " << x + 1;
                    EXPECT_EQ(e.attr, d.attr)
                        << "line " << c.line << " at " << x + 1 << "," << y + 1;
                }
            }
        EXPECT_GT(item_cells, 400) << "line " << c.line;
    }
}

// A shadow over the panel keeps the panel's characters, light grey on black.
TEST_F(preview_scenes, ShadowsShowThePanelBeneath) {
    struct box {
        int line, left, top, right, bottom;
    };
    const box boxes[] = {
        {2, 17, 7, 62, 16}, {3, 18, 7, 62, 13}, {6, 18, 7, 60, 14},
        {7, 43, 3, 73, 22}, {8, 3, 3, 77, 22},
    };
    distinct_colours();
    con::model panel = shown_at(1);
    for (const box& b : boxes) {
        con::model shown = shown_at(b.line);
        int checked = 0;
        for (int y = b.top + 1; y <= b.bottom + 1; ++y)
            for (int x = b.left + 2; x <= b.right + 2; ++x) {
                bool beside = y <= b.bottom && x > b.right;
                bool below = y == b.bottom + 1;
                bool over_panel = x >= 41 && y >= 2 && y <= 14;
                if (!(beside || below) || !over_panel) continue;
                const con::cell& s = shown.cells[y - 1][x - 1];
                EXPECT_EQ(s.ch, panel.cells[y - 1][x - 1].ch)
                    << "line " << b.line << " at " << x << "," << y;
                EXPECT_EQ(s.attr, 0x07) << "line " << b.line << " at " << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, 0) << "line " << b.line;
        // The cell just past the shadow is the panel's own.
        if (b.right + 3 <= 80) {
            EXPECT_EQ(shown.cells[b.top][b.right + 2].attr, panel.cells[b.top][b.right + 2].attr);
        }
    }
}

// The help window casts no shadow: the panel right of it keeps its colours.
TEST_F(preview_scenes, HelpWindowCastsNoShadow) {
    distinct_colours();
    con::model panel = shown_at(1);
    con::model shown = shown_at(4);
    for (int y = 5; y <= 14; ++y)
        for (int x = 75; x <= 76; ++x)
            EXPECT_EQ(shown.cells[y - 1][x - 1].attr, panel.cells[y - 1][x - 1].attr)
                << x << "," << y;
}

std::string row_text(int y, int from, int to) {
    std::string s;
    for (int x = from; x <= to; ++x)
        s += static_cast<char>(con::at(x, y).ch);
    return s;
}

TEST_F(preview_scenes, TitleLineShowsTheRegionLabelAndLeavesItAsItWas) {
    struct label_case {
        const char* color_type;
        const char* shown;
    };
    const label_case labels[] = {
        {" B&W ? ", " B & W"}, {"Laptop?", "Laptop"}, {"Color1?", "Color1"},
        {"Color2?", "Color2"}, {"B&W?   ", "B&W?  "},
    };
    for (const label_case& l : labels) {
        sess().display_name = l.color_type;
        con::reset();
        panels(preview_of_run());
        EXPECT_EQ(row_text(1, 1, 80), std::string(23, ' ') + "QM Preview Screen  -  " + l.shown +
                                          " Region" + std::string(22, ' '));
        for (int x = 1; x <= 80; ++x)
            EXPECT_EQ(con::at(x, 1).attr, 0x70) << x;
        EXPECT_EQ(sess().display_name, l.color_type);
    }
}

// The scenes draw in the full-screen window and nothing scrolls: the title
// stays on row 1 even when every scene is drawn in turn over one another.
TEST_F(preview_scenes, DrawingEveryOverlayInTurnScrollsNothing) {
    distinct_colours();
    con::reset();
    panels(preview_of_run());
    for (const menu_entry& e : menu_entries)
        if (e.overlay) e.overlay(preview_of_run());
    EXPECT_EQ(row_text(1, 24, 40), "QM Preview Screen");
    EXPECT_EQ(row_text(24, 1, 5), "D:QM>");
    EXPECT_EQ(con::at(80, 25).attr, 0x07);
}

} // namespace
