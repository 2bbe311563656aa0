#include "console/frame_writer.h"

#include <utility>

#include "console/cp437.h"
#include "console/palette.h"

namespace con {
namespace {

constexpr int default_colour = -2;

// "ESC [ parameters m" of select-graphic-rendition, or false.
bool sgr_parameters(const std::string& sequence, std::string& parameters) {
    if (sequence.size() < 3 || sequence.compare(0, 2, "\033[") != 0 || sequence.back() != 'm')
        return false;
    parameters = sequence.substr(2, sequence.size() - 3);
    for (char c : parameters)
        if (!((c >= '0' && c <= '9') || c == ';')) return false;
    return !parameters.empty();
}

// Several renditions as one sequence where they all have the plain form.
std::string merged(const std::vector<std::string>& parts) {
    std::string joined, one;
    for (const std::string& part : parts) {
        if (!sgr_parameters(part, one)) {
            std::string all;
            for (const std::string& p : parts)
                all += p;
            return all;
        }
        joined += (joined.empty() ? "" : ";") + one;
    }
    return joined.empty() ? "" : "\033[" + joined + "m";
}

} // namespace

frame_writer::frame_writer(terminal_strings strings) : s_(std::move(strings)) {}

void frame_writer::restart(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    fresh_ = true;
}

frame_writer::pen frame_writer::pen_of(const cell& c) const {
    terminal_colour tc = terminal_colours(c.attr & 15, (c.attr >> 4) & 7, s_.colours);
    return {tc.fg, tc.bg, tc.bold, tc.reverse, (c.attr & 0x80) != 0};
}

frame_writer::pen frame_writer::margin_pen() const {
    terminal_colour tc = terminal_colours(7, 0, s_.colours);
    return {tc.fg, tc.bg, false, false, false};
}

std::string frame_writer::glyph(uint8_t ch) const {
    return s_.utf8 ? cp437_to_utf8(ch) : std::string(1, cp437_to_ascii(ch));
}

void frame_writer::reset_pen() {
    out_ += s_.reset;
    const int colour = s_.colours >= 8 ? default_colour : -1;
    pen_ = {colour, colour, false, false, false};
    pen_known_ = true;
}

void frame_writer::set_pen(const pen& p) {
    if (pen_known_ && pen_ == p) return;
    const bool turns_off =
        (pen_.bold && !p.bold) || (pen_.reverse && !p.reverse) || (pen_.blink && !p.blink);
    if (!pen_known_ || turns_off) reset_pen(); // attributes go off only all at once
    std::vector<std::string> parts;
    if (p.bold && !pen_.bold) parts.push_back(s_.bold);
    if (p.reverse && !pen_.reverse) parts.push_back(s_.reverse);
    if (p.blink && !pen_.blink) parts.push_back(s_.blink);
    if (p.fg >= 0 && p.fg != pen_.fg && s_.foreground) parts.push_back(s_.foreground(p.fg));
    if (p.bg >= 0 && p.bg != pen_.bg && s_.background) parts.push_back(s_.background(p.bg));
    out_ += merged(parts);
    pen_ = p;
}

bool frame_writer::is_bottom_right(int x, int y) const {
    return x == cols_ - 1 && y == rows_ - 1;
}

void frame_writer::advance(int x, int n) {
    cursor_x_ = x + n;
    // At the last column the terminal waits to wrap, or has wrapped: from
    // there only an absolute move is sure.
    if (cursor_x_ >= cols_) cursor_known_ = false;
}

// The cheapest way there: nothing, one of the terminal's moves, or writing
// again the unchanged cells in between when they are in the current pen.
void frame_writer::move_cursor(int x, int y, const model& m, int origin_x, int origin_y) {
    if (cursor_known_ && cursor_x_ == x && cursor_y_ == y) return;
    std::string best = s_.move_to ? s_.move_to(y, x) : "";
    auto consider = [&](std::string way) {
        if (way.size() < best.size()) best = std::move(way);
    };
    if (cursor_known_ && cursor_y_ == y) {
        if (s_.to_column) consider(s_.to_column(x));
        if (x > cursor_x_ && s_.right) consider(s_.right(x - cursor_x_));
        if (x > cursor_x_ && y >= origin_y && y < origin_y + screen_rows && cursor_x_ >= origin_x &&
            x <= origin_x + screen_cols) {
            std::string again;
            bool can = true;
            for (int cx = cursor_x_; cx < x && can; ++cx) {
                const cell& c = m.cells[y - origin_y][cx - origin_x];
                const cell& was =
                    shown_[static_cast<size_t>((y - origin_y) * screen_cols + (cx - origin_x))];
                can = c.ch == was.ch && c.attr == was.attr && pen_of(c) == pen_;
                again += glyph(c.ch);
            }
            if (can) consider(again);
        }
    } else if (cursor_known_) {
        if (cursor_x_ == x && s_.to_row) consider(s_.to_row(y));
        if (x == 0 && y == cursor_y_ + 1) consider("\r\n");
    }
    out_ += best;
    cursor_x_ = x;
    cursor_y_ = y;
    cursor_known_ = true;
}

// n equal cells from terminal column x of the cursor's row.
void frame_writer::write_run(const cell& c, int n, int x) {
    if (is_bottom_right(x + n - 1, cursor_y_) && s_.auto_margin && !s_.wrap_waits)
        --n; // writing there would scroll this terminal
    if (n <= 0) return;
    const std::string g = glyph(c.ch);
    for (int i = 0; i < n; ++i)
        out_ += g;
    advance(x, n);
}

// Where erasing fills in the current background, the clear paints the
// margins too.
void frame_writer::clear_all() {
    reset_pen();
    if (s_.erase_in_colour) set_pen(margin_pen());
    out_ += s_.clear_all_cells;
    cursor_x_ = cursor_y_ = 0;
    cursor_known_ = true;
}

// The terminal around the model, blank in black, where a clear leaves it in
// the terminal's own background.
void frame_writer::draw_margins(int origin_x, int origin_y) {
    const cell blank{' ', 0x07};
    for (int y = 0; y < rows_; ++y) {
        const bool beside = y >= origin_y && y < origin_y + screen_rows;
        const std::pair<int, int> spans[2] = {beside ? std::pair{0, origin_x} : std::pair{0, cols_},
                                              beside ? std::pair{origin_x + screen_cols, cols_}
                                                     : std::pair{0, 0}};
        for (auto [from, to] : spans) {
            if (to <= from) continue;
            if (s_.move_to) out_ += s_.move_to(y, from);
            cursor_x_ = from;
            cursor_y_ = y;
            cursor_known_ = true;
            set_pen(margin_pen());
            write_run(blank, to - from, from);
        }
    }
}

std::string frame_writer::frame(const model& m, int origin_x, int origin_y) {
    out_.clear();
    const bool redraw = fresh_ || origin_x != shown_x_ || origin_y != shown_y_;
    if (redraw) {
        clear_all();
        if (!s_.erase_in_colour) draw_margins(origin_x, origin_y);
        shown_.assign(static_cast<size_t>(screen_cols * screen_rows), cell{});
        shown_x_ = origin_x;
        shown_y_ = origin_y;
        fresh_ = false;
    }
    for (int y = 0; y < screen_rows; ++y) {
        int x = 0;
        cell* shown_row = &shown_[static_cast<size_t>(y * screen_cols)];
        auto changed = [&](int at) {
            const cell& c = m.cells[y][at];
            return redraw || c.ch != shown_row[at].ch || c.attr != shown_row[at].attr;
        };
        while (x < screen_cols) {
            if (!changed(x)) {
                ++x;
                continue;
            }
            const cell& c = m.cells[y][x];
            int n = 1;
            while (x + n < screen_cols && changed(x + n) && m.cells[y][x + n].ch == c.ch &&
                   m.cells[y][x + n].attr == c.attr)
                ++n;
            move_cursor(origin_x + x, origin_y + y, m, origin_x, origin_y);
            set_pen(pen_of(c));
            write_run(c, n, origin_x + x);
            for (int i = 0; i < n; ++i)
                shown_row[x + i] = c;
            x += n;
        }
    }
    int cx = m.win_left + m.cur_x - 1, cy = m.win_top + m.cur_y - 1;
    cx = cx < 1 ? 1 : cx > screen_cols ? screen_cols : cx;
    cy = cy < 1 ? 1 : cy > screen_rows ? screen_rows : cy;
    move_cursor(origin_x + cx - 1, origin_y + cy - 1, m, origin_x, origin_y);
    return std::move(out_);
}

std::string frame_writer::notice(int row, int column, const std::string& text) {
    out_.clear();
    clear_all();
    if (s_.move_to) out_ += s_.move_to(row, column);
    out_ += text;
    cursor_known_ = false;
    fresh_ = true;
    return std::move(out_);
}

} // namespace con
