#include "console/frame_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/palette.h"

namespace con {
namespace {

constexpr int default_colour = -2;
// How many stretches after the first one not yet written are weighed as the
// next one to write, in a frame of at most `few_stretches`: a key's answer.
// Larger frames go in reading order.
constexpr size_t look_ahead = 8;
constexpr size_t few_stretches = 64;
// The most unchanged cells written again rather than moved over.
constexpr int most_written_again = 8;
// Bytes of unchanged cells that a stretch takes in to join the changed ones
// after them: no move over them is shorter.
constexpr size_t most_rewritten = 3;

// Where model cell (x, y) stands in a row-by-row array of the model's cells.
size_t cell_index(int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(screen_cols) + static_cast<size_t>(x);
}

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

// The pens of the 256 attributes and their colour sequences are made once:
// every frame compares and changes pens cell by cell.
frame_writer::frame_writer(terminal_strings strings) : s_(std::move(strings)) {
    for (int attr = 0; attr < 256; ++attr) {
        terminal_colour tc = terminal_colours(attr & 15, (attr >> 4) & 7, s_.colours);
        const pen p{tc.fg, tc.bg, tc.bold, tc.reverse, (attr & 0x80) != 0};
        pens_[static_cast<size_t>(attr)] = p;
        auto make = [](std::vector<std::string>& codes, int colour, const auto& sequence) {
            if (colour < 0 || !sequence) return;
            if (codes.size() <= static_cast<size_t>(colour))
                codes.resize(static_cast<size_t>(colour) + 1);
            if (codes[static_cast<size_t>(colour)].empty())
                codes[static_cast<size_t>(colour)] = sequence(colour);
        };
        make(foreground_codes_, p.fg, s_.foreground);
        make(background_codes_, p.bg, s_.background);
    }
}

void frame_writer::restart(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    moves_ = cursor_moves(s_, cols, rows);
    fresh_ = true;
}

frame_writer::pen frame_writer::pen_of(uint8_t attr) const {
    return pens_[attr];
}

frame_writer::pen frame_writer::margin_pen() const {
    return pens_[0x07];
}

std::string frame_writer::glyph(uint8_t ch) const {
    return s_.utf8 ? cp437_to_utf8(ch) : std::string(1, cp437_to_ascii(ch));
}

// The same glyph in the same pen, whatever the DOS codes.
bool frame_writer::looks_same(const cell& shown, const cell& wanted) const {
    if (shown.ch == wanted.ch && shown.attr == wanted.attr) return true;
    return pen_of(shown.attr) == pen_of(wanted.attr) && glyph(shown.ch) == glyph(wanted.ch);
}

void frame_writer::reset_pen() {
    out_ += s_.reset;
    const int colour = s_.colours >= 8 ? default_colour : -1;
    pen_ = {colour, colour, false, false, false};
    pen_known_ = true;
}

// Attributes go off only all at once, with the reset; after it, every part
// of the pen is set.
std::string frame_writer::pen_change(const pen& p) const {
    if (pen_known_ && pen_ == p) return "";
    const bool turns_off =
        (pen_.bold && !p.bold) || (pen_.reverse && !p.reverse) || (pen_.blink && !p.blink);
    const bool reset = !pen_known_ || turns_off;
    const int colour = s_.colours >= 8 ? default_colour : -1;
    const pen from = reset ? pen{colour, colour, false, false, false} : pen_;
    std::vector<std::string> parts;
    if (p.bold && !from.bold) parts.push_back(s_.bold);
    if (p.reverse && !from.reverse) parts.push_back(s_.reverse);
    if (p.blink && !from.blink) parts.push_back(s_.blink);
    if (p.fg >= 0 && p.fg != from.fg && s_.foreground)
        parts.push_back(foreground_codes_[static_cast<size_t>(p.fg)]);
    if (p.bg >= 0 && p.bg != from.bg && s_.background)
        parts.push_back(background_codes_[static_cast<size_t>(p.bg)]);
    return (reset ? s_.reset : "") + merged(parts);
}

void frame_writer::set_pen(const pen& p) {
    out_ += pen_change(p);
    pen_ = p;
    pen_known_ = true;
}

bool frame_writer::is_bottom_right(int x, int y) const {
    return x == cols_ - 1 && y == rows_ - 1;
}

// The cells of terminal row y from column `from` up to `to` written again
// as they are, where they are unchanged and the pen in use shows them;
// empty where it cannot.
std::string frame_writer::written_again(int from, int to, int y) const {
    const int my = y - origin_y_;
    if (!pen_known_ || to <= from || to - from > most_written_again || my < 0 ||
        my >= screen_rows || from < origin_x_ || to > origin_x_ + screen_cols)
        return "";
    std::string again;
    for (int cx = from; cx < to; ++cx) {
        const int mx = cx - origin_x_;
        const cell& c = model_->cells[my][mx];
        if (!looks_same(shown_[cell_index(mx, my)], c) || !(pen_of(c.attr) == pen_)) return "";
        again += glyph(c.ch);
    }
    return again;
}

std::string frame_writer::along_row(int from, int to, int y) const {
    std::string best = moves_.along_row(from, to);
    keep_shorter(best, written_again(from, to, y));
    return best;
}

// The cheapest way from (from_x, from_y) to (x, y) of the terminal, by the
// moves the terminal has and by cells written again; empty when they are the
// same place, or when none is shorter than `best`, which it returns then.
std::string frame_writer::way_from(int from_x, int from_y, int x, int y, std::string best) const {
    if (from_x == x && from_y == y) return "";
    if (from_y == y) {
        keep_shorter(best, along_row(from_x, x, y));
        return best;
    }
    for (const cursor_moves::onto_row& o : moves_.onto(from_x, from_y, y)) {
        if (o.column == x) {
            keep_shorter(best, o.bytes);
        } else if (std::string rest = along_row(o.column, x, y); !rest.empty()) {
            keep_shorter(best, o.bytes + rest);
        }
    }
    return best;
}

// The cheapest way from the cursor to (x, y) of the terminal; empty when the
// cursor is there. Absolute where the cursor is not known. Past the last
// column, waiting to wrap, the next glyph goes to the start of the next row
// by itself, and a return ends the wait.
std::string frame_writer::way_to(int x, int y, bool glyph_follows) const {
    if (!cursor_known_) return moves_.absolute(x, y);
    if (!wrap_pending_) return way_from(cursor_x_, cursor_y_, x, y, moves_.absolute(x, y));
    if (glyph_follows && x == 0 && y == cursor_y_ + 1 && y < rows_) return "";
    std::string best = moves_.absolute(x, y);
    if (s_.line_start.empty()) return best;
    if (x == 0 && y == cursor_y_) return s_.line_start;
    if (std::string rest = way_from(0, cursor_y_, x, y, ""); !rest.empty())
        keep_shorter(best, s_.line_start + rest);
    return best;
}

void frame_writer::move_cursor(int x, int y, bool glyph_follows) {
    out_ += way_to(x, y, glyph_follows);
    cursor_x_ = x;
    cursor_y_ = y;
    cursor_known_ = true;
    wrap_pending_ = false;
}

// A run of n cells of one glyph: an ASCII one repeated by the terminal where
// it can and that is shorter. (The terminal's repeat takes its character as
// one byte; a multi-byte glyph is written out.)
std::string frame_writer::run_of(const std::string& one, int n) const {
    if (n > 1 && s_.repeat && one.size() == 1 && static_cast<unsigned char>(one[0]) < 0x80) {
        std::string repeated = s_.repeat(static_cast<unsigned char>(one[0]), n);
        if (repeated.size() < static_cast<size_t>(n)) return repeated;
    }
    std::string out;
    for (int i = 0; i < n; ++i)
        out += one;
    return out;
}

// n cells from terminal column x of the cursor's row, in the pen in use.
void frame_writer::write_cells(const cell* cells, int n, int x) {
    if (is_bottom_right(x + n - 1, cursor_y_) && s_.auto_margin && !s_.wrap_waits)
        --n; // writing there would scroll this terminal
    for (int i = 0, same = 1; i < n; i += same) {
        const std::string one = glyph(cells[i].ch);
        for (same = 1; i + same < n && glyph(cells[i + same].ch) == one;)
            ++same;
        out_ += run_of(one, same);
    }
    cursor_x_ = x + n;
    // Past the last column the terminal waits to wrap where its description
    // says so; else it has wrapped, or not, and only an absolute move is sure.
    if (cursor_x_ >= cols_) {
        wrap_pending_ = s_.auto_margin && s_.wrap_waits;
        cursor_known_ = wrap_pending_;
    }
}

// Where erasing fills in the current background, the clear paints the
// margins too.
void frame_writer::clear_all() {
    reset_pen();
    if (s_.erase_in_colour) set_pen(margin_pen());
    out_ += s_.clear_all_cells;
    cursor_x_ = cursor_y_ = 0;
    cursor_known_ = true;
    wrap_pending_ = false;
}

// The terminal around the model, blank in black, where a clear leaves it in
// the terminal's own background.
void frame_writer::draw_margins() {
    const std::vector<cell> blanks(static_cast<size_t>(cols_), cell{' ', 0x07});
    for (int y = 0; y < rows_; ++y) {
        const bool beside = y >= origin_y_ && y < origin_y_ + screen_rows;
        const std::pair<int, int> spans[2] = {
            beside ? std::pair{0, origin_x_} : std::pair{0, cols_},
            beside ? std::pair{origin_x_ + screen_cols, cols_} : std::pair{0, 0}};
        for (auto [from, to] : spans) {
            if (to <= from) continue;
            move_cursor(from, y, true);
            set_pen(margin_pen());
            write_cells(blanks.data(), to - from, from);
        }
    }
}

std::vector<frame_writer::stretch> frame_writer::changed_stretches(bool everything) const {
    std::vector<stretch> out;
    for (int y = 0; y < screen_rows; ++y) {
        const cell* now = model_->cells[y];
        const cell* was = &shown_[cell_index(0, y)];
        auto changed = [&](int at) { return everything || !looks_same(was[at], now[at]); };
        for (int x = 0; x < screen_cols;) {
            if (!changed(x)) {
                ++x;
                continue;
            }
            const uint8_t attr = now[x].attr;
            auto same_pen = [&](int at) { return pen_of(now[at].attr) == pen_of(attr); };
            int n = 1;
            for (;;) {
                const int end = x + n;
                if (end < screen_cols && changed(end) && same_pen(end)) {
                    ++n;
                    continue;
                }
                // A few unchanged cells that the same pen writes again cost
                // less than a move over them.
                int gap = 0;
                for (size_t bytes = 0;
                     end + gap < screen_cols && !changed(end + gap) && same_pen(end + gap) &&
                     (bytes += glyph(now[end + gap].ch).size()) <= most_rewritten;)
                    ++gap;
                const int after = end + gap;
                if (gap == 0 || after >= screen_cols || !changed(after) || !same_pen(after)) break;
                n += gap + 1;
            }
            out.push_back({x, y, n, attr});
            x += n;
        }
    }
    return out;
}

void frame_writer::write_stretch(stretch& s) {
    move_cursor(origin_x_ + s.x, origin_y_ + s.y, true);
    set_pen(pen_of(s.attr));
    const cell* cells = &model_->cells[s.y][s.x];
    write_cells(cells, s.n, origin_x_ + s.x);
    for (int i = 0; i < s.n; ++i)
        shown_[cell_index(s.x + i, s.y)] = cells[i];
    s.done = true;
}

size_t frame_writer::cost_of(const stretch& s) const {
    return way_to(origin_x_ + s.x, origin_y_ + s.y, true).size() +
           pen_change(pen_of(s.attr)).size();
}

// The cheapest to reach and set the pen for of: the first stretch not yet
// written (todo[next]), in a small frame the few after it in reading order,
// and the next one the pen in use writes (looked for from todo[in_pen] on);
// the earliest of those that cost the same.
frame_writer::stretch& frame_writer::next_to_write(std::vector<stretch>& todo, size_t& next,
                                                   size_t& in_pen) const {
    while (todo[next].done)
        ++next;
    size_t best = next, best_cost = cost_of(todo[next]);
    auto consider = [&](size_t i) {
        if (best_cost == 0 || i == best) return;
        const size_t cost = cost_of(todo[i]);
        if (cost < best_cost || (cost == best_cost && i < best)) best = i, best_cost = cost;
    };
    size_t weighed = todo.size() <= few_stretches ? 0 : look_ahead;
    for (size_t i = next + 1; i < todo.size() && weighed < look_ahead; ++i)
        if (!todo[i].done) consider(i), ++weighed;
    if (pen_known_) {
        in_pen = std::max(in_pen, next);
        while (in_pen < todo.size() && (todo[in_pen].done || !(pen_of(todo[in_pen].attr) == pen_)))
            ++in_pen;
        if (in_pen < todo.size()) consider(in_pen);
    }
    return todo[best];
}

std::string frame_writer::frame(const model& m, int origin_x, int origin_y) {
    out_.clear();
    model_ = &m;
    const bool redraw = fresh_ || origin_x != origin_x_ || origin_y != origin_y_;
    if (redraw) {
        origin_x_ = origin_x;
        origin_y_ = origin_y;
        clear_all();
        if (!s_.erase_in_colour) draw_margins();
        shown_.assign(cell_index(0, screen_rows), cell{});
        fresh_ = false;
    }
    std::vector<stretch> todo = changed_stretches(redraw);
    size_t next = 0, in_pen = 0;
    for (size_t left = todo.size(); left > 0; --left) {
        const pen before = pen_;
        write_stretch(next_to_write(todo, next, in_pen));
        if (!(before == pen_)) in_pen = next; // another pen: look again from the first left
    }
    int cx = m.win_left + m.cur_x - 1, cy = m.win_top + m.cur_y - 1;
    cx = cx < 1 ? 1 : cx > screen_cols ? screen_cols : cx;
    cy = cy < 1 ? 1 : cy > screen_rows ? screen_rows : cy;
    move_cursor(origin_x_ + cx - 1, origin_y_ + cy - 1, false);
    model_ = nullptr;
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
