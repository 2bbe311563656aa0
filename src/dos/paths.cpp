// DOS names to native paths: drive letters, both separators, "." and "..",
// and names matched without regard to case, one component at a time.

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace dos_internal {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool same_but_case(const char* entry, const std::string& name) {
    size_t i = 0;
    for (; i < name.size(); ++i)
        if (entry[i] == '\0' || lower(entry[i]) != lower(name[i])) return false;
    return entry[i] == '\0';
}

// The entry of `dir` spelled like `name` but for case, when `name` itself is
// not there; the first in byte order when several are. Empty when there is
// none. Of all spellings of a name the one in upper case comes first in byte
// order, so when that one is there it is the answer without listing the
// directory (PATH directories hold thousands of entries); a name already in
// upper case is known not to be there.
std::string case_match(const std::string& dir, const std::string& name) {
    const std::string upper = ascii_upper(name);
    if (upper != name && exists(join(dir, upper))) return upper;
    DIR* stream = opendir(dir.c_str());
    if (!stream) return {};
    std::string best;
    while (dirent* entry = readdir(stream)) {
        if (same_but_case(entry->d_name, name) && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(stream);
    return best;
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

bool resolve_under(const std::string& base, const std::vector<std::string>& parts,
                   std::string& native, size_t known) {
    std::string path = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string exact = join(path, parts[i]);
        if (i < known || exists(exact)) {
            path = exact;
            continue;
        }
        std::string match = case_match(path, parts[i]);
        if (!match.empty())
            path = join(path, match);
        else if (i + 1 == parts.size())
            path = exact; // a new name keeps the caller's spelling
        else
            return false;
    }
    native = path;
    return true;
}

bool resolve_dos_name(const char* name, dos_name& out) {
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
    // The working directory is read once, and only when it counts.
    drive_place place;
    if (drive < 0 || !absolute)
        place = place_on(drive);
    else
        place.drive = drive;
    drive = place.drive;
    if (!mapped(drive)) return false;
    out.drive = drive;
    out.has_path = !text.empty();
    const std::string& root = drive_root(drive);
    std::vector<std::string> parts;
    size_t known = 0;
    if (!absolute) {
        // A relative name needs a known directory, never the root in its place;
        // the directory's own names are taken as they are, "\" and all.
        if (place.dir.empty()) return false;
        append_native_parts(parts, below_root(drive, place.dir));
        const std::vector<std::string> own = parts;
        append_parts(parts, text);
        // The parts still the working directory's (".." may have climbed out)
        // are there as spelled.
        if (place.as_read)
            while (known < own.size() && known < parts.size() && parts[known] == own[known])
                ++known;
    } else {
        append_parts(parts, text);
    }
    if (!resolve_under(root, parts, out.native, known)) return false;
    out.last = parts.empty() ? std::string() : out.native.substr(out.native.rfind('/') + 1);
    return true;
}

bool is_ordinary_file(const std::string& native, const std::string& last) {
    struct stat st;
    return !last.empty() && last[0] != '.' && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace dos_internal

bool dos_resolve(const char* name, std::string& native) {
    dos_internal::dos_name resolved;
    if (!dos_internal::resolve_dos_name(name, resolved)) return false;
    native = resolved.native;
    return true;
}
