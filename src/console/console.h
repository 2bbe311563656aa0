// The 80 x 25 colour text console: a screen model with the classic conio
// semantics, and a key source. Everything above this layer draws through
// these calls and never touches the terminal directly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/input_event.h"

namespace con {

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;

struct cell {
    uint8_t ch = ' ';    // CP437 code
    uint8_t attr = 0x07; // background * 16 + foreground, + 128 blinks
};

struct model {
    cell cells[screen_rows][screen_cols]; // [row - 1][column - 1]
    int win_left = 1, win_top = 1, win_right = screen_cols, win_bottom = screen_rows;
    int cur_x = 1, cur_y = 1; // window-relative, 1-based
    uint8_t attr = 0x07;      // colours of later output
    int cursor_type = 2;      // 0 hidden, 1 solid, 2 normal
};

// The one screen of the program.
model& screen();
// Blank screen in light grey on black, full-screen window, cursor top left.
void reset();

// Cell at absolute column x, row y (1-based).
const cell& at(int x, int y);

void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
void textcolor(int c);
void textbackground(int c);
// Formats (only %s and %ld are used) and writes at the cursor.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text at the cursor with wrap and scroll; "\r" and "\n" move the cursor.
void cputs(const char* text);
void clrscr();
// Absolute rectangles, two bytes (character, attribute) per cell, row by row.
int gettext(int left, int top, int right, int bottom, void* buffer);
int puttext(int left, int top, int right, int bottom, const void* buffer);
void setcursortype(int type);

// Waits for one key byte. An extended key gives 0, then its scan code. Key
// bytes queued by a mouse event come first.
int getch();

// Where getch takes its input from (the terminal, or a test's script): a key
// byte 0-255 or a mouse event, which getch hands to the screen in front (see
// mouse()); no_key for nothing (a source that handed a mouse event on itself).
// With no source, or once the source's keys have ended (end_of_keys or any
// other negative byte), getch reads Esc (27), so that a program never spins.
using key_source = std::function<input_event()>;
void set_key_source(key_source source);

// A screen's answer to a mouse event: it may move its own selection, and it
// returns the key bytes (0-255) that do the rest, which getch then hands out
// as if they had been typed. Every mouse action is thus one of the screen's
// keys.
using mouse_handler = std::function<std::vector<int>(const mouse_event&)>;

// While it lives, its handler answers the mouse: the screen whose key loop
// runs holds one, and the screen under it answers again once it ends.
struct mouse_target {
    explicit mouse_target(mouse_handler handler);
    ~mouse_target();
    mouse_target(const mouse_target&) = delete;
    mouse_target& operator=(const mouse_target&) = delete;

  private:
    mouse_handler before_;
};

// Hands a mouse event to the screen that answers the mouse now and queues
// the key bytes it returns.
void mouse(const mouse_event& event);

// Called by getch before it waits, so that a burst of drawing reaches the
// terminal as one update.
using presenter = std::function<void(const model&)>;
void set_presenter(presenter show);
// Shows the screen now, for a message that must be seen before a long step
// that reads no key.
void show_now();

} // namespace con
