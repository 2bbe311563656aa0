// The preview's entry, key loop and exit: which scene it opens on, the Alt
// keys and arrows, Esc, and the editor's screen given back unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "preview/preview.h"
#include "support/program.h"
#include "support/screen_dump.h"

namespace {

const char* golden_of(int line) {
    switch (line) {
    case 1:
        return "preview_panels";
    case 2:
        return "preview_dialogs";
    case 3:
        return "preview_alert";
    case 4:
        return "preview_helps";
    case 6:
        return "preview_usermenu";
    case 7:
        return "preview_pulldown";
    case 8:
        return "preview_qmd";
    case 11:
        return "preview_menubar";
    }
    return "none";
}

// The colour set of the reviewed pictures (see preview_scenes_test).
void distinct_colours() {
    for (int i = 0; i < item_count; ++i) {
        cols().*colour_items[i].back = static_cast<int16_t>(2 + i % 5);
        cols().*colour_items[i].fore = static_cast<int16_t>(8 + (i / 5 + i % 5) % 8);
    }
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class preview_keys : public program_test {
  protected:
    // Opens the preview from editor row `row` and feeds it `keys`; afterwards
    // `shown` is the screen as the preview showed it when it read its last key.
    void run(int row, const std::vector<int>& keys) {
        con::reset();
        distinct_colours();
        cur().row = row;
        script_keys(keys);
        con::set_presenter([this](const con::model& m) { shown = m; });
        dispatch_key(ed(), dos_key::f2);
        con::set_presenter(nullptr);
    }
    // Puts the shown screen into the model, for matches_golden. A repaint
    // after a key clears in the menu box's white with a black background, the
    // opening one in the editor's last colours: blank and black either way,
    // so the clearing's foreground is not compared.
    ::testing::AssertionResult shows_line(int line) {
        con::screen() = shown;
        for (int y = 1; y <= con::screen_rows; ++y)
            for (int x = 1; x <= con::screen_cols; ++x) {
                con::cell& c = con::screen().cells[y - 1][x - 1];
                bool in_menu_box = x >= 5 && x <= 30 && y >= 3 && y <= 12;
                if (!in_menu_box && c.ch == ' ' && c.attr == 0x0F) c.attr = 0x07;
            }
        return matches_golden(golden_of(line));
    }
    con::model shown;
};

TEST_F(preview_keys, OpensOnTheSceneOfTheEditorRow) {
    struct row_case {
        int row, line;
    };
    const row_case rows[] = {
        {12, 1}, {13, 1}, {5, 1}, {10, 1}, {11, 11}, {3, 3},
        {1, 1},  {2, 2},  {4, 4}, {6, 6},  {7, 7},   {8, 8},
    };
    for (const row_case& r : rows) {
        run(r.row, {});
        EXPECT_EQ(editing().preview_line, r.line) << "editor row " << r.row;
        EXPECT_TRUE(shows_line(r.line)) << "editor row " << r.row;
    }
}

TEST_F(preview_keys, ArrowsAndTheirLettersWalkTheRingOfEightLines) {
    struct ring_case {
        int from, up, down;
    };
    const ring_case ring[] = {
        {1, 11, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 6}, {6, 4, 7}, {7, 6, 8}, {8, 7, 11}, {11, 8, 1},
    };
    for (const ring_case& r : ring) {
        for (const std::vector<int>& up : {ext(72), std::vector<int>{'H'}}) {
            run(r.from, up);
            EXPECT_EQ(editing().preview_line, r.up) << "up from " << r.from;
            EXPECT_TRUE(shows_line(r.up)) << "up from " << r.from;
        }
        for (const std::vector<int>& down : {ext(80), std::vector<int>{'P'}}) {
            run(r.from, down);
            EXPECT_EQ(editing().preview_line, r.down) << "down from " << r.from;
            EXPECT_TRUE(shows_line(r.down)) << "down from " << r.from;
        }
    }
    // Eight steps bring either arrow round to the start.
    run(3, join({ext(80), ext(80), ext(80), ext(80), ext(80), ext(80), ext(80), ext(80)}));
    EXPECT_EQ(editing().preview_line, 3);
    run(6, join({ext(72), ext(72), ext(72), ext(72), ext(72), ext(72), ext(72), ext(72)}));
    EXPECT_EQ(editing().preview_line, 6);
}

TEST_F(preview_keys, AltKeysAndPlainCharactersOfTheSameValueShowTheirScene) {
    struct key_case {
        std::vector<int> keys;
        int line;
    };
    const key_case keys[] = {
        {ext(25), 1}, {ext(23), 2},  {ext(30), 3}, {ext(35), 4}, {ext(22), 6}, {ext(38), 7},
        {ext(16), 8}, {ext(50), 11}, {{'#'}, 4},   {{'&'}, 7},   {{'2'}, 11},  {{22}, 6},
        {{23}, 2},    {{25}, 1},     {{16}, 8},    {{30}, 3},
    };
    for (const key_case& k : keys) {
        // Start away from the line the key names: panels, or the alert box for line 1.
        int start = k.line == 1 ? 3 : 1;
        run(start, k.keys);
        EXPECT_EQ(editing().preview_line, k.line) << "key " << k.keys.back();
        EXPECT_TRUE(shows_line(k.line)) << "key " << k.keys.back();
    }
    // The key of the current line draws the same scene again.
    run(3, ext(30));
    EXPECT_TRUE(shows_line(3));
}

TEST_F(preview_keys, OtherBytesChangeNothing) {
    run(6, {0, 'x', 59, 13, 32, 'h', 'p', 24, 81, 255});
    EXPECT_EQ(editing().preview_line, 6);
    EXPECT_TRUE(shows_line(6));
}

TEST_F(preview_keys, AnyByte27EndsThePreview) {
    // A plain Esc, and the scan code 27 of an extended key: the Down after
    // either is never read.
    for (const std::vector<int>& keys :
         {std::vector<int>{27, 0, 80}, std::vector<int>{0, 27, 0, 80}}) {
        run(4, keys);
        EXPECT_EQ(editing().preview_line, 4);
        EXPECT_TRUE(shows_line(4));
    }
    run(4, join({ext(80), {27}, ext(80)}));
    EXPECT_EQ(editing().preview_line, 6);
}

TEST_F(preview_keys, LineWithoutASceneDrawsNothingAndHasNoBar) {
    for (int line : {5, 9, 10}) {
        con::reset();
        con::clrscr();
        editing().preview_line = line;
        get_highlight(preview_of_run());
        menubox(preview_of_run());
        for (int y = 1; y <= con::screen_rows; ++y)
            for (int x = 1; x <= con::screen_cols; ++x) {
                bool in_box = x >= 5 && x <= 30 && y >= 3 && y <= 12;
                if (!in_box) {
                    EXPECT_EQ(con::at(x, y).ch, ' ') << x << "," << y;
                    EXPECT_EQ(con::at(x, y).attr, 0x07) << x << "," << y;
                } else if (y >= 4 && y <= 11 && x >= 7 && x <= 28) {
                    EXPECT_EQ(con::at(x, y).attr >> 4, 1)
                        << "line " << line << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(preview_keys, MenuBoxLeavesTheFullScreenWindowAndWhiteOnBlue) {
    con::window(33, 7, 69, 17);
    editing().preview_line = 3;
    menubox(preview_of_run());
    const con::model& m = con::screen();
    EXPECT_EQ(m.win_left, 1);
    EXPECT_EQ(m.win_top, 1);
    EXPECT_EQ(m.win_right, 80);
    EXPECT_EQ(m.win_bottom, 25);
    EXPECT_EQ(m.attr, 0x1F);
}

TEST_F(preview_keys, EscGivesTheEditorItsScreenAndWindowBack) {
    struct window_case {
        int row, left, top, right, bottom;
    };
    const window_case windows[] = {
        {1, 33, 7, 69, 17},
        {11, 33, 7, 69, 17},
        {12, 3, 21, 80, 25},
        {13, 3, 21, 80, 25},
    };
    for (const window_case& w : windows) {
        con::reset();
        distinct_colours();
        // A screen no scene could draw, and the other window of the editor.
        for (int y = 1; y <= con::screen_rows; ++y)
            for (int x = 1; x <= con::screen_cols; ++x)
                con::screen().cells[y - 1][x - 1] = {static_cast<uint8_t>(x * 7 + y * 13),
                                                     static_cast<uint8_t>(x + y * 3)};
        if (w.row < 12)
            con::window(3, 21, 80, 25);
        else
            con::window(33, 7, 69, 17);
        con::model before = con::screen();
        int16_t colours_before[2 * item_count];
        for (int i = 0; i < item_count; ++i) {
            colours_before[2 * i] = cols().*colour_items[i].back;
            colours_before[2 * i + 1] = cols().*colour_items[i].fore;
        }

        cur().row = w.row;
        script_keys(join({ext(80), ext(30), {'H'}, {'#'}, ext(72), {0, 27}}));
        dispatch_key(ed(), dos_key::f2);

        const con::model& after = con::screen();
        EXPECT_EQ(std::memcmp(after.cells, before.cells, sizeof before.cells), 0)
            << "row " << w.row;
        EXPECT_EQ(after.win_left, w.left);
        EXPECT_EQ(after.win_top, w.top);
        EXPECT_EQ(after.win_right, w.right);
        EXPECT_EQ(after.win_bottom, w.bottom);
        EXPECT_EQ(after.cur_x, 1);
        EXPECT_EQ(after.cur_y, 1);
        for (int i = 0; i < item_count; ++i) {
            EXPECT_EQ(cols().*colour_items[i].back, colours_before[2 * i])
                << colour_items[i].back_name;
            EXPECT_EQ(cols().*colour_items[i].fore, colours_before[2 * i + 1])
                << colour_items[i].fore_name;
        }
        EXPECT_EQ(cur().row, w.row);
    }
}

} // namespace
