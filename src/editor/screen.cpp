// The main editor screen, drawn whole from the colour variables: the frame
// with the title, the editor box with a swatch for every colour field, the
// buttons, the checkboxes and the hint line.
//
// Every row is written from column 1 to its end in one pass, so that rows 1-24
// end in "\r\n" and row 25, written without a line break, never scrolls.
#include <cstring>
#include <string>

#include "colour/colour.h"
#include "console/console.h"
#include "editor/editor.h"
#include "help/help.h"
#include "host/host.h"

namespace {

constexpr int black = 0, blue = 1, cyan = 3, red = 4, light_grey = 7, light_red = 12, white = 15;

// The rows of the editor box, by cursor row (screen row 6 + row).
struct grid_row {
    const char* label;  // black, right-aligned so that the colon stands in column 31
    const char* marked; // version 4: printed in red after the label (the items of 3.x only)
    const char* plain;  // version 3: printed in black instead of `marked`
    const char* const* texts;
    int fields; // 4 (7-column swatches), 2 (16-column swatches) or 0 (the empty row)
};

const char* const four_texts[] = {"Normal ", "Inverse", "Tagged ", "Tag/Inv"};
const char* const pulldown_texts[] = {"Normal ", "Inverse", "HotKey ", "Border "};
const char* const funct_texts[] = {" Function Number", " Function  Label"};
const char* const menu_texts[] = {" Normal  Colors ", " Inverse Colors "};

const grid_row grid_rows[11] = {
    {"Panels, ", "*Edit", "Edit", four_texts, 4},
    {"Dialog Boxes", nullptr, nullptr, four_texts, 4},
    {"Alert Boxes", nullptr, nullptr, four_texts, 4},
    {"Help Box", nullptr, nullptr, four_texts, 4},
    {"", "*User Menu Edit Help", " User Menu Edit Help", four_texts, 4},
    {"User Menu, History", nullptr, nullptr, four_texts, 4},
    {"Pull Down Menus", nullptr, nullptr, pulldown_texts, 4},
    {"QMD, FF, Config", nullptr, nullptr, four_texts, 4},
    {nullptr, nullptr, nullptr, nullptr, 0},
    {"Function Key Bar", nullptr, nullptr, funct_texts, 2},
    {"Menu Bar", nullptr, nullptr, menu_texts, 2},
};

// The lower area, rows 21-24, in column order within each row. A piece is
// printed as `text`, `hot` in `hot_fore`, then `rest`, all on `back`.
struct piece {
    int row, column;
    const char* text;
    const char* hot;
    const char* rest;
    int fore, back, hot_fore;
    bool four_only; // Color2 exists on a version-4 host only
};

const piece lower_area[] = {
    {21, 67, "[ ] ", "B", "&W", white, blue, light_red, false},
    {22, 5, "   ", "O", "k   ", black, light_grey, red, false},
    {22, 13, "\xDC", "", "", black, blue, black, false},
    {22, 16, " ", "C", "ancel ", black, light_grey, red, false},
    {22, 24, "\xDC", "", "", black, blue, black, false},
    {22, 27, "[ ] D", "e", "fault #1", white, blue, light_red, false},
    {22, 43, "[ ] ", "S", "pring", white, blue, light_red, false},
    {22, 55, "[ ] Su", "m", "mer", white, blue, light_red, false},
    {22, 67, "[ ] ", "L", "aptop", white, blue, light_red, false},
    {23, 6, "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF", "", "", black, blue, black, false},
    {23, 17, "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF", "", "", black, blue, black, false},
    {23, 27, "[ ] Def", "a", "ult #2", white, blue, light_red, false},
    {23, 43, "[ ] ", "F", "all", white, blue, light_red, false},
    {23, 55, "[ ] ", "W", "inter", white, blue, light_red, false},
    {23, 67, "[ ] Color", "1", "", white, blue, light_red, false},
    {24, 5, "Press ", "", "", white, blue, white, false},
    {24, 11, "\xDE", "", "", light_grey, blue, light_grey, false},
    {24, 12, "F1", "", "", black, light_grey, black, false},
    {24, 14, "\xDD", "", "", light_grey, blue, light_grey, false},
    {24, 15, " for help, ", "", "", white, blue, white, false},
    {24, 26, "\xDE", "", "", light_grey, blue, light_grey, false},
    {24, 27, "F2", "", "", black, light_grey, black, false},
    {24, 29, "\xDD", "", "", light_grey, blue, light_grey, false},
    {24, 30, " to preview.", "", "", white, blue, white, false},
    {24, 67, "[ ] Color", "2", "", white, blue, light_red, true},
};

int column = 1; // the next column of the row being written

void put(const std::string& text, int fore, int back) {
    con::textcolor(fore);
    con::textbackground(back);
    con::cputs(text.c_str());
    column += static_cast<int>(text.size());
}

// Frame blanks (white on blue) up to `at`, then the text.
void put_at(int at, const std::string& text, int fore, int back) {
    if (at > column) put(std::string(static_cast<size_t>(at - column), ' '), white, blue);
    put(text, fore, back);
}

void begin_row() {
    column = 1;
    put_at(2, "\xBA", white, blue);
}

// Blanks up to the right frame, the frame in column 79 and the line break.
void end_row() {
    put_at(79, "\xBA", white, blue);
    con::cputs("\r\n");
}

std::string repeat(int count, char ch) {
    return std::string(static_cast<size_t>(count), ch);
}

void frame_line(const char* first, const char* last) {
    column = 1;
    put_at(2, first + repeat(76, '\xCD') + last, white, blue);
}

const colour_item& item_of_field(int index) {
    for (const colour_item& item : colour_items)
        if (item.field_index == index) return item;
    return colour_items[0];
}

void label(const grid_row& row) {
    const char* marked = row.marked ? (version == 4 ? row.marked : row.plain) : "";
    int width = static_cast<int>(std::strlen(row.label) + std::strlen(marked));
    put(repeat(21 - width, ' ') + row.label, black, light_grey);
    if (*marked) put(marked, version == 4 ? red : black, light_grey);
    put(":  ", black, light_grey);
}

void swatches(int cursor_row, const grid_row& row) {
    int step = row.fields == 4 ? 9 : 18;
    for (int k = 0; k < row.fields; ++k) {
        if (k > 0) put("  ", black, light_grey);
        const colour_item& item = item_of_field(field_index(cursor_row, 1 + step * k));
        put(row.texts[k], *item.fore, *item.back);
    }
}

void shadow() {
    put_at(73, "\xDB\xDB", black, blue);
}

void box_rows() {
    begin_row();
    put_at(9, "\xC9" + repeat(23, '\xCD') + " QM Color Editor " + repeat(22, '\xCD') + "\xBB",
           black, cyan);
    end_row();

    const std::string empty_row = "\xBA" + repeat(62, ' ') + "\xBA";
    for (int cursor_row = 0; cursor_row <= 11; ++cursor_row) {
        begin_row();
        const grid_row* row = cursor_row > 0 ? &grid_rows[cursor_row - 1] : nullptr;
        if (!row || row->fields == 0) {
            put_at(9, empty_row, black, light_grey);
        } else {
            put_at(9, "\xBA", black, light_grey);
            label(*row);
            swatches(cursor_row, *row);
            put("    \xBA", black, light_grey);
        }
        shadow();
        end_row();
    }

    begin_row();
    put_at(9, "\xBA ", black, light_grey);
    if (version == 4)
        put("*QM, version 3.x only", red, light_grey);
    else
        put(repeat(21, ' '), black, light_grey);
    put(repeat(40, ' ') + "\xBA", black, light_grey);
    shadow();
    end_row();

    begin_row();
    put_at(9, "\xC8" + repeat(62, '\xCD') + "\xBC", black, light_grey);
    shadow();
    end_row();

    begin_row();
    put_at(11, repeat(64, ' '), black, black);
    end_row();
}

void lower_rows() {
    for (int row = 21; row <= 24; ++row) {
        begin_row();
        for (const piece& p : lower_area) {
            if (p.row != row || (p.four_only && version != 4)) continue;
            put_at(p.column, p.text, p.fore, p.back);
            if (*p.hot) put(p.hot, p.hot_fore, p.back);
            if (*p.rest) put(p.rest, p.fore, p.back);
        }
        end_row();
    }
}

} // namespace

int field_index(int row, int column) {
    int k = (column - 1) / 9;
    if (row <= 8) return 4 * (row - 1) + k;
    // Function Key Bar 32 and 33, Menu Bar 34 and 35.
    return 32 + 2 * (row - 10) + (k > 0 ? 1 : 0);
}

const char* swatch_text(int row, int column) {
    const grid_row& r = grid_rows[row - 1];
    int k = (column - 1) / (r.fields == 4 ? 9 : 18);
    // Redrawn with one space between the words, where the first drawing has two.
    if (row == 10 && k == 1) return " Function Label ";
    return r.texts[k];
}

void init_screen() {
    con::window(1, 1, 80, 25);
    con::clrscr();
    con::textbackground(blue);
    con::textcolor(white);
    con::clrscr();

    frame_line("\xC9", "\xBB");
    con::cputs("\r\n");
    begin_row();
    put(std::string("    DOVARIZ  Version ") + qmeversion + "  -  The DOVARIZ project", white,
        blue);
    end_row();
    frame_line("\xCC", "\xB9");
    con::cputs("\r\n");
    begin_row();
    end_row();

    box_rows();
    lower_rows();
    frame_line("\xC8", "\xBC"); // no line break: the screen must not scroll

    con::window(33, 7, 69, 17);
    con::textbackground(light_grey);
    con::textcolor(black);
    con::gotoxy(1, 1);
    con::cputs("\x10");
    con::gotoxy(9, 1);
    con::cputs("\x11");

    right = 9;
    left = 1;
    horiz = 1;
    skip = 1;
    clrs();
    skip = 0;
}
