// The table of the program's own file names.
#include "formats/own_files.h"

#include <string>

namespace {

constexpr char ascii_lower(char c) {
    // Bytes outside A to Z stay as they are, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool history_moved_aside(std::string_view name) {
    const std::string_view stem = own_file::history_aside_stem;
    // The length test comes first, so substr and back() have characters to work on. dovariz.hi3
    // matches; DOVARIZ.HI0 and DOVARIZ.HIS do not.
    return name.size() == stem.size() + 1 && same_dos_name(name.substr(0, stem.size()), stem) &&
           name.back() >= '1' && name.back() <= '9';
}

} // namespace

bool same_dos_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

const char* own_file_role(std::string_view name) {
    for (const own_file::entry& own : own_file::table)
        if (same_dos_name(name, own.name)) return own.role;
    // The numbered names are not in the table, so they need this test of their own.
    if (history_moved_aside(name)) return "a damaged history moved aside";
    return nullptr;
}
