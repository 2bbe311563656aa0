// The drive table: which letters are mounted where, the current drive and
// each drive's own current directory.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "dos_posix/posix_tree.h"

namespace posix_internal {
namespace {

// An absolute native path with "." and ".." folded and no trailing slash; a
// relative one is taken from the working directory `cwd`.
std::string normalise_root(const std::string& text, const std::string& cwd) {
    std::string absolute = text;
    if (absolute.empty() || absolute[0] != '/') absolute = cwd + "/" + text;
    char real[PATH_MAX];
    if (realpath(absolute.c_str(), real)) return real; // symlinked roots map getcwd's answers
    std::vector<std::string> parts;
    append_parts(parts, absolute);
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Whether the native path lies in the tree of `root`, compared component by
// component.
bool holds(const std::string& root, const std::string& native) {
    return root == "/" || native == root || native.compare(0, root.size() + 1, root + "/") == 0;
}

} // namespace

// DOVARIZ_DRIVES="D=/srv/dos;E=/media/card". C: stays "/"; a later entry
// for the same letter replaces an earlier one; malformed entries are skipped.
void posix_tree::read_mappings(const std::string& cwd) {
    drives_[drive_c].root.assign(1, '/');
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
        drives_[drive].root = normalise_root(entry.substr(2), cwd);
    }
}

// `drive` becomes current with the working directory `cwd` as its
// directory, unless `cwd` lies outside its tree: the drive that holds it
// becomes current then. A working directory that cannot be read (deleted,
// or too deep) is unknown, not the root: relative names then find nothing.
void posix_tree::take_working_directory(const std::string& cwd, int drive) {
    if (!cwd.empty() && !holds(drives_[drive].root, cwd)) {
        const int holder = drive_of(cwd);
        if (holder >= 0) drive = holder;
    }
    current_ = drive;
    drives_[drive].dir = cwd;
}

void posix_tree::load() {
    if (loaded_) return;
    loaded_ = true;
    const std::string cwd = working_directory();
    read_mappings(cwd);
    for (auto& d : drives_)
        d.dir = d.root;
    const int holder = cwd.empty() ? -1 : drive_of(cwd);
    take_working_directory(cwd, holder >= 0 ? holder : current_);
}

std::string working_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool posix_tree::mapped(int drive) {
    load();
    return drive >= 0 && drive < drive_count && !drives_[drive].root.empty();
}

const std::string& posix_tree::drive_root(int drive) {
    load();
    return drives_[drive].root;
}

std::string posix_tree::drive_dir(int drive) {
    load();
    return drives_[drive].dir;
}

drive_place posix_tree::place_on(int drive) {
    load();
    drive_place place;
    place.drive = drive < 0 ? current_ : drive;
    place.dir = drives_[place.drive].dir;
    place.working = place.drive == current_ && !place.dir.empty();
    return place;
}

void posix_tree::set_drive_dir(int drive, const std::string& native) {
    load();
    drives_[drive].dir = native;
}

int posix_tree::current_drive() {
    load();
    return current_;
}

void posix_tree::enter_drive(int drive) {
    load();
    take_working_directory(working_directory(), drive);
}

int posix_tree::drive_of(const std::string& native) {
    load();
    int best = -1;
    size_t best_length = 0;
    for (int drive = 0; drive < drive_count; ++drive) {
        const std::string& root = drives_[drive].root;
        if (root.empty()) continue;
        if (holds(root, native) && (best < 0 || root.size() > best_length)) {
            best = drive;
            best_length = root.size();
        }
    }
    return best;
}

std::string posix_tree::below_root(int drive, const std::string& native) {
    const std::string& root = drive_root(drive);
    size_t skip = root == "/" ? 1 : root.size() + 1;
    return native.size() > skip ? native.substr(skip) : std::string();
}

} // namespace posix_internal
