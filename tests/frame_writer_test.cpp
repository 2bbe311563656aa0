// The frame writer against a small terminal of its own: whatever the frames,
// the terminal ends up showing each one exactly (glyphs, colours, blinking,
// the margins around a centred screen, the cursor), and a frame writes only
// what changed: no reset at its end, only the part of the pen that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/frame_writer.h"
#include "console/palette.h"
#include "console/terminal_strings.h"

// Last: the terminal description's names are macros.
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

// An ECMA-48 terminal's sequences, as xterm's terminfo entry gives them.
con::terminal_strings ecma_strings(int colours, bool utf8) {
    con::terminal_strings s;
    s.colours = colours;
    s.utf8 = utf8;
    s.erase_in_colour = true;
    s.reset = "\033(B\033[m";
    s.clear_all_cells = "\033[H\033[2J";
    s.bold = "\033[1m";
    s.blink = "\033[5m";
    s.reverse = "\033[7m";
    auto colour = [](int base, int bright, int n) {
        if (n < 8) return "\033[" + std::to_string(base + n) + "m";
        if (n < 16) return "\033[" + std::to_string(bright + n - 8) + "m";
        return "\033[" + std::to_string(base + 8) + ";5;" + std::to_string(n) + "m";
    };
    if (colours >= 8) {
        s.foreground = [=](int n) { return colour(30, 90, n); };
        s.background = [=](int n) { return colour(40, 100, n); };
    }
    s.move_to = [](int y, int x) {
        return "\033[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
    };
    s.to_column = [](int x) { return "\033[" + std::to_string(x + 1) + "G"; };
    s.to_row = [](int y) { return "\033[" + std::to_string(y + 1) + "d"; };
    s.right = [](int n) { return "\033[" + std::to_string(n) + "C"; };
    s.left = [](int n) { return "\033[" + std::to_string(n) + "D"; };
    s.up_by = [](int n) { return "\033[" + std::to_string(n) + "A"; };
    s.down_by = [](int n) { return "\033[" + std::to_string(n) + "B"; };
    s.home = "\033[H";
    s.line_start = "\r";
    s.left_one = "\b";
    s.right_one = "\033[C";
    s.up_one = "\033[A";
    s.reverse_index = "\033M";
    s.repeat = [](int c, int n) {
        return std::string(1, char(c)) + "\033[" + std::to_string(n - 1) + "b";
    };
    s.down_one = "\n";
    s.line_feed_keeps_column = true;
    return s;
}

// What one cell of the little terminal holds.
struct shown {
    std::string glyph = " ";
    int fg = -2, bg = -2; // -2: the terminal's default
    bool bold = false, reverse = false, blink = false;
    bool operator==(const shown&) const = default;
};

// Just what the writer may send: moves, SGR, clear, text; anything else fails.
// Its tty may add a return to every line feed, as one does by default.
class little_terminal {
  public:
    little_terminal(int cols, int rows, bool feed_returns = false)
        : cols_(cols), rows_(rows), feed_returns_(feed_returns), cells_(size_t(cols * rows)) {}

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<uint8_t>(bytes[i]);
            // A repeat must follow its glyph at once.
            if ((b < 0x20 && b != 0x1b) || b == 0x7f) last_.clear();
            if (b == 0x1b) {
                i = escape(bytes, i);
            } else if (b == '\r') {
                x_ = 0, ++i;
            } else if (b == '\n') {
                y_ = std::min(y_ + 1, rows_ - 1), ++i;
                if (feed_returns_) x_ = 0;
            } else if (b == 0x0e || b == 0x0f) {
                ++i; // the character set: only ever the normal one here
            } else if (b == '\b') {
                x_ = std::max(std::min(x_, cols_ - 1) - 1, 0), ++i;
            } else {
                size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                put(bytes.substr(i, n));
                i += n;
            }
        }
    }
    const shown& at(int x, int y) const { return cells_[size_t(y * cols_ + x)]; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool confused = false; // a sequence it does not know

  private:
    void put(const std::string& glyph) {
        last_ = glyph;
        if (x_ >= cols_) x_ = 0, y_ = std::min(y_ + 1, rows_ - 1); // the wrap waited
        shown& c = cells_[size_t(y_ * cols_ + x_)];
        c = pen_;
        c.glyph = glyph;
        ++x_;
    }
    size_t escape(const std::string& s, size_t i) {
        const std::string repeated = std::exchange(last_, "");
        if (s.compare(i, 3, "\033(B") == 0) return i + 3;
        if (s.compare(i, 2, "\033M") == 0) {
            if (y_ == 0) confused = true; // would scroll
            y_ = std::max(y_ - 1, 0);
            return i + 2;
        }
        if (s.compare(i, 2, "\033[") != 0) return confused = true, s.size();
        size_t j = i + 2;
        std::vector<int> p(1, 0);
        for (; j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'); ++j)
            s[j] == ';' ? p.push_back(0) : void(p.back() = p.back() * 10 + (s[j] - '0'));
        if (j >= s.size()) return confused = true, s.size();
        auto arg = [&](size_t k) { return k < p.size() && p[k] ? p[k] : 1; };
        switch (s[j]) {
        case 'H':
            y_ = arg(0) - 1, x_ = arg(1) - 1;
            break;
        case 'G':
            x_ = arg(0) - 1;
            break;
        case 'd':
            y_ = arg(0) - 1;
            break;
        case 'A':
            y_ = std::max(y_ - arg(0), 0);
            break;
        case 'B':
            y_ = std::min(y_ + arg(0), rows_ - 1);
            break;
        case 'C':
            x_ = std::min(x_ + arg(0), cols_ - 1);
            break;
        case 'D':
            x_ = std::max(x_ - arg(0), 0);
            break;
        case 'b':
            if (repeated.empty()) confused = true; // nothing to repeat
            for (int k = 0; k < arg(0); ++k)
                put(repeated);
            break;
        case 'J':
            for (shown& c : cells_)
                c = shown{" ", -2, pen_.bg};
            break;
        case 'm':
            sgr(p);
            break;
        default:
            confused = true;
        }
        return j + 1;
    }
    void sgr(const std::vector<int>& p) {
        for (size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0)
                pen_ = shown{};
            else if (v == 1)
                pen_.bold = true;
            else if (v == 5)
                pen_.blink = true;
            else if (v == 7)
                pen_.reverse = true;
            else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5)
                (v == 38 ? pen_.fg : pen_.bg) = p[k + 2], k += 2;
            else if (v >= 30 && v <= 37)
                pen_.fg = v - 30;
            else if (v >= 40 && v <= 47)
                pen_.bg = v - 40;
            else if (v >= 90 && v <= 97)
                pen_.fg = v - 90 + 8;
            else if (v >= 100 && v <= 107)
                pen_.bg = v - 100 + 8;
            else
                confused = true;
        }
    }

    int cols_, rows_;
    bool feed_returns_;
    std::vector<shown> cells_;
    int x_ = 0, y_ = 0;
    shown pen_;
    std::string last_; // the glyph last written
};

// What the terminal must show for a cell of the model.
shown expected(const con::cell& c, int colours, bool utf8) {
    con::terminal_colour tc = con::terminal_colours(c.attr & 15, (c.attr >> 4) & 7, colours);
    shown s;
    s.glyph = utf8 ? con::cp437_to_utf8(c.ch) : std::string(1, con::cp437_to_ascii(c.ch));
    s.fg = tc.fg >= 0 ? tc.fg : -2;
    s.bg = tc.bg >= 0 ? tc.bg : -2;
    s.bold = tc.bold;
    s.reverse = tc.reverse;
    s.blink = (c.attr & 0x80) != 0;
    return s;
}

// Changes a model the way screens do: runs of text in one colour, boxes
// filled with one cell, single cells, the cursor.
void scribble(con::model& m, std::mt19937& random, int changes) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const uint8_t glyphs[] = {' ', 'a', 'Z', 0xCD, 0xBA, 0xDB, 0x10, 0xFB};
    for (int k = 0; k < changes; ++k) {
        const int x = pick(con::screen_cols), y = pick(con::screen_rows);
        const int w =
            1 + pick(pick(4) == 0 ? con::screen_cols - x : std::min(8, con::screen_cols - x));
        const int h = pick(5) == 0 ? 1 + pick(con::screen_rows - y) : 1;
        const con::cell c{glyphs[pick(8)], static_cast<uint8_t>(pick(8) == 0 ? 0x80 : pick(128))};
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                m.cells[yy][xx] = pick(3) == 0 ? con::cell{glyphs[pick(8)], c.attr} : c;
    }
    m.cur_x = 1 + pick(con::screen_cols);
    m.cur_y = 1 + pick(con::screen_rows);
}

struct terminal_case {
    const char* name;
    int colours;
    bool utf8;
    int cols, rows;
};

// Sixty frames of scribbles, with a restart half-way as after a resize: after
// each the terminal shows the model, the margins and the cursor exactly.
void expect_every_frame_shown(const con::terminal_strings& strings, const terminal_case& t,
                              bool feed_returns = false) {
    con::frame_writer writer(strings);
    little_terminal term(t.cols, t.rows, feed_returns);
    writer.restart(t.cols, t.rows);
    const int ox = (t.cols - con::screen_cols) / 2, oy = (t.rows - con::screen_rows) / 2;
    std::mt19937 random(7);
    con::model m;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 30) writer.restart(t.cols, t.rows);
        term.feed(writer.frame(m, ox, oy));
        ASSERT_FALSE(term.confused);
        int wrong = 0;
        for (int y = 0; y < con::screen_rows; ++y)
            for (int x = 0; x < con::screen_cols; ++x)
                wrong +=
                    term.at(ox + x, oy + y) == expected(m.cells[y][x], t.colours, t.utf8) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
        const shown margin = expected(con::cell{' ', 0x07}, t.colours, t.utf8);
        if (ox > 0) {
            EXPECT_EQ(term.at(0, oy).bg, margin.bg);
        }
        if (oy > 0) {
            EXPECT_EQ(term.at(t.cols - 1, 0).bg, margin.bg);
        }
        EXPECT_EQ(term.x(), ox + m.cur_x - 1);
        EXPECT_EQ(term.y(), oy + m.cur_y - 1);
        scribble(m, random, 1 + frame % 7);
    }
}

TEST(frame_writer, TheTerminalShowsEveryFrameExactly) {
    const terminal_case cases[] = {
        {"256 colours", 256, true, 80, 25},
        {"16 colours, larger, centred", 16, true, 97, 31},
        {"8 colours, ASCII", 8, false, 80, 25},
        {"no colours", 0, false, 81, 26},
    };
    for (const terminal_case& t : cases) {
        SCOPED_TRACE(t.name);
        expect_every_frame_shown(ecma_strings(t.colours, t.utf8), t);
    }
}

// The sequences as the terminal descriptions of the usual terminals give
// them, with the tty keeping the column at a line feed or not.
TEST(frame_writer, EveryUsualTerminalShowsEveryFrameExactly) {
    for (const char* name :
         {"xterm-256color", "tmux-256color", "screen", "linux", "xterm", "vt100"})
        for (bool feed_returns : {false, true}) {
            SCOPED_TRACE(std::string(name) + (feed_returns ? ", line feeds return" : ""));
            int error = 0;
            ASSERT_EQ(setupterm(name, STDOUT_FILENO, &error), OK) << "no terminal description";
            const int colours = std::max(tigetnum(const_cast<char*>("colors")), 0);
            con::terminal_strings strings = con::terminal_strings_of_terminal(colours, true);
            strings.line_feed_keeps_column = !feed_returns;
            del_curterm(cur_term);
            expect_every_frame_shown(strings, {name, colours, true, 80, 25}, feed_returns);
        }
}

// A writer for an 80 x 25 ECMA-48 terminal in 256 colours, and a model whose
// every cell is an 'x' in white on blue: the start of the exact-byte cases.
con::frame_writer writer_80x25() {
    con::frame_writer writer(ecma_strings(256, true));
    writer.restart(80, 25);
    return writer;
}

con::model all_x_white_on_blue() {
    con::model m;
    for (auto& row : m.cells)
        for (auto& c : row)
            c = {'x', 0x1F};
    return m;
}

TEST(frame_writer, AFrameWritesOnlyWhatChanged) {
    con::frame_writer writer = writer_80x25();
    con::model m = all_x_white_on_blue();
    writer.frame(m, 0, 0);
    EXPECT_EQ(writer.frame(m, 0, 0), "") << "nothing changed: nothing written";

    m.cells[3][10].attr = 0x1E; // yellow on blue: only the foreground changes
    const std::string one = writer.frame(m, 0, 0);
    EXPECT_NE(one.find("\033[38;5;227m"), std::string::npos) << one;
    EXPECT_EQ(one.find("48;5;"), std::string::npos) << "the background stays: " << one;
    EXPECT_EQ(one.find("\033[m"), std::string::npos) << "no reset: " << one;

    m.cells[3][11].attr = 0x2E; // yellow on green, next to it: the background alone
    EXPECT_EQ(writer.frame(m, 0, 0), "\033[4;12H\033[48;5;34mx\033[H");
}

// The editor's markers moving down a row: four cells in one pen, written in
// the order that moves least (a line feed and a backspace, a column move, a
// reverse index and a backspace), then the cursor goes where the model has it.
TEST(frame_writer, AMarkerMoveTakesTheShortestWay) {
    con::frame_writer writer = writer_80x25();
    con::model m = all_x_white_on_blue();
    auto markers = [&](int y, uint8_t left, uint8_t right) {
        m.cells[y][32] = {left, 0x70};
        m.cells[y][40] = {right, 0x70};
    };
    markers(6, 0x10, 0x11);
    m.cur_x = 33, m.cur_y = 7; // on the left marker
    writer.frame(m, 0, 0);
    markers(6, ' ', ' ');
    markers(7, 0x10, 0x11);
    m.cur_x = 42, m.cur_y = 8; // after the right one
    EXPECT_EQ(writer.frame(m, 0, 0), " \n\b\u25BA\033[7C\u25C4\033M\b \n");
}

// A row's last cell and the next row's first follow one another without a
// move (the terminal waits to wrap), and a run of one character goes out once
// with the terminal's repeat.
TEST(frame_writer, RowEndsAndRunsCostNoMoves) {
    con::frame_writer writer = writer_80x25();
    con::model m = all_x_white_on_blue();
    m.cur_x = 80, m.cur_y = 4;
    writer.frame(m, 0, 0);
    m.cells[3][79].ch = 'a';
    m.cells[4][0].ch = 'b';
    m.cur_x = 3, m.cur_y = 5;
    EXPECT_EQ(writer.frame(m, 0, 0), "abx") << "the x written again instead of a move";
    for (int x = 2; x < 22; ++x)
        m.cells[4][x].ch = 'y';
    m.cur_x = 23;
    EXPECT_EQ(writer.frame(m, 0, 0), "y\033[19b");
}

} // namespace
