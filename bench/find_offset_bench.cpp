// The table search against a plain read of the same file, side by side in one
// run, on hosts of four kinds of filler, and the search's memory for a small
// and a large host.
//
// Every host has its table in the lowest block the search scans, so every
// block is read and scanned. Two figures per host, from several rounds in
// which the contenders take turns on the same warm file:
//   in process     find_offset against reading the file through the file
//                  services in blocks of the search's size;
//   whole process  `dovariz RESTORE` with nothing to write (start-up and the
//                  search: the host is dated as a QM 3.x, which has three
//                  regions, and the saved colours hold only the fourth), with
//                  each scan code this processor runs (DOVARIZ_SCAN), against
//                  the floor: plain_reader, a minimal static process that
//                  reads the same blocks in the same order and does nothing
//                  else. It runs first and last in each round, and a ratio is
//                  the median over the rounds of each run against the mean of
//                  its round's two floors: the load of other processes on a
//                  shared machine drifts from round to round, and then moves
//                  a contender and the floor of its round alike.
//
//   find_offset_bench [--sizes MiB,...] [PROGRAM...]
// PROGRAM defaults to the dovariz beside this program; several are measured
// side by side (say, the program before and after a change; one that does not
// know DOVARIZ_SCAN runs its own choice on every row).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos_posix/posix_files.h"
#include "host/host.h"
#include "median.h"
#include "sample/host_fillers.h"
#include "sample/sample_host.h"
#include "scan/signature_scan.h"

namespace {

// Heap accounting: every operator new records its size in front of the block.
size_t heap_now = 0, heap_peak = 0;

// `align` is a power of two of at least the usual alignment; the size goes
// in front of the block, one alignment's width before it.
void* counted_alloc(size_t size, size_t align = alignof(std::max_align_t)) {
    auto* raw =
        static_cast<char*>(std::aligned_alloc(align, (size + 2 * align - 1) / align * align));
    if (!raw) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(raw) = size;
    heap_now += size;
    heap_peak = std::max(heap_peak, heap_now);
    return raw + align;
}

void counted_free(void* p, size_t align = alignof(std::max_align_t)) {
    if (!p) return;
    char* raw = static_cast<char*>(p) - align;
    heap_now -= *reinterpret_cast<size_t*>(raw);
    std::free(raw);
}

} // namespace

void* operator new(size_t size) {
    return counted_alloc(size);
}
void* operator new[](size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    counted_free(p);
}
void* operator new(size_t size, std::align_val_t align) {
    return counted_alloc(size, static_cast<size_t>(align));
}
void operator delete(void* p, std::align_val_t align) noexcept {
    counted_free(p, static_cast<size_t>(align));
}
void operator delete(void* p, size_t, std::align_val_t align) noexcept {
    counted_free(p, static_cast<size_t>(align));
}

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The offset of the lowest block's table in a host of `size` bytes: a little
// into the lowest block the search scans (the stretch before it never is).
long table_offset(size_t size) {
    return static_cast<long>((size + 40) % search_block) + 10;
}

// A host of `size` bytes of `filler`, written in pieces, with its table in the
// lowest block, dated as a QM 3.x, and beside it saved colours of region
// Color2 alone, which that host does not have: a restore searches the whole
// host, finds the table and writes nothing. False when it cannot be written.
bool write_host(const std::string& dir, size_t size, host_filler filler) {
    const long table = table_offset(size);
    std::FILE* f = std::fopen((dir + "/VUDIDU.EXE").c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    std::vector<uint8_t> piece;
    const size_t piece_size = 1 << 20;
    for (size_t done = 0; ok && done < size; done += piece.size()) {
        piece.resize(std::min(piece_size, size - done));
        fill_host(piece, filler, 2024, done);
        if (done == 0) place_sample_table(piece, table, sample_host::default_regions(), 4);
        ok = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    }
    // On the disk before any timing: write-back running meanwhile would slow
    // whichever contender it meets.
    ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && set_file_local_time(dir + "/VUDIDU.EXE", 1992, 6, 1, 15, 22, 0);
    std::vector<uint8_t> saved(1 + 3 * record_size, 0);
    saved[0] = 4;
    const auto regions = sample_host::default_regions();
    saved.insert(saved.end(), regions[3].begin(), regions[3].end());
    return ok && write_file_bytes(dir + "/DOVARIZ.CLR", saved);
}

// ---- In process -------------------------------------------------------------

double time_search(dos_files& files, int64_t* found) {
    host_store table(files); // nothing cached: the search runs
    auto start = clock_type::now();
    *found = find_offset(table).offset;
    return seconds_since(start);
}

// Reads the whole file in blocks of the search's size; the bytes read.
long plain_read(dos_files& files, const char* name) {
    int handle = files.open_read(name);
    if (handle < 0) return -1;
    auto buffer = std::make_unique<uint8_t[]>(search_block);
    long total = 0;
    for (long got; (got = files.read(handle, buffer.get(), search_block)) > 0;)
        total += got;
    files.close(handle);
    return total;
}

double time_plain_read(dos_files& files, long* total) {
    auto start = clock_type::now();
    *total = plain_read(files, "VUDIDU.EXE");
    return seconds_since(start);
}

// ---- Whole processes --------------------------------------------------------

struct process_run {
    double seconds = 0;
    long max_rss_kib = 0;
    int status = -1;
};

// What a restore that found the table but nothing to write says.
constexpr const char* nothing_to_restore = "has none of the regions saved in DOVARIZ.CLR";
constexpr int restore_nothing_status = 1;
constexpr const char* output_name = ".bench-output";

// Runs argv in dir with DOVARIZ_SCAN set to `scan` (unset when null); its
// standard output goes to dir/.bench-output.
process_run run_process(const std::vector<std::string>& argv, const std::string& dir,
                        const char* scan) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    process_run r;
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (scan)
            setenv("DOVARIZ_SCAN", scan, 1);
        else
            unsetenv("DOVARIZ_SCAN");
        int null = open("/dev/null", O_RDWR);
        int out = open(output_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(out, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = seconds_since(start);
    r.max_rss_kib = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string self_path() {
    return fs::read_symlink("/proc/self/exe").string();
}

std::string plain_reader_path() {
    return (fs::path(self_path()).parent_path() / "plain_reader").string();
}

// ---- One host ---------------------------------------------------------------

bool said_nothing_to_restore(const std::string& dir) {
    std::FILE* f = std::fopen((dir + "/" + output_name).c_str(), "r");
    if (!f) return false;
    char text[512] = "";
    const size_t got = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[got] = '\0';
    return std::strstr(text, nothing_to_restore) != nullptr;
}

// The scan codes this processor runs, fastest first, as DOVARIZ_SCAN names them.
std::vector<signature_code> runnable_codes() {
    std::vector<signature_code> codes;
    for (auto it = std::rbegin(all_signature_codes); it != std::rend(all_signature_codes); ++it)
        if (signature_code_available(*it)) codes.push_back(*it);
    return codes;
}

struct size_figures {
    double in_search = 0, in_read = 0, floor = 0;
    // [code][program]: the median time, and the median of each round's time
    // against that round's floor
    std::vector<std::vector<double>> out_programs, out_ratios;
    bool all_found = true;
};

size_figures measure(dos_files& files, const std::string& dir, size_t size,
                     const std::vector<std::string>& programs,
                     const std::vector<signature_code>& codes, int rounds) {
    const long expected = table_offset(size);
    std::vector<double> search, read, floor;
    std::vector<std::vector<std::vector<double>>> restore(
        codes.size(), std::vector<std::vector<double>>(programs.size()));
    auto ratios = restore;
    size_figures result{};
    const std::vector<std::string> reader = {plain_reader_path(), "VUDIDU.EXE"};
    for (int round = -1; round < rounds; ++round) { // round -1 warms everything
        int64_t found = 0;
        long total = 0;
        double s = time_search(files, &found), r = time_plain_read(files, &total);
        if (found != expected || total != static_cast<long>(size)) result.all_found = false;
        process_run plain = run_process(reader, dir, nullptr);
        if (plain.status != 0) result.all_found = false;
        std::vector<std::vector<double>> each(codes.size());
        for (size_t c = 0; c < codes.size(); ++c)
            for (const auto& program : programs) {
                process_run run =
                    run_process({program, "RESTORE"}, dir, signature_code_name(codes[c]));
                if (run.status != restore_nothing_status) result.all_found = false;
                if (round < 0 && !said_nothing_to_restore(dir)) result.all_found = false;
                each[c].push_back(run.seconds);
            }
        process_run plain_again = run_process(reader, dir, nullptr);
        if (plain_again.status != 0) result.all_found = false;
        if (round < 0) continue;
        search.push_back(s);
        read.push_back(r);
        const double round_floor = (plain.seconds + plain_again.seconds) / 2;
        floor.push_back(round_floor);
        for (size_t c = 0; c < codes.size(); ++c)
            for (size_t p = 0; p < programs.size(); ++p) {
                restore[c][p].push_back(each[c][p]);
                ratios[c][p].push_back(each[c][p] / round_floor);
            }
    }
    result.in_search = median(search);
    result.in_read = median(read);
    result.floor = median(floor);
    for (size_t c = 0; c < codes.size(); ++c) {
        result.out_programs.emplace_back();
        result.out_ratios.emplace_back();
        for (size_t p = 0; p < programs.size(); ++p) {
            result.out_programs.back().push_back(median(restore[c][p]));
            result.out_ratios.back().push_back(median(ratios[c][p]));
        }
    }
    // Each restore found the table (it said so) and left it as it was.
    std::vector<uint8_t> bytes(200);
    int handle = files.open_read("VUDIDU.EXE");
    files.seek(handle, expected, SEEK_SET);
    files.read(handle, bytes.data(), 200);
    files.close(handle);
    std::vector<uint8_t> table(200);
    place_sample_table(table, 0, sample_host::default_regions(), 4);
    if (bytes != table) result.all_found = false;
    return result;
}

// ---- Memory -----------------------------------------------------------------

size_t search_peak(dos_files& files, const std::string& dir, size_t size, long* rss_kib,
                   const std::string& program) {
    if (!write_host(dir, size, host_filler::executable)) return 0;
    host_store first(files), table(files);
    find_offset(first); // the services' own first-use setup is not the search's
    size_t base = heap_now;
    heap_peak = heap_now;
    int64_t found = find_offset(table).offset;
    size_t peak = heap_peak - base;
    *rss_kib = run_process({program, "RESTORE"}, dir, nullptr).max_rss_kib;
    std::printf("  host %5zu MiB: table at %lld, peak heap of the search %zu bytes, "
                "largest resident size of `dovariz RESTORE` %ld KiB\n",
                size >> 20, static_cast<long long>(found), peak, *rss_kib);
    return peak;
}

std::vector<size_t> parse_sizes(const char* text) {
    std::vector<size_t> sizes;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        sizes.push_back(static_cast<size_t>(std::strtoul(p, &end, 10)) << 20);
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
    }
    return sizes;
}

} // namespace

// The goal of a whole search process against the floor, by scan code.
static double whole_process_goal(signature_code code) {
    switch (code) {
    case signature_code::avx512:
    case signature_code::avx2:
    case signature_code::neon:
        return 1.25;
    case signature_code::sse2:
        return 1.45;
    case signature_code::portable:
        return 1.70;
    default:
        return 0;
    }
}

int main(int argc, char** argv) {
    std::vector<size_t> sizes = {size_t(256) << 20, size_t(1) << 30};
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
            sizes = parse_sizes(argv[++i]);
        else
            programs.push_back(fs::absolute(argv[i]).string());
    }
    if (programs.empty()) programs.push_back((fs::path(self_path()).parent_path() / "dovariz"));
    programs.insert(programs.begin(), plain_reader_path()); // checked with the others
    for (const auto& p : programs)
        if (access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "find_offset_bench: no program at %s\n", p.c_str());
            return 1;
        }
    programs.erase(programs.begin());
    const std::vector<signature_code> codes = runnable_codes();

    char tmpl[] = "/tmp/dovariz-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    if (chdir(dir.c_str()) != 0) return 1;
    unsetenv("DOVARIZ_DRIVES");
    setenv("PATH", "", 1);
    posix_files files; // the services as the program makes them

    std::printf("Table search against a plain read of the same file (reads of %d bytes), every\n"
                "block searched; the median of the rounds, the contenders in turns.\n"
                "  (a whole-process ratio: the median of each run against its round's floor)\n"
                "  in process:    find_offset (the fastest scan) against reading the file\n"
                "  whole process: `DOVARIZ_SCAN=code PROGRAM RESTORE`, nothing to write, against\n"
                "                 the floor, plain_reader reading the same blocks in the same\n"
                "                 order\n",
                search_block);
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf("  program %zu: %s\n", p + 1, programs[p].c_str());
    std::printf("\n%-19s %5s | %8s %8s %6s | %-8s %8s", "filler", "MiB", "read ms", "find ms",
                "ratio", "scan", "floor ms");
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf(" %7s%zu %6s", "prog", p + 1, "ratio");
    std::printf("\n");

    bool failed = false;
    // The worst whole-process ratio of each code and program.
    std::vector<std::vector<double>> worst(codes.size(), std::vector<double>(programs.size()));
    for (size_t size : sizes)
        for (host_filler filler : all_host_fillers) {
            if (!write_host(dir, size, filler)) {
                std::fprintf(stderr, "cannot write a host in %s\n", dir.c_str());
                fs::remove_all(dir);
                return 1;
            }
            const int rounds = size >= (size_t(1) << 30) ? 7 : 11;
            size_figures r = measure(files, dir, size, programs, codes, rounds);
            for (size_t c = 0; c < codes.size(); ++c) {
                if (c == 0)
                    std::printf("%-19s %5zu | %8.1f %8.1f %6.2f |", host_filler_name(filler),
                                size >> 20, r.in_read * 1e3, r.in_search * 1e3,
                                r.in_search / r.in_read);
                else
                    std::printf("%-25s | %24s |", "", "");
                std::printf(" %-8s %8.1f", signature_code_name(codes[c]), r.floor * 1e3);
                for (size_t p = 0; p < programs.size(); ++p) {
                    const double ratio = r.out_ratios[c][p];
                    worst[c][p] = std::max(worst[c][p], ratio);
                    std::printf(" %8.1f %6.2f", r.out_programs[c][p] * 1e3, ratio);
                }
                std::printf("%s\n", r.all_found ? "" : "  TABLE NOT FOUND WHERE IT IS");
            }
            std::fflush(stdout);
            failed = failed || !r.all_found;
        }
    fs::remove(dir + "/VUDIDU.EXE");

    std::printf("\nWhole process against the floor, the worst over the hosts above:\n");
    for (size_t c = 0; c < codes.size(); ++c) {
        std::printf("  %-8s goal <= %.2f:", signature_code_name(codes[c]),
                    whole_process_goal(codes[c]));
        for (size_t p = 0; p < programs.size(); ++p)
            std::printf("  program %zu %.2f%s", p + 1, worst[c][p],
                        worst[c][p] <= whole_process_goal(codes[c]) ? "" : " (over)");
        std::printf("\n");
    }

    std::printf("\nMemory of the search (its block and bitmaps), host like an executable:\n");
    long small_rss = 0, big_rss = 0;
    size_t small_peak = search_peak(files, dir, size_t(1) << 20, &small_rss, programs.back());
    size_t big_peak = search_peak(files, dir, size_t(1) << 30, &big_rss, programs.back());
    std::printf("  peak heap %s; resident size %+ld KiB from the small host to the large\n",
                small_peak == big_peak ? "the same for both hosts" : "DIFFERS between the hosts",
                big_rss - small_rss);

    fs::remove_all(dir);
    return failed ? 1 : 0;
}
