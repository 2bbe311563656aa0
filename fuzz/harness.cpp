/*
 * Keeps one scratch directory for the process: harness_init makes it, begin_input empties it and
 * end_input returns to it, so harness_init must run first.
 */
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "console/console.h"
#include "dos/dos.h"

namespace {

std::string scratch;

} // namespace

void harness_init() {
    // Memory-backed when the machine has it: every input rewrites the host.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // mkdtemp replaces the X's in place, leaving the real name in tmpl.
    std::string tmpl = base + "/dovariz-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    scratch = tmpl;
    setenv("PATH", "", 1);
    unsetenv("DOVARIZ_DRIVES");
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    // The directory goes when the process ends normally.
    std::atexit([] {
        // With an error code, a failed removal does not throw out of the exit handler.
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    });
}

void begin_input() {
    // Before harness_init the name is empty and chdir fails, so nothing gets deleted.
    if (chdir(scratch.c_str()) != 0) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        std::filesystem::remove_all(entry.path());
    reset_run();
    catch_program_end();
    script_terminal();
}

void end_input() {
    con::set_key_source(nullptr);
    run_files().test_seams().fail = nullptr;
    reset_run();
    if (chdir(scratch.c_str()) != 0) std::abort();
}
