// The program on a real terminal: what it writes, what each key costs it, and
// how fast it answers.
//
// The built program runs on a pseudo-terminal (TERM=xterm-256color, 80 x 25,
// a UTF-8 locale) on a sample host, and everything it writes is read from the
// master side. An output burst ends at the first quiet period of 150 ms.
//
// 1. For the first frame and for each key of a fixed session (a colour change,
//    a scheme, an arrow move, the preview opened and closed, the help opened,
//    a page turned and the help closed): the bytes written against the least
//    that any terminal output could need for the cells that change, the CPU
//    time the program spends on the key, and the time from the key to the
//    last byte of its answer.
//    The changed cells come from the screen model, driven in this process
//    through the same keys. The least is a lower bound, whatever the order
//    of the output and whichever sequences the terminal knows, as long as no
//    content is moved (scrolling, inserting or deleting characters or lines):
//    - glyphs: for each run of changed cells of the same character and
//      colours, in reading order across row ends: its UTF-8 bytes, or, when
//      fewer, 3 for a run of blanks (an erase) or the character once and 4
//      (a repeat);
//    - positioning: one byte for each stretch of changed cells but one (a
//      stretch that follows no other needs at least one byte to get there);
//    - colours: each pen (foreground, background, blink) of the changed cells
//      but one must be set at least once: "ESC [", its shortest part, "m".
//    The cursor's shape and final place are not counted. A ratio below 1.00
//    would mean that this model is wrong.
// 2. From a lone Esc to the program's end (its side of the terminal closes),
//    next to Alt-C, which ends the same way without the wait that tells a lone
//    Esc from an Alt prefix, and ".", Alt-C's code as a plain character.
// 3. From fork and exec to the last byte of the first frame.
//
//   terminal_bench [PROGRAM...]   (default: the dovariz beside this program)
// Several programs are run in turns and shown side by side (say, the program
// before and after a change).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/palette.h"
#include "editor/editor.h"
#include "host/host.h"
#include "median.h"
#include "sample/sample_host.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int repetitions = 8; // runs per ending, per program
constexpr int quiet_ms = 150;
constexpr int escape_wait_ms = 25; // the program's default wait after a lone Esc (ESCDELAY unset)

double ms_since(clock_type::time_point from, clock_type::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- The session --------------------------------------------------------------

struct step {
    const char* name;
    std::vector<int> dos; // the key as the program's key loops read it
    const char* terminal; // the key as the terminal sends it
    bool lone_escape;     // its answer waits for the lone Esc to be told apart
};

const std::vector<step>& editing_session() {
    static const std::vector<step> steps = {
        {"first frame", {}, "", false},
        {"PgUp (one colour)", {0, 73}, "\033[5~", false},
        {"Alt-S (scheme)", {0, 31}, "\033s", false},
        {"Down (arrow move)", {0, 80}, "\033[B", false},
        {"F2 (preview opens)", {0, 60}, "\033OQ", false},
        {"Esc (preview closes)", {27}, "\033", true},
        {"F1 (help opens)", {0, 59}, "\033OP", false},
        {"PgDn (help page)", {0, 81}, "\033[6~", false},
        {"Esc (help closes)", {27}, "\033", true},
    };
    return steps;
}

// ---- The least bytes the changed cells need -----------------------------------

using frame = std::vector<con::cell>; // 25 rows of 80

frame snapshot() {
    const auto& m = con::screen();
    return frame(&m.cells[0][0], &m.cells[0][0] + con::screen_rows * con::screen_cols);
}

using pen = std::tuple<int, int, bool>; // terminal foreground, background, blink

pen pen_of(const con::cell& c) {
    con::terminal_colour t = con::terminal_colours(c.attr & 15, (c.attr >> 4) & 7, 256);
    return {t.fg, t.bg, (c.attr & 0x80) != 0};
}

size_t utf8_length(char32_t u) {
    return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

size_t digits(int n) {
    return std::to_string(n).size();
}

// The shortest SGR that can make `p` the pen: one of its parts.
size_t shortest_pen_change(const pen& p) {
    const size_t fg = 5 + digits(std::get<0>(p)), bg = 5 + digits(std::get<1>(p));
    const size_t blink = std::get<2>(p) ? 1 : 2; // "5" or "25"
    return 3 + std::min({fg, bg, blink});
}

struct least_result {
    size_t bytes = 0, cells = 0;
};

least_result least_bytes(const frame& before, const frame& after) {
    least_result r;
    std::set<pen> pens;
    size_t stretches = 0;
    bool in_stretch = false, in_run = false;
    con::cell run_cell;
    size_t run_length = 0;
    auto end_run = [&] {
        if (!in_run) return;
        const size_t u = utf8_length(con::cp437_to_unicode(run_cell.ch));
        const size_t written = run_length * u;
        r.bytes += std::min(written, run_cell.ch == ' ' ? size_t(3) : u + 4);
        in_run = false;
    };
    for (size_t i = 0; i < after.size(); ++i) {
        const con::cell& a = before[i];
        const con::cell& b = after[i];
        if (a.ch == b.ch && a.attr == b.attr) {
            end_run();
            in_stretch = false;
            continue;
        }
        ++r.cells;
        if (!in_stretch) ++stretches;
        in_stretch = true;
        if (in_run && (b.ch != run_cell.ch || b.attr != run_cell.attr)) end_run();
        if (!in_run) {
            in_run = true;
            run_cell = b;
            run_length = 0;
        }
        ++run_length;
        pens.insert(pen_of(b));
    }
    end_run();
    if (stretches > 0) r.bytes += stretches - 1;
    size_t dearest = 0;
    for (const pen& p : pens) {
        r.bytes += shortest_pen_change(p);
        dearest = std::max(dearest, shortest_pen_change(p));
    }
    r.bytes -= dearest; // the pen in use at the start may be one of them
    return r;
}

// The editor in this process on the screen model, started by the program's own
// entry with a scripted terminal; the screen as it stands at each wait for a key.
std::vector<frame> model_frames(const std::string& host_dir, const std::vector<int>& keys) {
    std::vector<frame> frames;
    fs::path old = fs::current_path();
    fs::current_path(host_dir);
    setenv("PATH", "", 1);
    reset_run();
    size_t next = 0;
    con::set_key_source([&]() {
        frames.push_back(snapshot());
        return next < keys.size() ? keys[next++] : 27;
    });
    run_dovariz();
    con::set_key_source(nullptr);
    set_exit_function(nullptr);
    set_terminal_function(nullptr);
    fs::current_path(old);
    return frames;
}

// ---- The program on a pseudo-terminal ----------------------------------------

struct pty_run {
    int master = -1;
    pid_t pid = -1;
    clock_type::time_point started;
};

pty_run start(const std::string& program, const std::string& dir) {
    pty_run r;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    r.started = clock_type::now();
    r.pid = forkpty(&r.master, nullptr, nullptr, &ws);
    if (r.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("PATH", "", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return r;
}

// The CPU time the process has had so far, in milliseconds (user and system,
// as the scheduler counts it: to the nanosecond).
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e6;
}

struct burst {
    std::string bytes;
    clock_type::time_point last; // when its last byte came
    bool ended = false;          // the program's side closed
};

// Reads until nothing comes for quiet_ms, or the program's side closes.
burst read_burst(int master, int quiet = quiet_ms) {
    burst b;
    b.last = clock_type::now();
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, quiet);
        if (r == 0) return b;
        if (r < 0) continue;
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            b.ended = true;
            b.last = clock_type::now();
            return b;
        }
        b.bytes.append(buf, static_cast<size_t>(n));
        b.last = clock_type::now();
    }
}

// Reads until the program's side closes; when it did.
clock_type::time_point read_to_end(int master) {
    for (;;) {
        burst b = read_burst(master, 10000);
        if (b.ended || b.bytes.empty()) return b.last;
    }
}

int finish(pty_run& r) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    close(r.master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool send(int master, const char* bytes) {
    size_t n = std::strlen(bytes);
    return write(master, bytes, n) == static_cast<ssize_t>(n);
}

std::string default_program() {
    if (const char* p = std::getenv("DOVARIZ_BINARY")) return p;
    return (fs::read_symlink("/proc/self/exe").parent_path() / "dovariz").string();
}

// What one program did over all its runs.
struct measures {
    std::string program;
    std::vector<std::vector<double>> bytes, cpu, latency; // per step
    std::vector<double> endings[3];
    std::vector<std::string> output; // of the first run, per step
    int bad_status = 0;
};

// One run: the session, then ending `ending`. False when no editor came.
bool run_once(measures& m, const std::string& dir, int ending) {
    const char* const endings[] = {"\033", "\033c", "."};
    const auto& steps = editing_session();
    pty_run r = start(m.program, dir);
    for (size_t s = 0; s < steps.size(); ++s) {
        const double cpu_before = cpu_ms(r.pid);
        auto sent = clock_type::now();
        if (s == 0) sent = r.started;
        if (*steps[s].terminal) send(r.master, steps[s].terminal);
        burst answer = read_burst(r.master);
        if (s == 0 && answer.bytes.find("QM Color Editor") == std::string::npos) {
            std::fprintf(stderr, "terminal_bench: no editor on the terminal from %s:\n%s\n",
                         m.program.c_str(), answer.bytes.c_str());
            kill(r.pid, SIGKILL);
            finish(r);
            return false;
        }
        m.bytes[s].push_back(static_cast<double>(answer.bytes.size()));
        if (m.output.size() < steps.size()) m.output.push_back(answer.bytes);
        m.cpu[s].push_back(cpu_ms(r.pid) - (s == 0 ? 0 : cpu_before));
        m.latency[s].push_back(ms_since(sent, answer.last));
    }
    auto t0 = clock_type::now();
    send(r.master, endings[ending]);
    auto t1 = read_to_end(r.master);
    m.endings[ending].push_back(ms_since(t0, t1));
    if (finish(r) != 0) ++m.bad_status;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    unsetenv("ESCDELAY"); // measure the default wait
    std::vector<measures> all;
    for (int i = 1; i < argc; ++i)
        all.push_back({fs::absolute(argv[i]).string(), {}, {}, {}, {}, {}, 0});
    if (all.empty()) all.push_back({default_program(), {}, {}, {}, {}, {}, 0});
    const auto& steps = editing_session();
    for (auto& m : all) {
        if (access(m.program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "terminal_bench: no program at %s\n", m.program.c_str());
            return 1;
        }
        m.bytes.resize(steps.size());
        m.cpu.resize(steps.size());
        m.latency.resize(steps.size());
    }
    char tmpl[] = "/tmp/dovariz-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    if (!write_sample_host(dir + "/VUDIDU.EXE", sample_host{})) return 1;

    // The least bytes, from the model: the frame after each step's last byte.
    std::vector<int> keys;
    std::vector<size_t> after_step;
    for (const auto& s : steps) {
        keys.insert(keys.end(), s.dos.begin(), s.dos.end());
        after_step.push_back(keys.size());
    }
    auto frames = model_frames(dir, keys);
    if (frames.size() <= keys.size()) {
        std::fprintf(stderr, "terminal_bench: the editor did not run in process\n");
        return 1;
    }
    frame blank(con::screen_rows * con::screen_cols, con::cell{' ', 0x07});

    const int runs = 3 * repetitions;
    for (int i = 0; i < runs; ++i)
        for (auto& m : all)
            if (!run_once(m, dir, i % 3)) {
                fs::remove_all(dir);
                return 1;
            }
    fs::remove_all(dir);

    std::printf("Terminal output (xterm-256color, 80 x 25), median of %d runs", runs);
    for (size_t p = 0; p < all.size(); ++p)
        std::printf("%s program %zu: %s", p ? "," : ";", p + 1, all[p].program.c_str());
    std::printf("\n  %-21s %6s %6s", "", "cells", "least");
    for (size_t p = 0; p < all.size(); ++p)
        std::printf(" %6s%zu %6s", "bytes", p + 1, "ratio");
    std::printf("\n");
    for (size_t s = 0; s < steps.size(); ++s) {
        const frame& before = s == 0 ? blank : frames[after_step[s - 1]];
        least_result least = least_bytes(before, frames[after_step[s]]);
        std::printf("  %-21s %6zu %6zu", steps[s].name, least.cells, least.bytes);
        for (const auto& m : all) {
            double written = median(m.bytes[s]);
            std::printf(" %7.0f %6.2f", written,
                        least.bytes ? written / static_cast<double>(least.bytes) : 0.0);
        }
        std::printf("\n");
    }

    for (size_t p = 1; p < all.size(); ++p) {
        std::string differ;
        for (size_t s = 0; s < steps.size(); ++s)
            if (all[p].output[s] != all[0].output[s])
                differ += std::string(" ") + steps[s].name + ";";
        std::printf("  program %zu wrote %s\n", p + 1,
                    differ.empty() ? "byte for byte what program 1 wrote, at every step"
                                   : ("other bytes than program 1 at:" + differ).c_str());
    }

    std::printf("\nCPU time of the program per step, and from the key to the last byte of its "
                "answer\n(the first frame: from fork and exec), medians in ms:\n  %-21s",
                "");
    for (size_t p = 0; p < all.size(); ++p)
        std::printf(" %7s%zu %8s%zu", "cpu", p + 1, "latency", p + 1);
    std::printf("\n");
    for (size_t s = 0; s < steps.size(); ++s) {
        std::printf("  %-21s", steps[s].name);
        for (const auto& m : all)
            std::printf(" %8.2f %9.1f", median(m.cpu[s]), median(m.latency[s]));
        std::printf("%s\n", steps[s].lone_escape ? "  (of which the lone Esc's wait)" : "");
    }
    std::printf("  (the lone Esc's wait is %d ms)\n", escape_wait_ms);

    std::printf("\nKey to the program's end, median of %d runs each (ms):\n", repetitions);
    std::printf("  %-8s", "");
    for (size_t p = 0; p < all.size(); ++p)
        std::printf(" program %zu", p + 1);
    std::printf("\n");
    const char* const ending_names[] = {"lone Esc", "Alt-C", "\".\""};
    for (int e = 0; e < 3; ++e) {
        std::printf("  %-8s", ending_names[e]);
        for (const auto& m : all)
            std::printf(" %9.1f", median(m.endings[e]));
        std::printf("\n");
    }
    int bad = 0;
    for (size_t p = 0; p < all.size(); ++p) {
        const double esc = median(all[p].endings[0]);
        std::printf("  program %zu: goal < 30 ms for Esc %s (after the %d ms wait: %.1f ms)\n",
                    p + 1, esc < 30 ? "met" : "not met", escape_wait_ms, esc - escape_wait_ms);
        if (all[p].bad_status)
            std::printf("  program %zu: %d runs ended with a non-zero status\n", p + 1,
                        all[p].bad_status);
        bad += all[p].bad_status;
    }
    return bad ? 1 : 0;
}
