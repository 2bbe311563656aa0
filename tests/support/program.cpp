/*
 * Gives each test its own program state and working directory, and captures what a run prints.
 * SetUp empties PATH before the state is made afresh and then has the program's end thrown.
 * TearDown replaces the state before the scratch member's destructor removes the directory.
 */
#include "support/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/app.h"
#include "console/console.h"
#include "dos/dos.h"
#include "find/find.h"

run_result run_printing(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // As main does: the lines told at the end come out.
    const int status = run_entry(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

scratch_dir::scratch_dir() {
    char tmpl[] = "/tmp/dovariz-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    char cwd[4096];
    // If the old directory cannot be read, old_cwd_ stays empty and the destructor does not try to
    // go back.
    if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
    if (chdir(dir_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

scratch_dir::~scratch_dir() {
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
    }
    std::error_code ec;
    // A test may have taken rights from the directory, which would stop its removal. Errors go to
    // `ec`, as a destructor must not throw.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

void program_test::SetUp() {
    if (const char* p = std::getenv("PATH")) {
        old_path_ = p;
        had_path_ = true;
    }
    setenv("PATH", "", 1);
    unsetenv("DOVARIZ_DRIVES");
    reset_run();
    catch_program_end();
}

void program_test::TearDown() {
    if (had_path_) setenv("PATH", old_path_.c_str(), 1);
    reset_run();
    set_exit_function(nullptr);
    set_terminal_function(nullptr);
}
