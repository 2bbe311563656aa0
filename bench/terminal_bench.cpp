// The program on a real terminal: what it writes and how fast it answers.
//
// The built program runs on a pseudo-terminal (TERM=xterm-256color, 80 x 25,
// a UTF-8 locale) on a sample host, and everything it writes is read from the
// master side. An output burst ends at the first quiet period of 150 ms.
//
// 1. Bytes written for the first frame, for one colour change (PgUp on Panels
//    Normal) and for a scheme key that recolours the editor box (Alt-S),
//    against the least the changed cells need. The changed cells come from
//    the screen model, driven in this process through the same keys. The
//    least, per changed cell in screen order: its character's UTF-8 bytes;
//    a cursor move "ESC [ row ; col H" unless it stands right after the cell
//    written before it on the same row; an SGR "ESC [ ... m" with only the
//    parts (38;5;n foreground, 48;5;n background, 5/25 blink) that differ
//    from the cell written before it (the first changed cell pays for all of
//    its parts: the pen is taken as unknown). Cursor shape and the final
//    cursor position are not counted; neither are erase or repeat sequences,
//    which can beat this least on runs of one character (the first frame).
// 2. From a lone Esc to the program's end (its side of the terminal closes),
//    next to Alt-C, which ends the same way without the wait that tells a lone
//    Esc from an Alt prefix.
// 3. From fork and exec to the last byte of the first frame; from PgUp and
//    from Alt-S to the last byte of their answers.
//
//   terminal_bench [PROGRAM]   (default: the dovariz beside this program)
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
#include <string>
#include <vector>

#include "app/app.h"
#include "colour/colour.h"
#include "colour/scheme_ops.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/palette.h"
#include "editor/editor.h"
#include "host/host.h"
#include "sample/sample_host.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int repetitions = 15;
constexpr int quiet_ms = 150;
constexpr int escape_wait_ms = 25; // the program's default wait after a lone Esc (ESCDELAY unset)

double ms_since(clock_type::time_point from, clock_type::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- The least bytes the changed cells need -----------------------------------

using frame = std::vector<con::cell>; // 25 rows of 80

frame snapshot() {
    const auto& m = con::screen();
    return frame(&m.cells[0][0], &m.cells[0][0] + con::screen_rows * con::screen_cols);
}

struct pen {
    int fg = -1, bg = -1;
    bool blink = false;
};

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

size_t least_bytes(const frame& before, const frame& after, size_t* changed_cells) {
    size_t bytes = 0, changed = 0;
    int last_x = -2, last_y = -2;
    bool have_pen = false;
    pen current;
    for (int y = 0; y < con::screen_rows; ++y)
        for (int x = 0; x < con::screen_cols; ++x) {
            const con::cell& a = before[y * con::screen_cols + x];
            const con::cell& b = after[y * con::screen_cols + x];
            if (a.ch == b.ch && a.attr == b.attr) continue;
            ++changed;
            bytes += utf8_length(con::cp437_to_unicode(b.ch));
            if (!(y == last_y && x == last_x + 1)) bytes += 4 + digits(y + 1) + digits(x + 1);
            pen p = pen_of(b);
            std::vector<std::string> parts;
            if (!have_pen || p.fg != current.fg) parts.push_back("38;5;" + std::to_string(p.fg));
            if (!have_pen || p.bg != current.bg) parts.push_back("48;5;" + std::to_string(p.bg));
            if ((!have_pen && p.blink) || (have_pen && p.blink != current.blink))
                parts.push_back(p.blink ? "5" : "25");
            if (!parts.empty()) {
                bytes += 3 + parts.size() - 1; // ESC [ ... m and the separators
                for (const auto& s : parts)
                    bytes += s.size();
            }
            current = p;
            have_pen = true;
            last_x = x;
            last_y = y;
        }
    if (changed_cells) *changed_cells = changed;
    return bytes;
}

// The editor in this process on the screen model, started by the program's own
// entry with a scripted terminal; the screen as it stands at each wait for a key.
std::vector<frame> model_frames(const std::string& host_dir, const std::vector<int>& keys) {
    std::vector<frame> frames;
    fs::path old = fs::current_path();
    fs::current_path(host_dir);
    setenv("PATH", "", 1);
    reset_program_state();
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

std::string program_path(int argc, char** argv) {
    if (argc > 1) return argv[1];
    if (const char* p = std::getenv("DOVARIZ_BINARY")) return p;
    return (fs::read_symlink("/proc/self/exe").parent_path() / "dovariz").string();
}

} // namespace

int main(int argc, char** argv) {
    unsetenv("ESCDELAY"); // measure the default wait
    std::string program = program_path(argc, argv);
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "terminal_bench: no program at %s\n", program.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/dovariz-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    if (!write_sample_host(dir + "/VUDIDU.EXE", sample_host{})) return 1;

    // The least bytes, from the model: blank -> first frame -> PgUp -> Alt-S.
    auto frames = model_frames(dir, {0, 73, 0, 31});
    if (frames.size() < 5) {
        std::fprintf(stderr, "terminal_bench: the editor did not run in process\n");
        return 1;
    }
    frame blank(con::screen_rows * con::screen_cols, con::cell{' ', 0x07});
    struct step {
        const char* name;
        const frame &before, &after;
    };
    const step steps[] = {{"first frame", blank, frames[0]},
                          {"PgUp (one colour)", frames[0], frames[2]},
                          {"Alt-S (scheme)", frames[2], frames[4]}};

    std::vector<double> startup, esc_total, altc_total, dot_total;
    std::vector<double> real_bytes[3], pgup_time, alts_time;
    int bad_status = 0;
    // The endings in turn: a lone Esc, Alt-C, and "." (Alt-C's code as a plain
    // character, which no decoding can hold up).
    const char* const endings[] = {"\033", "\033c", "."};
    std::vector<double>* ending_times[] = {&esc_total, &altc_total, &dot_total};
    const int runs = 3 * repetitions;
    for (int i = 0; i < runs; ++i) {
        pty_run r = start(program, dir);
        burst frame_burst = read_burst(r.master);
        if (frame_burst.bytes.find("QM Color Editor") == std::string::npos) {
            std::fprintf(stderr, "terminal_bench: no editor on the terminal:\n%s\n",
                         frame_burst.bytes.c_str());
            kill(r.pid, SIGKILL);
            finish(r);
            return 1;
        }
        startup.push_back(ms_since(r.started, frame_burst.last));
        real_bytes[0].push_back(static_cast<double>(frame_burst.bytes.size()));
        for (int s = 1; s <= 2; ++s) {
            auto sent = clock_type::now();
            send(r.master, s == 1 ? "\033[5~" : "\033s");
            burst answer = read_burst(r.master);
            real_bytes[s].push_back(static_cast<double>(answer.bytes.size()));
            (s == 1 ? pgup_time : alts_time).push_back(ms_since(sent, answer.last));
        }
        auto t0 = clock_type::now();
        send(r.master, endings[i % 3]);
        auto t1 = read_to_end(r.master);
        ending_times[i % 3]->push_back(ms_since(t0, t1));
        if (finish(r) != 0) ++bad_status;
    }
    fs::remove_all(dir);

    std::printf("Terminal output (xterm-256color, 80 x 25), median of %d runs:\n", runs);
    std::printf("  %-20s %8s %8s %8s %7s\n", "", "cells", "least", "written", "ratio");
    for (int s = 0; s < 3; ++s) {
        size_t cells = 0;
        size_t least = least_bytes(steps[s].before, steps[s].after, &cells);
        double written = median(real_bytes[s]);
        std::printf("  %-20s %8zu %8zu %8.0f %7.2f\n", steps[s].name, cells, least, written,
                    least ? written / static_cast<double>(least) : 0.0);
    }
    std::printf("\nStart-up to the last byte of the first frame: median %.1f ms (min %.1f, max "
                "%.1f; %d runs)\n",
                median(startup), *std::min_element(startup.begin(), startup.end()),
                *std::max_element(startup.begin(), startup.end()), runs);
    std::printf("\nKey to the last byte of its answer, median: PgUp %.1f ms, Alt-S %.1f ms\n",
                median(pgup_time), median(alts_time));
    double esc = median(esc_total), altc = median(altc_total);
    std::printf("\nKey to the program's end, median of %d runs each:\n", repetitions);
    std::printf("  lone Esc  %6.1f ms  (of which the %d ms wait; after it %.1f ms)\n", esc,
                escape_wait_ms, esc - escape_wait_ms);
    std::printf("  Alt-C     %6.1f ms  (the same ending, no wait)\n", altc);
    std::printf("  \".\"       %6.1f ms  (Alt-C's code as a character)\n", median(dot_total));
    for (int e = 0; e < 3; ++e) {
        std::printf("  %-8s", e == 0 ? "Esc:" : e == 1 ? "Alt-C:" : "\".\":");
        for (double t : *ending_times[e])
            std::printf(" %.1f", t);
        std::printf("\n");
    }
    double after_wait = esc - escape_wait_ms;
    if (esc < 30)
        std::printf("  goal < 30 ms for Esc: met\n");
    else
        std::printf("  goal < 30 ms for Esc: not met; the %d ms wait alone is above it, the rest "
                    "takes %.1f ms,\n  so a wait of at most %.0f ms would meet it\n",
                    escape_wait_ms, after_wait, 30 - after_wait - 1);
    if (bad_status) std::printf("\n%d runs ended with a non-zero status\n", bad_status);
    return bad_status ? 1 : 0;
}
