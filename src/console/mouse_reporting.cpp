#include "console/mouse_reporting.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace con {
namespace {

bool wanted() {
    const char* setting = std::getenv("DOVARIZ_MOUSE");
    return !(setting && std::strcmp(setting, "0") == 0);
}

const char* string_capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool has_mouse() {
    const char* mouse_key = string_capability("kmous");
    if (mouse_key && *mouse_key) return true;
    return std::strstr(ttytype, "xterm") != nullptr; // the entry's names
}

// "XM" is a string that takes 1 for on and 0 for off; an entry may instead
// give only the number of the mode it wants.
std::string switch_string() {
    if (const char* own = string_capability("XM"); own && *own) return own;
    if (tigetnum(const_cast<char*>("XM")) == 1006) return "\033[?1006;1000%?%p1%{1}%=%th%el%;";
    return "\033[?1000%?%p1%{1}%=%th%el%;";
}

std::string expanded(const std::string& parametrised, int on) {
    const char* s = tiparm(parametrised.c_str(), on);
    return s ? s : "";
}

} // namespace

mouse_reporting mouse_reporting_of_terminal() {
    if (!wanted() || !has_mouse()) return {};
    const std::string switching = switch_string();
    mouse_reporting r{expanded(switching, 1), expanded(switching, 0)};
    if (r.on.empty() || r.off.empty()) return {};
    return r;
}

} // namespace con
