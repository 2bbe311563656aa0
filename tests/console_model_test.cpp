// The screen model: window-relative output, wrap and scroll, colours, and the
// absolute rectangle copies, read back cell by cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"

namespace {

using con::at;

// The characters of absolute row y, columns from..to.
std::string row_text(int y, int from = 1, int to = con::screen_cols) {
    // Reads characters only; colours have to be checked through at().attr.
    std::string out;
    for (int x = from; x <= to; ++x)
        out += static_cast<char>(at(x, y).ch);
    return out;
}

// Absolute position of the cursor.
struct point {
    int x, y;
};
// The model keeps the cursor relative to the window and counts from 1, hence the - 1: with
// win_left 33 and cur_x 2 the absolute column is 34.
point cursor() {
    const con::model& m = con::screen();
    return {m.win_left + m.cur_x - 1, m.win_top + m.cur_y - 1};
}

// The screen is one global model shared by all tests, so it is reset on both sides of each test;
// otherwise a window or colour set in one would shift the results of the next.
class console_model : public ::testing::Test {
  protected:
    void SetUp() override { con::reset(); }
    void TearDown() override { con::reset(); }
};

TEST_F(console_model, ResetGivesBlankGreyOnBlackFullScreenHome) {
    // Text, window and colour are all moved off their defaults first, so that the checks below
    // show reset restoring them and not merely a fresh model.
    con::cputs("junk");
    con::window(5, 5, 10, 10);
    con::textcolor(14);
    con::reset();
    const con::model& m = con::screen();
    for (int y = 1; y <= con::screen_rows; ++y)
        for (int x = 1; x <= con::screen_cols; ++x) {
            ASSERT_EQ(at(x, y).ch, ' ');
            ASSERT_EQ(at(x, y).attr, 0x07);
        }
    EXPECT_EQ(m.win_left, 1);
    EXPECT_EQ(m.win_right, 80);
    EXPECT_EQ(m.win_top, 1);
    EXPECT_EQ(m.win_bottom, 25);
    EXPECT_EQ(m.cur_x, 1);
    EXPECT_EQ(m.cur_y, 1);
    EXPECT_EQ(m.attr, 0x07);
}

// gotoxy is relative to the window; a position outside it leaves the cursor.
TEST_F(console_model, GotoxyIsWindowRelativeAndIgnoresPositionsOutside) {
    struct gotoxy_case {
        int x, y;
        point expected; // absolute
    };
    const gotoxy_case cases[] = {
        {1, 1, {33, 7}},  {37, 11, {69, 17}}, {5, 3, {37, 9}},  // inside
        {0, 1, {34, 8}},  {1, 0, {34, 8}},    {38, 1, {34, 8}}, // outside: unchanged
        {1, 12, {34, 8}}, {-3, 4, {34, 8}},   {80, 25, {34, 8}},
    };
    for (const auto& c : cases) {
        // Setting the window again sends the cursor home, and gotoxy(2, 2) then puts it at
        // absolute (34, 8), the position a refused move must leave. The window is 37 by 11, so
        // (37, 11) is the last position accepted; (80, 25) is refused although the screen has such
        // a cell.
        con::window(33, 7, 69, 17);
        con::gotoxy(2, 2);
        con::gotoxy(c.x, c.y);
        point p = cursor();
        EXPECT_EQ(p.x, c.expected.x) << "gotoxy(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(p.y, c.expected.y) << "gotoxy(" << c.x << ", " << c.y << ")";
    }
}

TEST_F(console_model, OutputLandsAtTheWindowPositionInCurrentColours) {
    con::window(3, 21, 80, 25);
    con::textbackground(1);
    con::textcolor(14);
    // Column 3 + 4 - 1 = 6 and row 21 + 2 - 1 = 22. The five characters fill columns 6 to 10 in
    // 0x1E, background 1 in the high half and foreground 14 in the low; the cells on either side
    // keep 0x07.
    con::gotoxy(4, 2);
    con::cprintf("%s=%ld", "ab", 42L);
    EXPECT_EQ(row_text(22, 6, 10), "ab=42");
    for (int x = 6; x <= 10; ++x)
        EXPECT_EQ(at(x, 22).attr, 0x1E) << x;
    EXPECT_EQ(at(5, 22).attr, 0x07);
    EXPECT_EQ(at(11, 22).attr, 0x07);
    EXPECT_EQ(cursor().x, 11);
    EXPECT_EQ(cursor().y, 22);
}

TEST_F(console_model, CprintfFormatsLongTextWhole) {
    std::string long_text(700, 'x');
    long_text += "END";
    // The return value is the number of characters written, 700 + 3. The marker at the very end
    // shows that nothing was cut off: 703 - 8 * 80 = 63, so it ends in column 63 of row 9.
    EXPECT_EQ(con::cprintf("%s", long_text.c_str()), 703);
    // 703 characters from the top left: 8 full rows and 63 on the ninth.
    EXPECT_EQ(row_text(9, 61, 63), "END");
    EXPECT_EQ(cursor().x, 64);
    EXPECT_EQ(cursor().y, 9);
}

// Writing the last column moves to the next row; past the last row the window
// scrolls at once, so the bottom-right cell is written and then scrolled up.
TEST_F(console_model, WrapAndScrollAtTheWindowEdges) {
    // Start positions are relative to the window but the expected cursor is absolute. In the
    // window 10,5 to 13,7, "1234" from (1, 3) fills the bottom row; the 4 wraps, the window
    // scrolls, the text ends up in the middle row and the cursor at (10, 7).
    struct wrap_case {
        const char* name;
        int left, top, right, bottom;
        int start_x, start_y; // window-relative
        const char* text;
        point cursor_after;                  // absolute
        std::vector<std::string> rows_after; // window rows, top to bottom
    };
    const wrap_case cases[] = {
        {"last column wraps to the next row",
         10,
         5,
         13,
         7,
         3,
         1,
         "abc",
         {11, 6},
         {"  ab", "c   ", "    "}},
        {"writing the last column leaves the cursor on the next row",
         10,
         5,
         13,
         7,
         1,
         1,
         "wxyz",
         {10, 6},
         {"wxyz", "    ", "    "}},
        {"bottom-right cell scrolls at once",
         10,
         5,
         13,
         7,
         1,
         3,
         "1234",
         {10, 7},
         {"    ", "1234", "    "}},
        {"wrap below the bottom scrolls",
         10,
         5,
         13,
         7,
         3,
         3,
         "abc",
         {11, 7},
         {"    ", "  ab", "c   "}},
        {"one-row window scrolls its only row away",
         10,
         5,
         13,
         5,
         1,
         1,
         "abcde",
         {11, 5},
         {"e   "}},
        {"newline on the last row scrolls",
         10,
         5,
         13,
         7,
         2,
         3,
         "ab\r\ncd",
         {12, 7},
         {"    ", " ab ", "cd  "}},
    };
    for (const auto& c : cases) {
        // Each case needs a blank screen: rows_after expects spaces where nothing was written, and
        // so do the checks outside the window.
        con::reset();
        con::window(c.left, c.top, c.right, c.bottom);
        con::gotoxy(c.start_x, c.start_y);
        con::cputs(c.text);
        point p = cursor();
        EXPECT_EQ(p.x, c.cursor_after.x) << c.name;
        EXPECT_EQ(p.y, c.cursor_after.y) << c.name;
        for (size_t i = 0; i < c.rows_after.size(); ++i)
            EXPECT_EQ(row_text(c.top + static_cast<int>(i), c.left, c.right), c.rows_after[i])
                << c.name << ", window row " << i + 1;
        // Nothing outside the window moves.
        EXPECT_EQ(row_text(c.top, 1, c.left - 1), std::string(c.left - 1, ' ')) << c.name;
        EXPECT_EQ(at(c.right + 1, c.top).ch, ' ') << c.name;
        EXPECT_EQ(row_text(c.bottom + 1), std::string(80, ' ')) << c.name;
    }
}

TEST_F(console_model, ScrollKeepsCellsOutsideTheWindowAndBlanksInCurrentColours) {
    for (int y = 1; y <= 25; ++y) {
        con::gotoxy(1, y);
        // Row y is filled with its own letter, A for row 1 to Y for row 25, so a moved row can be
        // told by its content. It stops at 79 characters because the 80th would wrap, and on row
        // 25 would scroll the whole screen.
        con::cputs(std::string(79, static_cast<char>('A' + y - 1)).c_str());
    }
    con::window(10, 5, 20, 8);
    con::textbackground(4);
    con::textcolor(15);
    // Window position (11, 4) is its bottom-right cell, absolute (20, 8), so the single character
    // below is enough to cause one scroll.
    con::gotoxy(11, 4);
    con::cputs("!");
    // Rows 6..8 moved up into 5..7, row 8 blank red.
    EXPECT_EQ(row_text(5, 10, 20), std::string(11, 'F'));
    // Stops at column 19, since column 20 of this row now holds the "!" that came up from row 8.
    EXPECT_EQ(row_text(7, 10, 19), std::string(10, 'H'));
    EXPECT_EQ(row_text(8, 10, 20), std::string(11, ' '));
    // The new row takes the colours current at the scroll, 4 * 16 + 15 = 0x4F, not those of the
    // row it replaces.
    EXPECT_EQ(at(10, 8).attr, 0x4F);
    EXPECT_EQ(at(20, 8).attr, 0x4F);
    // The character written before the scroll moved up with its row.
    EXPECT_EQ(at(20, 7).ch, '!');
    EXPECT_EQ(at(20, 7).attr, 0x4F);
    // Outside the window: untouched.
    EXPECT_EQ(row_text(5, 1, 9), std::string(9, 'E'));
    EXPECT_EQ(row_text(5, 21, 79), std::string(59, 'E'));
    EXPECT_EQ(row_text(4, 1, 79), std::string(79, 'D'));
    EXPECT_EQ(row_text(9, 1, 79), std::string(79, 'I'));
}

TEST_F(console_model, WritingTheLastCellOfTheFullScreenScrollsIt) {
    con::gotoxy(1, 1);
    con::cputs("top");
    con::gotoxy(80, 25);
    con::cputs("Z");
    // The first row has scrolled off the top, and the Z has gone from row 25 to row 24.
    EXPECT_EQ(row_text(1, 1, 3), "   ");
    EXPECT_EQ(at(80, 24).ch, 'Z');
    EXPECT_EQ(row_text(25), std::string(80, ' '));
    EXPECT_EQ(cursor().x, 1);
    EXPECT_EQ(cursor().y, 25);
}

TEST_F(console_model, CarriageReturnAndNewlineMoveWithinTheWindow) {
    con::window(5, 3, 20, 10);
    // Absolute (10, 4), the start of all three parts. The carriage return goes to the window's
    // left edge, column 5, not to column 1 of the screen.
    con::gotoxy(6, 2);
    con::cputs("ab\r");
    EXPECT_EQ(cursor().x, 5);
    EXPECT_EQ(cursor().y, 4);
    con::gotoxy(6, 2);
    con::cputs("\n");
    // A lone newline goes down and keeps the column.
    EXPECT_EQ(cursor().x, 10);
    EXPECT_EQ(cursor().y, 5);
    con::gotoxy(6, 2);
    con::cputs("ab\r\ncd");
    EXPECT_EQ(row_text(4, 5, 12), "     ab ");
    EXPECT_EQ(row_text(5, 5, 8), "cd  ");
    EXPECT_EQ(cursor().x, 7);
    EXPECT_EQ(cursor().y, 5);
}

TEST_F(console_model, ClrscrFillsOnlyTheWindowInCurrentColoursAndGoesHome) {
    con::textbackground(2);
    // One character short of 80 * 25 = 2000: the last one would scroll the screen and leave a
    // blank row. The cells get 0x27, background 2 with the default foreground 7.
    con::cputs(std::string(2000 - 1, '#').c_str());
    con::window(4, 6, 9, 8);
    con::textbackground(3);
    con::textcolor(12);
    con::gotoxy(3, 2);
    con::clrscr();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            // Inside, clrscr leaves spaces in 0x3C, the colours set after the fill; outside, both
            // character and colour must be as they were.
            bool inside = x >= 4 && x <= 9 && y >= 6 && y <= 8;
            if (x == 80 && y == 25) continue; // never written
            ASSERT_EQ(at(x, y).ch, inside ? ' ' : '#') << x << "," << y;
            ASSERT_EQ(at(x, y).attr, inside ? 0x3C : 0x27) << x << "," << y;
        }
    EXPECT_EQ(cursor().x, 4);
    EXPECT_EQ(cursor().y, 6);
}

// In the attribute, bits 0-3 are the foreground, bits 4-6 the background and bit 7 blink.
// textcolor replaces the foreground and blink together, so 142 on 0x10 gives 0x9E. textbackground
// changes only its three bits: 9 becomes 1, and 0x0E turns into 0x1E without starting to blink.
TEST_F(console_model, ColourOperationsKeepTheirBits) {
    struct colour_case {
        const char* name;
        uint8_t before;
        bool is_background;
        int value;
        uint8_t after;
    };
    const colour_case cases[] = {
        {"foreground keeps background", 0x30, false, 14, 0x3E},
        {"bright foreground", 0x00, false, 15, 0x0F},
        {"foreground + 128 blinks", 0x10, false, 128 + 14, 0x9E},
        {"128 alone is blinking black", 0x17, false, 128, 0x90},
        {"plain foreground clears blink", 0x9E, false, 7, 0x17},
        {"background keeps foreground", 0x0E, true, 4, 0x4E},
        {"background 8-15 shows as c - 8", 0x0E, true, 9, 0x1E},
        {"background 15", 0x00, true, 15, 0x70},
        {"background keeps the blink bit", 0x8E, true, 2, 0xAE},
        {"background 0 keeps blink", 0xF0, true, 0, 0x80},
    };
    for (const auto& c : cases) {
        // Set directly, so that each case starts from an exact attribute, whatever the previous
        // one left.
        con::screen().attr = c.before;
        if (c.is_background)
            con::textbackground(c.value);
        else
            con::textcolor(c.value);
        EXPECT_EQ(con::screen().attr, c.after) << c.name;
    }
}

TEST_F(console_model, WindowWithInvalidCoordinatesIsIgnored) {
    struct window_case {
        int left, top, right, bottom;
    };
    const window_case invalid[] = {
        {0, 1, 80, 25}, {1, 0, 80, 25},   {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 5, 9, 6},
        {10, 6, 12, 5}, {-1, -1, 10, 10}, {81, 1, 81, 1}, {1, 26, 1, 26},
    };
    for (const auto& w : invalid) {
        // A known window and a cursor away from its home come first: a window call that was
        // wrongly accepted would change the edges, and one that only moved the cursor would be
        // caught by cur_x and cur_y.
        con::window(3, 21, 80, 25);
        con::gotoxy(5, 2);
        con::window(w.left, w.top, w.right, w.bottom);
        const con::model& m = con::screen();
        EXPECT_EQ(m.win_left, 3);
        EXPECT_EQ(m.win_top, 21);
        EXPECT_EQ(m.win_right, 80);
        EXPECT_EQ(m.win_bottom, 25);
        EXPECT_EQ(m.cur_x, 5) << "cursor kept";
        EXPECT_EQ(m.cur_y, 2) << "cursor kept";
    }
    // One-cell windows are valid.
    con::window(80, 25, 80, 25);
    EXPECT_EQ(con::screen().win_left, 80);
    EXPECT_EQ(con::screen().win_top, 25);
}

TEST_F(console_model, WindowMovesTheCursorToItsTopLeft) {
    con::gotoxy(40, 12);
    con::window(33, 7, 69, 17);
    EXPECT_EQ(cursor().x, 33);
    EXPECT_EQ(cursor().y, 7);
}

TEST_F(console_model, GettextAndPuttextAreAbsoluteWhateverTheWindow) {
    // A recognisable pattern: character and attribute from the position.
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            con::screen().cells[y - 1][x - 1] = {static_cast<uint8_t>(x + y),
                                                 static_cast<uint8_t>(x * 3 + y)};
    // Lies well away from the rectangle read below; if gettext counted from the window, it would
    // return other cells.
    con::window(50, 20, 60, 22);
    // 3 columns by 2 rows, two bytes a cell: the character, then its attribute, row after row from
    // the top left.
    uint8_t buf[3 * 2 * 2];
    ASSERT_EQ(con::gettext(2, 3, 4, 4, buf), 1);
    int i = 0;
    for (int y = 3; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) {
            EXPECT_EQ(buf[i++], x + y);
            EXPECT_EQ(buf[i++], x * 3 + y);
        }

    // Put it back elsewhere, in another window: still absolute.
    con::window(1, 1, 5, 5);
    ASSERT_EQ(con::puttext(70, 24, 72, 25, buf), 1);
    // The cell comes from (2, 3), so its character is 5. The last one, (72, 25), comes from (4,
    // 4): character 8 and attribute 16.
    EXPECT_EQ(at(70, 24).ch, 2 + 3);
    EXPECT_EQ(at(72, 25).ch, 4 + 4);
    EXPECT_EQ(at(72, 25).attr, 4 * 3 + 4);
    // Neither call touches the window, the cursor or the colours.
    EXPECT_EQ(con::screen().win_left, 1);
    EXPECT_EQ(con::screen().cur_x, 1);
    EXPECT_EQ(con::screen().attr, 0x07);
}

TEST_F(console_model, WholeScreenRoundTripIs4000Bytes) {
    con::textbackground(1);
    con::textcolor(128 + 14);
    con::cputs("save me");
    con::gotoxy(70, 25);
    con::cputs("\xC9\xCD\xBB");
    uint8_t saved[4096];
    // The buffer is 96 bytes longer than a screen and filled with a marker, so a write past byte
    // 3999 would show at 4000.
    std::memset(saved, 0xEE, sizeof saved);
    ASSERT_EQ(con::gettext(1, 1, 80, 25, saved), 1);
    EXPECT_EQ(saved[4000], 0xEE) << "nothing past 4000 bytes";
    // The attribute of cell (80, 25). Changing the current colours does not recolour cells already
    // on the screen, so it still has the default.
    EXPECT_EQ(saved[3999], 0x07);
    EXPECT_EQ(saved[0], 's');
    EXPECT_EQ(saved[1], 0x9E);

    con::window(1, 1, 80, 25);
    con::textbackground(0);
    con::textcolor(7);
    // The screen is wiped first, so that the comparison can succeed only if puttext brings back
    // every cell, including the bytes above 0x7F on the bottom row.
    con::clrscr();
    ASSERT_EQ(con::puttext(1, 1, 80, 25, saved), 1);
    uint8_t again[4000];
    con::gettext(1, 1, 80, 25, again);
    EXPECT_EQ(std::memcmp(saved, again, 4000), 0);
    EXPECT_EQ(at(70, 25).ch, 0xC9);
}

TEST_F(console_model, InvalidRectanglesAreRefusedAndTouchNothing) {
    struct rect {
        int left, top, right, bottom;
    };
    // Each rectangle breaks one rule: an edge below 1, past column 80 or row 26, or the right or
    // bottom before the left or top. The last lies wholly off the screen.
    const rect invalid[] = {{0, 1, 10, 10}, {1, 0, 10, 10}, {1, 1, 81, 10},  {1, 1, 10, 26},
                            {10, 1, 9, 10}, {1, 10, 10, 9}, {-5, -5, -1, -1}};
    for (const auto& r : invalid) {
        uint8_t buf[4096];
        // The marker serves twice: gettext must leave it in the buffer, and puttext would make it
        // visible on the screen if it copied anything.
        std::memset(buf, 0xAB, sizeof buf);
        EXPECT_EQ(con::gettext(r.left, r.top, r.right, r.bottom, buf), 0);
        EXPECT_EQ(buf[0], 0xAB);
        EXPECT_EQ(con::puttext(r.left, r.top, r.right, r.bottom, buf), 0);
        EXPECT_EQ(at(1, 1).ch, ' ');
        EXPECT_EQ(at(10, 10).attr, 0x07);
    }
    // The smallest rectangle, one cell of two bytes, in the far corner: both edges may lie on the
    // limit.
    uint8_t cell[2];
    EXPECT_EQ(con::gettext(80, 25, 80, 25, cell), 1);
}

TEST_F(console_model, GetchPresentsBeforeReadingAndReadsEscWhenOutOfKeys) {
    // A 0 is passed on as a key of its own and does not mean "no key"; only -1 does, and getch
    // turns it into 27, Esc. A value above a byte is cut to its low 8 bits, 300 to 44.
    std::vector<int> script = {0, 72, 300, -1};
    size_t next = 0;
    int presented = 0;
    con::set_presenter([&](const con::model&) { ++presented; });
    con::set_key_source([&] { return next < script.size() ? script[next++] : -1; });
    EXPECT_EQ(con::getch(), 0);
    EXPECT_EQ(con::getch(), 72);
    EXPECT_EQ(con::getch(), 300 & 0xFF);
    EXPECT_EQ(con::getch(), 27);
    // One call for each getch, also for the one that found no key, so the screen is up to date
    // whenever the program waits.
    EXPECT_EQ(presented, 4);
    // With no source at all, getch still returns Esc instead of waiting for a key.
    con::set_key_source(nullptr);
    EXPECT_EQ(con::getch(), 27);
}

TEST_F(console_model, SetcursortypeIsRecorded) {
    // Two different values are set, so a cursor type that stayed at some default could not pass
    // both checks.
    con::setcursortype(0);
    EXPECT_EQ(con::screen().cursor_type, 0);
    con::setcursortype(2);
    EXPECT_EQ(con::screen().cursor_type, 2);
}

} // namespace
