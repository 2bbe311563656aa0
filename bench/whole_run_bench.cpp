// Whole runs of the program on a host of a real installation's size (200 KB),
// each against the least a process can do for the same effect, side by side
// in one run:
//   start-up         `dovariz ?` against a static process that only starts
//   SPRING, RESTORE  against write_floor: the same flushes around a copy of
//                    the host, a journal, 40 bytes written into the host,
//                    161 bytes saved by rename (a restore reads them) and
//                    the history with one more state, saved by rename; the
//                    saved colours a RESTORE finds differ from the host's
//                    in one byte, so that it writes
// With a program built with -DDOVARIZ_STATIC_CURSES=ON beside the usual one,
// the start-up row shows what the shared ncursesw costs at every start.
//   along PATH       SPRING with the host found along a PATH of several
//                    directories, against the same floor
// Each figure is the median of the rounds, the contenders taking turns in an
// order that rotates from round to round.
//
//   whole_run_bench [--rounds N] [PROGRAM...]
// PROGRAM defaults to the dovariz beside this program; several are measured
// side by side (say, the program before and after a change).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "median.h"
#include "sample/sample_host.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct run_plan {
    std::vector<std::string> argv;
    std::string dir;
    std::string path;            // PATH for the run
    long restore_from_table = 0; // > 0: DOVARIZ.CLR made to differ from this table first
};

// DOVARIZ.CLR with the colours of the host's table at `table`, but for one
// byte of Color1, so that a restore has a record to write; false when the
// host cannot be read.
bool saved_colours_unlike_host(const std::string& dir, long table) {
    std::ifstream file(dir + "/VUDIDU.EXE", std::ios::binary);
    const std::vector<uint8_t> host((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    const long block = table + 40;
    if (host.size() < static_cast<size_t>(block + 160)) return false;
    std::vector<uint8_t> saved(1 + 160);
    saved[0] = 2; // Color1 written last
    std::memcpy(saved.data() + 1, host.data() + block, 160);
    saved[1 + 40] ^= 1; // Color1's first field, one foreground step away
    return write_file_bytes(dir + "/DOVARIZ.CLR", saved);
}

// Seconds from fork to the end of the run; negative when it failed.
double run_seconds(const run_plan& plan, int expected_status) {
    std::vector<char*> args;
    for (const auto& a : plan.argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (plan.restore_from_table > 0 &&
        !saved_colours_unlike_host(plan.dir, plan.restore_from_table))
        return -1;
    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(plan.dir.c_str()) != 0) _exit(126);
        setenv("PATH", plan.path.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == expected_status;
    return ok ? seconds : -1;
}

std::string beside_this(const char* name) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// One row: a floor and, for each program, the same effect.
struct row {
    const char* what;
    run_plan floor;
    int floor_status;
    std::vector<run_plan> programs;
    std::vector<double> floor_times;
    std::vector<std::vector<double>> program_times;
};

} // namespace

int main(int argc, char** argv) {
    int rounds = 31;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            programs.push_back(fs::absolute(argv[i]).string());
    }
    if (programs.empty()) programs.push_back(beside_this("dovariz"));
    const std::string floor_program = beside_this("write_floor");
    for (const auto& p : programs)
        if (access(p.c_str(), X_OK) != 0 || access(floor_program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "whole_run_bench: no program at %s or %s\n", p.c_str(),
                         floor_program.c_str());
            return 1;
        }

    char tmpl[] = "/var/tmp/dovariz-run-bench-XXXXXX"; // on a disk: the flushes cost
    if (!mkdtemp(tmpl)) return 1;
    const std::string base = tmpl, host_dir = base + "/QM", elsewhere = base + "/work";
    fs::create_directories(host_dir);
    fs::create_directories(elsewhere);
    sample_host host;
    if (!write_sample_host(host_dir + "/VUDIDU.EXE", host)) return 1;
    // A PATH of the usual directories, the host's last.
    const std::string long_path =
        "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:" + host_dir;
    const std::string table = std::to_string(host.offset);

    std::vector<row> rows = {
        {"start-up (?)", {{floor_program}, host_dir, ""}, 2, {}, {}, {}},
        {"SPRING", {{floor_program, table, "scheme"}, host_dir, ""}, 0, {}, {}, {}},
        {"RESTORE", {{floor_program, table, "restore"}, host_dir, ""}, 0, {}, {}, {}},
        {"SPRING along PATH", {{floor_program, table, "scheme"}, host_dir, ""}, 0, {}, {}, {}},
    };
    for (const auto& program : programs) {
        rows[0].programs.push_back({{program, "?"}, host_dir, ""});
        rows[1].programs.push_back({{program, "SPRING"}, host_dir, ""});
        rows[2].programs.push_back({{program, "RESTORE"}, host_dir, "", host.offset});
        rows[3].programs.push_back({{program, "SPRING"}, elsewhere, long_path});
    }
    for (auto& r : rows)
        r.program_times.resize(programs.size());

    bool failed = false;
    // The contenders take turns in an order that rotates from round to round:
    // whoever runs first after another row's runs pays a little more.
    const size_t contenders = programs.size() + 1; // the floor is contender 0
    for (int round = -1; round < rounds; ++round)  // round -1 warms everything
        for (auto& r : rows)
            for (size_t turn = 0; turn < contenders; ++turn) {
                const size_t c = (turn + static_cast<size_t>(round + 1)) % contenders;
                if (c == 0) {
                    const double floor = run_seconds(r.floor, r.floor_status);
                    failed = failed || floor < 0;
                    if (round >= 0) r.floor_times.push_back(floor);
                } else {
                    const double t = run_seconds(r.programs[c - 1], 0);
                    failed = failed || t < 0;
                    if (round >= 0) r.program_times[c - 1].push_back(t);
                }
            }

    std::printf("Whole runs on a 200000-byte host in %s, against the least a process can do\n"
                "for the same effect; the median of %d rounds, the contenders in turns.\n",
                base.c_str(), rounds);
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf("  program %zu: %s\n", p + 1, programs[p].c_str());
    std::printf("\n%-19s %9s", "run", "floor ms");
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf(" %7s%zu %6s", "prog", p + 1, "ratio");
    std::printf("\n");
    for (const auto& r : rows) {
        const double floor = median(r.floor_times);
        std::printf("%-19s %9.2f", r.what, floor * 1e3);
        for (const auto& times : r.program_times)
            std::printf(" %8.2f %6.2f", median(times) * 1e3, median(times) / floor);
        std::printf("\n");
    }
    std::printf("\nGoal: SPRING and RESTORE within 1.30 of the floor.%s\n",
                failed ? "  SOME RUN FAILED" : "");
    fs::remove_all(base);
    return failed ? 1 : 0;
}
