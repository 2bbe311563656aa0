// Find-first for ordinary files and the search along PATH.

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "dos_posix/posix_files.h"
#include "dos_posix/posix_tree.h"

using namespace posix_internal;

namespace {

void fill_entry(const struct stat& st, const std::string& last, dos_dirent* found) {
    *found = dos_dirent{};
    found->size =
        static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
    dos_pack_time(st.st_mtime, &found->date, &found->time);
    size_t length = std::min(last.size(), sizeof found->name - 1);
    std::memcpy(found->name, last.data(), length);
}

std::string last_part(const std::string& native) {
    return native.substr(native.rfind('/') + 1);
}

// A component of a found file's name in upper case, unless a sibling that
// differs only in case would then be taken for it (upper case finds "qM"
// before "qm"): such a component keeps its own spelling, so that the name
// leads back to the same place.
std::string upper_if_unique(posix_tree& tree, const std::string& dir, const std::string& part) {
    std::string upper = ascii_upper(part);
    located found;
    if (upper == part ||
        (tree.resolve_under(located_at(dir), {upper}, found) && last_part(found.call) == part))
        return upper;
    return part;
}

// Whether the DOS name `full` names the file at `native` again. A POSIX name
// may hold what DOS reads as a separator ("\\"), and then its DOS form names
// another file, or none: such a find is no find.
bool leads_back(posix_tree& tree, const std::string& full, const std::string& native) {
    dos_name back;
    struct stat there, here;
    return tree.resolve_dos_name(full.c_str(), back) && file_of(back.at, &there) &&
           stat(native.c_str(), &here) == 0 && there.st_dev == here.st_dev &&
           there.st_ino == here.st_ino;
}

// The full DOS name of a file found at `native`: its directory made absolute
// and physical, put on the drive that holds it, in upper case.
bool dos_full_name(posix_tree& tree, const std::string& native, std::string& full) {
    std::string name = last_part(native);
    std::string dir = native.substr(0, native.size() - name.size());
    if (dir.empty()) dir.assign(1, '.');
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return false;
    int drive = tree.drive_of(real);
    if (drive < 0) return false;
    std::string text;
    text += static_cast<char>('A' + drive);
    text += ':';
    std::vector<std::string> parts;
    append_parts(parts, tree.below_root(drive, real));
    std::string at = tree.drive_root(drive);
    for (const std::string& part : parts) {
        text += '\\' + upper_if_unique(tree, at, part);
        at = at == "/" ? "/" + part : at + "/" + part;
    }
    text += '\\' + upper_if_unique(tree, at, name);
    // Each part was just looked up as the DOS name will be, from the drive's
    // root down; only a "\\" in a directory's name can make the DOS form
    // lead elsewhere (the file's own name was found as a DOS name).
    if (std::strchr(real, '\\') && !leads_back(tree, text, native)) return false;
    full = text;
    return true;
}

// `name` (which may hold a directory part) in the native directory `dir`.
bool find_in(posix_tree& tree, const std::string& dir, const std::string& name,
             std::string& native) {
    std::vector<std::string> parts;
    append_parts(parts, name);
    located found;
    if (parts.empty() || !tree.resolve_under(located_at(dir), parts, found)) return false;
    native = found.call;
    return is_ordinary_file(found, last_part(native));
}

} // namespace

int posix_files::findfirst(const char* name, dos_dirent* found) {
    if (failing(dos_service::findfirst)) return -1;
    dos_name file;
    struct stat st;
    if (!found || !tree_->resolve_dos_name(name, file) ||
        !is_ordinary_file(file.at, file.last, &st))
        return -1;
    fill_entry(st, file.last, found);
    return 0;
}

int posix_files::searchpath(const char* name, std::string& full) {
    if (failing(dos_service::searchpath) || !name || !*name) return -1;
    dos_name here;
    if (tree_->resolve_dos_name(name, here) && is_ordinary_file(here.at, here.last) &&
        dos_full_name(*tree_, here.at.call, full))
        return 0;
    const char* path = std::getenv("PATH");
    if (!path) return -1;
    std::string entries = path;
    // A directory that PATH names twice (say /bin, a link to /usr/bin) gives
    // the same answer the second time: it is not listed again.
    std::vector<std::pair<dev_t, ino_t>> searched;
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        start = end + 1;
        const std::string dir = entry.empty() ? std::string(".") : entry;
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) {
            const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
            if (std::find(searched.begin(), searched.end(), id) != searched.end()) continue;
            searched.push_back(id);
        }
        std::string native;
        if (find_in(*tree_, dir, name, native) && dos_full_name(*tree_, native, full)) return 0;
    }
    return -1;
}
