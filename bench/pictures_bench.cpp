// What a picture costs: `shot editor FILE.png` and the whole `gallery DIR`,
// run in this process as the program runs them, against writing the same
// bytes to the same names the way the program writes every file (a new file
// beside it, flushed, renamed over it). The ratio is the program's time over
// that floor: what drawing and encoding add to the writing itself.
//
//   pictures_bench [--rounds N]      (default 15; the median of the rounds)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_posix/user_files.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the program's entry on `args` with its output thrown away: seconds, or -1.
double timed_run(const std::vector<std::string>& args) {
    reset_run();
    catch_program_end();
    const int saved_out = dup(1), saved_err = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const auto start = clock_type::now();
    const int status = run_entry(args);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(null);
    close(saved_out);
    close(saved_err);
    return status == 0 ? seconds : -1;
}

// Writes every file of `files` again with the bytes it holds: seconds.
double timed_rewrite(const std::vector<std::string>& files) {
    std::vector<std::string> contents;
    for (const std::string& f : files) {
        const std::vector<uint8_t> bytes = read_file(f);
        contents.emplace_back(bytes.begin(), bytes.end());
    }
    const auto start = clock_type::now();
    std::string why;
    for (size_t i = 0; i < files.size(); ++i)
        if (!user_write_file(run_files(), files[i], contents[i], why)) return -1;
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    char tmpl[] = "/var/tmp/dovariz-pictures-bench-XXXXXX"; // on a disk: the flushes cost
    if (!mkdtemp(tmpl)) return 1;
    const std::string base = tmpl, png = base + "/editor.png", gallery = base + "/gallery";
    if (chdir(base.c_str()) != 0) return 1;
    setenv("PATH", "", 1); // no host: the colours come from the gallery's scheme

    struct row {
        const char* what;
        std::vector<std::string> args;
        std::vector<double> program, floor;
        size_t files = 0, bytes = 0;
    };
    std::vector<row> rows = {
        {"one PNG (shot editor)", {"shot", "editor", png, "--scheme", "harbour"}, {}, {}},
        {"the whole gallery", {"gallery", gallery}, {}, {}},
    };
    for (int round = 0; round < rounds; ++round)
        for (row& r : rows) {
            const double program = timed_run(r.args);
            const std::vector<std::string> written = r.args[0] == std::string("shot")
                                                         ? std::vector<std::string>{png}
                                                         : files_in(gallery);
            const double floor = timed_rewrite(written);
            if (program < 0 || floor < 0) {
                std::fprintf(stderr, "pictures_bench: %s failed\n", r.what);
                return 1;
            }
            r.program.push_back(program);
            r.floor.push_back(floor);
            r.files = written.size();
            r.bytes = 0;
            for (const std::string& f : written)
                r.bytes += fs::file_size(f);
        }
    std::printf("%-24s %6s %9s %12s %12s %7s\n", "", "files", "bytes", "program ms", "writing ms",
                "ratio");
    for (const row& r : rows) {
        const double program = median(r.program) * 1000, floor = median(r.floor) * 1000;
        std::printf("%-24s %6zu %9zu %12.2f %12.2f %7.2f\n", r.what, r.files, r.bytes, program,
                    floor, program / floor);
    }
    std::printf("(medians of %d rounds; writing: the same bytes, each file flushed and renamed)\n",
                rounds);
    fs::remove_all(base);
    return 0;
}
