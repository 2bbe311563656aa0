// Program entry and command line: the keywords, the usage text, remembering the
// user's drive and directory, and `okay`, which writes and ends the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

extern int16_t mode;         // 1 back up before writing, 0 not ("NOBACK")
extern int16_t command_line; // 1 while a scheme keyword runs without a screen
extern int16_t color_flag;   // region edited: 1 B&W, 2 Color1, 3 Laptop, 4 Color2
extern char color_type[10];  // its seven-character display name
extern uint8_t screen[4096]; // the user's screen, saved at start
extern int disk;             // drive current at start, 0 = A
extern std::string path;     // its directory at start, "\" + directory

int dovariz_main(int argc, char** argv);
int get_preset(char** argv); // the exit status of the path taken
void current_path();
void set_path();
// Clears the screen and prints the usage text on `stream`: standard output
// when it was asked for, standard error after a mistake.
void get_help(std::FILE* stream);
// The exit status of a command line that names no keyword.
constexpr int usage_status = 2;
// Writes and ends the program; in the editor it returns, leaving the editor
// open, when the colours would hide the host's colour table from later runs.
void okay();
// Prints the lines naming what went wrong in the last write, if there are
// any, and the step that failed with its reason, on standard error once the
// terminal is the user's again, after the lines the host store kept for the
// user. True when a line of what went wrong was printed.
bool report_write();

// Clears the screen and prints text on standard output at once, on the user's
// terminal (never inside the editor's screen).
void clear_screen();
void print_text(const char* text);

// The texts of the failures that end the program: a region that cannot be
// read, a write that failed, a host that is too old. Each ends its line, so
// that the shell's prompt does not stick to it.
extern const char* const read_failure;
extern const char* const write_failure;
extern const char* const version_failure;

// Ends a failed run from inside the editor: the screen given back (cleared,
// or the user's screen put back), the message printed so that it stays
// visible, the user's drive and directory current again, exit status 1.
enum class screen_back { cleared, restored };
// `status` is 1 unless a write left the host changed (see write_status).
[[noreturn]] void fatal_exit(const char* message, screen_back how, int status = 1);

// Ends the program: gives the terminal back if the editor held it, flushes
// standard output and exits with `status`. Tests replace the exit itself.
[[noreturn]] void end_program(int status);
using exit_function = void (*)(int status);
void set_exit_function(exit_function function); // nullptr: std::exit

// Takes the terminal for the editor: con::term_open, unless tests, the fuzz
// targets or a benchmark put a scripted terminal (the screen model alone, with
// scripted keys) in its place. Non-zero when the terminal was refused.
using terminal_function = int (*)();
void set_terminal_function(terminal_function function); // nullptr: the real terminal
int open_terminal();

// Every global of every subsystem back to its initial value.
void reset_app_state();
void reset_program_state();
