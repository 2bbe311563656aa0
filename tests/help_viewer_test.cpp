// The help viewer: its seven pages, paging and its limits, and leaving it with
// the editor screen and window put back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "help/help.h"
#include "support/program.h"
#include "support/screen_dump.h"

namespace {

// A stand-in for the editor screen: every cell differs from its neighbours in
// character or colour, so that anything drawn or put back in the wrong place
// shows. It ends in the editor's grid window, as the editor leaves it.
void draw_editor_background() {
    con::window(1, 1, 80, 25);
    con::textbackground(1);
    con::textcolor(15);
    con::clrscr();
    const std::string letters = "DOVARIZ colour editor: Panels Dialogs Alerts Help Menus Tree ";
    for (int y = 1; y <= 25; ++y) {
        con::gotoxy(1, y);
        for (int x = 1; x <= (y == 25 ? 79 : 80); ++x) {
            con::textcolor(1 + (x + y) % 15);
            con::textbackground((x / 8 + y) % 8);
            char ch[2] = {letters[(x + 3 * y) % letters.size()], 0};
            con::cputs(ch);
        }
    }
    con::textcolor(14);
    con::textbackground(1);
    con::window(33, 7, 69, 17);
}

bool same_cells(const con::model& a, const con::model& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

struct window_box {
    int left, top, right, bottom;
};

window_box current_window() {
    const con::model& m = con::screen();
    return {m.win_left, m.win_top, m.win_right, m.win_bottom};
}

class help_viewer : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        draw_editor_background();
        background = con::screen();
    }

    // Runs the viewer on `keys` (Esc follows when they run out) and keeps the
    // screen as it stood at each key read; `page` is recorded with it.
    void run(const std::vector<int>& keys) {
        shots.clear();
        pages.clear();
        auto next = std::make_shared<size_t>(0);
        con::set_key_source([this, keys, next]() {
            shots.push_back(con::screen());
            pages.push_back(editing().help_page);
            return *next < keys.size() ? keys[(*next)++] : 27;
        });
        dispatch_key(ed(), dos_key::f1);
    }

    // The screen at the last key read, the viewer still open.
    ::testing::AssertionResult last_shot_matches(const std::string& golden) {
        con::model after = con::screen();
        con::screen() = shots.back();
        auto result = matches_golden(golden);
        con::screen() = after;
        return result;
    }

    con::model background;
    std::vector<con::model> shots;
    std::vector<int> pages;
};

std::vector<int> repeat(const std::vector<int>& keys, int times) {
    std::vector<int> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(help_viewer, every_page_is_drawn_as_reviewed) {
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        con::screen() = background;
        run(repeat(ext(80), n - 1));
        EXPECT_EQ(pages.back(), n - 1);
        EXPECT_TRUE(last_shot_matches("help_page" + std::to_string(n)));
    }
}

TEST_F(help_viewer, turning_back_draws_the_same_pages) {
    // Forward to page 7 with PgDn, back to page 1 with PgUp, each page drawn anew.
    run(repeat(ext(81), 6) + repeat(ext(73), 6));
    ASSERT_EQ(shots.size(), 25u);
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("page " + std::to_string(n + 1));
        EXPECT_EQ(pages[2 * n], n);
        EXPECT_EQ(pages[24 - 2 * n], n);
        // Blank cells may keep another foreground; what shows must be the same.
        for (int y = 2; y <= 24; ++y)
            for (int x = 5; x <= 76; ++x) {
                const con::cell& fwd = shots[2 * n].cells[y - 1][x - 1];
                const con::cell& back = shots[24 - 2 * n].cells[y - 1][x - 1];
                ASSERT_EQ(fwd.ch, back.ch) << x << "," << y;
                if (fwd.ch != ' ')
                    ASSERT_EQ(fwd.attr, back.attr) << x << "," << y;
                else
                    ASSERT_EQ(fwd.attr & 0xF0, back.attr & 0xF0) << x << "," << y;
            }
    }
}

TEST_F(help_viewer, letters_with_the_values_of_the_paging_keys_turn_pages) {
    run({'P', 'Q', 'H', 'P', 'I', 'I'});
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 1, 2, 1, 0}));
}

// Keys that would leave the first or last page must not redraw: a mark put
// into the viewer between two key reads has to survive the key.
TEST_F(help_viewer, no_page_before_the_first_nor_after_the_last) {
    struct case_ {
        const char* name;
        std::vector<int> to_page; // keys that reach the page
        std::vector<int> refused;
        int page;
    };
    const case_ cases[] = {
        {"Up and PgUp on page 1", {}, ext(72) + ext(73) + std::vector<int>{'H', 'I'}, 0},
        {"Down and PgDn on page 7", repeat(ext(80), 6),
         ext(80) + ext(81) + std::vector<int>{'P', 'Q'}, 6},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        con::screen() = background;
        std::vector<int> keys = c.to_page + c.refused;
        size_t marked_from = c.to_page.size();
        auto next = std::make_shared<size_t>(0);
        bool mark_survived = true;
        std::vector<int> seen_pages;
        con::set_key_source([&, next]() {
            con::cell& mark = con::screen().cells[12][40];
            if (*next > marked_from && mark.ch != '#') mark_survived = false;
            if (*next >= marked_from) mark = con::cell{'#', 0x4E};
            seen_pages.push_back(editing().help_page);
            return *next < keys.size() ? keys[(*next)++] : 27;
        });
        dispatch_key(ed(), dos_key::f1);
        EXPECT_TRUE(mark_survived);
        EXPECT_EQ(seen_pages.back(), c.page);
        EXPECT_TRUE(same_cells(con::screen(), background));
    }
}

TEST_F(help_viewer, opens_on_page_1_again_after_leaving_on_page_5) {
    run(repeat(ext(80), 4));
    ASSERT_EQ(pages.back(), 4);
    con::screen() = background;
    run({});
    EXPECT_EQ(pages.front(), 0);
    EXPECT_TRUE(last_shot_matches("help_page1"));
}

TEST_F(help_viewer, page_7_region_text_ends_over_the_frame) {
    run(repeat(ext(80), 6));
    const con::model& shot = shots.back();
    auto text_at = [&](int x, int y, int length) {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char>(shot.cells[y - 1][x - 1 + i].ch);
        return s;
    };
    // Window row 10 is screen row 11; window column 19 is screen column 23.
    EXPECT_EQ(text_at(23, 11, 54), "Select one of the following Color Region that you want");
    EXPECT_EQ(shot.cells[10][75].ch, 't'); // screen column 76: the frame's place
    EXPECT_EQ(shot.cells[10][75].attr, 0x3F);
    EXPECT_EQ(shot.cells[10][76].ch, background.cells[10][76].ch); // nothing beyond the viewer
    EXPECT_EQ(shot.cells[10][76].attr, background.cells[10][76].attr);
    EXPECT_EQ(shot.cells[9][75].ch, 0xBA); // the frame above and below is whole
    EXPECT_EQ(shot.cells[11][75].ch, 0xBA);
    EXPECT_EQ(shot.cells[11][4].ch, 0xBA); // the wrap into row 11 wrote nothing
}

TEST_F(help_viewer, esc_puts_the_screen_back_and_the_window_of_the_cursor_row) {
    struct case_ {
        int row;
        int pages_down;
        window_box window;
    };
    const case_ cases[] = {
        {1, 0, {33, 7, 69, 17}},
        {11, 3, {33, 7, 69, 17}},
        {12, 6, {3, 21, 80, 25}},
        {13, 2, {3, 21, 80, 25}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        con::screen() = background;
        cur().row = c.row;
        run(repeat(ext(81), c.pages_down));
        EXPECT_EQ(pages.back(), c.pages_down);
        EXPECT_TRUE(same_cells(con::screen(), background));
        window_box w = current_window();
        EXPECT_EQ(w.left, c.window.left);
        EXPECT_EQ(w.top, c.window.top);
        EXPECT_EQ(w.right, c.window.right);
        EXPECT_EQ(w.bottom, c.window.bottom);
    }
}

} // namespace
