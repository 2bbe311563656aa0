// Two instances of the built program writing the same host at once: the
// lock makes one wait for the other, so that each one's report is true of
// the files when it has ended, and the saved colours always match the host.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "colour/schemes.h"
#include "sample/sample_host.h"
#include "support/program.h"
#include "support/run_in_dir.h"

namespace {

using bytes_t = std::vector<uint8_t>;

constexpr int pairs = 100;

class host_race : public program_test {};

TEST_F(host_race, WhatEachWriterReportsIsTrueWhenItEnds) {
    struct stat st {};
    if (stat(DOVARIZ_BINARY, &st) != 0) GTEST_SKIP() << "program not built";
    sample_host host;
    const std::string dir = scratch.native();
    const std::string host_path = scratch.file("VUDIDU.EXE");
    const std::map<std::string, std::array<uint8_t, 40>> records = {
        {"spring", scheme_record(scheme_spring)}, {"summer", scheme_record(scheme_summer)}};
    int both_written = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        ASSERT_TRUE(write_sample_host(host_path, host));
        std::map<pid_t, std::string> running;
        for (const char* scheme : {"spring", "summer"})
            running[start_in_dir(dir, {scheme}, scratch.file(scheme))] = scheme;
        // In the order they end: the lock is held until a writer has gone,
        // so the last to end wrote last.
        std::vector<std::pair<std::string, finished_run>> ended;
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            pid_t pid = waitpid(-1, &status, 0);
            ASSERT_TRUE(running.count(pid));
            finished_run run = finish_run(pid, scratch.file(running[pid]));
            ended.push_back({running[pid], run});
        }
        const bytes_t now = read_file(host_path);
        ASSERT_EQ(now.size(), host.size);
        std::string in_host;
        for (const auto& [scheme, record] : records)
            if (std::memcmp(&now[host.offset + 80], record.data(), 40) == 0) in_host = scheme;
        ASSERT_NE(in_host, "") << "the host holds neither scheme";

        std::string last_written;
        for (const auto& [scheme, run] : ended) {
            EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
            if (run.status == 0) last_written = scheme;
            if (run.status == 1) {
                EXPECT_NE(run.err, "") << "a refusal says why";
            }
        }
        EXPECT_EQ(in_host, last_written) << "a success that was not true at its end";
        both_written += ended[0].second.status == 0 && ended[1].second.status == 0;

        const bytes_t saved = read_file(scratch.file("DOVARIZ.CLR"));
        ASSERT_EQ(saved.size(), 161u);
        EXPECT_EQ(saved[0], 2);
        EXPECT_TRUE(std::equal(saved.begin() + 1, saved.end(), now.begin() + host.offset + 40))
            << "the saved colours do not match the host";
        EXPECT_FALSE(file_exists(scratch.file("VUDIDU.BAK")));
    }
    std::printf("%d pairs, both written one after the other in %d\n", pairs, both_written);
}

} // namespace
