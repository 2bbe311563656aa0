// A small program for testing the terminal back end: takes the terminal,
// shows a known screen, then writes every DOS key byte it reads to a file,
// one decimal number a line, until it reads Esc (27) or a given number of
// bytes. The file's first line is "ready <pid>" once the terminal is held.
//
//   term_probe OUT [COUNT]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/terminal.h"

namespace {

void put(int x, int y, int background, int foreground, const char* text) {
    con::gotoxy(x, y);
    con::textbackground(background);
    con::textcolor(foreground);
    con::cputs(text);
}

void draw_known_screen() {
    con::window(1, 1, 80, 25);
    con::textbackground(0);
    con::textcolor(7);
    con::clrscr();
    put(1, 1, 1, 14, "DOVARIZ probe");    // yellow on blue
    put(5, 3, 4, 15, "\xC9\xCD\xCD\xBB"); // a box top in white on red
    put(10, 5, 0, 6, "brown");            // brown on black
    put(1, 6, 0, 128 + 15, "blink");      // blinking white
    put(1, 7, 7, 0, "grey");              // black on light grey
    put(1, 8, 2, 9, "\x10mark\x11");      // light blue on green, with arrows
    con::window(11, 11, 40, 20);
    con::gotoxy(10, 2); // cursor at column 20, row 12
    con::setcursortype(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: term_probe OUT [COUNT]\n", stderr);
        return 2;
    }
    long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 64;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 2;
    }
    draw_known_screen();
    if (int status = con::term_open(); status != 0) {
        std::fclose(out);
        return status;
    }
    std::fprintf(out, "ready %ld\n", static_cast<long>(getpid()));
    std::fflush(out);
    for (long i = 0; i < count; ++i) {
        int b = con::getch();
        std::fprintf(out, "%d\n", b);
        std::fflush(out);
        if (b == 27) break;
    }
    con::term_close();
    std::fclose(out);
    return 0;
}
