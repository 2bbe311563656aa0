// The main editor screen, drawn whole from the colour variables: the frame
// with the title, the editor box with a swatch for every colour field, the
// buttons, the checkboxes and the hint line.
//
// Every row is written from column 1 to its end in one pass, so that rows 1-24
// end in "\r\n" and row 25, written without a line break, never scrolls.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "console/console.h"
#include "console/vga.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/windows.h"
#include "help/help.h"

using namespace vga;

namespace {

// The hint line below the controls. A piece is printed as `text` in `fore`
// on `back`.
struct piece {
    int row, column;
    std::string text;
    int fore, back;
};

const piece hint_line[] = {
    {24, 5, "Press ", white, blue},        {24, 11, "\xDE", light_grey, blue},
    {24, 12, "F1", black, light_grey},     {24, 14, "\xDD", light_grey, blue},
    {24, 15, " for help, ", white, blue},  {24, 26, "\xDE", light_grey, blue},
    {24, 27, "F2", black, light_grey},     {24, 29, "\xDD", light_grey, blue},
    {24, 30, " to preview.", white, blue},
};

// Writes the screen row by row, each from column 1, and knows the next column
// of the row being written.
struct row_writer {
    int next_column = 1;

    void put(const std::string& text, int fore, int back) {
        con::textcolor(fore);
        con::textbackground(back);
        con::cputs(text.c_str());
        next_column += static_cast<int>(text.size());
    }

    // Frame blanks (white on blue) up to `at`, then the text.
    void put_at(int at, const std::string& text, int fore, int back) {
        if (at > next_column)
            put(std::string(static_cast<size_t>(at - next_column), ' '), white, blue);
        put(text, fore, back);
    }

    void begin_row() {
        next_column = 1;
        put_at(2, "\xBA", white, blue);
    }

    // Blanks up to the right frame, the frame in column 79 and the line break.
    void end_row() {
        put_at(79, "\xBA", white, blue);
        con::cputs("\r\n");
    }

    void frame_line(const char* first, const char* last);
};

std::string repeat(int count, char ch) {
    return std::string(static_cast<size_t>(count), ch);
}

void row_writer::frame_line(const char* first, const char* last) {
    next_column = 1;
    put_at(2, first + repeat(76, '\xCD') + last, white, blue);
}

// The row label, right-aligned so that the colon stands in column 31; its
// part from "*" on is red on a version-4 host and shown without the "*" on a
// version-3 host.
void label(row_writer& w, const char* row_label, int version) {
    std::string plain = row_label, marked;
    if (size_t star = plain.find('*'); star != std::string::npos) {
        marked = plain.substr(version == 4 ? star : star + 1);
        plain.erase(star);
    }
    int width = static_cast<int>(plain.size() + marked.size());
    w.put(repeat(21 - width, ' ') + plain, black, light_grey);
    if (!marked.empty()) w.put(marked, version == 4 ? red : black, light_grey);
    w.put(":  ", black, light_grey);
}

void swatches(row_writer& w, const colours& now, const field* fields, int count) {
    for (int k = 0; k < count; ++k) {
        if (k > 0) w.put("  ", black, light_grey);
        const colour_item& item = *fields[k].item;
        w.put(item.swatch, now.*item.fore, now.*item.back);
    }
}

void shadow(row_writer& w) {
    w.put_at(73, "\xDB\xDB", black, blue);
}

void box_rows(row_writer& w, const colours& now, int version) {
    w.begin_row();
    w.put_at(9, "\xC9" + repeat(23, '\xCD') + " QM Color Editor " + repeat(22, '\xCD') + "\xBB",
             black, cyan);
    w.end_row();

    const std::string empty_row = "\xBA" + repeat(62, ' ') + "\xBA";
    for (int cursor_row = 0; cursor_row <= 11; ++cursor_row) {
        w.begin_row();
        const field* fields = nullptr;
        int count = fields_on_row(cursor_row, &fields);
        if (count == 0) {
            w.put_at(9, empty_row, black, light_grey);
        } else {
            w.put_at(9, "\xBA", black, light_grey);
            label(w, fields[0].item->row_label, version);
            swatches(w, now, fields, count);
            w.put("    \xBA", black, light_grey);
        }
        shadow(w);
        w.end_row();
    }

    w.begin_row();
    w.put_at(9, "\xBA ", black, light_grey);
    if (version == 4)
        w.put("*QM, version 3.x only", red, light_grey);
    else
        w.put(repeat(21, ' '), black, light_grey);
    w.put(repeat(40, ' ') + "\xBA", black, light_grey);
    shadow(w);
    w.end_row();

    w.begin_row();
    w.put_at(9, "\xC8" + repeat(62, '\xCD') + "\xBC", black, light_grey);
    shadow(w);
    w.end_row();

    w.begin_row();
    w.put_at(11, repeat(64, ' '), black, black);
    w.end_row();
}

// A piece at an absolute column of the row being written.
struct row_piece {
    int column;
    const control* c; // nullptr: a piece of decoration
    const piece* p;
};

// What the lower area shows besides its controls: each button's shadow, a
// lower half block after it and upper half blocks under it, then the hint line.
std::vector<piece> lower_decor() {
    std::vector<piece> pieces;
    for (const control& c : controls) {
        if (c.kind != control_kind::button) continue;
        const int first = control_column(c), row = control_screen_row(c);
        const int width = control_width(c);
        pieces.push_back({row, first + width, "\xDC", black, blue});
        pieces.push_back({row + 1, first + 1, repeat(width, '\xDF'), black, blue});
    }
    pieces.insert(pieces.end(), std::begin(hint_line), std::end(hint_line));
    return pieces;
}

// The first drawing of a control: a button with its hot letter in red, a
// checkbox unchecked with its label in white, both without trailing blanks.
void first_drawing(row_writer& w, const control& c) {
    if (c.kind == control_kind::button) {
        w.put_at(control_column(c), " " + std::string(c.before), black, light_grey);
        w.put(c.hot, red, light_grey);
        w.put(std::string(c.after) + " ", black, light_grey);
        return;
    }
    std::string hot = c.hot, after = trimmed_after(c);
    if (after.empty()) hot.erase(hot.find_last_not_of(' ') + 1);
    w.put_at(control_column(c) + 1, "[ ] " + std::string(c.before), white, blue);
    w.put(hot, light_red, blue);
    if (!after.empty()) w.put(after, white, blue);
}

void lower_rows(row_writer& w, int version) {
    const std::vector<piece> decor = lower_decor();
    for (int row = control_rect.top; row < control_rect.bottom; ++row) {
        std::vector<row_piece> pieces;
        for (const control& c : controls)
            if (control_screen_row(c) == row && shown(c, version))
                pieces.push_back({control_column(c), &c, nullptr});
        for (const piece& p : decor)
            if (p.row == row) pieces.push_back({p.column, nullptr, &p});
        std::stable_sort(pieces.begin(), pieces.end(), [](const row_piece& a, const row_piece& b) {
            return a.column < b.column;
        });
        w.begin_row();
        for (const row_piece& p : pieces) {
            if (p.c)
                first_drawing(w, *p.c);
            else
                w.put_at(p.p->column, p.p->text, p.p->fore, p.p->back);
        }
        w.end_row();
    }
}

} // namespace

int field_index(int row, int column) {
    const field* f = field_at_cursor(row, column);
    return f ? f->item->field_index : 0;
}

const char* swatch_text(int row, int column) {
    const field* f = field_at_cursor(row, column);
    if (!f) return "";
    // Redrawn with one space between the words, where the first drawing has two.
    if (f->item->field_index == 33) return " Function Label ";
    return f->item->swatch;
}

void init_screen(editor& ed) {
    screen_window();
    con::clrscr();
    con::textbackground(blue);
    con::textcolor(white);
    con::clrscr();

    row_writer w;
    w.frame_line("\xC9", "\xBB");
    con::cputs("\r\n");
    w.begin_row();
    w.put(std::string("    DOVARIZ  Version ") + qmeversion + "  -  The DOVARIZ project", white,
          blue);
    w.end_row();
    w.frame_line("\xCC", "\xB9");
    con::cputs("\r\n");
    w.begin_row();
    w.end_row();

    box_rows(w, ed.now, ed.s.version);
    lower_rows(w, ed.s.version);
    w.frame_line("\xC8", "\xBC"); // no line break: the screen must not scroll

    grid_window();
    const field* first = nullptr;
    fields_on_row(1, &first);
    ed.at().row = first->row;
    ed.at().left = first->left;
    ed.at().right = first->right;
    make_high(ed);
    region_refresh(ed);
}
