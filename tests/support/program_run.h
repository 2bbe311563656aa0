// The program run in this process for tests, the fuzz targets and the
// benchmarks, with no test framework: its ending caught as an exception,
// scripted keys, a scripted terminal, the program's own entry run on them,
// and small file checks.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct program;
struct editor;
class dos_files;

// The values of the program run here: what run_dovariz and start_editor hand
// to the entry, and what a test looks at afterwards. fresh_program makes them
// those of a new run, over the same file services.
program& the_program();
void fresh_program();
// The file services the program run here was made over (the POSIX ones, as
// main chooses them, unless a test chose others), with their test seam.
dos_files& run_files();
// Fresh file services (the drive table and the working directory read again
// when they are next used, no seam, no listings kept) and a fresh program
// over them.
void fresh_files();
// The program run here made afresh over `files`, which the test made (the
// services inside a disk image, say) and which replace the ones before,
// until the next fresh_files or reset_run goes back to the POSIX ones.
void use_files(std::unique_ptr<dos_files> files);
// Everything back to how a run starts: what the program keeps beyond its
// values, the file services and the values themselves.
void reset_run();
// The editor over the run's values (made afresh by fresh_program).
editor& ed();

// Thrown by end_program once catch_program_end is in force.
struct program_ended {
    int status;
};

// Catches end_program: the caller sees a program_ended exception.
void catch_program_end();
// Runs `body` until the program ends: its exit status, or -1 if it returned.
int status_of(const std::function<void()>& body);

// The keys getch hands out, in order; once they run out getch reads Esc.
void script_keys(const std::vector<int>& keys);
// Extended key: 0, then its scan code.
std::vector<int> ext(int scan);
// Mouse events in a key script: each goes to the screen whose key loop reads
// next, as the terminal hands it on. Positions are screen columns and rows.
std::vector<int> click(int x, int y);
std::vector<int> wheel(bool up, int x, int y, bool shift = false, bool ctrl = false);

// The editor's terminal is the screen model alone: opening it always succeeds
// and the keys come from the key source (scripted keys, or a caller's own).
void script_terminal();
// Runs the program's entry as main does, on `args` (without the program's
// name), the status always reaching end_program: its exit status.
int run_entry(const std::vector<std::string>& args);
// Runs the program as its main does, on `args` (without the program's name),
// with the terminal scripted: its exit status.
int run_dovariz(const std::vector<std::string>& args = {});
// Runs the program's entry on `args` until the editor first waits for a key
// and leaves everything as the editor has it then, with no keys scripted.
// False when the program ended before.
bool start_editor(const std::vector<std::string>& args = {});

// Reads a whole file; empty when it does not exist.
std::vector<uint8_t> read_file(const std::string& native_path);
bool file_exists(const std::string& native_path);
// A file's modification time, and whether two times are equal to the nanosecond.
timespec mtime_of(const std::string& native_path);
bool same_time(const timespec& a, const timespec& b);
// Descriptors open in this process: a way out that forgets a file shows here.
int open_descriptors();
