// The program on QM inside a disk image, against the other ways a user has,
// side by side in one run:
//   SPRING         `dovariz --image disk.img spring` on a 200 KB host on an
//                  MBR FAT16 disk, against
//                  - image_write_floor: the same positioned writes and
//                    flushes of the image file that a recorded run of the
//                    program made (strace records them), and nothing else;
//                  - the mtools route: `mcopy` the host out, patch its 40
//                    bytes, `mcopy` it back in (no backup, journal, history
//                    or flush);
//   bytes read     what `dovariz --image big.img show` reads of a 2 GiB
//                  FAT32 image (sparse) to find and read the host, against
//                  the host's own size;
//   peak memory    the largest resident size of `show` and `spring` on a
//                  1.44 MB floppy and on that 2 GiB disk.
// Each time is the median of the rounds, the contenders taking turns in an
// order that rotates from round to round. Without strace the floor and the
// bytes read are left out.
//
//   image_bench [--rounds N] [PROGRAM]
// PROGRAM defaults to the dovariz beside this program.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "colour/schemes.h"
#include "median.h"
#include "sample/sample_host.h"
#include "support/disk_tools.h"
#include "support/qm_images.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct child_run {
    bool ok = false;
    double seconds = 0;
    long max_rss_kib = 0;
};

// Runs a program (no shell) with its output to /dev/null.
child_run run_child(const std::vector<std::string>& argv, int expected_status = 0) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child_run run;
    run.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == expected_status;
    run.max_rss_kib = usage.ru_maxrss;
    return run;
}

std::string beside_this(const char* name) {
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The positioned writes and flushes a run made on `image`, from strace's
// record of it, as image_write_floor's plan; false when there is none.
bool plan_from_trace(const std::string& trace, const std::string& image, const std::string& plan) {
    std::ifstream in(trace);
    std::ofstream out(plan);
    const std::regex write_call("pwrite64\\([0-9]+<" + image + ">, .*, ([0-9]+), ([0-9]+)\\) += ");
    const std::regex flush_call("f(data)?sync\\([0-9]+<" + image + ">\\) += 0");
    size_t calls = 0;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, write_call))
            out << "w " << m[2] << " " << m[1] << "\n";
        else if (std::regex_search(line, m, flush_call))
            out << (m[1].matched ? "d\n" : "f\n");
        else
            continue;
        ++calls;
    }
    return calls > 0 && out.good();
}

// The bytes a run read of `image` (pread64 and read on it), from strace's record.
long long bytes_read(const std::string& trace, const std::string& image) {
    std::ifstream in(trace);
    const std::regex read_call("p?read(64)?\\([0-9]+<" + image + ">, .*\\) += ([0-9]+)");
    long long total = 0;
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, read_call)) total += std::atoll(m[2].str().c_str());
    return total;
}

// A 2 GiB sparse MBR disk, one FAT32 partition (mkfs.fat's own cluster
// size), QM's directory holding the host, AUTOEXEC.BAT with it on PATH.
bool make_big_disk(const std::string& path, const std::string& host, std::string& log) {
    const std::string q = shell_quoted(path);
    const std::string volume = shell_quoted(path + "@@1048576");
    const std::string autoexec = path + ".bat";
    std::ofstream(autoexec) << "PATH C:\\DOS;C:\\QM\r\n";
    return make_empty_file(path, 2ull << 30) &&
           run_shell("printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q " + q, &log) == 0 &&
           run_shell("mkfs.fat -F 32 --offset 2048 " + q + " " +
                         std::to_string(((2ull << 30) - (1u << 20)) / 1024),
                     &log) == 0 &&
           run_shell("MTOOLS_SKIP_CHECK=1 mmd -i " + volume + " ::/QM", &log) == 0 &&
           run_shell("MTOOLS_SKIP_CHECK=1 mcopy -m -i " + volume + " " + shell_quoted(host) +
                         " ::/QM/VUDIDU.EXE",
                     &log) == 0 &&
           run_shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + volume + " " + shell_quoted(autoexec) +
                         " ::/AUTOEXEC.BAT",
                     &log) == 0;
}

// The mtools route on `disk`: the host copied out, its Color1 record
// patched, and copied back in over itself.
bool mtools_route(const qm_disk& disk, long record, const std::string& scratch) {
    const std::string volume = shell_quoted(disk.image + "@@" + std::to_string(disk.volume_offset));
    const std::string copy = scratch + "/host.out";
    if (run_shell("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + volume + " ::/QM/VUDIDU.EXE " +
                  shell_quoted(copy)) != 0)
        return false;
    {
        std::fstream host(copy, std::ios::in | std::ios::out | std::ios::binary);
        host.seekp(record);
        const auto spring = scheme_record(scheme_spring);
        host.write(reinterpret_cast<const char*>(spring.data()),
                   static_cast<std::streamsize>(spring.size()));
        if (!host) return false;
    }
    return run_shell("MTOOLS_SKIP_CHECK=1 mcopy -o -m -i " + volume + " " + shell_quoted(copy) +
                     " ::/QM/VUDIDU.EXE") == 0;
}

struct contender {
    const char* name;
    std::function<bool(double&)> run; // the seconds of one run; false when it failed
    std::vector<double> times;
};

} // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    std::string program = beside_this("dovariz");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            program = fs::absolute(argv[i]).string();
    }
    const std::string floor_program = beside_this("image_write_floor");
    if (access(program.c_str(), X_OK) != 0 || access(floor_program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "image_bench: no program at %s or %s\n", program.c_str(),
                     floor_program.c_str());
        return 1;
    }
    if (const std::string missing = missing_tool({"mkfs.fat", "mcopy", "sfdisk"});
        !missing.empty() && run_shell("command -v " + missing) != 0) {
        std::fprintf(stderr, "image_bench: %s is not installed\n", missing.c_str());
        return 1;
    }
    const bool traced = run_shell("command -v strace") == 0;

    char tmpl[] = "/var/tmp/dovariz-image-bench-XXXXXX"; // on a disk: the flushes cost
    if (!mkdtemp(tmpl)) return 1;
    const std::string base = tmpl;
    const sample_host host;
    const std::string host_file = base + "/VUDIDU.EXE";
    std::string log;
    qm_disk mine, floor_disk, route, floppy;
    if (!write_sample_host(host_file, host) ||
        !make_qm_disk(base, "mine.img", qm_layout::mbr_fat16, qm_container::raw, host_file, {},
                      mine, log) ||
        !make_qm_disk(base, "floor.img", qm_layout::mbr_fat16, qm_container::raw, host_file, {},
                      floor_disk, log) ||
        !make_qm_disk(base, "route.img", qm_layout::mbr_fat16, qm_container::raw, host_file, {},
                      route, log) ||
        !make_qm_disk(base, "floppy.img", qm_layout::floppy_fat12, qm_container::raw, host_file, {},
                      floppy, log) ||
        !make_big_disk(base + "/big.img", host_file, log)) {
        std::fprintf(stderr, "image_bench: the images could not be made:\n%s", log.c_str());
        fs::remove_all(base);
        return 1;
    }

    // The floor's plan, from a traced run on an image of its own.
    const std::string plan = base + "/floor.plan", recorded = base + "/recorded.img";
    bool have_floor = false;
    if (traced) {
        fs::copy_file(floor_disk.image, recorded);
        have_floor = run_shell("strace -f -y -qq -o " + shell_quoted(base + "/write.trace") +
                               " -e trace=pwrite64,fsync,fdatasync " + shell_quoted(program) +
                               " --image " + shell_quoted(recorded) + " spring >/dev/null") == 0 &&
                     plan_from_trace(base + "/write.trace", recorded, plan);
    }

    // Each contender runs a command and gives its seconds.
    std::vector<contender> contenders;
    auto command = [](std::vector<std::string> words) {
        return [words](double& seconds) {
            const child_run r = run_child(words);
            seconds = r.seconds;
            return r.ok;
        };
    };
    contenders.push_back(contender{
        "dovariz --image spring", command({program, "--image", mine.image, "spring"}), {}});
    if (have_floor)
        contenders.push_back(contender{
            "write floor", command({floor_program, plan, recorded, floor_disk.image}), {}});
    contenders.push_back(
        contender{"mtools route",
                  [&](double& seconds) {
                      const auto start = clock_type::now();
                      const bool ok = mtools_route(route, host.record_at(2), base);
                      seconds = std::chrono::duration<double>(clock_type::now() - start).count();
                      return ok;
                  },
                  {}});

    bool failed = false;
    for (int round = -1; round < rounds; ++round) // round -1 warms everything
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            contender& c = contenders[(turn + static_cast<size_t>(round + 1)) % contenders.size()];
            double seconds = 0;
            failed = !c.run(seconds) || failed;
            if (round >= 0) c.times.push_back(seconds);
        }

    std::printf("QM inside a disk image: a 200000-byte host on an MBR FAT16 disk in %s;\n"
                "the median of %d rounds, the contenders in turns.\n  program: %s\n\n",
                base.c_str(), rounds, program.c_str());
    const double program_time = median(contenders[0].times);
    for (const contender& c : contenders)
        std::printf("%-24s %8.2f ms   program / this %5.2f\n", c.name, median(c.times) * 1e3,
                    program_time / median(c.times));
    if (!have_floor) std::printf("(no write floor: strace is not installed)\n");
    std::printf("Goals: within 1.50 of the write floor, within 2.00 of the mtools route.\n\n");

    // What finding and reading the host reads of a 2 GiB disk.
    const std::string big = base + "/big.img";
    if (traced && run_shell("strace -f -y -qq -o " + shell_quoted(base + "/read.trace") +
                            " -e trace=pread64,read " + shell_quoted(program) + " --image " +
                            shell_quoted(big) + " show >/dev/null") == 0) {
        const long long read = bytes_read(base + "/read.trace", big);
        std::printf("show on a 2 GiB FAT32 disk reads %lld bytes of it: %.2f x the host's "
                    "%zu bytes (%.6f of the disk)\n\n",
                    read, static_cast<double>(read) / static_cast<double>(host.size), host.size,
                    static_cast<double>(read) / static_cast<double>(2ull << 30));
    }

    // The peak memory of the same commands on the smallest and a large disk.
    std::printf("%-10s %14s %14s %7s\n", "peak RSS", "1.44 MB floppy", "2 GiB FAT32", "ratio");
    for (const char* word : {"show", "spring"}) {
        const child_run small = run_child({program, "--image", floppy.image, word});
        const child_run large = run_child({program, "--image", big, word});
        failed = failed || !small.ok || !large.ok;
        std::printf("%-10s %11ld KiB %11ld KiB %7.2f\n", word, small.max_rss_kib, large.max_rss_kib,
                    static_cast<double>(large.max_rss_kib) /
                        static_cast<double>(std::max(1L, small.max_rss_kib)));
    }
    std::printf("Goal: the same memory on both.%s\n", failed ? "  SOME RUN FAILED" : "");
    fs::remove_all(base);
    return failed ? 1 : 0;
}
