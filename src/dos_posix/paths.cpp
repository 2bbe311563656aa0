// DOS names to native paths: drive letters, both separators, "." and "..",
// and names matched without regard to case, one component at a time.

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "dos_posix/posix_tree.h"

namespace posix_internal {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

located joined(const located& dir, const std::string& name) {
    return {join(dir.call, name), join(dir.shown, name)};
}

// The calls' name for the directory `levels` above the working directory.
std::string climbed(size_t levels) {
    if (levels == 0) return ".";
    std::string up = "..";
    for (size_t i = 1; i < levels; ++i)
        up += "/..";
    return up;
}

} // namespace

bool ascii_iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void append_parts(std::vector<std::string>& parts, const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
}

void append_native_parts(std::vector<std::string>& parts, const std::string& native) {
    size_t start = 0;
    while (start <= native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        if (end > start) parts.push_back(native.substr(start, end - start));
        start = end + 1;
    }
}

located located_at(const std::string& absolute_or_relative) {
    return {absolute_or_relative, absolute_or_relative};
}

// The entry of `dir` spelled like `name` but for case, when `name` itself is
// not there; the first in byte order when several are. Empty when there is
// none. Of all spellings of a name the one in upper case comes first in byte
// order, so when that one is there it is the answer without listing the
// directory (PATH directories hold thousands of entries); a name already in
// upper case is known not to be there. `listed` tells whether a current
// listing of `dir` gave the answer.
std::string posix_tree::case_match(const std::string& dir, const std::string& name, bool* listed) {
    const std::string upper = ascii_upper(name);
    if (upper != name && exists(join(dir, upper))) return upper;
    return listed_case_match(dir, name, listed);
}

bool posix_tree::resolve_under(const located& base, const std::vector<std::string>& parts,
                               located& out) {
    located at = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        located exact = joined(at, parts[i]);
        exact.there = lstat(exact.call.c_str(), &exact.entry) == 0;
        exact.looked = exact.there || errno == ENOENT; // another failure is the next call's to tell
        if (exact.there) {
            at = std::move(exact);
            continue;
        }
        bool listed = false;
        std::string match = case_match(at.call, parts[i], &listed);
        if (!match.empty())
            at = joined(at, match);
        else if (i + 1 == parts.size())
            at = std::move(exact); // a new name keeps the caller's spelling
        else
            return false;
        at.listed = listed;
    }
    out = std::move(at);
    return true;
}

std::string parent_of(const std::string& call) {
    const size_t slash = call.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : call.substr(0, slash);
}

std::string entry_name(const std::string& call) {
    return call.substr(call.rfind('/') + 1);
}

bool entry_of(const located& at, struct stat* st) {
    if (!at.looked) return lstat(at.call.c_str(), st) == 0;
    if (!at.there) {
        errno = ENOENT;
        return false;
    }
    *st = at.entry;
    return true;
}

bool file_of(const located& at, struct stat* st) {
    if (at.looked && (!at.there || !S_ISLNK(at.entry.st_mode))) return entry_of(at, st);
    return stat(at.call.c_str(), st) == 0;
}

bool posix_tree::resolve_dos_name(const char* name, dos_name& out) {
    out = dos_name{};
    if (!name) return false;
    std::string text = name;
    int drive = -1;
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        drive = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
        text.erase(0, 2);
    }
    if (drive >= 0 && !mapped(drive)) return false;
    const bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    const drive_place place = place_on(drive); // its directory counts for a relative name
    drive = place.drive;
    if (!mapped(drive)) return false;
    out.drive = drive;
    out.has_path = !text.empty();
    const std::string& root = drive_root(drive);
    std::vector<std::string> parts;
    located base = located_at(root);
    size_t from = 0; // the parts still to look up
    if (!absolute) {
        // A relative name needs a known directory, never the root in its place;
        // the directory's own names are taken as they are, "\" and all.
        if (place.dir.empty()) return false;
        append_native_parts(parts, below_root(drive, place.dir));
        const std::vector<std::string> own = parts;
        append_parts(parts, text);
        // The parts still the working directory's (".." may have climbed
        // out) are there as spelled: the calls start from the working
        // directory itself, or from as far above it as the name climbs.
        if (place.working) {
            while (from < own.size() && from < parts.size() && parts[from] == own[from])
                ++from;
            base.call = climbed(own.size() - from);
            for (size_t i = 0; i < from; ++i)
                base.shown = join(base.shown, own[i]);
        }
    } else {
        append_parts(parts, text);
    }
    if (!resolve_under(base, {parts.begin() + static_cast<long>(from), parts.end()}, out.at))
        return false;
    const std::string& shown = out.at.shown;
    out.last = parts.empty() ? std::string() : shown.substr(shown.rfind('/') + 1);
    return true;
}

bool is_ordinary_file(const located& at, const std::string& last, struct stat* st) {
    struct stat own;
    if (!st) st = &own;
    return !last.empty() && last[0] != '.' && file_of(at, st) && S_ISREG(st->st_mode);
}

} // namespace posix_internal
