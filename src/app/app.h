// Program entry and command line: the keywords, the usage text, remembering the
// user's drive and directory, and acting on how the editor ended: `write_and_end`
// writes and ends the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "colour/colour.h"
#include "colour/session.h"
#include "console/console.h"
#include "editor/editor.h"
#include "host/host.h"

// Everything one run works on, made by main (or a test) over the file
// services it chose, and handed down.
struct program {
    explicit program(dos_files& files) : host(files) {}
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    session s;
    colours now;             // the colours being edited
    region_record as_read{}; // the edited region's record as last read from the host
    host_store host;         // the host table, and what the store keeps for the run
    editor_state editing;
    uint8_t user_screen[con::screen_cols * con::screen_rows * 2] = {}; // saved at start
    int disk = 0;     // drive current at start, 0 = A
    std::string path; // its directory at start, "\" + directory
};

// The editor's view of the program's values.
editor editor_of(program& p);

int dovariz_main(int argc, char** argv, program& p);
int act_on_keyword(program& p, char** argv); // the exit status of the path taken
void current_path(program& p);
void set_path(const program& p);
// Clears the screen and prints the usage text on `stream`: standard output
// when it was asked for, standard error after a mistake. False when it could
// not be written (a full disk, a closed pipe).
bool print_usage(std::FILE* stream);
// The exit status of a command line that names no keyword.
constexpr int usage_status = 2;
// The keywords beyond the schemes and the regions, as act_on_keyword compares them.
constexpr const char* restore_word = "RESTORE";
constexpr const char* noback_word = "NOBACK";
// Writes the edited region and ends the program.
[[noreturn]] void write_and_end(program& p);
// Ends the program as the editor's outcome says.
[[noreturn]] void act_on(program& p, const editor_outcome& outcome);
// Prints the lines naming what went wrong in the write `written` (none when
// it is nullptr) and in the reads since, if there are any, and the step that
// failed with its reason, on standard error once the terminal is the user's
// again, after the lines the host store kept for the user. True when a line
// of what went wrong was printed.
bool report_write(host_store& store, const write_outcome* written);
// The same for a write's report, and for the reads alone.
inline bool report_write(host_store& store, const write_report& report) {
    return report_write(store, &report.outcome);
}
inline bool report_notes(host_store& store) {
    return report_write(store, nullptr);
}
// The same for the editor's run: its save dialog's last write, if any.
inline bool report_editor_end(program& p) {
    return report_write(p.host, p.editing.saved ? &p.editing.saved->outcome : nullptr);
}

// The user's screen back in plain colours with the normal cursor (the first
// step of every way out of the editor), so that a message printed next stays.
void restore_user_screen(const program& p);

// Gives the terminal back if the editor holds it and clears the screen model;
// the user's own screen is never cleared. print_text prints on standard
// output at once, where the user's cursor is (never inside the editor's screen).
void clear_screen();
void print_text(const char* text);

// The text of the failure that ends a run on a host that is too old (it ends
// its line, so that the shell's prompt does not stick to it).
extern const char* const version_failure;

// Ends a failed run: the screen given back (cleared, or the user's screen put
// back), the message printed so that it stays visible, the user's drive and
// directory current again; `status` is 1 unless a write left the host
// changed (see write_status).
[[noreturn]] void fatal_exit(program& p, const char* message, screen_back how, int status = 1);

// Ends the program: gives the terminal back if the editor held it, flushes
// standard output and exits with `status`. Tests replace the exit itself.
[[noreturn]] void end_program(program& p, int status);
using exit_function = void (*)(int status);
void set_exit_function(exit_function function); // nullptr: std::exit

// Takes the terminal for the editor: con::term_open, unless tests, the fuzz
// targets or a benchmark put a scripted terminal (the screen model alone, with
// scripted keys) in its place. Non-zero when the terminal was refused.
using terminal_function = int (*)();
void set_terminal_function(terminal_function function); // nullptr: the real terminal
int open_terminal();

// What the program keeps beyond its values (the terminal) back to how a run
// starts: for tests. The store's holds and the file services are the
// program's values: a fresh program over fresh services starts without them.
void reset_program_state();
