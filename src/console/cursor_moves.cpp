/*
 * Picks short byte strings that move the cursor, mostly out of tables the constructor fills once
 * per number. Each move collects its candidates through keep_shorter, where an empty string means
 * the terminal has no such way. A change of row can end in the old column or in the first, so onto
 * may return two ways, and the caller finishes each along the row.
 */
#include "console/cursor_moves.h"

#include <utility>

namespace con {
namespace {

// Single steps repeated beyond this never beat a counted move.
constexpr int most_steps = 4;
// The absolute moves are kept for a terminal of up to this many cells.
constexpr size_t most_kept = 1 << 16;

} // namespace

// On equal length the earlier candidate stays.
void keep_shorter(std::string& best, std::string way) {
    if (!way.empty() && (best.empty() || way.size() < best.size())) best = std::move(way);
}

// Entry n holds the sequence for n, hence limit + 1 entries; with `first` 1, entry 0 stays empty.
// Without `f` the table is empty and every lookup gives the empty string.
cursor_moves::counted cursor_moves::make(const std::function<std::string(int)>& f, int limit,
                                         int first) {
    counted c;
    if (!f) return c;
    c.made.resize(static_cast<size_t>(limit) + 1);
    for (int n = first; n <= limit; ++n)
        c.made[static_cast<size_t>(n)] = f(n);
    return c;
}

const std::string& cursor_moves::counted::operator()(int n) const {
    static const std::string none;
    return n >= 0 && static_cast<size_t>(n) < made.size() ? made[static_cast<size_t>(n)] : none;
}

std::string cursor_moves::repeated(const std::string& step, int n) {
    if (step.empty() || n > most_steps) return "";
    std::string out;
    for (int i = 0; i < n; ++i)
        out += step;
    return out;
}

// Absolute columns and rows count from 0, distances from 1. A screen of more than most_kept cells
// gets no slots, so absolute() then builds its string on each call.
cursor_moves::cursor_moves(const terminal_strings& s, int cols, int rows)
    : move_to_(s.move_to), cols_(cols), rows_(rows),
      absolute_made_(static_cast<size_t>(cols) * static_cast<size_t>(rows) <= most_kept
                         ? static_cast<size_t>(cols) * static_cast<size_t>(rows)
                         : 0),
      home_(s.home), line_start_(s.line_start), left_one_(s.left_one), right_one_(s.right_one),
      up_one_(s.up_one), reverse_index_(s.reverse_index), down_one_(s.down_one),
      down_keeps_column_(s.down_one != "\n" || s.line_feed_keeps_column),
      to_column_(make(s.to_column, cols - 1, 0)), to_row_(make(s.to_row, rows - 1, 0)),
      right_(make(s.right, cols, 1)), left_(make(s.left, cols, 1)), up_(make(s.up_by, rows, 1)),
      down_(make(s.down_by, rows, 1)) {}

std::string cursor_moves::along_row(int from, int to) const {
    if (from == to) return "";
    std::string best = to_column_(to);
    if (to > from) {
        keep_shorter(best, right_(to - from));
        keep_shorter(best, repeated(right_one_, to - from));
    } else {
        keep_shorter(best, left_(from - to));
        keep_shorter(best, repeated(left_one_, from - to));
    }
    if (!line_start_.empty() && to < from) {
        if (to == 0) return line_start_;
        // Recurses once at most: from column 0 the target lies to the right, which skips this
        // branch.
        std::string rest = along_row(0, to);
        if (!rest.empty()) keep_shorter(best, line_start_ + rest);
    }
    return best;
}

std::vector<cursor_moves::onto_row> cursor_moves::onto(int from, int from_row, int to_row) const {
    std::string kept = to_row_(to_row), first; // the column kept; the first column
    const int rows = to_row - from_row;
    if (rows > 0) {
        keep_shorter(kept, down_(rows));
        std::string feeds = repeated(down_one_, rows);
        // A line feed that also returns ends in column 0, so it competes for `first`, not `kept`.
        if (!feeds.empty()) keep_shorter(down_keeps_column_ ? kept : first, feeds);
    } else {
        // A reverse index scrolls only at the top row, which it never leaves here.
        keep_shorter(kept, up_(-rows));
        keep_shorter(kept, repeated(reverse_index_, -rows));
        keep_shorter(kept, repeated(up_one_, -rows));
    }
    if (!line_start_.empty() && !kept.empty()) keep_shorter(first, line_start_ + kept);
    // From column 0 both ways end in the same column, so only the shorter is left.
    if (from == 0) keep_shorter(kept, std::exchange(first, ""));
    std::vector<onto_row> out;
    if (!kept.empty()) out.push_back({kept, from});
    if (!first.empty()) out.push_back({first, 0});
    return out;
}

std::string cursor_moves::absolute(int x, int y) const {
    const bool on_screen = x >= 0 && x < cols_ && y >= 0 && y < rows_ && !absolute_made_.empty();
    // Row by row: with 80 columns, (5, 2) is slot 165. Off the screen the value is meaningless and
    // goes unused.
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(cols_) + static_cast<size_t>(x);
    if (on_screen && !absolute_made_[at].empty()) return absolute_made_[at];
    std::string best = move_to_ ? move_to_(y, x) : "";
    if (x == 0 && y == 0 && !home_.empty()) keep_shorter(best, home_);
    if (on_screen) absolute_made_[at] = best;
    return best;
}

} // namespace con
