// The drive table: which letters are mounted where, the current drive and
// each drive's own current directory.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace dos_internal {
namespace {

struct drive_entry {
    std::string root; // native, absolute, no trailing slash except "/"
    std::string dir;  // current directory while the drive is not current
};

struct drive_table {
    bool loaded = false;
    drive_entry drives[drive_count];
    int current = drive_c;
};

drive_table table;

// An absolute native path with "." and ".." folded and no trailing slash.
std::string normalise_root(const std::string& text) {
    std::string absolute = text;
    if (absolute.empty() || absolute[0] != '/') absolute = working_directory() + "/" + text;
    char real[PATH_MAX];
    if (realpath(absolute.c_str(), real)) return real; // symlinked roots map getcwd's answers
    std::vector<std::string> parts;
    append_parts(parts, absolute);
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// DOVARIZ_DRIVES="D=/srv/dos;E=/media/card". C: stays "/"; a later entry
// for the same letter replaces an earlier one; malformed entries are skipped.
void read_mappings() {
    table.drives[drive_c].root.assign(1, '/');
    const char* setting = std::getenv("DOVARIZ_DRIVES");
    if (!setting) return;
    std::string text = setting;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.size() < 3 || entry[1] != '=' ||
            !std::isalpha(static_cast<unsigned char>(entry[0])))
            continue;
        int drive = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
        if (drive == drive_c) continue;
        table.drives[drive].root = normalise_root(entry.substr(2));
    }
}

void load() {
    if (table.loaded) return;
    table = drive_table{};
    table.loaded = true;
    read_mappings();
    for (auto& d : table.drives)
        d.dir = d.root;
    std::string cwd = working_directory();
    int drive = cwd.empty() ? -1 : drive_of(cwd);
    if (drive >= 0) {
        table.current = drive;
        table.drives[drive].dir = cwd;
    } else if (cwd.empty()) {
        // A working directory that cannot be read (deleted, or too deep) is
        // unknown, not the root: relative names then find nothing.
        table.drives[table.current].dir.clear();
    }
}

// The working directory is the truth for the current drive; if something
// moved it off that drive's tree, the drive holding it becomes current.
// Returns what it read (empty when unknown).
std::string sync_current() {
    load();
    std::string cwd = working_directory();
    if (cwd.empty()) return cwd;
    int cur = table.current;
    const std::string& root = table.drives[cur].root;
    bool inside = root == "/" || cwd == root || cwd.compare(0, root.size() + 1, root + "/") == 0;
    if (!inside) {
        int drive = drive_of(cwd);
        if (drive < 0) return cwd;
        table.current = cur = drive;
    }
    table.drives[cur].dir = cwd;
    return cwd;
}

} // namespace

std::string working_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool mapped(int drive) {
    load();
    return drive >= 0 && drive < drive_count && !table.drives[drive].root.empty();
}

const std::string& drive_root(int drive) {
    load();
    return table.drives[drive].root;
}

std::string drive_dir(int drive) {
    sync_current();
    return table.drives[drive].dir;
}

drive_place place_on(int drive) {
    const std::string cwd = sync_current();
    drive_place place;
    place.drive = drive < 0 ? table.current : drive;
    place.dir = table.drives[place.drive].dir;
    place.as_read = !cwd.empty() && place.dir == cwd;
    return place;
}

void set_drive_dir(int drive, const std::string& native) {
    load();
    table.drives[drive].dir = native;
}

int current_drive() {
    sync_current();
    return table.current;
}

void set_current_drive(int drive) {
    load();
    table.current = drive;
}

int drive_of(const std::string& native) {
    load();
    int best = -1;
    size_t best_length = 0;
    for (int drive = 0; drive < drive_count; ++drive) {
        const std::string& root = table.drives[drive].root;
        if (root.empty()) continue;
        bool inside =
            root == "/" || native == root || native.compare(0, root.size() + 1, root + "/") == 0;
        if (inside && (best < 0 || root.size() > best_length)) {
            best = drive;
            best_length = root.size();
        }
    }
    return best;
}

std::string below_root(int drive, const std::string& native) {
    const std::string& root = drive_root(drive);
    size_t skip = root == "/" ? 1 : root.size() + 1;
    return native.size() > skip ? native.substr(skip) : std::string();
}

void reset_drives() {
    table = drive_table{};
}

} // namespace dos_internal

void dos_reset() {
    dos_internal::reset_drives();
    dos_test_seams() = dos_seams{};
}
