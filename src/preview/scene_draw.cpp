// The scene interpreter: composes each row of a scene and writes it through
// the console as runs of one colour pair.
#include <algorithm>

#include "console/console.h"
#include "console/vga.h"
#include "preview/preview.h"

namespace {

constexpr colour_pair shadow_colours = fixed_pair(vga::black, vga::light_grey);

// An unused cell is not written, so the screen keeps what it shows there. The blank default
// appears where a span covers a cell without text or fill.
struct composed_cell {
    bool used = false;
    char ch = ' ';
    colour_pair colours;
};

void write(int x, int y, const colour_pair& pair, const colours& now, const std::string& text) {
    con::gotoxy(x, y);
    con::textcolor(pair.fore.value(now));
    con::textbackground(pair.back.value(now));
    con::cputs(text.c_str());
}

void draw_row(const scene& s, const scene_row& row, const colours& now) {
    // Indexed by screen column from 1, so element 0 stays unused.
    composed_cell cells[con::screen_cols + 1];
    if (s.left)
        for (int x = s.left; x <= s.right; ++x)
            cells[x] = {true, ' ', s.normal};
    auto on_screen = [](int x) { return x >= 1 && x <= con::screen_cols; };
    for (const scene_text& t : row.texts) {
        const colour_pair pair = t.colours.back.set() ? t.colours : s.normal;
        for (size_t i = 0; i < t.text.size(); ++i)
            if (on_screen(t.x + static_cast<int>(i))) cells[t.x + i] = {true, t.text[i], pair};
    }
    for (const scene_span& span : row.spans)
        for (int x = span.from; x <= span.to; ++x)
            if (on_screen(x)) {
                cells[x].used = true;
                cells[x].colours = span.colours;
            }
    // A run ends at an unused cell or where the pair changes. Row 14 of the dialog box gives
    // three: 17-32, 33-40 and 41-62.
    for (int x = 1; x <= con::screen_cols;) {
        if (!cells[x].used) {
            ++x;
            continue;
        }
        int start = x;
        std::string run;
        // Pairs are compared by where their colours come from, not by value, so two fields holding
        // the same colour still split a run.
        while (x <= con::screen_cols && cells[x].used && cells[x].colours == cells[start].colours)
            run += cells[x++].ch;
        write(start, row.y, cells[start].colours, now, run);
    }
}

} // namespace

// Only the first byte of glyph is used, and n must not be negative.
std::string rep(const char* glyph, int n) {
    return std::string(static_cast<size_t>(n), glyph[0]);
}

void draw_scene(const scene& s, const colours& now) {
    for (const scene_row& row : s.rows) {
        draw_row(s, row, now);
        for (const shadow_text& sh : s.shadow)
            if (sh.y == row.y) write(sh.x, sh.y, shadow_colours, now, sh.text);
    }
    // Shadows on rows the scene does not list, such as row 14 of the alert box, would otherwise
    // not be drawn.
    for (const shadow_text& sh : s.shadow) {
        bool on_a_row = std::any_of(s.rows.begin(), s.rows.end(),
                                    [&](const scene_row& row) { return row.y == sh.y; });
        if (!on_a_row) write(sh.x, sh.y, shadow_colours, now, sh.text);
    }
}
