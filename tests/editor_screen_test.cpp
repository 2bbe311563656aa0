// The main screen as a whole, the controls drawn highlighted and normal, the
// scheme checkboxes' reset and the region checkboxes' refresh.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "editor/editor.h"
#include "host/host.h"
#include "support/program.h"
#include "support/screen_dump.h"
#include "support/screen_text.h"

namespace {

// Attributes of a span as hex pairs, "1F 1C ...".
std::string attrs_at(int x, int y, int length) {
    std::string s;
    char hex[4];
    for (int i = 0; i < length; ++i) {
        // con::at takes the column first and the row second, both counted from 1. The attribute is
        // one byte, so two hex digits and the terminator fit in the buffer.
        std::snprintf(hex, sizeof hex, "%02X", con::at(x + i, y).attr);
        s += (i ? " " : "") + std::string(hex);
    }
    return s;
}

// Builds the same text form as attrs_at, so the two can be compared directly: same_attr("00", 3)
// gives "00 00 00".
std::string same_attr(const char* hex, int length) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += (i ? " " : "") + std::string(hex);
    return s;
}

// The edges are screen columns and rows, both ends included. Positions in cur() count from the
// window's top left corner, so drawing through the wrong window would land in the wrong place.
bool window_is(int l, int t, int r, int b) {
    const con::model& m = con::screen();
    return m.win_left == l && m.win_top == t && m.win_right == r && m.win_bottom == b;
}

// Distinct colours for every field, so that a swatch in the wrong colours or
// place shows in the dump; byte 0 has its top bit set (background 9).
void sample_colours() {
    uint8_t record[record_size];
    // The remainders keep the background below 8 and the foreground below 16: byte 1 becomes 3 <<
    // 4 | 8, that is 0x38. Byte 0 is replaced afterwards, as the formula cannot give a background
    // of 9.
    for (int b = 0; b < record_size; ++b)
        record[b] = static_cast<uint8_t>(((b * 3) % 8) << 4 | ((b * 7 + 1) % 16));
    record[0] = 0x9E;
    unpack_record(record, cols());
}

class editor_screen : public program_test {
  protected:
    void SetUp() override {
        // The base set-up runs first, so nothing it puts into the colours can replace the sample
        // ones. The tests draw the screen themselves, after setting the version they need.
        program_test::SetUp();
        sample_colours();
    }
};

TEST_F(editor_screen, VersionFourScreenMatchesGolden) {
    init_screen(ed());
    EXPECT_TRUE(matches_golden("editor_main_v4"));
}

TEST_F(editor_screen, VersionThreeScreenMatchesGolden) {
    sess().version = 3;
    init_screen(ed());
    EXPECT_TRUE(matches_golden("editor_main_v3"));
}

TEST_F(editor_screen, LayoutHoldsColonsShadowsAndFrame) {
    // Version 3 is drawn over the version 4 screen without a reset in between, so the layout must
    // also hold on a screen that is not blank.
    for (int v : {4, 3}) {
        sess().version = static_cast<int16_t>(v);
        init_screen(ed());
        // These are rows 1 to 8, 10 and 11 of the grid, whose window starts at screen row 7.
        // Screen row 15, grid row 9, is left out.
        for (int row : {7, 8, 9, 10, 11, 12, 13, 14, 16, 17}) {
            EXPECT_EQ(con::at(31, row).ch, ':') << "row " << row;
            EXPECT_EQ(con::at(30, row).ch != ' ', true) << "row " << row;
        }
        for (int row = 6; row <= 19; ++row) {
            EXPECT_EQ(text_at(73, row, 2), "\xDB\xDB") << "row " << row;
            EXPECT_EQ(attrs_at(73, row, 2), "10 10") << "row " << row;
        }
        // The bottom shadow runs from column 11 to column 74 (11 + 64 - 1), ending under the
        // two-column shadow on the right. The next two checks make sure that it spills over at
        // neither end.
        EXPECT_EQ(attrs_at(11, 20, 64), same_attr("00", 64));
        EXPECT_EQ(con::at(10, 20).attr, 0x1F);
        EXPECT_EQ(con::at(75, 20).attr, 0x1F);
        // Nothing scrolled: the top frame is still on row 1, the bottom on 25.
        EXPECT_EQ(text_at(2, 1, 1), "\xC9");
        EXPECT_EQ(text_at(2, 25, 1), "\xC8");
        EXPECT_EQ(text_at(79, 25, 1), "\xBC");
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(con::at(1, row).ch, ' ');
            EXPECT_EQ(con::at(80, row).ch, ' ');
            EXPECT_EQ(con::at(80, row).attr >> 4, 1) << "row " << row;
        }
    }
}

TEST_F(editor_screen, SwatchShowsBackgroundModuloEight) {
    init_screen(ed());
    // The colours keep the full background 9 from byte 0 (0x9E), and only the drawing reduces it:
    // 9 % 8 is 1, which with foreground 14 gives 0x1E. The swatch text fills columns 34 to 40,
    // between the two marker columns.
    EXPECT_EQ(cols().panel_back, 9);
    EXPECT_EQ(text_at(34, 7, 7), "Normal ");
    EXPECT_EQ(con::at(34, 7).attr, 0x1E);
}

TEST_F(editor_screen, RedrawFromLowerAreaPutsCursorOnFirstField) {
    init_screen(ed());
    tab(ed());
    ASSERT_EQ(cur().row, 12);
    init_screen(ed());
    EXPECT_EQ(cur().row, 1);
    // Columns in cur() are relative to the grid window: 1 is screen column 33 and 9 is column 41,
    // where the markers are looked for below.
    EXPECT_EQ(cur().left, 1);
    EXPECT_EQ(cur().right, 9);
    EXPECT_TRUE(window_is(33, 7, 69, 17));
    EXPECT_EQ(text_at(33, 7, 1), "\x10");
    EXPECT_EQ(text_at(41, 7, 1), "\x11");
}

struct control_case {
    const char* name;
    int id;
    bool highlighted;
    // A checkbox holds 14 when checked and 15 when not. The same numbers serve as its foreground
    // colour, hence the E and F digits in attrs.
    int state_value; // 0 for the buttons
    int x, y;
    // The Cancel face is written as two literals because C is a hex digit and would otherwise be
    // read as part of the \x10 escape.
    const char* text;
    const char* attrs;
    // Compared with cur().left after the drawing. Being highlighted does not by itself mean that
    // it is set: the B&W box leaves it alone.
    int sets_left; // -1: left unchanged
};

// Hot letters light red (C); highlighted checkboxes on black (0), normal on
// blue (1); checked yellow (E), unchecked white (F).
const control_case control_cases[] = {
    {"okay", ctl::ok, true, 0, 5, 22, "\x10  Ok  \x11", "70 70 70 7C 7F 7F 7F 70", 1},
    {"remove_okay", ctl::ok, false, 0, 5, 22, "   Ok   ", "7C 7C 7C 7C 70 70 70 70", -1},
    {"cancel", ctl::cancel, true, 0, 16, 22,
     "\x10"
     "Cancel\x11",
     "70 7C 7F 7F 7F 7F 7F 70", 13},
    {"remove_cancel", ctl::cancel, false, 0, 16, 22, " Cancel ", "7C 7C 70 70 70 70 70 70", -1},
    {"default1", ctl::def1, true, 15, 26, 22, " [ ] Default #1 ",
     "0F 0F 0F 0F 0F 0F 0C 0F 0F 0F 0F 0F 0F 0F 0F 0F", 26},
    {"remove_default1 checked", ctl::def1, false, 14, 26, 22, " [\xFB] Default #1 ",
     "1E 1E 1E 1E 1E 1E 1C 1E 1E 1E 1E 1E 1E 1E 1E 1E", -1},
    {"default2 checked", ctl::def2, true, 14, 26, 23, " [\xFB] Default #2 ",
     "0E 0E 0E 0E 0E 0E 0E 0E 0C 0E 0E 0E 0E 0E 0E 0E", 26},
    {"spring", ctl::spring, true, 15, 42, 22, " [ ] Spring ", "0F 0F 0F 0F 0F 0C 0F 0F 0F 0F 0F 0F",
     43},
    {"summer", ctl::summer, true, 15, 54, 22, " [ ] Summer ", "0F 0F 0F 0F 0F 0F 0F 0C 0F 0F 0F 0F",
     56},
    {"fall", ctl::fall, true, 15, 42, 23, " [ ] Fall   ", "0F 0F 0F 0F 0F 0C 0F 0F 0F 0F 0F 0F",
     43},
    {"remove_winter", ctl::winter, false, 15, 54, 23, " [ ] Winter ",
     "1F 1F 1F 1F 1F 1C 1F 1F 1F 1F 1F 1F", -1},
    {"bandw", ctl::bandw, true, 14, 66, 21, " [\xFB] B&W ", "0E 0E 0E 0E 0E 0C 0E 0E 0E", -1},
    {"lcd", ctl::lcd, true, 15, 66, 22, " [ ] Laptop ", "0F 0F 0F 0F 0F 0C 0F 0F 0F 0F 0F 0F", 64},
    {"color1", ctl::color1, true, 14, 66, 23, " [\xFB] Color1 ",
     "0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0C 0C", 64},
    {"remove_color2", ctl::color2, false, 15, 66, 24, " [ ] Color2 ",
     "1F 1F 1F 1F 1F 1F 1F 1F 1F 1F 1C 1C", -1},
};

TEST_F(editor_screen, ControlsDrawTheirFacesAndSetTheCursor) {
    for (const control_case& c : control_cases) {
        // A full redraw clears the highlight of the case before. It also selects the grid window,
        // so the lower window has to be set after it.
        init_screen(ed());
        con::window(3, 21, 80, 25);
        if (c.state_value) box(c.id) = c.state_value;
        // No control in the table sets 77, so finding it afterwards shows that the column was left
        // alone.
        cur().left = 77;
        draw_control(ed(), c.id, c.highlighted);
        int length = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(text_at(c.x, c.y, length), c.text) << c.name;
        EXPECT_EQ(attrs_at(c.x, c.y, length), c.attrs) << c.name;
        EXPECT_EQ(cur().left, c.sets_left < 0 ? 77 : c.sets_left) << c.name;
        EXPECT_TRUE(window_is(3, 21, 80, 25)) << c.name;
    }
}

TEST_F(editor_screen, MarkersStandAroundTheSelectedSwatch) {
    init_screen(ed());
    // With the grid window starting at column 33, row 7, this field's markers belong at columns 19
    // + 32 = 51 and 36 + 32 = 68, on row 10 + 6 = 16.
    cur().row = 10;
    cur().left = 19;
    cur().right = 36;
    make_high(ed());
    EXPECT_EQ(text_at(51, 16, 1), "\x10");
    EXPECT_EQ(text_at(68, 16, 1), "\x11");
    EXPECT_EQ(con::at(51, 16).attr, 0x70);
    // Removing the markers blanks their characters but keeps attribute 0x70 in those cells.
    remove_high(ed());
    EXPECT_EQ(text_at(51, 16, 1), " ");
    EXPECT_EQ(text_at(68, 16, 1), " ");
    EXPECT_EQ(con::at(68, 16).attr, 0x70);
}

TEST_F(editor_screen, ResetCheckboxUnchecksTheSchemesAndLeavesGridWindow) {
    init_screen(ed());
    box(ctl::spring) = 14;
    // The flag is set along with the box, because the reset has to clear both. Default #1 is then
    // drawn highlighted, to give the reset a black bar to paint over.
    editing().scheme_checked = true;
    con::window(3, 21, 80, 25);
    draw_control(ed(), ctl::def1, true);
    // The reset is called with the grid window selected although the checkboxes lie outside it, so
    // it must switch windows and come back.
    con::window(33, 7, 69, 17);
    reset_checkbox(ed());
    EXPECT_EQ(scheme_checked(), 0);
    for (int* s : {&box(ctl::def1), &box(ctl::def2), &box(ctl::spring), &box(ctl::summer),
                   &box(ctl::fall), &box(ctl::winter)})
        EXPECT_EQ(*s, 15);
    EXPECT_EQ(text_at(27, 22, 39), "[ ] Default #1  [ ] Spring  [ ] Summer ");
    EXPECT_EQ(text_at(27, 23, 39), "[ ] Default #2  [ ] Fall    [ ] Winter ");
    // Column 47 is the S of Spring, its hot letter, and column 48 the p after it in the normal
    // colour.
    EXPECT_EQ(con::at(47, 22).attr, 0x1C);
    EXPECT_EQ(con::at(48, 22).attr, 0x1F);
    // The reset starts at the bracket: the highlight bar's first column stays.
    EXPECT_EQ(con::at(26, 22).attr, 0x0F);
    EXPECT_EQ(con::at(27, 22).attr, 0x1F);
    EXPECT_TRUE(window_is(33, 7, 69, 17));
}

struct refresh_case {
    int version, flag;
    // Left 64 with set 1 to 4 stands on B&W, Laptop, Color1 or Color2, on screen row 20 + set.
    // Left 1 with set 0 is on none of them, so no row is expected on black.
    int cursor_left, cursor_set; // the cursor in the lower area
    const char* marks;           // B&W, Laptop, Color1, Color2: "√" checked, " " not, "-" absent
    // The bar follows the cursor and the check mark follows the edited region. With flag 2 and the
    // cursor on set 1, Color1 on row 23 is checked while B&W on row 21 is black.
    int highlighted_row;         // row drawn on black, 0 none
};

const refresh_case refresh_cases[] = {
    {4, 1, 1, 0, "\xFB   ", 0},   {4, 3, 1, 0, " \xFB  ", 0},   {4, 2, 1, 0, "  \xFB ", 0},
    {4, 4, 1, 0, "   \xFB", 0},   {3, 4, 1, 0, "   -", 0},      {3, 2, 64, 3, "  \xFB-", 23},
    {4, 2, 64, 1, "  \xFB ", 21}, {4, 4, 64, 4, "   \xFB", 24},
};

TEST_F(editor_screen, RegionRefreshChecksTheEditedRegionOnly) {
    for (const refresh_case& c : refresh_cases) {
        reset_run();
        sess().version = static_cast<int16_t>(c.version);
        init_screen(ed());
        // The region changes after the screen was drawn, so the boxes have to catch up through
        // region_refresh.
        edit_region(c.flag);
        con::window(3, 21, 80, 25);
        cur().row = 12;
        cur().left = c.cursor_left;
        cur().color_set = c.cursor_set;
        region_refresh(ed());
        SCOPED_TRACE(testing::Message() << "version " << c.version << " flag " << c.flag);
        EXPECT_TRUE(window_is(3, 21, 80, 25));
        // The order matches both the characters of marks and screen rows 21 to 24, so one index
        // serves all three.
        int* states[] = {&box(ctl::bandw), &box(ctl::lcd), &box(ctl::color1), &box(ctl::color2)};
        for (int i = 0; i < 4; ++i) {
            int row = 21 + i;
            if (c.marks[i] == '-') {
                EXPECT_EQ(text_at(66, row, 12), std::string(12, ' '));
                // The state stays unchecked even when flag 4 is edited on version 3, where the box
                // is not drawn.
                EXPECT_EQ(*states[i], 15);
                continue;
            }
            EXPECT_EQ(text_at(68, row, 1), std::string(1, c.marks[i])) << "row " << row;
            EXPECT_EQ(*states[i], c.marks[i] == ' ' ? 15 : 14) << "row " << row;
            // Column 70 is the blank between the bracket and the name, so its background tells the
            // bar from the normal blue whatever the check state.
            EXPECT_EQ(con::at(70, row).attr >> 4, row == c.highlighted_row ? 0 : 1)
                << "row " << row;
        }
    }
}

TEST_F(editor_screen, RegionRefreshFromTheGridKeepsTheGridWindow) {
    init_screen(ed());
    edit_region(3);
    // The cursor is still on the first field here, so the refresh must draw the boxes outside the
    // grid and then select the grid window again.
    region_refresh(ed());
    EXPECT_TRUE(window_is(33, 7, 69, 17));
    EXPECT_EQ(box(ctl::lcd), 14);
    EXPECT_EQ(box(ctl::color1), 15);
}

} // namespace
