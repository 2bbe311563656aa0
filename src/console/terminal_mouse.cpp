// The terminal's mouse through the terminal library's own mouse support:
// mousemask switches the reports on as the terminal's description says (SGR
// reports where it names them), endwin switches them off; each report the
// key decoder frames is written into a pipe that the library reads as its
// input, and getmouse says what it was.
#include "console/terminal_mouse.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace con {
namespace {

int feed[2] = {-1, -1}; // the pipe: the library reads [0], reports go into [1]
std::FILE* library_input = nullptr;
WINDOW* reader = nullptr; // a pad: reading from it never redraws anything
std::string off_sequence;

bool wanted() {
    const char* setting = std::getenv("DOVARIZ_MOUSE");
    return !(setting && std::strcmp(setting, "0") == 0);
}

// What the library writes to switch the reports off: the terminal's own
// string when it has one, else xterm's basic mode.
std::string reports_off() {
    char* own = tigetstr(const_cast<char*>("XM"));
    if (own && own != reinterpret_cast<char*>(-1))
        if (char* off = tiparm(own, 0)) return off;
    return "\033[?1000l";
}

void close_feed() {
    if (library_input)
        std::fclose(library_input); // closes feed[0] as well
    else if (feed[0] >= 0)
        close(feed[0]);
    if (feed[1] >= 0) close(feed[1]);
    feed[0] = feed[1] = -1;
    library_input = nullptr;
}

void drain_feed() {
    char rest[64];
    while (read(feed[0], rest, sizeof rest) > 0) {
    }
}

} // namespace

std::FILE* mouse_library_input() {
    close_feed();
    if (!wanted() || pipe2(feed, O_NONBLOCK | O_CLOEXEC) != 0) {
        feed[0] = feed[1] = -1;
        return nullptr;
    }
    library_input = fdopen(feed[0], "r");
    if (!library_input) close_feed();
    return library_input;
}

bool mouse_start() {
    off_sequence.clear();
    if (!library_input) return false;
    reader = newpad(1, 1);
    if (!reader) return false;
    nodelay(reader, TRUE);
    // Every button, so that the library reports each release it reads rather
    // than holding it back; presses and releases come one by one, not as
    // clicks put together after a wait.
    mmask_t had = 0;
    // On the Linux console the library would rather talk to the GPM daemon,
    // whose events come on a socket of its own that is never read here; the
    // console's own reports, which the daemon feeds, come with the keys.
    // (A user who names terminals in NCURSES_GPM_TERMS keeps that choice.)
    setenv("NCURSES_GPM_TERMS", "", 0);
    if (mousemask(ALL_MOUSE_EVENTS, &had) == 0) return false;
    mouseinterval(0);
    off_sequence = reports_off();
    return true;
}

const std::string& mouse_off_sequence() {
    return off_sequence;
}

std::optional<mouse_event> mouse_read(std::string_view report) {
    if (!reader || feed[1] < 0) return std::nullopt;
    if (write(feed[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
        drain_feed();
        return std::nullopt;
    }
    // The library recognises its mouse prefix only with the keypad on;
    // between reports the keypad stays as the editor had it.
    keypad(reader, TRUE);
    std::optional<mouse_event> seen;
    for (int ch; (ch = wgetch(reader)) != ERR;) {
        MEVENT e{};
        if (ch != KEY_MOUSE || getmouse(&e) != OK) continue;
        mouse_event m;
        if (e.bstate & BUTTON1_PRESSED)
            m.what = mouse_event::kind::press;
        else if (e.bstate & BUTTON4_PRESSED)
            m.what = mouse_event::kind::wheel_up;
        else if (e.bstate & BUTTON5_PRESSED)
            m.what = mouse_event::kind::wheel_down;
        else
            continue;
        m.x = e.x;
        m.y = e.y;
        m.shift = e.bstate & BUTTON_SHIFT;
        m.ctrl = e.bstate & BUTTON_CTRL;
        seen = m;
    }
    keypad(reader, FALSE);
    drain_feed(); // what the library did not take is no use to anyone
    return seen;
}

void mouse_end() {
    reader = nullptr; // the library freed it with its screen
    off_sequence.clear();
    close_feed();
}

} // namespace con
