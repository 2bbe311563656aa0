// Moving the selection: from every field and control, each arrow and Tab,
// checked in the cursor variables, in the current window and on the screen
// (exactly one selection drawn, at the place reached).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "host/host.h"
#include "support/program.h"

namespace {

struct place {
    int row, left, right; // right only for fields
    int color_set;        // region column only
    int control;          // controls only: its id; -1 for a field
};

// Fields: row number and letter a-d (rows 10 and 11 have a and b).
place field(int row, char letter) {
    int k = letter - 'a';
    int step = row <= 8 ? 9 : 18;
    return {row, 1 + step * k, step * (k + 1), 0, -1};
}

const std::map<std::string, place>& controls() {
    static const std::map<std::string, place> table = {
        {"OK", {12, 1, 0, 0, ctl::ok}},          {"Cancel", {12, 13, 0, 0, ctl::cancel}},
        {"Def1", {12, 26, 0, 0, ctl::def1}},     {"Spring", {12, 43, 0, 0, ctl::spring}},
        {"Summer", {12, 56, 0, 0, ctl::summer}}, {"B&W", {12, 64, 0, 1, ctl::bandw}},
        {"Laptop", {12, 64, 0, 2, ctl::lcd}},    {"Def2", {13, 26, 0, 0, ctl::def2}},
        {"Fall", {13, 43, 0, 0, ctl::fall}},     {"Winter", {13, 56, 0, 0, ctl::winter}},
        {"Color1", {13, 64, 0, 3, ctl::color1}}, {"Color2", {13, 64, 0, 4, ctl::color2}},
    };
    return table;
}

place named(const std::string& name) {
    auto c = controls().find(name);
    if (c != controls().end()) return c->second;
    return field(std::stoi(name), name.back());
}

// Puts the selection on a field or control as the editor would have drawn it.
void go_to(const std::string& name) {
    init_screen(ed());
    cur().hold_left = 1, cur().hold_right = 9, cur().hold_row = 1; // Tab never pressed yet
    place p = named(name);
    remove_high(ed());
    if (p.control < 0) {
        cur().row = p.row;
        cur().left = p.left;
        cur().right = p.right;
        make_high(ed());
        return;
    }
    con::window(3, 21, 80, 25);
    cur().row = p.row;
    cur().left = p.left;
    cur().color_set = p.color_set ? p.color_set : cur().color_set;
    draw_control(ed(), p.control, true);
}

// What the screen shows as selected: a field by its markers, a button by its
// markers, a checkbox by its black highlight bar; "" unless exactly one.
std::string drawn_selection() {
    std::string found;
    int count = 0;
    for (int row = 7; row <= 17; ++row)
        for (int col = 33; col <= 69; ++col) {
            if (con::at(col, row).ch != 0x10) continue;
            ++count;
            int r = row - 6, c = col - 32;
            int step = r <= 8 ? 9 : 18;
            found = std::to_string(r) + static_cast<char>('a' + (c - 1) / step);
        }
    struct bar {
        int col, row, length;
        const char* name;
    };
    static const bar bars[] = {{26, 22, 16, "Def1"},   {42, 22, 12, "Spring"},
                               {54, 22, 12, "Summer"}, {66, 21, 9, "B&W"},
                               {66, 22, 12, "Laptop"}, {26, 23, 16, "Def2"},
                               {42, 23, 12, "Fall"},   {54, 23, 12, "Winter"},
                               {66, 23, 12, "Color1"}, {66, 24, 12, "Color2"}};
    int black_cells = 0, bar_cells = 0;
    for (int row = 21; row <= 24; ++row)
        for (int col = 3; col <= 79; ++col) {
            if (con::at(col, row).ch == 0x10) {
                ++count;
                found = col == 5 && row == 22 ? "OK" : col == 16 && row == 22 ? "Cancel" : "?";
            }
            if ((con::at(col, row).attr >> 4) == 0) ++black_cells;
        }
    for (const bar& b : bars) {
        bool lit = true;
        for (int i = 0; i < b.length; ++i)
            lit = lit && (con::at(b.col + i, b.row).attr >> 4) == 0;
        if (!lit) continue;
        ++count;
        bar_cells += b.length;
        found = b.name;
    }
    if (black_cells != bar_cells) return "stray highlight";
    return count == 1 ? found : "";
}

bool grid_window_current() {
    const con::model& m = con::screen();
    return m.win_left == 33 && m.win_top == 7 && m.win_right == 69 && m.win_bottom == 17;
}
bool control_window_current() {
    const con::model& m = con::screen();
    return m.win_left == 3 && m.win_top == 21 && m.win_right == 80 && m.win_bottom == 25;
}

// From, then where Left, Right, Up, Down and Tab lead ("-": nowhere). Tab
// from a control goes back to the field Tab last left, here the first field.
struct moves {
    const char* from;
    const char* to[5];
};

const moves move_table[] = {
    {"1a", {"-", "1b", "-", "2a", "OK"}},
    {"1b", {"1a", "1c", "-", "2b", "OK"}},
    {"1c", {"1b", "1d", "-", "2c", "OK"}},
    {"1d", {"1c", "-", "-", "2d", "OK"}},
    {"2a", {"-", "2b", "1a", "3a", "OK"}},
    {"2d", {"2c", "-", "1d", "3d", "OK"}},
    {"3b", {"3a", "3c", "2b", "4b", "OK"}},
    {"4c", {"4b", "4d", "3c", "5c", "OK"}},
    {"5a", {"-", "5b", "4a", "6a", "OK"}},
    {"6d", {"6c", "-", "5d", "7d", "OK"}},
    {"7a", {"-", "7b", "6a", "8a", "OK"}},
    {"7b", {"7a", "7c", "6b", "8b", "OK"}},
    {"7c", {"7b", "7d", "6c", "8c", "OK"}},
    {"7d", {"7c", "-", "6d", "8d", "OK"}},
    // QMD/FF/Config down to the Function Key Bar: Normal and Inverse to
    // Function Number, Tagged and Tag/Inv to Function Label.
    {"8a", {"-", "8b", "7a", "10a", "OK"}},
    {"8b", {"8a", "8c", "7b", "10a", "OK"}},
    {"8c", {"8b", "8d", "7c", "10b", "OK"}},
    {"8d", {"8c", "-", "7d", "10b", "OK"}},
    // Up from the Function Key Bar: Function Label leads to Tagged.
    {"10a", {"-", "10b", "8a", "11a", "OK"}},
    {"10b", {"10a", "-", "8c", "11b", "OK"}},
    {"11a", {"-", "11b", "10a", "OK", "OK"}},
    {"11b", {"11a", "-", "10b", "Summer", "OK"}},
    {"OK", {"-", "Cancel", "11a", "-", "1a"}},
    {"Cancel", {"OK", "Def1", "11a", "-", "1a"}},
    {"Def1", {"Cancel", "Spring", "11a", "Def2", "1a"}},
    {"Spring", {"Def1", "Summer", "11b", "Fall", "1a"}},
    {"Summer", {"Spring", "Laptop", "11b", "Winter", "1a"}},
    {"B&W", {"Summer", "-", "11b", "Laptop", "1a"}},
    {"Laptop", {"Summer", "-", "B&W", "Color1", "1a"}},
    {"Def2", {"Cancel", "Fall", "Def1", "-", "1a"}},
    {"Fall", {"Def2", "Winter", "Spring", "-", "1a"}},
    {"Winter", {"Fall", "Color1", "Summer", "-", "1a"}},
    {"Color1", {"Winter", "-", "Laptop", "Color2", "1a"}},
    {"Color2", {"Winter", "-", "Color1", "-", "1a"}},
};

const int key_bytes[5] = {75, 77, 72, 80, 9};
const char* const key_names[5] = {"Left", "Right", "Up", "Down", "Tab"};

void expect_at(const std::string& name, const std::string& context) {
    place p = named(name);
    SCOPED_TRACE(context + " -> " + name);
    EXPECT_EQ(cur().row, p.row);
    EXPECT_EQ(cur().left, p.left);
    if (p.control < 0) {
        EXPECT_EQ(cur().right, p.right);
        EXPECT_TRUE(grid_window_current());
    } else {
        EXPECT_TRUE(control_window_current());
        if (p.color_set) {
            EXPECT_EQ(cur().color_set, p.color_set);
        }
    }
    EXPECT_EQ(drawn_selection(), name);
}

class editor_navigation : public program_test {
  protected:
    void SetUp() override { program_test::SetUp(); }
};

TEST_F(editor_navigation, EveryArrowAndTabFromEveryPlace) {
    for (const moves& m : move_table)
        for (int k = 0; k < 5; ++k) {
            go_to(m.from);
            ASSERT_EQ(drawn_selection(), m.from);
            dispatch_key(ed(), key_bytes[k]);
            std::string to = std::string(m.to[k]) == "-" ? m.from : m.to[k];
            expect_at(to, std::string(m.from) + " " + key_names[k]);
        }
}

TEST_F(editor_navigation, RegularRowsMoveStraight) {
    // The rows not listed one by one above: straight up and down, no wrap.
    for (int row = 2; row <= 6; ++row)
        for (char letter = 'a'; letter <= 'd'; ++letter) {
            std::string from = std::to_string(row) + letter;
            go_to(from);
            dispatch_key(ed(), 72);
            expect_at(std::to_string(row - 1) + letter, from + " Up");
            go_to(from);
            dispatch_key(ed(), 80);
            expect_at(std::to_string(row + 1) + letter, from + " Down");
        }
}

TEST_F(editor_navigation, VersionThreeHasNoColor2ToMoveTo) {
    sess().version = 3;
    go_to("Color1");
    dispatch_key(ed(), 80);
    expect_at("Color1", "v3 Color1 Down");
}

TEST_F(editor_navigation, TabReturnsToTheFieldItLeftAndDownKeepsIt) {
    go_to("7c");
    dispatch_key(ed(), 9);
    expect_at("OK", "7c Tab");
    dispatch_key(ed(), 77);
    dispatch_key(ed(), 77);
    dispatch_key(ed(), 9);
    expect_at("7c", "Def1 Tab");

    // Entering the lower area with Down leaves the saved field alone.
    for (int i = 0; i < 4; ++i)
        dispatch_key(ed(), 80);
    expect_at("Summer", "7c Down Down Down Down");
    dispatch_key(ed(), 9);
    expect_at("7c", "Summer Tab");
}

TEST_F(editor_navigation, KeyLoopReadsBytesAndIgnoresOthers) {
    init_screen(ed());
    // Extended Down and Right, then bytes the table does not hold (the 0 of
    // extended keys, 200, letters), then Esc ends the program.
    script_keys({0, 80, 0, 77, 200, 'a', 1, 0});
    EXPECT_EQ(status_of(run_editor_loop), 0);
    ASSERT_TRUE(ed().outcome); // Esc, the key read once the script ran out, ended it
    EXPECT_EQ(ed().outcome->what, editor_outcome::kind::leave);
    EXPECT_EQ(con::screen().cursor_type, 2); // exit gives the cursor back
    EXPECT_EQ(cur().row, 2);
    EXPECT_EQ(cur().left, 10);
}

TEST_F(editor_navigation, CharactersWithScanCodeValuesMove) {
    init_screen(ed());
    for (int byte : {'P', 'P', 'M', 'H', 'K'})
        dispatch_key(ed(), byte);
    expect_at("2a", "P P M H K");
}

} // namespace
