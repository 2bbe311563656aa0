#include "pictures/drawn_glyphs.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The four arms of a line-drawing character: 0 none, 1 single, 2 double.
struct arms {
    int up, down, left, right;
};

// Codes 0xB3-0xDA in order.
// clang-format off
constexpr arms line_arms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, // B3-B8
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, // B9-BE
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, // BF-C4
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, // C5-CA
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, // CB-D0
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, // D1-D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},                             // D7-DA
};
// clang-format on

class glyph {
  public:
    glyph(int width, int height)
        : w_(width), h_(height),
          bits_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    // Sets columns x0..x1 of rows y0..y1, both inclusive and clipped to the cell.
    void fill(int x0, int x1, int y0, int y1) {
        for (int y = std::max(y0, 0); y <= std::min(y1, h_ - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, w_ - 1); ++x)
                bits_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] =
                    1;
    }
    std::vector<uint8_t> take() { return std::move(bits_); }

  private:
    int w_, h_;
    std::vector<uint8_t> bits_;
};

// Where the strokes lie: a single horizontal line on the middle row, a
// double one a row above and below it; a vertical stroke two pixels wide
// (the pixels of the text mode are tall), single in the middle, double
// either side of it.
struct strokes {
    int mid, above, below;   // rows
    int single, left, right; // first column of each two-pixel stroke
    explicit strokes(const glyph& g)
        : mid(g.h() / 2), above(mid - 1), below(mid + 1), single(g.w() / 2 - 1), left(single - 1),
          right(single + 2) {}
};

// A line-drawing character. A double arm's two lines stop at the near line of
// a double arm at right angles on their side, reach over to the far line of
// one on the other side, and otherwise run on to the middle, so that the
// inner and outer lines of corners, tees and crosses join as they should.
void draw_lines(glyph& g, const arms& a) {
    const strokes s(g);
    // Where a single arm stops: across a crossing to the middle; at the near
    // line of a double line that runs straight through; over both lines of a
    // double line that turns or ends here; at the middle otherwise.
    const bool h_through = a.left == 2 && a.right == 2, v_through = a.up == 2 && a.down == 2;
    const bool h_double = a.left == 2 || a.right == 2, v_double = a.up == 2 || a.down == 2;
    const int bottom_row = a.down == 1 ? s.mid : h_through ? s.above : h_double ? s.below : s.mid;
    const int top_row = a.up == 1 ? s.mid : h_through ? s.below : h_double ? s.above : s.mid;
    const int centre_col = s.single + 1;
    const int last_col = a.right == 1 ? centre_col
                         : v_through  ? s.left + 1
                         : v_double   ? s.right + 1
                                      : centre_col;
    const int first_col = a.left == 1 ? centre_col
                          : v_through ? s.right
                          : v_double  ? s.left
                                      : s.single;
    const int last = g.h() - 1, edge = g.w() - 1;

    // Vertical arms: the rows up to (up) or from (down) where a stroke stops.
    auto vertical = [&](int arm, bool up) {
        if (arm == 1) {
            if (up)
                g.fill(s.single, s.single + 1, 0, bottom_row);
            else
                g.fill(s.single, s.single + 1, top_row, last);
            return;
        }
        if (arm != 2) return;
        const int near_row = up ? s.above : s.below, far_row = up ? s.below : s.above;
        const int opposite = up ? a.down : a.up;
        for (const bool on_left : {true, false}) {
            const int side = on_left ? a.left : a.right, other = on_left ? a.right : a.left;
            const int row = side == 2       ? near_row
                            : opposite == 2 ? s.mid
                            : other == 2    ? far_row
                                            : s.mid;
            const int col = on_left ? s.left : s.right;
            if (up)
                g.fill(col, col + 1, 0, row);
            else
                g.fill(col, col + 1, row, last);
        }
    };
    auto horizontal = [&](int arm, bool to_left) {
        if (arm == 1) {
            if (to_left)
                g.fill(0, last_col, s.mid, s.mid);
            else
                g.fill(first_col, edge, s.mid, s.mid);
            return;
        }
        if (arm != 2) return;
        const int near_from = to_left ? s.left + 1 : s.right,
                  far_from = to_left ? s.right + 1 : s.left;
        const int centre = to_left ? centre_col : s.single;
        const int opposite = to_left ? a.right : a.left;
        for (const bool on_top : {true, false}) {
            const int side = on_top ? a.up : a.down, other = on_top ? a.down : a.up;
            const int col = side == 2       ? near_from
                            : opposite == 2 ? centre_col - (to_left ? 0 : 1)
                            : other == 2    ? far_from
                                            : centre;
            const int row = on_top ? s.above : s.below;
            if (to_left)
                g.fill(0, col, row, row);
            else
                g.fill(col, edge, row, row);
        }
    };
    vertical(a.up, true);
    vertical(a.down, false);
    horizontal(a.left, true);
    horizontal(a.right, false);
}

// Light, medium and dark shade: one pixel in four, every other one, three in four.
void draw_shade(glyph& g, int level) {
    for (int y = 0; y < g.h(); ++y)
        for (int x = 0; x < g.w(); ++x) {
            const bool quarter = x % 4 == (y % 2 ? 0 : 2);
            const bool on = level == 0 ? quarter : level == 1 ? (x + y) % 2 == 0 : !quarter;
            if (on) g.fill(x, x, y, y);
        }
}

// A filled triangle pointing right, left, up or down, centred in the cell.
void draw_triangle(glyph& g, uint8_t code) {
    if (code == 0x10 || code == 0x11) {
        const int half = (g.h() - 4) / 2, centre = 2 + half, span = g.w() - 3;
        if (half < 1) return; // no room in a cell this small
        for (int y = centre - half; y <= centre + half; ++y) {
            const int reach = span * (half - std::abs(y - centre)) / half;
            if (code == 0x10)
                g.fill(1, 1 + reach, y, y);
            else
                g.fill(g.w() - 2 - reach, g.w() - 2, y, y);
        }
        return;
    }
    const int half = (g.w() - 1) / 2, centre = half, top = (g.h() - 2 * half) / 2;
    for (int i = 0; i <= 2 * half; ++i) {
        const int y = code == 0x1E ? top + i : top + 2 * half - i;
        g.fill(centre - i / 2, centre + i / 2, y, y);
    }
}

} // namespace

bool drawn_here(uint8_t code) {
    return code == 0x10 || code == 0x11 || code == 0x1E || code == 0x1F ||
           (code >= 0xB0 && code <= 0xDF);
}

std::vector<uint8_t> drawn_glyph(uint8_t code, int width, int height) {
    glyph g(width, height);
    if (code >= 0xB0 && code <= 0xB2) {
        draw_shade(g, code - 0xB0);
    } else if (code >= 0xB3 && code <= 0xDA) {
        draw_lines(g, line_arms[code - 0xB3]);
    } else if (code == 0xDB) {
        g.fill(0, width - 1, 0, height - 1);
    } else if (code == 0xDC) {
        g.fill(0, width - 1, height / 2, height - 1);
    } else if (code == 0xDD) {
        g.fill(0, width / 2 - 1, 0, height - 1);
    } else if (code == 0xDE) {
        g.fill(width / 2, width - 1, 0, height - 1);
    } else if (code == 0xDF) {
        g.fill(0, width - 1, 0, height / 2 - 1);
    } else if (drawn_here(code)) {
        draw_triangle(g, code);
    }
    return g.take();
}
