// Program-wide state of the entry, the one way out, and the plain output used
// on every path that leaves or never opens the editor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/written.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/terminal.h"
#include "dos/dos.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "help/help.h"
#include "host/history_file.h"
#include "host/host.h"
#include "preview/preview.h"

int16_t mode = 1;
int16_t command_line = 0;
int16_t color_flag = 2;
char color_type[10] = "Color1?";
uint8_t screen[4096];
int disk = 0;
std::string path;

const char* const read_failure = "Fatal Error!  Can not find or open VUDIDU.EXE.\n";
const char* const write_failure = "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n";
const char* const version_failure =
    "Version Error!  DOVARIZ will work only with QM, version 3.0 and later\n";

namespace {
exit_function exit_now = nullptr;
terminal_function open_now = nullptr;
} // namespace

void reset_app_state() {
    mode = 1;
    command_line = 0;
    color_flag = 2;
    std::strcpy(color_type, region_of_flag(2).key_name);
    std::memset(screen, 0, sizeof screen);
    disk = 0;
    path.clear();
    forget_written();
}

void reset_program_state() {
    con::term_close();
    con::reset();
    dos_reset();
    reset_app_state();
    reset_colour_state();
    reset_host_state();
    reset_editor_state();
    reset_preview_state();
    reset_help_state();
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

void end_program(int status) {
    con::term_close();
    // What the host store kept for the user, now that the screen is theirs.
    std::fputs(take_user_lines().c_str(), stderr);
    print_written(); // on the user's own screen, after everything else
    // A history moved aside is told once the terminal is the user's again.
    if (const std::string note = take_history_note(); !note.empty())
        std::fputs(note.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    if (exit_now) exit_now(status);
    std::exit(status);
}

void fatal_exit(const char* message, screen_back how, int status) {
    if (how == screen_back::cleared)
        clear_screen();
    else
        restore_user_screen();
    print_text(message);
    report_write(); // what a write left, when the line above does not tell it
    set_path();
    end_program(status); // a failure is never reported as success
}

void clear_screen() {
    con::term_close();
    con::plain_clear();
}

void print_text(const char* text) {
    con::term_close();
    std::fputs(text, stdout);
    std::fflush(stdout);
}
