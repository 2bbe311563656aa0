// The real terminal behind the screen model, on ncursesw: the library takes
// the terminal and gives it back, the frame writer draws the model in the
// middle of the alternate screen when the program waits for a key, and the
// key reader turns terminal input into DOS key bytes and mouse events.
// The console headers come before <curses.h>, whose macros (getch and
// friends) would otherwise rename the model's functions.
#include "console/terminal.h"

#include "console/console.h"
#include "console/frame_writer.h"
#include "console/key_reader.h"
#include "console/keys.h"
#include "console/mouse_reporting.h"
#include "console/term_check.h"
#include "console/terminal_signals.h"
#include "console/terminal_strings.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace con {
namespace {

// How long the rest of an escape sequence may take to arrive before what came
// is taken as it stands (a lone Esc is Esc). A local terminal sends a whole
// sequence at once; over a slow link ESCDELAY (milliseconds, as curses
// programs know it) can make the wait longer.
constexpr int default_escape_wait_ms = 25;
int escape_wait_ms = default_escape_wait_ms;

int escape_wait_from_environment() {
    const char* text = std::getenv("ESCDELAY");
    if (!text || !*text) return default_escape_wait_ms;
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 1 || ms > 1000) return default_escape_wait_ms;
    return static_cast<int>(ms);
}

// xterm's modifyOtherKeys: asked for so that Ctrl-Enter is told apart from Enter
// where the terminal can; terminals that do not know it ignore it.
constexpr char other_keys_on[] = "\033[>4;1m";
constexpr char other_keys_off[] = "\033[>4m";

SCREEN* held = nullptr;
bool utf8 = false;
int colour_count = 0;

std::vector<key_string> terminal_keys;
mouse_reporting mouse_switch; // empty while the terminal sends no mouse reports
key_reader reader;

// Terminal modes as they were before the editor took the terminal.
termios saved_in{}, saved_out{};
bool have_saved_in = false, have_saved_out = false;

// A terminal without an alternate screen keeps the editor's image after it
// ends; this clears it and puts the cursor at the top left on every ending.
std::string clear_on_leaving;

// What the signal handlers write to give the terminal back, built while the
// terminal is taken.
std::string restore_bytes;
// What switches the modes the terminal library does not know of off (with
// the attributes and cursor as it believes them) and on again.
std::string modes_off, modes_on;

void write_bytes(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue; // a resize: the rest of the frame still goes
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void append_restore(const char* text) {
    if (text) restore_bytes += without_padding(text);
}

// The capability's string for the current terminal, or null.
const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void build_restore_bytes() {
    restore_bytes.clear();
    append_restore(capability("sgr0"));
    append_restore(capability("cnorm"));
    append_restore(capability("rmcup"));
    append_restore(other_keys_off);
    append_restore(mouse_switch.off.c_str());
    append_restore(clear_on_leaving.c_str());
}

bool has_alternate_screen() {
    const char* enter = capability("smcup");
    const char* leave = capability("rmcup");
    return enter && *enter && leave && *leave;
}

void learn_terminal_keys() {
    terminal_keys.clear();
    for (const auto& k : terminfo_keys())
        if (const char* s = capability(k.capability)) terminal_keys.push_back({s, k.scan});
}

bool window_size(int& cols, int& rows) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

int refuse_size(int cols, int rows) {
    std::fputs(size_refusal(cols, rows).c_str(), stderr);
    return 1;
}

// ---- Output -----------------------------------------------------------------

// Where the model's top left cell stands on a terminal larger than it: the
// model is centred, the rest of the terminal blank and black.
int origin_x = 0, origin_y = 0;

// Everything the screen shows is written by it; the terminal library keeps
// the modes, the alternate screen and the suspend, and draws nothing.
std::optional<frame_writer> writer;

bool model_fits() {
    return COLS >= screen_cols && LINES >= screen_rows;
}

void place_model() {
    origin_x = model_fits() ? (COLS - screen_cols) / 2 : 0;
    origin_y = model_fits() ? (LINES - screen_rows) / 2 : 0;
}

// In a terminal made too small for the model: one line that says so, until
// it is large enough again.
void show_too_small() {
    constexpr int width = 32; // characters, in either form
    bool fits = COLS >= width;
    std::string notice =
        utf8 && fits ? "make the window at least 80 \u00D7 25" : "make the window at least 80 x 25";
    if (!fits) notice.resize(static_cast<size_t>(COLS)); // cut, so that it stays one line
    write_bytes(writer->notice(LINES / 2, fits ? (COLS - width) / 2 : 0, notice));
    curs_set(0);
}

void present(const model& m) {
    if (!held) return;
    if (!model_fits()) return show_too_small();
    write_bytes(writer->frame(m, origin_x, origin_y));
    curs_set(m.cursor_type == 0 ? 0 : m.cursor_type == 1 ? 2 : 1);
}

void handle_resize() {
    int cols, rows;
    if (window_size(cols, rows)) resize_term(rows, cols);
    place_model();
    writer->restart(COLS, LINES);
    present(screen());
}

// ---- Input ------------------------------------------------------------------

// Standard input as the key reader's bytes. A signal that wakes a wait is
// dealt with here (a resize redraws the screen); the reader then asks again.
class terminal_input final : public byte_source {
  public:
    result read(std::string& into, wait how) override {
        if (how == wait::for_next_key && take_resize()) handle_resize(); // came while busy
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int r = poll(&p, 1, how == wait::for_rest_of_key ? escape_wait_ms : -1);
        if (r < 0 && errno == EINTR) {
            if (take_resize()) handle_resize();
            return result::bytes;
        }
        if (r == 0) return result::timed_out;
        if (r < 0 || (!(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))))
            return result::ended;
        char buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            return result::bytes;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return result::bytes;
        return result::ended; // end of input, hang-up
    }
};

// A mouse event at its place in the model, if it falls on the model.
std::optional<mouse_event> on_model(mouse_event e) {
    if (!model_fits()) return std::nullopt;
    e.x -= origin_x;
    e.y -= origin_y;
    if (e.x < 1 || e.x > screen_cols || e.y < 1 || e.y > screen_rows) return std::nullopt;
    return e;
}

// The key source: DOS bytes one at a time and mouse events on the model;
// Esc once the input has ended.
input_event next_input() {
    terminal_input input;
    for (;;) {
        input_event in = reader.next(input);
        if (!in.mouse) return in;
        if (std::optional<mouse_event> e = on_model(*in.mouse)) return *e;
    }
}

// Input modes: bytes at once without echo; Ctrl-Q and Ctrl-S are keys, Enter
// reads 13 and Ctrl-J 10; Ctrl-C and Ctrl-Z still raise their signals.
void set_input_modes() {
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// A reader for the terminal as it now is, holding nothing.
void start_reading() {
    key_options options;
    options.utf8 = utf8;
    options.extra = terminal_keys;
    options.mouse_reports = !mouse_switch.on.empty();
    reader = key_reader(options);
}

} // namespace

int term_open() {
    if (held) return 0;
    escape_wait_ms = escape_wait_from_environment();
    std::fflush(stdout);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("dovariz: the editor needs a terminal: standard input and standard output "
                   "must both be terminals.\n",
                   stderr);
        return 1;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        std::fputs(unknown_terminal_refusal(term).c_str(), stderr);
        return 1;
    }
    int cols = 0, rows = 0;
    if (window_size(cols, rows) && (cols < screen_cols || rows < screen_rows))
        return refuse_size(cols, rows);

    if (std::string why = refusal_of_terminal_type(); !why.empty()) {
        std::fputs(why.c_str(), stderr);
        return 1;
    }

    std::setlocale(LC_ALL, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    have_saved_in = tcgetattr(STDIN_FILENO, &saved_in) == 0;
    have_saved_out = tcgetattr(STDOUT_FILENO, &saved_out) == 0;

    sigset_t block = terminal_signal_set(), old_mask;
    sigprocmask(SIG_BLOCK, &block, &old_mask);
    keep_terminal_modes(have_saved_in ? &saved_in : nullptr, have_saved_out ? &saved_out : nullptr);
    install_terminal_signals();

    held = newterm(nullptr, stdout, stdin);
    if (!held) {
        restore_terminal_signals();
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        std::fputs(unknown_terminal_refusal(term).c_str(), stderr);
        return 1;
    }
    set_term(held);
    if (LINES < screen_rows || COLS < screen_cols) {
        int found_cols = COLS, found_rows = LINES;
        endwin();
        delscreen(held);
        held = nullptr;
        if (have_saved_in) tcsetattr(STDIN_FILENO, TCSANOW, &saved_in);
        restore_terminal_signals();
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        return refuse_size(found_cols, found_rows);
    }

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE); // keys are decoded here, from the bytes
    meta(stdscr, TRUE);
    typeahead(-1); // never cut an update short because keys are waiting
    set_input_modes();
    def_prog_mode(); // what ncurses puts back after a suspend

    colour_count = 0;
    if (has_colors()) {
        start_color();
        colour_count = COLORS;
    }

    learn_terminal_keys();
    mouse_switch = mouse_reporting_of_terminal();
    clear_on_leaving.clear();
    if (!has_alternate_screen()) {
        const char* clear_text = capability("clear");
        clear_on_leaving = clear_text ? without_padding(clear_text) : "\033[H\033[2J";
    }
    build_restore_bytes();
    start_reading();
    modes_on = mouse_switch.on + other_keys_on;
    // The library believes the cursor at the top left with the normal
    // attributes, as its start left them: so they are when it takes over.
    modes_off = without_padding(capability("sgr0")) + without_padding(capability("home")) +
                mouse_switch.off + other_keys_off;
    wrap_library_suspend(modes_off, modes_on);
    write_bytes(modes_on);
    prepare_give_back(restore_bytes);
    take_resize(); // the first frame draws everything anyway

    // The library's own start (the alternate screen, its modes) goes out now;
    // from here on the frame writer draws.
    clear();
    refresh();
    terminal_strings strings = terminal_strings_of_terminal(colour_count, utf8);
    termios out_modes{};
    strings.line_feed_keeps_column = tcgetattr(STDOUT_FILENO, &out_modes) == 0 &&
                                     !((out_modes.c_oflag & OPOST) && (out_modes.c_oflag & ONLCR));
    writer.emplace(std::move(strings));
    writer->restart(COLS, LINES);
    place_model();
    set_presenter(present);
    set_key_source(next_input);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return 0;
}

void term_close() {
    if (!held) return;
    sigset_t block = terminal_signal_set(), old_mask;
    sigprocmask(SIG_BLOCK, &block, &old_mask);
    set_presenter(nullptr);
    set_key_source(nullptr);
    forget_give_back();
    write_bytes(modes_off);
    curs_set(1);
    endwin(); // leaves the alternate screen, the shell's modes back
    write_bytes(clear_on_leaving);
    delscreen(held);
    held = nullptr;
    writer.reset();
    mouse_switch = {};
    if (have_saved_in) tcsetattr(STDIN_FILENO, TCSANOW, &saved_in);
    if (have_saved_out) tcsetattr(STDOUT_FILENO, TCSANOW, &saved_out);
    have_saved_in = have_saved_out = false;
    reader.clear();
    restore_terminal_signals();
    // A signal that came while closing now meets its old disposition.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

bool term_is_open() {
    return held != nullptr;
}

} // namespace con
