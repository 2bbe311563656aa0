// The one way out of the program, restoring the user's screen, and the plain output used
// on every path that leaves or never opens the editor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "console/console.h"
#include "console/terminal.h"
#include "console/vga.h"
#include "editor/windows.h"
#include "host/history_file.h"
#include "host/host.h"
#include "host/written.h"

const char* const version_failure =
    "Version Error!  DOVARIZ will work only with QM, version 3.0 and later\n";

namespace {
exit_function exit_now = nullptr;
terminal_function open_now = nullptr;
} // namespace

void reset_program_state() {
    con::term_close();
    con::reset();
}

void set_exit_function(exit_function function) {
    exit_now = function;
}

void set_terminal_function(terminal_function function) {
    open_now = function;
}

int open_terminal() {
    return open_now ? open_now() : con::term_open();
}

void end_program(program& p, int status) {
    con::term_close();
    // What the host store kept for the user, now that the screen is theirs.
    std::fputs(p.host.log.take_user_lines().c_str(), stderr);
    p.host.written.print(); // on the user's own screen, after everything else
    // A history moved aside is told once the terminal is the user's again.
    if (const std::string note = p.host.log.take_history_note(); !note.empty())
        std::fputs(note.c_str(), stderr);

    std::fflush(stdout);
    std::fflush(stderr);
    if (exit_now) exit_now(status);
    std::exit(status);
}

void fatal_exit(program& p, const char* message, screen_back how, int status) {
    if (how == screen_back::cleared)
        clear_screen();
    else
        restore_user_screen(p);
    print_text(message);
    report_editor_end(p); // what a write left, when the line above does not tell it
    set_path(p);
    end_program(p, status); // a failure is never reported as success
}

void restore_user_screen(const program& p) {
    if (p.s.command_line) return;
    screen_window();
    con::puttext(1, 1, con::screen_cols, con::screen_rows, p.user_screen);
    con::textcolor(vga::light_grey);
    con::textbackground(vga::black);
    con::gotoxy(1, con::screen_rows);
    con::setcursortype(2);
}

void clear_screen() {
    con::term_close();
    // The model only: the user's own screen stays as it is, as command-line
    // programs leave it, and the editor gives it back by leaving the
    // alternate screen, so that the lines printed next follow the user's text.
    con::clrscr();
}

void print_text(const char* text) {
    con::term_close();
    std::fputs(text, stdout);
    std::fflush(stdout);
}
