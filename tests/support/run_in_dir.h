// Running the built program as a user would, in a directory of one's choice,
// with its standard output and error kept for the test to read.
// Header only: DOVARIZ_BINARY is known to the test programs, not to the
// support library.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program.h"

struct finished_run {
    int status = -1; // exit status; -1 when it did not exit by itself
    std::string out, err;
};

// Starts DOVARIZ_BINARY with `args` in `dir`, PATH set to `path`, standard
// input from /dev/null, standard output and error into `log` + ".out" and
// ".err"; as the user `user` (and its group of the same number) when that
// is not 0, which only root can ask.
inline pid_t start_in_dir(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& log, const std::string& path = "", uid_t user = 0) {
    const std::string out = log + ".out", err = log + ".err";
    pid_t pid = fork();
    if (pid == 0) {
        if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
            _exit(124);
        if (chdir(dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || out_fd < 0 || err_fd < 0) _exit(125);
        dup2(null, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        setenv("PATH", path.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("dovariz")};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DOVARIZ_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a run started so and reads what it printed.
inline finished_run finish_run(pid_t pid, const std::string& log) {
    int st = 0;
    waitpid(pid, &st, 0);
    finished_run run;
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    auto out = read_file(log + ".out"), err = read_file(log + ".err");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

// Both at once.
inline finished_run run_in_dir(const std::string& dir, const std::vector<std::string>& args,
                               const std::string& log, const std::string& path = "",
                               uid_t user = 0) {
    return finish_run(start_in_dir(dir, args, log, path, user), log);
}
