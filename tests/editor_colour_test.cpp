// Changing the selected field's colours: the wrap rules, which variable a
// cursor position changes, the swatch redrawn, and the scheme box unchecked
// by the first change only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colour/colour.h"
#include "console/console.h"
#include "console/dos_keys.h"
#include "editor/editor.h"
#include "support/program.h"
#include "support/screen_text.h"

namespace {

constexpr int home = dos_key::home, end_key = dos_key::end, pgup = dos_key::page_up,
              pgdn = dos_key::page_down;

void select(int row, int left_column, int right_column) {
    remove_high(ed());
    cur().row = row;
    cur().left = left_column;
    cur().right = right_column;
    make_high(ed());
}

class editor_colour : public program_test {
  protected:
    void SetUp() override {
        program_test::SetUp();
        init_screen(ed());
    }
};

struct wrap_case {
    int key;
    int back, fore;         // before
    int new_back, new_fore; // after
};

const wrap_case wrap_cases[] = {
    {home, 7, 3, 0, 3},
    {home, 2, 3, 3, 3},
    {end_key, 0, 3, 7, 3},
    {end_key, 5, 3, 4, 3},
    {pgup, 2, 15, 2, 0},
    {pgup, 2, 9, 2, 10},
    {pgdn, 2, 0, 2, 15},
    {pgdn, 2, 9, 2, 8},
    // Backgrounds 8-15 come only from a host byte with its top bit set.
    {home, 8, 1, 0, 1},
    {home, 15, 1, 0, 1},
    {end_key, 8, 1, 7, 1},
    {end_key, 9, 1, 0, 1},
    {end_key, 15, 1, 0, 1},
};

TEST_F(editor_colour, StepsWrapWithinTheirRanges) {
    for (const wrap_case& c : wrap_cases) {
        select(3, 19, 27); // Alert Boxes, Tagged
        cols().alert_back_tag = static_cast<int16_t>(c.back);
        cols().alert_fore_tag = static_cast<int16_t>(c.fore);
        dispatch_key(ed(), c.key);
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.back << "/" << c.fore);
        EXPECT_EQ(cols().alert_back_tag, c.new_back);
        EXPECT_EQ(cols().alert_fore_tag, c.new_fore);
        EXPECT_EQ(text_at(52, 9, 7), "Tagged ");
        EXPECT_EQ(con::at(52, 9).attr, c.new_back * 16 + c.new_fore);
        EXPECT_EQ(con::at(51, 9).ch, 0x10); // the markers stay
        EXPECT_EQ(con::at(59, 9).ch, 0x11);
    }
}

// Cursor position, record byte of the field it names, swatch text redrawn.
struct field_case {
    int row, left, right;
    int record_byte;
    const char* text;
};

const field_case field_cases[] = {
    {1, 1, 9, 0, "Normal "},
    {1, 28, 36, 3, "Tag/Inv"},
    {2, 1, 9, 8, "Normal "},
    {6, 19, 27, 26, "Tagged "},
    {7, 1, 9, 35, "Normal "},
    {7, 10, 18, 33, "Inverse"},
    {7, 19, 27, 34, "HotKey "},
    {7, 28, 36, 32, "Border "},
    {8, 28, 36, 39, "Tag/Inv"},
    {10, 1, 18, 4, " Function Number"},
    // Redrawn with one space between the words.
    {10, 19, 36, 5, " Function Label "},
    {11, 1, 18, 28, " Normal  Colors "},
    {11, 19, 36, 29, " Inverse Colors "},
};

TEST_F(editor_colour, EachPositionChangesItsOwnField) {
    for (const field_case& c : field_cases) {
        uint8_t zero[record_size] = {};
        unpack_record(zero, cols());
        select(c.row, c.left, c.right);
        dispatch_key(ed(), pgup);
        dispatch_key(ed(), home);
        uint8_t record[record_size];
        pack_record(cols(), record);
        SCOPED_TRACE(testing::Message() << "row " << c.row << " left " << c.left);
        for (int b = 0; b < record_size; ++b)
            EXPECT_EQ(record[b], b == c.record_byte ? 0x11 : 0) << "byte " << b;
        std::string text = c.text;
        EXPECT_EQ(text_at(32 + c.left + 1, 6 + c.row, static_cast<int>(text.size())), text);
        EXPECT_EQ(con::at(32 + c.left + 1, 6 + c.row).attr, 0x11);
    }
}

TEST_F(editor_colour, FirstChangeUnchecksTheSchemeBoxLaterOnesLeaveIt) {
    dispatch_key(ed(), 17); // Alt-W: Winter, box checked
    ASSERT_EQ(box(ctl::winter), 14);
    ASSERT_EQ(scheme_checked(), 1);
    ASSERT_EQ(con::at(56, 23).ch, 0xFB);

    dispatch_key(ed(), pgup);
    EXPECT_EQ(box(ctl::winter), 15);
    EXPECT_EQ(scheme_checked(), 0);
    EXPECT_EQ(con::at(56, 23).ch, ' ');
    // Still in the grid, with the change drawn.
    EXPECT_EQ(con::screen().win_left, 33);
    EXPECT_EQ(cols().panel_fore, 0); // Winter's panel foreground 15 wrapped

    // A later change draws nothing but its swatch.
    con::screen().cells[22][55].ch = 'X';
    dispatch_key(ed(), pgup);
    EXPECT_EQ(con::at(56, 23).ch, 'X');
    EXPECT_EQ(cols().panel_fore, 1);
}

TEST_F(editor_colour, KeysOnControlsChangeNothing) {
    dispatch_key(ed(), 18); // Alt-E: Default #1 checked
    uint8_t before[record_size];
    pack_record(cols(), before);
    std::string screen_before;
    for (int y = 1; y <= 25; ++y)
        screen_before += text_at(1, y, 80);

    dispatch_key(ed(), 9);             // Tab to OK
    for (int move : {0, 77, 77, 80}) { // OK, then Cancel, Default #1, Default #2
        if (move) dispatch_key(ed(), move);
        for (int k : {home, end_key, pgup, pgdn})
            dispatch_key(ed(), k);
    }
    uint8_t after[record_size];
    pack_record(cols(), after);
    EXPECT_EQ(std::memcmp(before, after, record_size), 0);
    EXPECT_EQ(scheme_checked(), 1);
    EXPECT_EQ(box(ctl::def1), 14);
    EXPECT_EQ(con::at(28, 22).ch, 0xFB);
}

} // namespace
