#include "console/terminal_strings.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace con {
namespace {

const char* string_capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string plain(const char* name) {
    return without_padding(string_capability(name));
}

bool flag(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

// The capability with one or two numbers, or an empty function.
std::function<std::string(int)> with_number(const char* name) {
    const char* format = string_capability(name);
    if (!format || !*format) return {};
    std::string kept = format;
    return [kept](int n) { return without_padding(tiparm(kept.c_str(), n)); };
}

std::function<std::string(int, int)> with_two_numbers(const char* name) {
    const char* format = string_capability(name);
    if (!format || !*format) return {};
    std::string kept = format;
    return [kept](int a, int b) { return without_padding(tiparm(kept.c_str(), a, b)); };
}

} // namespace

std::string without_padding(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (p[0] == '$' && p[1] == '<')
            if (const char* end = std::strchr(p, '>')) {
                p = end;
                continue;
            }
        out += *p;
    }
    return out;
}

terminal_strings terminal_strings_of_terminal(int colours, bool utf8) {
    terminal_strings s;
    s.colours = colours;
    s.utf8 = utf8;
    s.auto_margin = flag("am");
    s.wrap_waits = flag("xenl");
    s.erase_in_colour = flag("bce");
    s.reset = plain("sgr0");
    s.clear_all_cells = plain("clear");
    s.bold = plain("bold");
    s.blink = plain("blink");
    s.reverse = plain("rev");
    if (colours >= 8) {
        s.foreground = with_number("setaf");
        s.background = with_number("setab");
    }
    s.move_to = with_two_numbers("cup");
    s.to_column = with_number("hpa");
    s.to_row = with_number("vpa");
    s.right = with_number("cuf");
    s.left = with_number("cub");
    s.up_by = with_number("cuu");
    s.down_by = with_number("cud");
    s.home = plain("home");
    s.line_start = plain("cr");
    s.left_one = plain("cub1");
    s.right_one = plain("cuf1");
    s.up_one = plain("cuu1");
    s.reverse_index = plain("ri");
    s.down_one = plain("cud1");
    // The repeat ("rep") is left unused: many terminals that take xterm's
    // description lack it, and they would show a repeated run as one glyph.
    // The writer can use it wherever a terminal is known to have it.
    return s;
}

} // namespace con
