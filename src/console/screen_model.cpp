// The screen model: window-relative output with wrap and scroll, exactly as a
// DOS text console behaves.
#include "console/console.h"
#include "console/mouse_queue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace con {
namespace {

// Every function below works on this one model. Its cursor is relative to the window and counts
// from 1, while the window's edges are screen positions.
model the_screen;
key_source keys;
presenter show_screen;

int win_width() {
    return the_screen.win_right - the_screen.win_left + 1;
}
int win_height() {
    return the_screen.win_bottom - the_screen.win_top + 1;
}

cell& abs_cell(int x, int y) {
    return the_screen.cells[y - 1][x - 1];
}

// Rows are copied from the top down, so each is read before it is overwritten. A window of one row
// copies nothing and is only blanked. Cells outside the window stay as they are.
void scroll_window_up() {
    model& m = the_screen;
    for (int y = m.win_top; y < m.win_bottom; ++y)
        for (int x = m.win_left; x <= m.win_right; ++x)
            abs_cell(x, y) = abs_cell(x, y + 1);
    for (int x = m.win_left; x <= m.win_right; ++x)
        abs_cell(x, m.win_bottom) = cell{' ', m.attr};
}

// Leaves the cursor inside the window after every character. A line feed keeps the column, so a
// new line from its start needs "\r\n" in the text.
void put_char(uint8_t ch) {
    model& m = the_screen;
    switch (ch) {
    case '\r':
        m.cur_x = 1;
        break;
    case '\n':
        ++m.cur_y;
        break;
    case '\a':
        break;
    case '\b':
        // Moves back without erasing, and stops at column 1 rather than going up a row.
        if (m.cur_x > 1) --m.cur_x;
        break;
    default:
        abs_cell(m.win_left + m.cur_x - 1, m.win_top + m.cur_y - 1) = cell{ch, m.attr};
        ++m.cur_x;
        break;
    }
    // Wrapping comes before the scroll test because it may itself push the cursor below the
    // window. It happens as soon as the last column is filled, so a character in the bottom right
    // cell scrolls at once.
    if (m.cur_x > win_width()) {
        m.cur_x = 1;
        ++m.cur_y;
    }
    if (m.cur_y > win_height()) {
        scroll_window_up();
        m.cur_y = win_height();
    }
}

bool valid_rect(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= screen_cols && bottom <= screen_rows &&
           left <= right && top <= bottom;
}

} // namespace

model& screen() {
    return the_screen;
}

// With the key source gone, getch returns 27 once no queued key is left.
void reset() {
    the_screen = model{};
    keys = nullptr;
    show_screen = nullptr;
    forget_mouse();
}

const cell& at(int x, int y) {
    return the_screen.cells[y - 1][x - 1];
}

// A rectangle off the screen or turned inside out is ignored and the old window stays. The cursor
// goes home because its old place might lie outside the new window.
void window(int left, int top, int right, int bottom) {
    if (!valid_rect(left, top, right, bottom)) return;
    model& m = the_screen;
    m.win_left = left;
    m.win_top = top;
    m.win_right = right;
    m.win_bottom = bottom;
    m.cur_x = 1;
    m.cur_y = 1;
}

void gotoxy(int x, int y) {
    if (x < 1 || y < 1 || x > win_width() || y > win_height()) return;
    the_screen.cur_x = x;
    the_screen.cur_y = y;
}

// Replaces the low four bits and bit 7 and keeps the background: 0x8E over 0x17 gives 0x9E.
void textcolor(int c) {
    the_screen.attr = static_cast<uint8_t>((the_screen.attr & 0x70) | (c & 0x8F));
}

// Only three bits of the colour count, so bit 7 is left alone: 4 over 0x1E gives 0x4E.
void textbackground(int c) {
    the_screen.attr = static_cast<uint8_t>((the_screen.attr & 0x8F) | ((c & 0x07) << 4));
}

void cputs(const char* text) {
    for (const char* p = text; *p; ++p)
        put_char(static_cast<uint8_t>(*p));
}

int cprintf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return n;
    // The length excludes the terminator and is the full one even when the text was cut, so 511
    // characters still fit and 512 take the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        cputs(small);
        return n;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first pass used the arguments up, so they are started afresh.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    cputs(big.c_str());
    return n;
}

void clrscr() {
    model& m = the_screen;
    for (int y = m.win_top; y <= m.win_bottom; ++y)
        for (int x = m.win_left; x <= m.win_right; ++x)
            abs_cell(x, y) = cell{' ', m.attr};
    m.cur_x = 1;
    m.cur_y = 1;
}

// Coordinates are those of the screen, not the window. Each cell takes two bytes, character then
// attribute, row by row: 10 x 3 cells need a buffer of 60 bytes. A bad rectangle returns 0 with
// the buffer untouched.
int gettext(int left, int top, int right, int bottom, void* buffer) {
    if (!valid_rect(left, top, right, bottom)) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            *out++ = abs_cell(x, y).ch;
            *out++ = abs_cell(x, y).attr;
        }
    return 1;
}

// Reads the layout gettext writes; the cursor and the current attribute do not change.
int puttext(int left, int top, int right, int bottom, const void* buffer) {
    if (!valid_rect(left, top, right, bottom)) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            abs_cell(x, y).ch = *in++;
            abs_cell(x, y).attr = *in++;
        }
    return 1;
}

void setcursortype(int type) {
    the_screen.cursor_type = type;
}

// Queued keys go out before the source is asked for more, so those made by one mouse event arrive
// in order over several calls. Without a source, or on a negative byte, the caller gets 27, so it
// does not wait for ever.
int getch() {
    for (;;) {
        if (show_screen) show_screen(the_screen); // also what a mouse event changed
        int byte;
        if (take_queued_key(byte)) return byte;
        if (!keys) return 27;
        const input_event in = keys();
        if (in.mouse) {
            mouse(*in.mouse); // its keys are queued, and the screen shown again
            continue;
        }
        if (in.byte == no_key) continue;
        return in.byte < 0 ? 27 : (in.byte & 0xFF);
    }
}

void set_key_source(key_source source) {
    keys = std::move(source);
}
void show_now() {
    if (show_screen) show_screen(the_screen);
}

void set_presenter(presenter show) {
    show_screen = std::move(show);
}

} // namespace con
