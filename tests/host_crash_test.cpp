// The built program writing a scheme into a host of a few MiB, killed at
// random moments: the host must always be either the file as it was or the
// file as patched, and never missing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sample/sample_host.h"
#include "support/program.h"

namespace {

using bytes_t = std::vector<uint8_t>;

constexpr int kill_runs = 200;

pid_t start_program(const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        setenv("PATH", "", 1);
        execl(DOVARIZ_BINARY, "dovariz", "spring", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class host_crash : public program_test {};

TEST_F(host_crash, KilledWriteLeavesTheHostWholeOrPatched) {
    struct stat st {};
    if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built: " << DOVARIZ_BINARY;

    sample_host host;
    host.size = 4u << 20;
    host.offset = 3u << 20;
    const std::string host_path = scratch.file("VUDIDU.EXE");
    ASSERT_TRUE(write_sample_host(host_path, host));
    const bytes_t original = read_file(host_path);
    auto put_back = [&] {
        ASSERT_TRUE(write_file_bytes(host_path, original));
        ASSERT_TRUE(set_file_local_time(host_path, 1993, 5, 14, host.hour, host.minute, 0));
    };

    // One whole run gives the patched file and the length of a run.
    auto started = std::chrono::steady_clock::now();
    int status = wait_for(start_program(scratch.native()));
    auto run_length = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const bytes_t patched = read_file(host_path);
    ASSERT_EQ(patched.size(), original.size());
    ASSERT_NE(patched, original);
    for (size_t i = 0; i < patched.size(); ++i)
        if (patched[i] != original[i]) {
            ASSERT_GE(i, static_cast<size_t>(host.offset + 80));
            ASSERT_LT(i, static_cast<size_t>(host.offset + 120));
        }

    const long longest = std::max<long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(run_length).count());
    std::mt19937 random(20240601);
    std::uniform_int_distribution<long> delay(0, longest);
    int whole = 0, patched_seen = 0;
    for (int run = 0; run < kill_runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        put_back();
        const long wait_us = delay(random);
        pid_t pid = start_program(scratch.native());
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
        kill(pid, SIGKILL);
        wait_for(pid);

        ASSERT_TRUE(file_exists(host_path)) << "host missing after " << wait_us << " us";
        const bytes_t now = read_file(host_path);
        if (now == original)
            ++whole;
        else if (now == patched)
            ++patched_seen;
        else
            FAIL() << "host neither whole nor patched after " << wait_us << " us";
    }
    std::printf("run of %ld us; killed %d times: %d untouched, %d patched\n", longest, kill_runs,
                whole, patched_seen);
}

} // namespace
